// Little-endian byte writers for the binary files tests generate (models, images, archives).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace ByteWriter
{
inline void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += char((v >> (8 * i)) & 0xFF);
}
inline void putU16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}
inline void putF32(std::string& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}
/** A string with its terminating zero. */
inline void putStr(std::string& out, const std::string& s)
{
    out += s;
    out += '\0';
}
/** A ".b3d" chunk: the four-letter tag, the content's size and the content. */
inline std::string chunk(const char* tag, const std::string& content)
{
    std::string out(tag, 4);
    putU32(out, uint32_t(content.size()));
    return out + content;
}
} // namespace ByteWriter
