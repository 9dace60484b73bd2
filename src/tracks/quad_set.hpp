// QuadSet: all driveline quads of the loaded track, read from its quad file.
#pragma once

#include "tracks/quad.hpp"
#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"
#include "utils/vec3.hpp"

#include <string>

class XMLNode;

/** The quads of the loaded track in file order, with the bounding box of every corner read.
 *
 *  At most one set exists at a time, reachable as `m_quad_set` while it lives; the driveline
 *  graph creates it and deletes it. A quad file is outside input: every corner reference is
 *  checked, and a file that names a quad not read yet, a corner outside 0 to 3, or lacks a corner
 *  is rejected with a `std::runtime_error` that names the file. */
class QuadSet : public NoCopy
{
public:
    /** The set of the loaded track, or null. */
    static QuadSet* m_quad_set;

    /** An empty set; it becomes `m_quad_set`. */
    QuadSet();
    /** Deletes every quad and clears `m_quad_set` (when it is this set). */
    ~QuadSet();

    /** Reads the quad file through the file manager. A missing or unreadable file, or one whose
     *  root is not "quads", prints an error and leaves the set empty.
     *  @throws std::runtime_error for a broken quad (see the class comment). */
    void init(const std::string& filename);
    /** Reads quads from an already parsed file; `filename` names it in messages.
     *  @throws std::runtime_error as init(). */
    void init(const XMLNode* root, const std::string& filename);

    /** Reads the corner attribute `name` of a "quad" element into `result`: three numbers, or
     *  "Q:C" for corner C of the earlier quad Q as stored.
     *  @throws std::runtime_error when the attribute is missing, malformed or refers to a quad
     *  not read yet or a corner outside 0 to 3. */
    void getPoint(const XMLNode* xml, const std::string& name, Vec3* result) const;

    unsigned int getNumberOfQuads() const { return m_all_quads.size(); }
    /** The quad with this index; the index must be below getNumberOfQuads(). */
    const Quad& getQuad(unsigned int n) const { return *m_all_quads[n]; }
    const Vec3& getMin() const { return m_min; }
    const Vec3& getMax() const { return m_max; }

private:
    PtrVector<Quad> m_all_quads;
    Vec3 m_min;
    Vec3 m_max;
    /** The file being read, for messages. */
    std::string m_filename;
};
