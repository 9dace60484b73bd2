// checkMD2Structure: checks the header of a ".md2" file against the file and the triangles against the tables.
#include "graphics/md2_check.hpp"

#include <cstdint>
#include <cstring>

namespace
{
// Builds the number from its bytes, lowest first, so neither the machine's byte order nor the
// alignment of p matters. The shifts are unsigned because a top byte of 128 or more would not fit
// a signed int. Bytes 8, 0, 0, 0 give 8; four bytes of 255 give -1.
int32_t readS32(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

uint16_t readU16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

const size_t HEADER_SIZE = 68;
/** A frame: scale and translation (six floats) and a name of 16 characters, then its vertices. */
const size_t FRAME_HEADER_SIZE = 40;
/** The normals of a frame's vertices are numbers into a table of this size. */
const int NORMAL_COUNT = 162;

/** Whether the table of `count` entries of `entry_size` bytes at `offset` lies within the file. */
bool tableFits(const char* what, int32_t count, int32_t offset, size_t entry_size, size_t size, std::string& error)
{
    if (count < 0 || offset < 0)
    {
        error = std::string("the ") + what + " have a negative count or offset";
        return false;
    }
    // An empty table has nothing to read, so its offset may be any number that is not negative.
    if (count == 0)
        return true;
    // The order matters: size - offset would wrap around to a huge number if the offset were not
    // known to be at most size. The product is taken in 64 bits so that a large count cannot wrap
    // either. In a file of 1000 bytes, 10 entries of 12 bytes at byte 900 need 120 bytes where 100
    // are left, and fail.
    if (size_t(offset) < HEADER_SIZE || size_t(offset) > size || uint64_t(count) * entry_size > size - size_t(offset))
    {
        error = std::string("the ") + what + " (" + std::to_string(count) + " at byte " + std::to_string(offset) +
                ") run past the end of the file";
        return false;
    }
    return true;
}
} // namespace

bool checkMD2Structure(const unsigned char* data, size_t size, std::string& error)
{
    // Must come before any read, since the header fields below are fetched up to byte 63 without
    // another test of the size.
    if (size < HEADER_SIZE)
    {
        error = "the header is cut";
        return false;
    }
    if (std::memcmp(data, "IDP2", 4) != 0 || readS32(data + 4) != 8)
    {
        error = "it is no version 8 .md2 model";
        return false;
    }
    const int32_t skin_width = readS32(data + 8), skin_height = readS32(data + 12);
    const int32_t frame_size = readS32(data + 16);
    const int32_t skins = readS32(data + 20), vertices = readS32(data + 24), texcoords = readS32(data + 28);
    const int32_t triangles = readS32(data + 32), gl_commands = readS32(data + 36), frames = readS32(data + 40);
    const int32_t skins_at = readS32(data + 44), texcoords_at = readS32(data + 48), triangles_at = readS32(data + 52);
    const int32_t frames_at = readS32(data + 56), gl_commands_at = readS32(data + 60);

    // The format's own limits; the engine's loader keeps a frame in a buffer of this many vertices.
    if (vertices < 1 || vertices > 2048 || triangles < 1 || triangles > 4096 || frames < 1 || frames > 512 ||
        texcoords > 2048 || skins > 32)
    {
        error = "its counts are out of range (" + std::to_string(vertices) + " vertices, " +
                std::to_string(triangles) + " triangles, " + std::to_string(frames) + " frames)";
        return false;
    }
    if (texcoords > 0 && (skin_width <= 0 || skin_height <= 0))
    {
        error = "it has texture coordinates but no skin size";
        return false;
    }
    // 100 vertices need a frame size of 440. The equality keeps each vertex read below inside its
    // own frame, and makes frame_size positive before it is cast to size_t.
    if (int64_t(frame_size) != int64_t(FRAME_HEADER_SIZE) + 4 * int64_t(vertices))
    {
        error = "its frame size " + std::to_string(frame_size) + " does not match its " + std::to_string(vertices) +
                " vertices";
        return false;
    }
    // The loops below index the tables without bounds tests of their own and rely on this step. A
    // negative count of skins or texture coordinates passes the limits above and is stopped here.
    if (!tableFits("skins", skins, skins_at, 64, size, error) ||
        !tableFits("texture coordinates", texcoords, texcoords_at, 4, size, error) ||
        !tableFits("triangles", triangles, triangles_at, 12, size, error) ||
        !tableFits("frames", frames, frames_at, size_t(frame_size), size, error) ||
        !tableFits("drawing commands", gl_commands, gl_commands_at, 4, size, error))
        return false;

    for (int32_t s = 0; s < skins; s++)
        if (!std::memchr(data + skins_at + 64 * s, 0, 64))
        {
            error = "the name of skin " + std::to_string(s) + " has no end";
            return false;
        }
    for (int32_t t = 0; t < triangles; t++)
    {
        // A triangle holds three two-byte vertex numbers, then three texture coordinate numbers
        // from byte 6. With a texture coordinate count of 0 every number is out of range, so such
        // a model does not pass.
        const unsigned char* tri = data + triangles_at + 12 * t;
        for (int c = 0; c < 3; c++)
        {
            const int vertex = readU16(tri + 2 * c), texcoord = readU16(tri + 6 + 2 * c);
            if (vertex >= vertices)
            {
                error = "triangle " + std::to_string(t) + " names vertex " + std::to_string(vertex) + " of " +
                        std::to_string(vertices);
                return false;
            }
            if (texcoord >= texcoords)
            {
                error = "triangle " + std::to_string(t) + " names texture coordinate " + std::to_string(texcoord) +
                        " of " + std::to_string(texcoords);
                return false;
            }
        }
    }
    for (int32_t f = 0; f < frames; f++)
    {
        const unsigned char* frame = data + frames_at + size_t(frame_size) * size_t(f);
        if (!std::memchr(frame + 24, 0, 16))
        {
            error = "the name of frame " + std::to_string(f) + " has no end";
            return false;
        }
        // A vertex takes four bytes, the last being its normal number, which may be 0 to 161
        // although a byte can hold 255.
        for (int32_t v = 0; v < vertices; v++)
            if (frame[FRAME_HEADER_SIZE + 4 * v + 3] >= NORMAL_COUNT)
            {
                error = "vertex " + std::to_string(v) + " of frame " + std::to_string(f) + " names normal " +
                        std::to_string(frame[FRAME_HEADER_SIZE + 4 * v + 3]) + " of " + std::to_string(NORMAL_COUNT);
                return false;
            }
    }
    return true;
}
