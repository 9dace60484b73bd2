// check3DSStructure: walks the chunk tree of a ".3ds" file and checks the data of the chunks that hold geometry.
#include "graphics/3ds_check.hpp"

#include <cstdint>
#include <cstring>

namespace
{
uint16_t readU16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

const size_t HEADER = 6;
const int MAX_DEPTH = 64;

std::string hex(uint16_t id)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(id >> shift) & 15];
    return s;
}

/** What one triangle mesh chunk held, for the checks across its children. */
struct TriMesh
{
    int vertex_lists = 0, face_lists = 0, texcoord_lists = 0;
    uint32_t vertices = 0, texcoords = 0;
    uint16_t highest_corner = 0;
    bool has_faces = false;
};

class Walker
{
public:
    Walker(const unsigned char* data, std::string& error) : m_data(data), m_error(error) {}

    /** Checks the chunks from `pos` to `end`, the children of a chunk; `mesh` is the enclosing
     *  triangle mesh, if any, and `faces` the face count of an enclosing face list. */
    bool children(size_t pos, size_t end, int depth, TriMesh* mesh, uint32_t faces)
    {
        while (pos < end)
        {
            if (end - pos < HEADER)
                return fail("a chunk header is cut at byte " + std::to_string(pos));
            const uint16_t id = readU16(m_data + pos);
            const uint32_t length = readU32(m_data + pos + 2);
            if (length < HEADER || length > end - pos)
                return fail("chunk " + hex(id) + " at byte " + std::to_string(pos) + " has length " +
                            std::to_string(length) + ", outside its parent");
            if (!chunk(id, pos + HEADER, pos + length, depth, mesh, faces))
                return false;
            pos += length;
        }
        return true;
    }

private:
    bool fail(const std::string& message)
    {
        m_error = message;
        return false;
    }

    /** The length of the name ending with a zero byte at `pos`, or false when the chunk ends first. */
    bool name(size_t pos, size_t end, uint16_t id, size_t& length)
    {
        const void* zero = std::memchr(m_data + pos, 0, end - pos);
        if (!zero)
            return fail("the name in chunk " + hex(id) + " at byte " + std::to_string(pos) + " has no end");
        length = size_t(static_cast<const unsigned char*>(zero) - (m_data + pos)) + 1;
        return true;
    }

    bool needs(size_t bytes, size_t begin, size_t end, uint16_t id)
    {
        if (end - begin < bytes)
            return fail("chunk " + hex(id) + " at byte " + std::to_string(begin - HEADER) + " is too short for its data");
        return true;
    }

    /** The loader reads the data of such a chunk and goes on right after it, not at the chunk's
     *  stated end: bytes left over would be read as the next chunk, so there must be none. */
    bool exactly(size_t bytes, size_t begin, size_t end, uint16_t id)
    {
        if (!needs(bytes, begin, end, id))
            return false;
        if (end - begin > bytes)
            return fail("chunk " + hex(id) + " at byte " + std::to_string(begin - HEADER) + " holds " +
                        std::to_string(end - begin - bytes) + " bytes after its data");
        return true;
    }

    bool chunk(uint16_t id, size_t begin, size_t end, int depth, TriMesh* mesh, uint32_t faces)
    {
        if (depth > MAX_DEPTH)
            return fail("chunks are nested too deeply");
        size_t name_length = 0;
        switch (id)
        {
        // Chunks made only of other chunks.
        case 0x4D4D: // the file
        case 0x3D3D: // the scene
        case 0xAFFF: // a material
        case 0xA010: case 0xA020: case 0xA030: // colours
        case 0xA040: case 0xA041: case 0xA050: case 0xA052: case 0xA053: // percentages
        case 0xA200: case 0xA204: case 0xA210: case 0xA220: case 0xA230: case 0xA33A: case 0xA33C: // maps
            return children(begin, end, depth + 1, mesh, 0);
        case 0x4000: // an object: its name, then chunks
            return name(begin, end, id, name_length) && children(begin + name_length, end, depth + 1, nullptr, 0);
        case 0x4100: // a triangle mesh
        {
            TriMesh inner;
            if (!children(begin, end, depth + 1, &inner, 0))
                return false;
            if (inner.vertex_lists > 1 || inner.face_lists > 1 || inner.texcoord_lists > 1)
                return fail("a triangle mesh at byte " + std::to_string(begin - HEADER) + " has more than one vertex, "
                            "face or texture coordinate list");
            if (inner.has_faces && inner.highest_corner >= inner.vertices)
                return fail("a face names vertex " + std::to_string(inner.highest_corner) + " of " +
                            std::to_string(inner.vertices));
            if (inner.texcoord_lists > 0 && inner.texcoords < inner.vertices)
                return fail("a triangle mesh has " + std::to_string(inner.texcoords) + " texture coordinates for " +
                            std::to_string(inner.vertices) + " vertices");
            return true;
        }
        case 0x4110: // vertices: a count, then three floats each
        case 0x4140: // texture coordinates: a count, then two floats each
        {
            if (!needs(2, begin, end, id))
                return false;
            const uint32_t count = readU16(m_data + begin);
            if (!exactly(2 + size_t(count) * (id == 0x4110 ? 12 : 8), begin, end, id))
                return false;
            if (!mesh)
                return fail("chunk " + hex(id) + " at byte " + std::to_string(begin - HEADER) +
                            " lies outside a triangle mesh");
            if (id == 0x4110)
            {
                mesh->vertex_lists++;
                mesh->vertices = count;
            }
            else
            {
                mesh->texcoord_lists++;
                mesh->texcoords = count;
            }
            return true;
        }
        case 0x4120: // faces: a count, three corners and flags each, then chunks about them
        {
            if (!needs(2, begin, end, id))
                return false;
            const uint32_t count = readU16(m_data + begin);
            const size_t list = 2 + size_t(count) * 8;
            if (!needs(list, begin, end, id))
                return false;
            if (!mesh)
                return fail("a face list at byte " + std::to_string(begin - HEADER) + " lies outside a triangle mesh");
            mesh->face_lists++;
            mesh->has_faces = mesh->has_faces || count > 0;
            for (uint32_t f = 0; f < count; f++)
                for (int c = 0; c < 3; c++)
                {
                    const uint16_t corner = readU16(m_data + begin + 2 + 8 * f + 2 * c);
                    if (corner > mesh->highest_corner)
                        mesh->highest_corner = corner;
                }
            return children(begin + list, end, depth + 1, mesh, count);
        }
        case 0x4130: // the faces of one material: its name, a count, then face numbers
        {
            if (!name(begin, end, id, name_length) || !needs(name_length + 2, begin, end, id))
                return false;
            const uint32_t count = readU16(m_data + begin + name_length);
            if (!exactly(name_length + 2 + 2 * size_t(count), begin, end, id))
                return false;
            for (uint32_t i = 0; i < count; i++)
            {
                const uint16_t face = readU16(m_data + begin + name_length + 2 + 2 * i);
                if (face >= faces)
                    return fail("a material names face " + std::to_string(face) + " of " + std::to_string(faces));
            }
            return true;
        }
        case 0x4150: // smoothing groups: one number per face
            return exactly(4 * size_t(faces), begin, end, id);
        case 0x4160: // the object's coordinate system
            return exactly(48, begin, end, id);
        case 0xA000: // a material's name
        case 0xA300: // a map's file name
            return name(begin, end, id, name_length) && exactly(name_length, begin, end, id);
        case 0x0010: case 0x0013: // colours as floats
            return exactly(12, begin, end, id);
        case 0x0011: case 0x0012: // colours as bytes
            return exactly(3, begin, end, id);
        case 0x0030: // a percentage as a whole number
            return exactly(2, begin, end, id);
        case 0x0031: // a percentage as a float
        case 0x0002: case 0x3D3E: case 0x0100: // version numbers and the scale
            return exactly(4, begin, end, id);
        default: // anything else is skipped by the loader
            return true;
        }
    }

    const unsigned char* m_data;
    std::string& m_error;
};
} // namespace

bool check3DSStructure(const unsigned char* data, size_t size, std::string& error)
{
    if (size < HEADER || readU16(data) != 0x4D4D)
    {
        error = "it is no .3ds model";
        return false;
    }
    Walker walker(data, error);
    return walker.children(0, size, 0, nullptr, 0);
}
