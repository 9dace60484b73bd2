// Test helper: writes zip archives in memory, including broken and hostile ones, for the add-on tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ZipWriter
{
/** One entry. The declared fields default to the true ones; a test overrides them to lie. */
struct Entry
{
    std::string name;
    std::string data;
    bool deflate = true;
    uint16_t method_override = 0xFFFF; // when set, written as the method instead of 0/8
    uint16_t flags = 0;
    int64_t declared_size = -1;        // uncompressed size written in the headers
    int64_t declared_crc = -1;
};

inline void put16(std::string& out, uint16_t v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}
inline void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += char((v >> (8 * i)) & 0xff);
}

/** Raw deflate of `data` (no zlib header), as zip stores it. */
inline std::string deflateRaw(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, (uLong)data.size()) + 16, '\0');
    z.next_in = (Bytef*)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

/** The archive bytes. `entry_count_override` writes another count into the end record. */
inline std::string build(const std::vector<Entry>& entries, int entry_count_override = -1)
{
    std::string out, central;
    for (const Entry& e : entries)
    {
        const std::string body = e.deflate ? deflateRaw(e.data) : e.data;
        const uint16_t method = e.method_override != 0xFFFF ? e.method_override : (e.deflate ? 8 : 0);
        const uint32_t crc = e.declared_crc >= 0 ? (uint32_t)e.declared_crc
                                                 : (uint32_t)crc32(0, (const Bytef*)e.data.data(), (uInt)e.data.size());
        const uint32_t size = e.declared_size >= 0 ? (uint32_t)e.declared_size : (uint32_t)e.data.size();
        const uint32_t offset = (uint32_t)out.size();
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, method);
        put16(out, 0);
        put16(out, 0);
        put32(out, crc);
        put32(out, (uint32_t)body.size());
        put32(out, size);
        put16(out, (uint16_t)e.name.size());
        put16(out, 0);
        out += e.name;
        out += body;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, e.flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0);
        put32(central, crc);
        put32(central, (uint32_t)body.size());
        put32(central, size);
        put16(central, (uint16_t)e.name.size());
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += e.name;
    }
    const uint32_t cd_offset = (uint32_t)out.size();
    out += central;
    const uint16_t count = entry_count_override >= 0 ? (uint16_t)entry_count_override : (uint16_t)entries.size();
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, (uint32_t)central.size());
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

inline void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace ZipWriter
