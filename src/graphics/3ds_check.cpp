// check3DSStructure: replays the engine's .3ds loader over a file (its chunk walk, the bytes it reads and skips, what it keeps) and checks what it would build.
#include "graphics/3ds_check.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
/** Deeper nesting of the chunks the loader reads into is no model; it also bounds the loader's
 *  recursion. */
const int MAX_DEPTH = 64;

std::string hex(unsigned id)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(id >> shift) & 15];
    return s;
}

/** Thrown inside the replay when the file must not reach the loader; caught at the top. */
struct Refusal
{
};

/** A chunk as the loader keeps it: its header and how many bytes it counts as read of it. The
 *  count is not always what it really read: the walk goes by both. */
struct Chunk
{
    unsigned id = 0;
    int64_t length = 0;
    int64_t read = 0;
    long at = 0;
};

class Replay
{
public:
    Replay(const unsigned char* data, size_t size, std::string& error)
        : m_data(data), m_size(long(size)), m_error(error)
    {
    }

    void run()
    {
        Chunk top;
        if (m_size < 6)
            fail("it is no .3ds model");
        header(top, false);
        if (top.id != 0x4D4D)
            fail("it is no .3ds model");
        readChunk(top, 0);
    }

private:
    [[noreturn]] void fail(const std::string& message)
    {
        m_error = message;
        throw Refusal();
    }

    std::string name(const Chunk& c) const { return "chunk " + hex(c.id) + " at byte " + std::to_string(c.at); }

    /** The loader's counts are 32-bit signed numbers. */
    void add(Chunk& c, int64_t bytes)
    {
        c.read += bytes;
        if (c.read > INT32_MAX || c.read < INT32_MIN)
            fail("the counts of " + name(c) + " overflow");
    }

    /** Reads a chunk header. In the keyframer's loop the loader may read one past the end of the
     *  file: the read fails and it goes on with the header it had (`stale_ok`). */
    void header(Chunk& c, bool stale_ok)
    {
        if (m_pos == m_size && stale_ok)
        {
            if (++m_stale_reads > 2)
                fail("the keyframer runs past the end of the file");
            m_stale = true;
            add(c, 6);
            return;
        }
        m_stale = false;
        if (m_size - m_pos < 6)
            fail("a chunk header is cut at byte " + std::to_string(m_pos));
        c.at = m_pos;
        c.id = unsigned(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        c.length = int32_t(uint32_t(m_data[m_pos + 2]) | (uint32_t(m_data[m_pos + 3]) << 8) |
                           (uint32_t(m_data[m_pos + 4]) << 16) | (uint32_t(m_data[m_pos + 5]) << 24));
        m_pos += 6;
        add(c, 6);
        // Every chunk holds at least its header and lies in the file; the loader trusts both.
        if (c.length < 6 || c.length > m_size - c.at)
            fail(name(c) + " has length " + std::to_string(c.length) + ", outside the file");
    }

    /** The next `bytes` bytes of the file; null past its end in the keyframer's extra round,
     *  where the loader's reads fail and what it reads is not used. */
    const unsigned char* take(int64_t bytes, const Chunk& c)
    {
        if (m_stale)
            return nullptr;
        if (bytes < 0 || bytes > m_size - m_pos)
            fail("the file ends within " + name(c));
        const unsigned char* p = m_data + m_pos;
        m_pos += long(bytes);
        return p;
    }

    unsigned u16(const Chunk& c)
    {
        const unsigned char* p = take(2, c);
        return p ? unsigned(p[0] | (p[1] << 8)) : 0;
    }

    /** The loader's skip of the rest of a chunk: a move by what its count says is left. */
    void skipRest(Chunk& c)
    {
        const int64_t rest = c.length - c.read;
        if (rest < 0)
            fail(name(c) + " has length " + std::to_string(c.length) + ", shorter than its data");
        if (!m_stale && rest > m_size - m_pos)
            fail(name(c) + " runs past the end of the file");
        if (!m_stale)
            m_pos += long(rest);
        c.read = c.length;
    }

    /** A name ended by a zero byte, read byte by byte: the loader never stops at the file's end. */
    std::string string(Chunk& c)
    {
        const long start = m_pos;
        const void* zero = std::memchr(m_data + m_pos, 0, size_t(m_size - m_pos));
        if (!zero)
            fail("the name at byte " + std::to_string(start) + " in " + name(c) + " has no end");
        const long end = long(static_cast<const unsigned char*>(zero) - m_data);
        m_pos = end + 1;
        add(c, end - start + 1);
        return std::string(reinterpret_cast<const char*>(m_data + start), size_t(end - start));
    }

    /** The rest of a chunk read as a name that the loader then uses as a string: it needs its
     *  end within the bytes read. */
    std::string restAsName(Chunk& c, int64_t bytes)
    {
        if (bytes <= 0)
            fail(name(c) + " has no room for its name");
        const unsigned char* p = take(bytes, c);
        if (!p)
            fail(name(c) + " lies past the end of the file");
        const void* zero = std::memchr(p, 0, size_t(bytes));
        if (!zero)
            fail("the name in " + name(c) + " has no end");
        return std::string(reinterpret_cast<const char*>(p), size_t(static_cast<const unsigned char*>(zero) - p));
    }

    // ---- the top level and the materials ----

    void readChunk(Chunk& parent, int depth)
    {
        while (parent.read < parent.length)
        {
            Chunk c;
            header(c, false);
            switch (c.id)
            {
            case 0x0002: // the version: two bytes, then a move to the chunk's end
                take(2, c);
                add(c, 2);
                skipRest(c);
                break;
            case 0xAFFF:
                readMaterial(c);
                break;
            case 0xB000:
                readFrames(c);
                break;
            case 0x3D3D: // the editor's chunks are read as if they followed it
                break;
            case 0x3D3E:
            case 0x0001: // four bytes whatever the chunk's length says
                take(4, c);
                add(c, 4);
                break;
            case 0x4000:
            {
                string(c); // the object's name
                readObject(c, depth + 1);
                composeObject();
                break;
            }
            default:
                skipRest(c);
            }
            add(parent, c.read);
        }
    }

    void readSubChunk(Chunk& parent, bool colour)
    {
        Chunk c;
        header(c, false);
        if (colour && (c.id == 0x0011 || c.id == 0x0012))
            add(c, (take(3, c), 3));
        else if (colour && (c.id == 0x0010 || c.id == 0x0013))
            add(c, (take(12, c), 12));
        else if (!colour && c.id == 0x0030)
            add(c, (take(2, c), 2));
        else if (!colour && c.id == 0x0031)
            add(c, (take(4, c), 4));
        else
            skipRest(c);
        add(parent, c.read);
    }

    void readMaterial(Chunk& parent)
    {
        unsigned section = 0;
        while (parent.read < parent.length)
        {
            Chunk c;
            header(c, false);
            switch (c.id)
            {
            case 0xA000: // the name: the rest of the chunk
                restAsName(c, c.length - c.read);
                c.read = c.length;
                break;
            case 0xA010:
            case 0xA020:
            case 0xA030: // one colour chunk; more are read as the material's own
                readSubChunk(c, true);
                break;
            case 0xA040:
            case 0xA050:
                readSubChunk(c, false);
                break;
            case 0xA081:
            case 0xA085:
                break;
            case 0xA100: // two bytes, counted as the whole chunk
                take(2, c);
                c.read = c.length;
                break;
            case 0xA200:
            case 0xA204:
            case 0xA210:
            case 0xA220:
            case 0xA230:
            {
                // A map: the loader peeks for a percentage chunk, which it reads but for reflections.
                section = c.id;
                if (m_size - m_pos < 2)
                    fail("the file ends within " + name(c));
                const unsigned peek = unsigned(m_data[m_pos] | (m_data[m_pos + 1] << 8));
                if ((peek == 0x0030 || peek == 0x0031) && section != 0xA220)
                    readSubChunk(c, false);
                break;
            }
            case 0xA300: // a map's file name: the rest of the chunk
                if (section != 0)
                    restAsName(c, c.length - c.read);
                else
                    take(c.length - c.read, c);
                c.read = c.length;
                break;
            case 0xA351:
                add(c, (take(2, c), 2));
                break;
            case 0xA354:
            case 0xA356:
            case 0xA358:
            case 0xA35A:
                add(c, (take(4, c), 4));
                break;
            default:
                skipRest(c);
            }
            add(parent, c.read);
        }
    }

    // ---- the keyframer ----

    void readFrames(Chunk& parent)
    {
        // The loader's chunk of this loop keeps its header when a read fails at the file's end.
        Chunk c;
        header(c, false);
        if (c.id != 0xB00A)
            return; // the loader gives up on the keyframer here
        take(2, c); // the version: read but not counted
        string(c);
        add(c, (take(4, c), 4));
        add(parent, c.read);
        c.read = 0;
        while (parent.read < parent.length)
        {
            header(c, true);
            switch (c.id)
            {
            case 0xB002: // an object node: its chunks are read as the keyframer's own
                break;
            case 0xB008:
                add(c, (take(8, c), 8));
                break;
            case 0xB010:
            {
                // A node's name, then three numbers; the name is compared as a string.
                const int64_t bytes = c.length - c.read - 6;
                if (m_stale)
                    fail("the keyframer ends with a node header past the end of the file");
                restAsName(c, bytes);
                take(6, c);
                c.read = c.length;
                break;
            }
            case 0xB009:
            case 0xB015:
                add(c, (take(4, c), 4));
                break;
            case 0xB030:
                add(c, (take(2, c), 2));
                break;
            case 0xB013:
                add(c, (take(12, c), 12));
                break;
            case 0xB014:
                add(c, (take(24, c), 24));
                break;
            case 0xB020:
            case 0xB021:
            case 0xB022: // a track: flags and the first key; the rest is skipped
                add(c, (take(20, c), 20));
                if (c.id == 0xB021)
                    add(c, (take(4, c), 4));
                add(c, (take(12, c), 12));
                skipRest(c);
                break;
            default:
                skipRest(c);
            }
            add(parent, c.read);
            c.read = 0;
        }
        m_stale = false;
    }

    // ---- objects ----

    void readObject(Chunk& parent, int depth)
    {
        if (depth > MAX_DEPTH)
            fail("chunks are nested too deeply");
        while (parent.read < parent.length)
        {
            Chunk c;
            header(c, false);
            switch (c.id)
            {
            case 0x4100:
                readObject(c, depth + 1);
                break;
            case 0x4110: // vertices: a count, then three floats each
            case 0x4140: // texture coordinates: a count, then two floats each
            {
                const bool vertices = c.id == 0x4110;
                const unsigned count = u16(c);
                add(c, 2);
                const int64_t bytes = int64_t(count) * (vertices ? 12 : 8);
                // The loader reads the list only when the chunk is exactly that long, but keeps
                // the count either way.
                if (c.length - c.read < bytes)
                    fail(name(c) + " is too short for its data");
                if (c.length - c.read > bytes)
                    fail(name(c) + " holds " + std::to_string(c.length - c.read - bytes) + " bytes after its data");
                int& lists = vertices ? m_object.vertex_lists : m_object.texcoord_lists;
                if (++lists > 1)
                    fail("an object has more than one vertex, face or texture coordinate list");
                (vertices ? m_object.vertices : m_object.texcoords) = count;
                add(c, (take(bytes, c), bytes));
                break;
            }
            case 0x4111: // point flags: a count, then two bytes each
            {
                const unsigned count = u16(c);
                take(2 * int64_t(count), c);
                add(c, 2 * (int64_t(count) + 1));
                break;
            }
            case 0x4120: // faces: a count, three corners and flags each, then chunks about them
            {
                const unsigned count = u16(c);
                add(c, 2);
                if (++m_object.face_lists > 1)
                    fail("an object has more than one vertex, face or texture coordinate list");
                const unsigned char* p = take(8 * int64_t(count), c);
                add(c, 8 * int64_t(count));
                m_object.faces = count;
                for (unsigned f = 0; f < count; f++)
                    for (int k = 0; k < 3; k++)
                    {
                        const unsigned corner = unsigned(p[8 * f + 2 * k] | (p[8 * f + 2 * k + 1] << 8));
                        if (corner > m_object.highest_corner)
                            m_object.highest_corner = corner;
                    }
                readObject(c, depth + 1);
                break;
            }
            case 0x4130: // the faces of one material: its name, a count, then face numbers
            {
                string(c);
                const unsigned count = u16(c);
                add(c, 2);
                const unsigned char* p = take(2 * int64_t(count), c);
                add(c, 2 * int64_t(count));
                for (unsigned i = 0; i < count; i++)
                {
                    const unsigned face = unsigned(p[2 * i] | (p[2 * i + 1] << 8));
                    if (!m_object.has_groups || face > m_object.highest_group_face)
                        m_object.highest_group_face = face;
                    m_object.has_groups = true;
                }
                break;
            }
            case 0x4150: // smoothing groups: one number for each face read so far
            {
                if (++m_object.smoothing_lists > 1)
                    fail("an object has more than one list of smoothing groups");
                const int64_t bytes = 4 * int64_t(m_object.faces);
                add(c, (take(bytes, c), bytes));
                break;
            }
            case 0x4160:
                add(c, (take(48, c), 48));
                break;
            case 0x4165:
                add(c, (take(1, c), 1));
                break;
            default:
                skipRest(c);
            }
            add(parent, c.read);
        }
    }

    /** What the loader builds of an object once its chunk is read. */
    void composeObject()
    {
        const Object& o = m_object;
        if (o.has_groups && o.highest_group_face >= o.faces)
            fail("a material names face " + std::to_string(o.highest_group_face) + " of " + std::to_string(o.faces));
        if (o.faces > 0 && o.highest_corner >= o.vertices)
            fail("a face names vertex " + std::to_string(o.highest_corner) + " of " + std::to_string(o.vertices));
        if (o.texcoord_lists > 0 && o.texcoords < o.vertices)
            fail("an object has " + std::to_string(o.texcoords) + " texture coordinates for " +
                 std::to_string(o.vertices) + " vertices");
        m_object = Object();
    }

    /** What the loader keeps of the object being read. */
    struct Object
    {
        int vertex_lists = 0, face_lists = 0, texcoord_lists = 0, smoothing_lists = 0;
        unsigned vertices = 0, texcoords = 0, faces = 0;
        unsigned highest_corner = 0, highest_group_face = 0;
        bool has_groups = false;
    };

    const unsigned char* m_data;
    long m_size;
    std::string& m_error;
    long m_pos = 0;
    bool m_stale = false;
    int m_stale_reads = 0;
    Object m_object;
};
} // namespace

bool check3DSStructure(const unsigned char* data, size_t size, std::string& error)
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
