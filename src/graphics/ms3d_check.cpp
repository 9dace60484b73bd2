// checkMS3DStructure: walks the tables of a ".ms3d" file in order, checking sizes, names and numbers.
#include "graphics/ms3d_check.hpp"

#include <cstdint>
#include <cstring>

namespace
{
class Reader
{
public:
    Reader(const unsigned char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

    bool fail(const std::string& message)
    {
        m_error = message;
        return false;
    }

    bool atEnd() const { return m_pos >= m_size; }

    /** Moves past `bytes` bytes of `what`, false when the file ends first. */
    bool skip(uint64_t bytes, const std::string& what)
    {
        if (bytes > m_size - m_pos)
            return fail("the file ends within " + what);
        m_pos += size_t(bytes);
        return true;
    }

    bool u8(unsigned& value, const std::string& what)
    {
        if (!skip(1, what))
            return false;
        value = m_data[m_pos - 1];
        return true;
    }

    bool u16(unsigned& value, const std::string& what)
    {
        if (!skip(2, what))
            return false;
        value = unsigned(m_data[m_pos - 2] | (m_data[m_pos - 1] << 8));
        return true;
    }

    bool s32(int32_t& value, const std::string& what)
    {
        if (!skip(4, what))
            return false;
        const unsigned char* p = m_data + m_pos - 4;
        value = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        return true;
    }

    /** A name field of `bytes` bytes, which must hold its end. */
    bool name(size_t bytes, const std::string& what)
    {
        const size_t at = m_pos;
        if (!skip(bytes, what))
            return false;
        if (!std::memchr(m_data + at, 0, bytes))
            return fail("the name of " + what + " has no end");
        return true;
    }

    /** A joint number: -1 (as a signed byte) for none, else one of `joints`. */
    bool joint(unsigned byte, unsigned joints, const std::string& what)
    {
        if (byte != 255 && byte >= joints)
            return fail(what + " names joint " + std::to_string(byte) + " of " + std::to_string(joints));
        return true;
    }

    size_t pos() const { return m_pos; }
    void seek(size_t pos) { m_pos = pos; }
    const unsigned char* data() const { return m_data; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    std::string& m_error;
};

const size_t VERTEX_SIZE = 15;   // flags, three floats, joint, reference count
const size_t TRIANGLE_SIZE = 70; // flags, three vertices, nine normal floats, six texture floats, two bytes
const size_t MATERIAL_SIZE = 361;
} // namespace

bool checkMS3DStructure(const unsigned char* data, size_t size, std::string& error)
{
    Reader r(data, size, error);
    int32_t version = 0;
    if (size < 14 || std::memcmp(data, "MS3D000000", 10) != 0 || !r.skip(10, "the header") ||
        !r.s32(version, "the header") || (version != 3 && version != 4))
        return r.fail("it is no version 3 or 4 .ms3d model");

    unsigned vertices = 0;
    if (!r.u16(vertices, "the vertices"))
        return false;
    const size_t vertices_at = r.pos();
    if (!r.skip(uint64_t(vertices) * VERTEX_SIZE, "the vertices"))
        return false;

    unsigned triangles = 0;
    if (!r.u16(triangles, "the triangles"))
        return false;
    const size_t triangles_at = r.pos();
    if (!r.skip(uint64_t(triangles) * TRIANGLE_SIZE, "the triangles"))
        return false;
    for (unsigned t = 0; t < triangles; t++)
        for (int c = 0; c < 3; c++)
        {
            const unsigned char* p = data + triangles_at + TRIANGLE_SIZE * t + 2 + 2 * c;
            const unsigned vertex = unsigned(p[0] | (p[1] << 8));
            if (vertex >= vertices)
                return r.fail("triangle " + std::to_string(t) + " names vertex " + std::to_string(vertex) + " of " +
                              std::to_string(vertices));
        }

    unsigned groups = 0;
    if (!r.u16(groups, "the groups"))
        return false;
    std::string what;
    const size_t groups_at = r.pos();
    // The loader lays the groups' triangles out one after another in a list of three corners for
    // each triangle of the model: together they must not name more.
    uint64_t group_triangles = 0;
    for (unsigned g = 0; g < groups; g++)
    {
        what = "group " + std::to_string(g);
        unsigned flags = 0, count = 0;
        if (!r.u8(flags, what) || !r.name(32, what) || !r.u16(count, what))
            return false;
        group_triangles += count;
        if (group_triangles > triangles)
            return r.fail("the groups name " + std::to_string(group_triangles) + " triangles of " +
                          std::to_string(triangles));
        for (unsigned i = 0; i < count; i++)
        {
            unsigned triangle = 0;
            if (!r.u16(triangle, what))
                return false;
            if (triangle >= triangles)
                return r.fail(what + " names triangle " + std::to_string(triangle) + " of " + std::to_string(triangles));
        }
        unsigned material = 0;
        if (!r.u8(material, what))
            return false;
    }
    for (unsigned t = 0; t < triangles; t++)
        if (data[triangles_at + TRIANGLE_SIZE * t + TRIANGLE_SIZE - 1] >= groups)
            return r.fail("triangle " + std::to_string(t) + " names group " +
                          std::to_string(data[triangles_at + TRIANGLE_SIZE * t + TRIANGLE_SIZE - 1]) + " of " +
                          std::to_string(groups));

    unsigned materials = 0;
    if (!r.u16(materials, "the materials"))
        return false;
    const size_t materials_at = r.pos();
    if (!r.skip(uint64_t(materials) * MATERIAL_SIZE, "the materials"))
        return false;
    for (unsigned m = 0; m < materials; m++)
    {
        const unsigned char* p = data + materials_at + MATERIAL_SIZE * m;
        // The name, the texture and the alpha map file names.
        if (!std::memchr(p, 0, 32) || !std::memchr(p + 105, 0, 128) || !std::memchr(p + 233, 0, 128))
            return r.fail("a name of material " + std::to_string(m) + " has no end");
    }
    // Each group's material: -1 for none.
    r.seek(groups_at);
    for (unsigned g = 0; g < groups; g++)
    {
        unsigned flags = 0, count = 0, material = 0;
        r.u8(flags, "");
        r.skip(32, "");
        r.u16(count, "");
        r.skip(2 * uint64_t(count), "");
        r.u8(material, "");
        if (material != 255 && material >= materials)
            return r.fail("group " + std::to_string(g) + " names material " + std::to_string(material) + " of " +
                          std::to_string(materials));
    }
    r.seek(materials_at + MATERIAL_SIZE * materials);

    // Animation: speed, current time, frame count, then the joints. The loader reads them
    // whether the file holds them or not.
    unsigned joints = 0;
    if (!r.skip(12, "the animation") || !r.u16(joints, "the joints"))
        return false;
    for (unsigned j = 0; j < joints; j++)
    {
        what = "joint " + std::to_string(j);
        unsigned flags = 0, rotations = 0, translations = 0;
        if (!r.u8(flags, what) || !r.name(32, what) || !r.name(32, what + "'s parent") || !r.skip(24, what) ||
            !r.u16(rotations, what) || !r.u16(translations, what) ||
            !r.skip(16 * (uint64_t(rotations) + translations), what))
            return false;
    }
    for (unsigned v = 0; v < vertices; v++)
        if (!r.joint(data[vertices_at + VERTEX_SIZE * v + 13], joints, "vertex " + std::to_string(v)))
            return false;

    // The loader reads what follows only for a model of version 4 with joints: comments of the
    // groups, materials, joints (with the number of what they describe) and of the model, then
    // the vertex weights, the joints' colours and the model's settings, each part when at least
    // one byte of the file is left. It reads each number before it looks at the end of the file.
    if (joints == 0 || version != 4 || r.atEnd())
        return true;
    int32_t sub_version = 0;
    if (!r.s32(sub_version, "the comments"))
        return false;
    for (int kind = 0; kind < 4; kind++)
    {
        int32_t comments = 0;
        if (!r.s32(comments, "the comments"))
            return false;
        if (comments < 0)
            return r.fail("the comments have a bad count");
        for (int32_t c = 0; c < comments; c++)
        {
            // A model comment has no number of what it describes.
            int32_t index = 0, length = 0;
            if ((kind < 3 && !r.s32(index, "a comment")) || !r.s32(length, "a comment"))
                return false;
            if (length < 0 || !r.skip(uint64_t(length), "a comment"))
                return length < 0 ? r.fail("a comment has a negative length") : false;
        }
    }

    // Up to three joints and weights per vertex.
    if (r.atEnd())
        return true;
    if (!r.s32(sub_version, "the vertex weights"))
        return false;
    if (sub_version < 1 || sub_version > 3)
        return r.fail("the vertex weights have an unknown version " + std::to_string(sub_version));
    for (unsigned v = 0; v < vertices; v++)
    {
        what = "vertex " + std::to_string(v);
        for (int i = 0; i < 3; i++)
        {
            unsigned bone = 0;
            if (!r.u8(bone, what) || !r.joint(bone, joints, what))
                return false;
        }
        // Three weights; the loader steps over four more bytes in every version but the first.
        if (!r.skip(sub_version == 1 ? 3 : 7, what))
            return false;
    }

    // The joints' colours: a version, then three floats a joint.
    if (r.atEnd())
        return true;
    if (!r.s32(sub_version, "the joint colours") || !r.skip(12 * uint64_t(joints), "the joint colours"))
        return false;
    // The model's settings: the loader reads only their version.
    if (r.atEnd())
        return true;
    return r.s32(sub_version, "the model settings");
}
