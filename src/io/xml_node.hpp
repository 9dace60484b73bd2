// XMLNode: a read-only tree of the elements and attributes of an XML file, with typed attribute reads.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class InterpolationArray;
class Vec3;

/** One element of an XML file with its attributes and child elements.
 *
 *  The whole file is parsed in the root's constructor; the tree never changes afterwards. The
 *  root belongs to whoever built it; child pointers handed out by getNode()/getNodes() stay valid
 *  while the root lives.
 *
 *  Every typed get(name, &value) leaves `value` untouched and returns 0 when the attribute is
 *  missing, so loaders preset their defaults and let the file overwrite them. A malformed value
 *  returns 0 and prints a warning on the standard error stream.
 *
 *  Names and narrow reads keep the low 8 bits of each character, so an 8-bit (UTF-8) file reads
 *  back byte for byte; text that may hold any Unicode character is read with the wide get(). */
class XMLNode
{
public:
    using Reader = irr::io::IIrrXMLReader<wchar_t, irr::IReferenceCounted>;

    /** Elements nested deeper than this are skipped with a warning, so that a hostile file
     *  cannot exhaust the stack. */
    static constexpr unsigned int MAX_DEPTH = 256;

    /** Reads the whole file through the file manager.
     *  @throws std::runtime_error "Cannot find file <filename>" when it cannot be opened. */
    explicit XMLNode(const std::string& filename);
    /** Reads the next element (and its subtree) from a reader standing on or before an element
     *  start; the file name is "[unknown]". The caller keeps its reference to the reader. */
    explicit XMLNode(Reader* reader);
    /** Reads a whole document from an open reader (for instance one over a memory buffer):
     *  the first top-level element becomes this node, later top-level elements are reported
     *  and dropped. `filename` is only used in warnings. The caller keeps its reference. */
    XMLNode(Reader* reader, const std::string& filename);
    ~XMLNode();

    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;
    /** Children are kept by value while the tree is built; a finished tree is never moved. */
    XMLNode(XMLNode&&) noexcept = default;
    XMLNode& operator=(XMLNode&&) = delete;

    const std::string& getName() const { return m_name; }
    const std::string& getFilename() const { return *m_file_name; }
    unsigned int getNumNodes() const { return (unsigned int)m_nodes.size(); }
    /** The i-th child element; i must be below getNumNodes(). */
    const XMLNode* getNode(unsigned int i) const { return &m_nodes[i]; }
    /** The first child element with exactly this name, or null. */
    const XMLNode* getNode(const std::string& name) const;
    /** Appends every child element with this name to `out` (which is not cleared). */
    void getNodes(const std::string& name, std::vector<XMLNode*>& out) const;
    bool hasChildNamed(const char* name) const;

    int get(const std::string& attribute, std::string* value) const;
    int get(const std::string& attribute, irr::core::stringw* value) const;
    int get(const std::string& attribute, bool* value) const;
    int get(const std::string& attribute, int* value) const;
    int get(const std::string& attribute, unsigned int* value) const;
    int get(const std::string& attribute, long long* value) const;
    int get(const std::string& attribute, float* value) const;
    int get(const std::string& attribute, irr::core::vector2df* value) const;
    int get(const std::string& attribute, irr::core::vector3df* value) const;
    int get(const std::string& attribute, Vec3* value) const;
    int get(const std::string& attribute, irr::video::SColor* value) const;
    int get(const std::string& attribute, irr::video::SColorf* value) const;
    /** Replaces the vector by the space-separated pieces; returns their number. */
    int get(const std::string& attribute, std::vector<std::string>* value) const;
    /** Clears the vector and appends each number; returns their number, 0 at a malformed piece
     *  (the numbers before it stay). */
    int get(const std::string& attribute, std::vector<float>* value) const;
    int get(const std::string& attribute, std::vector<int>* value) const;
    /** Appends the "x:y" pairs to the array; returns 0 when an x is below the previous one.
     *  @throws std::runtime_error for a piece that is not a pair of numbers. */
    int get(const std::string& attribute, InterpolationArray* value) const;

    /** Reads "x", "y", "z" (bits 1, 2, 4 of the result for the components found). */
    int getXYZ(irr::core::vector3df* value) const;
    int getXYZ(Vec3* value) const;
    /** Reads "h", "p", "r" into X, Y, Z (bits 1, 2, 4). */
    int getHPR(irr::core::vector3df* value) const;
    int getHPR(Vec3* value) const;
    /** Reads "x" or "h" into X, "y" or "p" into Y, "z" or "r" into Z; the angle letter wins. */
    int get(irr::core::vector3df* value) const;

private:
    struct BuildState;

public:
    /** Reads a child element while a tree is built (BuildState is private to the tree). */
    XMLNode(Reader* reader, BuildState& state, unsigned int depth);

private:
    /** One attribute: where its narrowed name and its value lie in m_attribute_data, in bytes
     *  from the block's start, and their lengths in characters. Sorted by name, each name once. */
    struct Attribute
    {
        uint32_t name, name_length, value, value_length;
    };
    /** What a root keeps for its whole tree: the file name and the pieces of memory that hold
     *  every element's attribute block. */
    struct TreeData
    {
        std::string file_name;
        std::vector<std::unique_ptr<unsigned char[]>> pieces;
    };

    void readDocument(Reader* reader);
    void readXML(Reader* reader, BuildState& state, unsigned int depth);
    void readAttributes(Reader* reader, BuildState& state);
    const Attribute* attributesBegin() const { return reinterpret_cast<const Attribute*>(m_attribute_data); }
    const Attribute* attributesEnd() const { return attributesBegin() + m_num_attributes; }
    std::string_view attributeName(const Attribute& a) const
    {
        return std::string_view(reinterpret_cast<const char*>(m_attribute_data) + a.name, a.name_length);
    }
    /** The attribute's value, or null when the attribute is missing. */
    const Attribute* findAttribute(const std::string& attribute) const;
    irr::core::stringw wideValue(const Attribute& a) const;
    std::string narrowValue(const Attribute& a) const;
    template <typename T> int getNumber(const std::string& attribute, T* value, const char* warning) const;
    template <typename T>
    int getNumberList(const std::string& attribute, std::vector<T>* value, bool with_file) const;
    int getFloatGroup(const char* const* names, const int* bits, unsigned int count, float* x, float* y,
                      float* z) const;

    std::string m_name;
    // All attributes of an element live in one block rather than a map of strings: first the
    // Attribute records, then the values, then the narrowed names. The blocks of a whole tree
    // are cut from large pieces of memory that the root owns: a data file holds thousands of
    // elements, and an allocation (and a free) for each cost about as much as parsing them.
    const unsigned char* m_attribute_data = nullptr;
    uint32_t m_num_attributes = 0;
    /** Whether the values are stored as wide characters; else one byte each (every character
     *  of them below 256, as in every 8-bit file). */
    bool m_wide_values = false;
    std::vector<XMLNode> m_nodes;
    /** The file name and the attribute memory, owned by the root (a finished tree is never moved,
     *  and a moved root takes them along without moving them); the other nodes point to the
     *  root's file name. */
    std::unique_ptr<TreeData> m_tree_data;
    const std::string* m_file_name = nullptr;
};
