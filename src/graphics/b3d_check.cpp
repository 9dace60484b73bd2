// checkB3DStructure: walks the chunk tree of a ".b3d" file and checks every length against its parent.
#include "graphics/b3d_check.hpp"

#include <cstdint>
#include <cstring>

namespace
{
uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

/** Deeper trees are no models; this keeps the walk's stack small. */
const int MAX_DEPTH = 256;

bool checkChildren(const unsigned char* data, size_t pos, size_t end, int depth, std::string& error);

/** Checks the chunk whose header starts at `pos`, inside a parent ending at `end`; on success
 *  `pos` moves past it. */
bool checkChunk(const unsigned char* data, size_t& pos, size_t end, int depth, std::string& error)
{
    if (end - pos < 8)
    {
        error = "a chunk header is cut at byte " + std::to_string(pos);
        return false;
    }
    const std::string tag(reinterpret_cast<const char*>(data + pos), 4);
    const size_t length = readU32(data + pos + 4);
    const size_t begin = pos + 8;
    if (length > end - begin)
    {
        error = "chunk '" + tag + "' at byte " + std::to_string(pos) + " runs past its end";
        return false;
    }
    const size_t chunk_end = begin + length;
    if (depth > MAX_DEPTH)
    {
        error = "chunks are nested too deeply";
        return false;
    }
    size_t children = chunk_end; // leaf chunks hold only data
    if (tag == "NODE")
    {
        const void* zero = std::memchr(data + begin, 0, length);
        if (!zero)
        {
            error = "a node name is not terminated";
            return false;
        }
        // The name, then position, scale and rotation: ten floats.
        children = size_t(static_cast<const unsigned char*>(zero) - data) + 1 + 40;
    }
    else if (tag == "MESH")
    {
        children = begin + 4; // the brush id
    }
    if (children > chunk_end)
    {
        error = "chunk '" + tag + "' at byte " + std::to_string(pos) + " is too short";
        return false;
    }
    if (children < chunk_end && !checkChildren(data, children, chunk_end, depth + 1, error))
        return false;
    pos = chunk_end;
    return true;
}

bool checkChildren(const unsigned char* data, size_t pos, size_t end, int depth, std::string& error)
{
    while (pos < end)
    {
        if (!checkChunk(data, pos, end, depth, error))
            return false;
    }
    return true;
}
} // namespace

bool checkB3DStructure(const unsigned char* data, size_t size, std::string& error)
{
    if (size < 12 || std::memcmp(data, "BB3D", 4) != 0)
    {
        error = "not a B3D file";
        return false;
    }
    const size_t length = readU32(data + 4);
    if (length < 4 || length > size - 8)
    {
        error = "the file is shorter than it says";
        return false;
    }
    // The version, then the chunks.
    return checkChildren(data, 12, 8 + length, 1, error);
}
