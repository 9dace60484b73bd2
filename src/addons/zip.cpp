// extract_zip: a small zip reader over zlib that checks an archive's directory before unpacking it.
#include "addons/zip.hpp"

#include "utils/escape_text.hpp"
#include "utils/string_utils.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// The signatures are compared with what le32() returns, so the lowest byte comes first in the
// file: 0x06054b50 is stored as 50 4b 05 06.
constexpr uint32_t EOCD_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
// These sizes cover only the fixed part of each record. Names, extra fields and comments follow it
// with lengths of their own, so they need separate bounds checks.
constexpr size_t EOCD_SIZE = 22;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t BUFFER_SIZE = 1024;

// Assembling the value byte by byte gives the same result on any host byte order and needs no
// alignment: 50 4b becomes 0x4b50.
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

struct FileCloser
{
    void operator()(FILE* f) const
    {
        if (f)
            fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

/** One file entry of the central directory. */
struct Entry
{
    std::string name;
    std::string base;
    uint16_t method = 0;
    // Checksum of the unpacked data, compared by copyEntry() after the last byte is written.
    uint32_t crc = 0;
    // The sizes and the offset are 32-bit in the archive but kept in 64 bits, so that the sums in
    // the bounds checks cannot wrap around.
    uint64_t compressed = 0;
    uint64_t size = 0;
    // Position of the entry's local header, not of its data; copyEntry() works out where the data
    // starts.
    uint64_t local_offset = 0;
    // Set for entries that are listed but never unpacked; readDirectory() leaves their sizes,
    // method and flags unchecked.
    bool skip = false;
};

bool readAt(FILE* f, uint64_t offset, void* buffer, size_t n)
{
    if (fseeko(f, (off_t)offset, SEEK_SET) != 0)
        return false;
    // A short read counts as failure, so on success the whole buffer is filled.
    return fread(buffer, 1, n, f) == n;
}

/** The base name of an entry (after the last '/' or '\'). */
std::string baseName(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    // "a/b\c.png" gives "c.png", and a name ending in a separator gives an empty text.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

/** A flattened name is used as it is, so it must be a plain file name: no control characters,
 *  no leading '.', at most 255 bytes (separators are gone already). */
bool usableFileName(const std::string& base)
{
    if (base.empty() || base.size() > 255 || base[0] == '.')
        return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
    // otherwise be negative and be refused as control characters.
    for (const char c : base)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            return false;
    return true;
}

/** A name from the archive as it may be shown: a hostile archive must not reach the terminal
 *  with escape sequences in its entry names. */
std::string shown(const std::string& name)
{
    return StringUtils::escapeControlCharacters(name);
}

// Always returns false, so that a check can report its reason and leave in one statement.
bool fail(std::string* error, const std::string& text)
{
    printf("[addons] %s\n", text.c_str());
    if (error)
        *error = text;
    return false;
}

/** Reads and checks the central directory. */
bool readDirectory(FILE* f, uint64_t file_size, const ZipLimits& limits, std::vector<Entry>* entries,
                   std::string* error)
{
    if (file_size < EOCD_SIZE)
        return fail(error, "Not a zip archive (too short).");
    // The end record sits in the last 22 bytes plus at most 65535 bytes of comment.
    const uint64_t tail = std::min<uint64_t>(file_size, EOCD_SIZE + 0xFFFF);
    std::vector<unsigned char> buffer((size_t)tail);
    if (!readAt(f, file_size - tail, buffer.data(), buffer.size()))
        return fail(error, "Could not read the end of the archive.");
    size_t eocd = std::string::npos;
    // Searches backwards, so the signature nearest the end of the file wins. Starting at size - 22
    // leaves room for a whole end record behind every hit: with a 22-byte file only index 0 is
    // tried.
    for (size_t i = buffer.size() - EOCD_SIZE + 1; i-- > 0;)
        if (le32(&buffer[i]) == EOCD_SIGNATURE)
        {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        return fail(error, "Not a zip archive (no directory).");
    const unsigned char* e = &buffer[eocd];
    const uint16_t disk = le16(e + 4), cd_disk = le16(e + 6);
    const uint16_t count_here = le16(e + 8), count = le16(e + 10);
    const uint32_t cd_size = le32(e + 12), cd_offset = le32(e + 16);
    // An archive in one piece has disk number 0 in both places and the same entry count for this
    // disk as for the whole.
    if (disk != 0 || cd_disk != 0 || count_here != count)
        return fail(error, "Archives split over several files are not supported.");
    // A field filled with ones means that the real value is in a zip64 record, which is not read
    // here.
    if (count == 0xFFFF || cd_size == 0xFFFFFFFFu || cd_offset == 0xFFFFFFFFu)
        return fail(error, "Zip64 archives are not supported.");
    if (count > limits.max_entries)
        return fail(error, "The archive has too many entries (" + std::to_string(count) + ").");
    // Added in 64 bits, since two 32-bit values could wrap. It also bounds the allocation below by
    // the real file size, whatever the record claims.
    if ((uint64_t)cd_offset + cd_size > file_size)
        return fail(error, "The archive's directory lies outside the file.");

    std::vector<unsigned char> cd(cd_size);
    if (cd_size > 0 && !readAt(f, cd_offset, cd.data(), cd.size()))
        return fail(error, "Could not read the archive's directory.");
    uint64_t total = 0;
    size_t pos = 0;
    std::map<std::string, size_t> by_base;
    for (unsigned i = 0; i < count; i++)
    {
        // Checked before any field is read, so the fixed 46 bytes are known to be inside the
        // buffer. A count larger than the records present ends here too.
        if (pos + CENTRAL_SIZE > cd.size() || le32(&cd[pos]) != CENTRAL_SIGNATURE)
            return fail(error, "The archive's directory is damaged.");
        const unsigned char* c = &cd[pos];
        Entry entry;
        const uint16_t flags = le16(c + 8);
        entry.method = le16(c + 10);
        entry.crc = le32(c + 16);
        entry.compressed = le32(c + 20);
        entry.size = le32(c + 24);
        const uint16_t name_len = le16(c + 28), extra_len = le16(c + 30), comment_len = le16(c + 32);
        entry.local_offset = le32(c + 42);
        // The three variable parts must fit as well before the name is copied and the position
        // moves on to the next record.
        if (pos + CENTRAL_SIZE + name_len + extra_len + comment_len > cd.size())
            return fail(error, "The archive's directory is damaged.");
        entry.name.assign(reinterpret_cast<const char*>(c + CENTRAL_SIZE), name_len);
        pos += CENTRAL_SIZE + name_len + extra_len + comment_len;

        entry.base = baseName(entry.name);
        const bool directory = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
        // Skipped entries are kept in the list so that extract_zip() still prints them, but they
        // bypass the checks below and do not count towards the total size.
        entry.skip = directory || entry.base.empty() || entry.base[0] == '.';
        if (entry.skip)
        {
            entries->push_back(entry);
            continue;
        }
        // Unlike a skipped entry, a file with such a name refuses the whole archive.
        if (!usableFileName(entry.base))
            return fail(error, "The archive holds a file with an unusable name ('" + shown(entry.base) + "').");
        if (flags & 0x0001)
            return fail(error, "Encrypted archives are not supported ('" + shown(entry.name) + "').");
        if (entry.method != 0 && entry.method != Z_DEFLATED)
            return fail(error, "Unsupported compression method " + std::to_string(entry.method) + " ('" +
                                   shown(entry.name) + "').");
        if (entry.size == 0xFFFFFFFFu || entry.compressed == 0xFFFFFFFFu || entry.local_offset == 0xFFFFFFFFu)
            return fail(error, "Zip64 archives are not supported.");
        if (entry.size > limits.max_entry_size)
            return fail(error, "'" + shown(entry.name) + "' is too large (" + std::to_string(entry.size) + " bytes).");
        // Stored data is copied unchanged, so both sizes must agree; copyEntry() relies on this
        // when it counts only the compressed bytes.
        if (entry.method == 0 && entry.compressed != entry.size)
            return fail(error, "'" + shown(entry.name) + "' is damaged (stored sizes differ).");
        // An early lower bound that ignores the local name and extra field, whose lengths are not
        // known yet. copyEntry() repeats the check with the exact start of the data.
        if (entry.local_offset + LOCAL_SIZE + entry.compressed > file_size)
            return fail(error, "'" + shown(entry.name) + "' lies outside the archive.");
        total += entry.size;
        if (total > limits.max_total_size)
            return fail(error, "The archive unpacks to more than " + std::to_string(limits.max_total_size) +
                                   " bytes.");
        // Folders are dropped, so "a/x.png" and "b/x.png" both become "x.png". Entries are
        // unpacked in directory order and each one truncates the file, so the later one replaces
        // the earlier; both count towards the total.
        if (by_base.count(entry.base))
            printf("[addons] '%s' appears more than once in the archive; the last one is kept.\n",
                   shown(entry.base).c_str());
        by_base[entry.base] = entries->size();
        entries->push_back(entry);
    }
    return true;
}

/** Copies one entry into `out`, producing exactly its declared size and checking its CRC. */
bool copyEntry(FILE* in, uint64_t file_size, const Entry& entry, FILE* out, std::string* why)
{
    unsigned char local[LOCAL_SIZE];
    if (!readAt(in, entry.local_offset, local, sizeof(local)) || le32(local) != LOCAL_SIGNATURE)
    {
        *why = "its header is damaged";
        return false;
    }
    // The local header has its own name and extra lengths, which may differ from those in the
    // central directory, so the data position must come from here.
    const uint64_t data = entry.local_offset + LOCAL_SIZE + le16(local + 26) + le16(local + 28);
    if (data + entry.compressed > file_size || fseeko(in, (off_t)data, SEEK_SET) != 0)
    {
        *why = "its data lies outside the archive";
        return false;
    }

    unsigned char in_buf[BUFFER_SIZE], out_buf[BUFFER_SIZE];
    uint64_t left_in = entry.compressed, written = 0;
    // With a null buffer, crc32() returns the start value for a running checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    auto emit = [&](const unsigned char* p, size_t n) {
        // Tested before writing, so the file never grows past its declared size. With 1500 bytes
        // declared, a first block of 1024 passes and a second one of 1024 is refused, as 2048
        // exceeds 1500.
        if (written + n > entry.size)
        {
            *why = "it holds more data than it declares";
            return false;
        }
        if (fwrite(p, 1, n, out) != n)
        {
            *why = "writing failed";
            return false;
        }
        crc = crc32(crc, p, (uInt)n);
        written += n;
        return true;
    };

    if (entry.method == 0)
    {
        while (left_in > 0)
        {
            const size_t n = (size_t)std::min<uint64_t>(left_in, BUFFER_SIZE);
            if (fread(in_buf, 1, n, in) != n)
            {
                *why = "the archive ends early";
                return false;
            }
            if (!emit(in_buf, n))
                return false;
            left_in -= n;
        }
    }
    else
    {
        z_stream z;
        memset(&z, 0, sizeof(z));
        // Negative window bits select raw deflate data: zip entries carry no zlib header or
        // trailer, and the checksum is in the directory instead.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        {
            *why = "the decompressor could not start";
            return false;
        }
        int ret = Z_OK;
        bool ok = true;
        while (ok && ret != Z_STREAM_END)
        {
            if (z.avail_in == 0)
            {
                if (left_in == 0)
                {
                    *why = "the compressed data ends early";
                    ok = false;
                    break;
                }
                const size_t n = (size_t)std::min<uint64_t>(left_in, BUFFER_SIZE);
                if (fread(in_buf, 1, n, in) != n)
                {
                    *why = "the archive ends early";
                    ok = false;
                    break;
                }
                left_in -= n;
                z.next_in = in_buf;
                z.avail_in = (uInt)n;
            }
            // The output buffer is offered afresh each round because emit() has already used up
            // the previous block; what was produced is the part that is no longer available.
            z.next_out = out_buf;
            z.avail_out = sizeof(out_buf);
            ret = inflate(&z, Z_NO_FLUSH);
            if (ret != Z_OK && ret != Z_STREAM_END)
            {
                *why = "its compressed data is damaged";
                ok = false;
                break;
            }
            const size_t produced = sizeof(out_buf) - z.avail_out;
            // emit() has already stored the reason, so only the loop has to be ended.
            if (produced > 0 && !emit(out_buf, produced))
                ok = false;
        }
        // Failures inside the loop break instead of returning, so that the decompressor's memory
        // is freed on every path.
        inflateEnd(&z);
        if (!ok)
            return false;
    }
    // emit() caught any excess, so a difference here means too little data.
    if (written != entry.size)
    {
        *why = "it holds less data than it declares";
        return false;
    }
    if ((uint32_t)crc != entry.crc)
    {
        *why = "its checksum does not match";
        return false;
    }
    return true;
}
} // namespace

// ----------------------------------------------------------------------------
bool extract_zip(const std::string& from, const std::string& to, std::string* error, const ZipLimits& limits)
{
    File in(fopen(from.c_str(), "rb"));
    if (!in)
        return fail(error, "Can't open the archive '" + from + "'.");
    if (fseeko(in.get(), 0, SEEK_END) != 0)
        return fail(error, "Can't read the archive '" + from + "'.");
    const off_t end = ftello(in.get());
    if (end < 0)
        return fail(error, "Can't read the archive '" + from + "'.");
    const uint64_t file_size = (uint64_t)end;

    std::vector<Entry> entries;
    // On refusal readDirectory() has already printed and stored the reason, and no output file has
    // been opened yet.
    if (!readDirectory(in.get(), file_size, limits, &entries, error))
        return false;

    // One failed entry does not stop the others: the loop goes on, and the caller gets the first
    // reason while the log shows them all.
    bool ok = true;
    std::string first_error;
    for (const Entry& entry : entries)
    {
        printf("[addons] Unzipping file '%s'.\n", shown(entry.name).c_str());
        if (entry.skip)
            continue;
        // Only the base name is used, so folders or ".." in the entry's path cannot lead out of
        // the target folder.
        const std::string dest = to + "/" + entry.base;
        File out(fopen(dest.c_str(), "wb"));
        if (!out)
        {
            printf("[addons] Couldn't create the file '%s'.\n", shown(dest).c_str());
            printf("[addons] The directory might not exist.\n");
            if (first_error.empty())
                first_error = "Couldn't create the file '" + shown(dest) + "'.";
            ok = false;
            continue;
        }
        std::string why;
        bool copied = copyEntry(in.get(), file_size, entry, out.get(), &why);
        // Closed by hand because buffered data may only reach the disk now, and a failure at that
        // point must count. release() keeps the smart pointer from closing it again, and testing
        // `copied` last preserves an earlier reason.
        if (fclose(out.release()) != 0 && copied)
        {
            copied = false;
            why = "writing failed";
        }
        if (!copied)
        {
            // A half-written file is worse than none: remove it.
            std::remove(dest.c_str());
            printf("[addons] Could not copy '%s' from archive '%s': %s.\n", shown(entry.name).c_str(), shown(from).c_str(),
                   why.c_str());
            if (first_error.empty())
                first_error = "Could not unpack '" + shown(entry.name) + "': " + why + ".";
            ok = false;
        }
    }
    // On success `error` is left as the caller passed it.
    if (!ok && error)
        *error = first_error;
    return ok;
}
