// XMLNode: builds the element tree through the engine's XML reader and converts attribute values.
#include "io/xml_node.hpp"

#include "io/file_manager.hpp"
#include "io/xml_cut_short.hpp"
#include "utils/interpolation_array.hpp"
#include "utils/string_utils.hpp"
#include "utils/vec3.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>

namespace
{
/** Keeps the low 8 bits of each wide character, up to the first character that becomes zero. */
std::string narrow(const wchar_t* text)
{
    std::string result;
    if (!text)
        return result;
    for (; *text; ++text)
    {
        const char c = (char)(*text & 0xFF);
        if (c == 0)
            break;
        result.push_back(c);
    }
    return result;
}

std::string narrow(const wchar_t* text, size_t length)
{
    std::string result;
    result.reserve(length);
    for (size_t i = 0; i < length; i++)
    {
        const char c = (char)(text[i] & 0xFF);
        if (c == 0)
            break;
        result.push_back(c);
    }
    return result;
}

enum class NumberRead
{
    Ok,       // a number that uses the whole text
    Trailing, // a number followed by other text (stored nevertheless)
    None      // no number, or one outside the type's range (nothing stored)
};

/** Formatted stream extraction in the classic locale, into a scratch value first so that a text
 *  without a number (or with an out-of-range one) never changes the caller's variable. */
template <typename T> NumberRead readNumber(const std::string& text, T* value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T number;
    in >> number;
    if (in.fail())
        return NumberRead::None;
    *value = number;
    return in.peek() == std::char_traits<char>::eof() ? NumberRead::Ok : NumberRead::Trailing;
}

/** Unsigned extraction would wrap "-1" round to the largest value; read it wide and check. */
template <> NumberRead readNumber<unsigned int>(const std::string& text, unsigned int* value)
{
    long long wide = 0;
    const NumberRead result = readNumber(text, &wide);
    if (result == NumberRead::None || wide < 0 || wide > (long long)UINT_MAX)
        return NumberRead::None;
    *value = (unsigned int)wide;
    return result;
}

/** A piece that must be a number and nothing else. */
template <typename T> bool readWholeNumber(const std::string& text, T* value)
{
    T number;
    if (readNumber(text, &number) != NumberRead::Ok)
        return false;
    *value = number;
    return true;
}

std::vector<std::string> pieces(const std::string& text)
{
    return StringUtils::split(text, ' ', false);
}
} // namespace

/** What the nodes of one tree share while it is being built. */
struct XMLNode::BuildState
{
    explicit BuildState(TreeData* data) : tree(data), file_name(&data->file_name) {}

    /** Room for `size` bytes (aligned for the attribute records) that lives as long as the root:
     *  cut from the root's current piece of memory, or from a new piece. */
    unsigned char* allocate(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if (size > free_size)
        {
            // Pieces double from a small first one, so that a short file takes little memory
            // and a long one few pieces; a block too large for a piece gets one of its own.
            const size_t piece = next_piece;
            next_piece = std::min(2 * next_piece, kMaxPiece);
            if (size > piece / 4)
            {
                tree->pieces.emplace_back(new unsigned char[size]);
                return tree->pieces.back().get();
            }
            tree->pieces.emplace_back(new unsigned char[piece]);
            free_begin = tree->pieces.back().get();
            free_size = piece;
        }
        unsigned char* const block = free_begin;
        free_begin += size;
        free_size -= size;
        return block;
    }

    static constexpr size_t kMaxPiece = 64 * 1024;
    /** The root's data, where the attribute memory goes. */
    TreeData* const tree;
    /** The root's file name. */
    const std::string* const file_name;
    unsigned char* free_begin = nullptr;
    size_t free_size = 0;
    size_t next_piece = 1024;
    /** The attributes of the element being read, before they go into its block. */
    std::vector<Attribute> attributes;
    /** At index d, the children of the element being read at depth d (only one element of a
     *  depth is read at a time). Never resized while the tree is built: an element's list must
     *  stay where it is while its children are read. */
    std::vector<std::vector<XMLNode>> children = std::vector<std::vector<XMLNode>>(MAX_DEPTH + 1);
    bool depth_warned = false;
    /** Set when the document ended before an element's end. */
    bool cut_short = false;
};

namespace
{
/** While XMLCut::readPrefix builds a tree on this thread: where it learns of a cut, which then
 *  does not throw. */
thread_local bool* t_prefix_cut_short = nullptr;
} // namespace

namespace
{
/** Reads past the element the reader stands on, with everything inside it, without recursion. */
void skipElement(XMLNode::Reader* reader)
{
    if (reader->isEmptyElement())
        return;
    unsigned long open = 1;
    while (open > 0 && reader->read())
    {
        const irr::io::EXML_NODE type = reader->getNodeType();
        if (type == irr::io::EXN_ELEMENT && !reader->isEmptyElement())
            open++;
        else if (type == irr::io::EXN_ELEMENT_END)
            open--;
    }
}
} // namespace

// ----------------------------------------------------------------------------
XMLNode::XMLNode(const std::string& filename)
    : m_tree_data(std::make_unique<TreeData>(TreeData{filename, {}})), m_file_name(&m_tree_data->file_name)
{
    Reader* reader = file_manager->createXMLReader(filename);
    if (!reader)
        throw std::runtime_error("Cannot find file " + filename);
    try
    {
        readDocument(reader);
    }
    catch (...)
    {
        reader->drop();
        throw;
    }
    reader->drop();
}

// ----------------------------------------------------------------------------
XMLNode::XMLNode(Reader* reader, const std::string& filename)
    : m_tree_data(std::make_unique<TreeData>(TreeData{filename, {}})), m_file_name(&m_tree_data->file_name)
{
    readDocument(reader);
}

// ----------------------------------------------------------------------------
XMLNode::XMLNode(Reader* reader)
    : m_tree_data(std::make_unique<TreeData>(TreeData{"[unknown]", {}})), m_file_name(&m_tree_data->file_name)
{
    while (reader->getNodeType() != irr::io::EXN_ELEMENT && reader->read())
    {
    }
    if (reader->getNodeType() != irr::io::EXN_ELEMENT)
        return;
    BuildState state(m_tree_data.get());
    readXML(reader, state, 1);
}

// ----------------------------------------------------------------------------
XMLNode::XMLNode(Reader* reader, BuildState& state, unsigned int depth) : m_file_name(state.file_name)
{
    readXML(reader, state, depth);
}

// ----------------------------------------------------------------------------
XMLNode::~XMLNode() = default;

// ----------------------------------------------------------------------------
/** The first top-level element becomes this node; any further one is reported and dropped. */
void XMLNode::readDocument(Reader* reader)
{
    BuildState state(m_tree_data.get());
    bool* const prefix_cut_short = t_prefix_cut_short;
    t_prefix_cut_short = nullptr; // only this document's reading is asked about
    bool have_root = false;
    while (reader->read())
    {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT)
            continue;
        if (!have_root)
        {
            have_root = true;
            readXML(reader, state, 1);
        }
        else
        {
            fprintf(stderr, "More than one root element in '%s' - ignored.\n", m_file_name->c_str());
            skipElement(reader);
        }
    }
    if (!state.cut_short)
        return;
    if (prefix_cut_short)
        *prefix_cut_short = true;
    else
        throw XMLCutShort("The XML file '" + *m_file_name +
                          "' ends before its elements are closed (the file is cut short).");
}

// ----------------------------------------------------------------------------
/** Reads the element the reader stands on: its name, attributes and (recursively) children.
 *  `depth` is this element's nesting level, 1 for a root. */
void XMLNode::readXML(Reader* reader, BuildState& state, unsigned int depth)
{
    m_name = narrow(reader->getNodeName());
    readAttributes(reader, state);
    if (reader->isEmptyElement())
        return;

    // The children are built in the list of this depth, which keeps its room from element to
    // element, and then moved into a list of exactly their number: growing each element's list
    // child by child allocated and moved it again and again.
    std::vector<XMLNode>& children = state.children[depth];
    const size_t first = children.size();
    bool closed = false;
    while (!closed && reader->read())
    {
        switch (reader->getNodeType())
        {
        case irr::io::EXN_ELEMENT:
            if (depth >= MAX_DEPTH)
            {
                if (!state.depth_warned)
                {
                    state.depth_warned = true;
                    fprintf(stderr,
                            "[XMLNode] WARNING: Elements nested deeper than %u levels in file %s are "
                            "ignored.\n",
                            MAX_DEPTH, state.file_name->c_str());
                }
                skipElement(reader);
            }
            else
            {
                children.emplace_back(reader, state, depth + 1);
            }
            break;
        case irr::io::EXN_ELEMENT_END:
            closed = true;
            break;
        default:
            break; // text, comments, CDATA and the like are not kept
        }
    }
    m_nodes.reserve(children.size() - first);
    for (size_t i = first; i < children.size(); i++)
        m_nodes.push_back(std::move(children[i]));
    while (children.size() > first)
        children.pop_back();
    // Without its end the document ended inside this element (and so inside every element
    // around it).
    if (!closed)
        state.cut_short = true;
}

// ----------------------------------------------------------------------------
void XMLNode::readAttributes(Reader* reader, BuildState& state)
{
    const unsigned int count = reader->getAttributeCount();
    if (count == 0)
        return;
    // The sizes first, so that the block is cut once: the records, then the values (one byte
    // per character when every character of them fits, as in 8-bit files; else wide), then
    // the names. Offsets count characters until the sizes are known.
    std::vector<Attribute>& attributes = state.attributes;
    attributes.resize(count);
    size_t values = 0, names = 0;
    bool wide = false;
    for (unsigned int i = 0; i < count; i++)
    {
        Attribute& a = attributes[i];
        const wchar_t* name = reader->getAttributeName((int)i);
        size_t name_length = 0;
        while (name[name_length] && (name[name_length] & 0xFF) != 0)
            name_length++;
        a.name = (uint32_t)names;
        a.name_length = (uint32_t)name_length;
        names += name_length;
        const wchar_t* value = reader->getAttributeValue((int)i);
        size_t value_length = 0;
        for (; value[value_length]; value_length++)
            wide |= uint32_t(value[value_length]) > 0xFF;
        a.value = (uint32_t)values;
        a.value_length = (uint32_t)value_length;
        values += value_length;
    }
    static_assert(sizeof(Attribute) % sizeof(wchar_t) == 0, "wide values follow the records aligned");
    const size_t character = wide ? sizeof(wchar_t) : 1;
    const size_t values_start = count * sizeof(Attribute);
    const size_t names_start = values_start + values * character;
    unsigned char* const block = state.allocate(names_start + names);
    for (unsigned int i = 0; i < count; i++)
    {
        Attribute& a = attributes[i];
        a.name += (uint32_t)names_start;
        a.value = (uint32_t)(values_start + a.value * character);
        const wchar_t* name = reader->getAttributeName((int)i);
        char* name_out = reinterpret_cast<char*>(block) + a.name;
        for (uint32_t k = 0; k < a.name_length; k++)
            name_out[k] = (char)(name[k] & 0xFF);
        const wchar_t* value = reader->getAttributeValue((int)i);
        if (wide)
        {
            std::memcpy(block + a.value, value, a.value_length * sizeof(wchar_t));
        }
        else
        {
            unsigned char* value_out = block + a.value;
            for (uint32_t k = 0; k < a.value_length; k++)
                value_out[k] = (unsigned char)value[k];
        }
    }
    Attribute* const begin = reinterpret_cast<Attribute*>(block);
    for (unsigned int i = 0; i < count; i++)
        new (block + i * sizeof(Attribute)) Attribute(attributes[i]);
    m_attribute_data = block;
    m_wide_values = wide;
    m_num_attributes = count;
    if (count == 1)
        return;
    // Sorted by name and then by position, so that of a repeated name the last one is kept.
    // The order of std::string_view::compare (bytes unsigned, a prefix first), compared here
    // byte by byte: names are short and mostly differ in their first byte, where a call to
    // memcmp for every comparison cost more than the sort itself.
    const char* const text = reinterpret_cast<const char*>(block);
    std::sort(begin, begin + count,
              [text](const Attribute& x, const Attribute& y)
              {
                  const unsigned char* a = reinterpret_cast<const unsigned char*>(text + x.name);
                  const unsigned char* b = reinterpret_cast<const unsigned char*>(text + y.name);
                  const uint32_t common = std::min(x.name_length, y.name_length);
                  for (uint32_t i = 0; i < common; i++)
                  {
                      if (a[i] != b[i])
                          return a[i] < b[i];
                  }
                  if (x.name_length != y.name_length)
                      return x.name_length < y.name_length;
                  // Position by the value's place in the block: an empty value shares its
                  // offset with the value after it, so of two at one offset the empty (the
                  // earlier) one comes first. Two empty ones are alike whichever is kept.
                  if (x.value != y.value)
                      return x.value < y.value;
                  return x.value_length < y.value_length;
              });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        if (i + 1 < count && attributeName(begin[i]) == attributeName(begin[i + 1]))
            continue;
        begin[kept++] = begin[i];
    }
    m_num_attributes = kept;
}

// ----------------------------------------------------------------------------
const XMLNode* XMLNode::getNode(const std::string& name) const
{
    for (const XMLNode& node : m_nodes)
    {
        if (node.m_name == name)
            return &node;
    }
    return nullptr;
}

// ----------------------------------------------------------------------------
void XMLNode::getNodes(const std::string& name, std::vector<XMLNode*>& out) const
{
    for (const XMLNode& node : m_nodes)
    {
        // The tree is read-only for everyone; the pointer type is the loaders' convention.
        if (node.m_name == name)
            out.push_back(const_cast<XMLNode*>(&node));
    }
}

// ----------------------------------------------------------------------------
bool XMLNode::hasChildNamed(const char* name) const
{
    return getNode(name) != nullptr;
}

// ----------------------------------------------------------------------------
const XMLNode::Attribute* XMLNode::findAttribute(const std::string& attribute) const
{
    const Attribute* const end = attributesEnd();
    const Attribute* it = std::lower_bound(attributesBegin(), end, attribute,
                                           [this](const Attribute& a, const std::string& name)
                                           { return attributeName(a).compare(name) < 0; });
    if (it == end || attributeName(*it) != attribute)
        return nullptr;
    return it;
}

irr::core::stringw XMLNode::wideValue(const Attribute& a) const
{
    if (m_wide_values)
        return irr::core::stringw(reinterpret_cast<const wchar_t*>(m_attribute_data + a.value),
                                  a.value_length);
    irr::core::stringw value;
    value.reserve(a.value_length + 1);
    const unsigned char* bytes = m_attribute_data + a.value;
    for (uint32_t i = 0; i < a.value_length; i++)
        value.append(wchar_t(bytes[i]));
    return value;
}

std::string XMLNode::narrowValue(const Attribute& a) const
{
    if (m_wide_values)
        return narrow(reinterpret_cast<const wchar_t*>(m_attribute_data + a.value), a.value_length);
    // No character of these is zero, nor becomes it.
    return std::string(reinterpret_cast<const char*>(m_attribute_data + a.value), a.value_length);
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, std::string* value) const
{
    const Attribute* a = findAttribute(attribute);
    if (!a)
        return 0;
    *value = narrowValue(*a);
    return 1;
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, irr::core::stringw* value) const
{
    const Attribute* a = findAttribute(attribute);
    if (!a)
        return 0;
    *value = wideValue(*a);
    return 1;
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, bool* value) const
{
    const Attribute* a = findAttribute(attribute);
    if (!a)
        return 0;
    const std::string text = narrowValue(*a);
    const char first = text.empty() ? 0 : text[0];
    *value = first == 'T' || first == 't' || first == 'Y' || first == 'y' || text == "#t" || text == "#T" ||
             text == "1";
    return 1;
}

// ----------------------------------------------------------------------------
template <typename T>
int XMLNode::getNumber(const std::string& attribute, T* value, const char* warning) const
{
    const Attribute* a = findAttribute(attribute);
    if (!a)
        return 0;
    const std::string text = narrowValue(*a);
    if (readNumber(text, value) == NumberRead::Ok)
        return 1;
    fprintf(stderr,
            "[XMLNode] WARNING: Expected %s but found '%s' for attribute '%s' of node '%s' in file %s\n",
            warning, text.c_str(), attribute.c_str(), m_name.c_str(), m_file_name->c_str());
    return 0;
}

int XMLNode::get(const std::string& attribute, int* value) const
{
    return getNumber(attribute, value, "int");
}

int XMLNode::get(const std::string& attribute, unsigned int* value) const
{
    return getNumber(attribute, value, "uint");
}

int XMLNode::get(const std::string& attribute, long long* value) const
{
    return getNumber(attribute, value, "int");
}

int XMLNode::get(const std::string& attribute, float* value) const
{
    return getNumber(attribute, value, "float");
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, irr::core::vector2df* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    const std::vector<std::string> v = pieces(text);
    if (v.size() != 2)
        return 0;
    value->X = (float)atof(v[0].c_str());
    value->Y = (float)atof(v[1].c_str());
    return 1;
}

// ----------------------------------------------------------------------------
namespace
{
/** Three numbers separated by single spaces, or false. */
bool readThreeFloats(const std::string& text, float* xyz)
{
    const std::vector<std::string> v = pieces(text);
    if (v.size() != 3)
        return false;
    for (unsigned int i = 0; i < 3; i++)
    {
        if (!readWholeNumber(v[i], &xyz[i]))
            return false;
    }
    return true;
}
} // namespace

int XMLNode::get(const std::string& attribute, irr::core::vector3df* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    float xyz[3];
    if (!readThreeFloats(text, xyz))
    {
        fprintf(stderr, "[XMLNode] WARNING: Expected 3 floating-point values, but found '%s' in file %s\n",
                text.c_str(), m_file_name->c_str());
        return 0;
    }
    value->set(xyz[0], xyz[1], xyz[2]);
    return 1;
}

int XMLNode::get(const std::string& attribute, Vec3* value) const
{
    irr::core::vector3df v;
    if (!get(attribute, &v))
        return 0;
    // The spare fourth component stays as it was.
    value->setX(v.X);
    value->setY(v.Y);
    value->setZ(v.Z);
    return 1;
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, irr::video::SColor* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    const std::vector<std::string> v = pieces(text);
    if (v.size() != 3 && v.size() != 4)
        return 0;
    // Each channel keeps the low 8 bits of its number (256 becomes 0, -1 becomes 255).
    const auto channel = [](const std::string& piece)
    { return (irr::u32)strtol(piece.c_str(), nullptr, 10) & 0xFF; };
    value->setRed(channel(v[0]));
    value->setGreen(channel(v[1]));
    value->setBlue(channel(v[2]));
    if (v.size() == 4)
        value->setAlpha(channel(v[3]));
    return 1;
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, irr::video::SColorf* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    const std::vector<std::string> v = pieces(text);
    if (v.size() != 4)
        return 0;
    value->r = (float)atof(v[0].c_str());
    value->g = (float)atof(v[1].c_str());
    value->b = (float)atof(v[2].c_str());
    value->a = (float)atof(v[3].c_str());
    return 1;
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, std::vector<std::string>* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    *value = pieces(text);
    return (int)value->size();
}

// ----------------------------------------------------------------------------
template <typename T>
int XMLNode::getNumberList(const std::string& attribute, std::vector<T>* value, bool with_file) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    value->clear();
    for (const std::string& piece : pieces(text))
    {
        T number;
        if (!readWholeNumber(piece, &number))
        {
            if (with_file)
                fprintf(stderr,
                        "[XMLNode] WARNING: Expected float but found '%s' for attribute '%s' of node '%s' in "
                        "file "
                        "%s\n",
                        piece.c_str(), attribute.c_str(), m_name.c_str(), m_file_name->c_str());
            else
                fprintf(stderr,
                        "[XMLNode] WARNING: Expected int but found '%s' for attribute '%s' of node '%s'\n",
                        piece.c_str(), attribute.c_str(), m_name.c_str());
            return 0;
        }
        value->push_back(number);
    }
    return (int)value->size();
}

int XMLNode::get(const std::string& attribute, std::vector<float>* value) const
{
    return getNumberList(attribute, value, true);
}

int XMLNode::get(const std::string& attribute, std::vector<int>* value) const
{
    return getNumberList(attribute, value, false);
}

// ----------------------------------------------------------------------------
int XMLNode::get(const std::string& attribute, InterpolationArray* value) const
{
    std::string text;
    if (!get(attribute, &text))
        return 0;
    for (const std::string& piece : pieces(text))
    {
        const std::vector<std::string> pair = StringUtils::split(piece, ':', false);
        if (pair.size() != 2)
            throw std::runtime_error("Incorrect interpolation pair '" + piece + "' in '" + attribute +
                                     "'. Must be x:y.");
        float x = 0, y = 0;
        if (!StringUtils::fromString(pair[0], x))
            throw std::runtime_error("Incorrect x in pair '" + piece + "' of '" + attribute + "'.");
        if (!StringUtils::fromString(pair[1], y))
            throw std::runtime_error("Incorrect y in pair '" + pair[1] + "' in '" + attribute + "'.");
        // x values must not decrease: a falling x is as broken as a malformed pair, and reading
        // on would leave a shortened curve that nobody notices.
        if (!value->push_back(x, y))
            throw std::runtime_error("Incorrect interpolation pair '" + piece + "' in '" + attribute +
                                     "': the x values must not decrease.");
    }
    return 1;
}

// ----------------------------------------------------------------------------
/** Reads up to three float attributes; a component found is written, the result has bit
 *  1 << i set for each component i written. A malformed component counts as missing. */
int XMLNode::getFloatGroup(const char* const* names, const int* bits, unsigned int count, float* x, float* y,
                           float* z) const
{
    float* const targets[3] = {x, y, z};
    int result = 0;
    for (unsigned int i = 0; i < count; i++)
    {
        float number = 0;
        if (getNumber(names[i], &number, "float") == 1)
        {
            *targets[bits[i] == 1 ? 0 : bits[i] == 2 ? 1 : 2] = number;
            result |= bits[i];
        }
    }
    return result;
}

namespace
{
const char* const XYZ_NAMES[] = {"x", "y", "z"};
const char* const HPR_NAMES[] = {"h", "p", "r"};
const int XYZ_BITS[] = {1, 2, 4};
} // namespace

int XMLNode::getXYZ(irr::core::vector3df* value) const
{
    return getFloatGroup(XYZ_NAMES, XYZ_BITS, 3, &value->X, &value->Y, &value->Z);
}

int XMLNode::getXYZ(Vec3* value) const
{
    float xyz[3] = {value->getX(), value->getY(), value->getZ()};
    const int result = getFloatGroup(XYZ_NAMES, XYZ_BITS, 3, &xyz[0], &xyz[1], &xyz[2]);
    value->setX(xyz[0]);
    value->setY(xyz[1]);
    value->setZ(xyz[2]);
    return result;
}

int XMLNode::getHPR(irr::core::vector3df* value) const
{
    return getFloatGroup(HPR_NAMES, XYZ_BITS, 3, &value->X, &value->Y, &value->Z);
}

int XMLNode::getHPR(Vec3* value) const
{
    float hpr[3] = {value->getX(), value->getY(), value->getZ()};
    const int result = getFloatGroup(HPR_NAMES, XYZ_BITS, 3, &hpr[0], &hpr[1], &hpr[2]);
    value->setX(hpr[0]);
    value->setY(hpr[1]);
    value->setZ(hpr[2]);
    return result;
}

int XMLNode::get(irr::core::vector3df* value) const
{
    // The angle letter is read second, so it wins when both letters of a pair are present.
    static const char* const names[] = {"x", "h", "y", "p", "z", "r"};
    static const int bits[] = {1, 1, 2, 2, 4, 4};
    return getFloatGroup(names, bits, 6, &value->X, &value->Y, &value->Z);
}

// ----------------------------------------------------------------------------
XMLNode* XMLCut::readPrefix(const std::string& filename, bool* cut_short)
{
    bool cut = false;
    t_prefix_cut_short = &cut;
    XMLNode* tree = nullptr;
    try
    {
        tree = new XMLNode(filename);
    }
    catch (const std::runtime_error&)
    {
        tree = nullptr; // the file cannot be opened
    }
    t_prefix_cut_short = nullptr;
    if (cut_short)
        *cut_short = tree != nullptr && cut;
    return tree;
}
