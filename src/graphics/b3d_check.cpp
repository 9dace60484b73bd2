// checkB3DStructure: replays the engine's .b3d loader over a file (its chunk walk, the records it reads in each chunk, the numbers it uses) and checks every length, name and index it would trust.
#include "graphics/b3d_check.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
/** Deeper trees are no models; this keeps the walk's stack small (the loader recurses too). */
const int MAX_DEPTH = 256;
/** The loader's work that grows with the square of the model, in picoseconds a step: each mesh's
 *  vertices make it copy every vertex read before into a list of exactly the new size, and the
 *  engine's mesh then looks for each node's parent among the children of every node (40,000 nodes
 *  of one triangle, 2.4e9 vertex copies and 1.6e9 looks, take 16.5 s). */
const uint64_t VERTEX_COPY_PS = 5000;
const uint64_t PARENT_LOOK_PS = 3000;
/** The loader's work a model may cause, in picoseconds: about a second. */
const uint64_t MAX_WORK_PS = 1000000000000ull;

/** Thrown inside the replay when the file must not reach the loader; caught at the top. */
struct Refusal
{
};

class Replay
{
public:
    Replay(const unsigned char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

    void run()
    {
        if (m_size < 12 || std::memcmp(m_data, "BB3D", 4) != 0)
            fail("not a B3D file");
        const uint32_t length = u32(4);
        if (length < 4 || length > m_size - 8)
            fail("the file is shorter than it says");
        const size_t end = 8 + size_t(length);
        size_t pos = 12; // after the version
        while (pos < end)
        {
            Chunk c = chunk(pos, end);
            if (c.tag == "TEXS")
                textures(c);
            else if (c.tag == "BRUS")
                brushes(c);
            else if (c.tag == "NODE")
                node(c, 1);
            pos = c.end;
        }
        work(m_nodes * (m_nodes + m_children), PARENT_LOOK_PS);
    }

private:
    struct Chunk
    {
        std::string tag;
        size_t begin = 0; ///< after the header
        size_t end = 0;
        size_t at = 0;
    };

    [[noreturn]] void fail(const std::string& message)
    {
        m_error = message;
        throw Refusal();
    }

    /** Steps of the loader's work that take `picoseconds` each. */
    void work(uint64_t steps, uint64_t picoseconds)
    {
        m_work += std::min(steps, MAX_WORK_PS / picoseconds + 1) * picoseconds;
        if (m_work > MAX_WORK_PS)
            fail("the engine's loader would take too long over this model's " + std::to_string(m_nodes) +
                 " nodes and " + std::to_string(m_vertices) + " vertices");
    }

    uint32_t u32(size_t pos) const
    {
        return uint32_t(m_data[pos]) | (uint32_t(m_data[pos + 1]) << 8) | (uint32_t(m_data[pos + 2]) << 16) |
               (uint32_t(m_data[pos + 3]) << 24);
    }

    std::string where(const Chunk& c) const { return "chunk '" + c.tag + "' at byte " + std::to_string(c.at); }

    /** The chunk whose header starts at `pos` inside a parent ending at `end`. */
    Chunk chunk(size_t pos, size_t end)
    {
        if (end - pos < 8)
            fail("a chunk header is cut at byte " + std::to_string(pos));
        Chunk c;
        c.tag.assign(reinterpret_cast<const char*>(m_data + pos), 4);
        c.at = pos;
        c.begin = pos + 8;
        const uint32_t length = u32(pos + 4);
        // The loader keeps a chunk's length with its header as a signed 32-bit number.
        if (length > end - c.begin || length > uint32_t(INT32_MAX - 8))
            fail("chunk '" + c.tag + "' at byte " + std::to_string(pos) + " runs past its end");
        c.end = c.begin + length;
        return c;
    }

    /** A name ended by a zero byte within its chunk: the loader reads until the zero byte,
     *  for ever at the end of the file. */
    size_t name(size_t pos, const Chunk& c)
    {
        const void* zero = std::memchr(m_data + pos, 0, c.end - pos);
        if (!zero)
            fail("a name in " + where(c) + " is not terminated");
        return size_t(static_cast<const unsigned char*>(zero) - m_data) + 1;
    }

    /** The records of a chunk that the loader reads one after another while it is inside the
     *  chunk: a record running past the chunk's end would make it read the next chunk's bytes. */
    void records(const Chunk& c, size_t from, size_t record)
    {
        if ((c.end - from) % record != 0)
            fail(where(c) + " does not hold whole records of " + std::to_string(record) + " bytes");
    }

    void textures(const Chunk& c)
    {
        for (size_t pos = c.begin; pos < c.end;)
        {
            pos = name(pos, c);
            if (c.end - pos < 28)
                fail("a texture in " + where(c) + " is cut");
            pos += 28; // flags, blend, position, scale and angle
            m_textures++;
        }
    }

    void brushes(const Chunk& c)
    {
        if (c.end - c.begin < 4)
            fail(where(c) + " is too short");
        const uint32_t layers = u32(c.begin);
        for (size_t pos = c.begin + 4; pos < c.end;)
        {
            pos = name(pos, c);
            // Colour, shininess, blend and effects, then a texture number a layer.
            const uint64_t bytes = 28 + 4 * uint64_t(layers);
            if (c.end - pos < bytes)
                fail("a brush in " + where(c) + " is cut");
            pos += size_t(bytes);
            m_brushes++;
        }
    }

    /** A brush number as the loader takes it: -1 for none, else one of the brushes read so far. */
    void brush(int32_t id, const Chunk& c)
    {
        if (id != -1 && (id < 0 || uint64_t(id) >= m_brushes))
            fail(where(c) + " names brush " + std::to_string(id) + " of " + std::to_string(m_brushes));
    }

    void node(const Chunk& c, int depth)
    {
        if (depth > MAX_DEPTH)
            fail("chunks are nested too deeply");
        // Every node is a joint of the engine's mesh; a nested one is its parent's child.
        m_nodes++;
        if (depth > 1)
            m_children++;
        size_t pos = name(c.begin, c);
        if (c.end - pos < 40)
            fail(where(c) + " is too short");
        pos += 40; // position, scale and rotation
        while (pos < c.end)
        {
            Chunk child = chunk(pos, c.end);
            if (child.tag == "NODE")
                node(child, depth + 1);
            else if (child.tag == "MESH")
                mesh(child);
            else if (child.tag == "BONE")
                bone(child);
            else if (child.tag == "KEYS")
                keys(child);
            else if (child.tag == "ANIM")
            {
                // Three numbers and no more: the loader goes on right after them.
                if (child.end - child.begin != 12)
                    fail(where(child) + " does not hold exactly its three numbers");
            }
            pos = child.end;
        }
    }

    void mesh(const Chunk& c)
    {
        m_vertices_start = m_vertices;
        if (c.end - c.begin < 4)
            fail(where(c) + " is too short");
        const int32_t brush_id = int32_t(u32(c.begin));
        for (size_t pos = c.begin + 4; pos < c.end;)
        {
            Chunk child = chunk(pos, c.end);
            if (child.tag == "VRTS")
                vertices(child);
            else if (child.tag == "TRIS")
            {
                brush(brush_id, c);
                triangles(child);
            }
            pos = child.end;
        }
    }

    void vertices(const Chunk& c)
    {
        if (c.end - c.begin < 12)
            fail(where(c) + " is too short");
        const uint32_t flags = u32(c.begin);
        const int32_t sets = int32_t(u32(c.begin + 4)), set_size = int32_t(u32(c.begin + 8));
        // The loader gives up on more sets or larger ones, and then keeps the brushes and
        // textures it read for the next model it loads, whose brush numbers would name them. It
        // divides by the size of a vertex, which fewer than none would make zero or negative.
        if (sets < 0 || set_size < 0 || sets >= 3 || set_size >= 4)
            fail(where(c) + " has " + std::to_string(sets) + " texture coordinate sets of " +
                 std::to_string(set_size));
        const size_t floats = 3 + ((flags & 1) ? 3 : 0) + ((flags & 2) ? 4 : 0) + size_t(sets) * size_t(set_size);
        records(c, c.begin + 12, 4 * floats);
        work(m_vertices, VERTEX_COPY_PS);
        m_vertices += (c.end - c.begin - 12) / (4 * floats);
    }

    void triangles(const Chunk& c)
    {
        if (c.end - c.begin < 4)
            fail(where(c) + " is too short");
        brush(int32_t(u32(c.begin)), c);
        records(c, c.begin + 4, 12);
        // The loader takes a triangle's vertices from this mesh's list on; the normals it makes
        // are written back there, one for each vertex the triangles use.
        for (size_t pos = c.begin + 4; pos < c.end; pos += 4)
        {
            const int32_t v = int32_t(u32(pos));
            if (v < 0 || uint64_t(v) + m_vertices_start >= m_vertices)
                fail(where(c) + " names vertex " + std::to_string(v) + " of " +
                     std::to_string(m_vertices - m_vertices_start));
        }
    }

    void bone(const Chunk& c)
    {
        if (c.end - c.begin == 0)
            return; // the loader reads nothing of an empty bone
        records(c, c.begin, 8);
        // A weight's vertex counts from the start of the last mesh read.
        for (size_t pos = c.begin; pos < c.end; pos += 8)
        {
            const uint64_t v = uint64_t(uint32_t(u32(pos) + uint32_t(m_vertices_start)));
            if (v >= m_vertices)
                fail(where(c) + " weighs vertex " + std::to_string(u32(pos)) + " of " +
                     std::to_string(m_vertices - m_vertices_start));
        }
    }

    void keys(const Chunk& c)
    {
        if (c.end - c.begin < 4)
            fail(where(c) + " is too short");
        const uint32_t flags = u32(c.begin);
        const size_t key = 4 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 12 : 0) + ((flags & 4) ? 16 : 0);
        records(c, c.begin + 4, key);
    }

    const unsigned char* m_data;
    size_t m_size;
    std::string& m_error;
    uint64_t m_textures = 0, m_brushes = 0;
    /** Vertices read so far, and where the last mesh's own begin. */
    uint64_t m_vertices = 0, m_vertices_start = 0;
    /** Nodes read, those within another node, and the loader's work so far in picoseconds. */
    uint64_t m_nodes = 0, m_children = 0, m_work = 0;
};
} // namespace

bool checkB3DStructure(const unsigned char* data, size_t size, std::string& error)
{
    error.clear();
    try
    {
        Replay(data, size, error).run();
    }
    catch (const Refusal&)
    {
        return false;
    }
    return true;
}
