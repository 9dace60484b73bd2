// extract_zip: unpacks a downloaded add-on archive into its folder, with hard limits on what it accepts.
#pragma once

#include <cstdint>
#include <string>

/** Limits an archive must stay within before anything is written. */
struct ZipLimits
{
    uint32_t max_entries = 2000;
    uint64_t max_entry_size = 64ull * 1024 * 1024;
    uint64_t max_total_size = 256ull * 1024 * 1024;
};

/** Unpacks the zip archive `from` into the folder `to` (which must exist). Every file lands
 *  directly in `to` under its base name; directories and names starting with '.' are skipped.
 *  The whole central directory is checked first (entry count, declared sizes, stored or deflate
 *  only, no encryption, no unsafe names), so a refused archive writes nothing. While copying, no
 *  entry may produce more bytes than it declares, and its checksum must match; a failed entry is
 *  removed again. Returns true when every file was written; otherwise false with a one-line
 *  reason in `error` (when given). Messages start with "[addons] ". */
bool extract_zip(const std::string& from, const std::string& to, std::string* error = nullptr,
                 const ZipLimits& limits = ZipLimits());
