// Fuzz entry point: outside text (news, catalogs, entities) through the UTF-8 and UTF-16 conversions.
#include "fuzz/fuzz_target.hpp"

#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <utf8.h>

#include <cstdlib>
#include <cstring>
#include <string>

QUAVARO_FUZZ_TARGET(utf8)
{
    // Every malformed input logs a warning.
    FuzzTargets::QuietLog quiet;

    // The bytes as UTF-8: the result converts back to valid UTF-8, and valid input survives the trip.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes = bytes.substr(0, bytes.find('\0'));
    const irr::core::stringw wide = Translations::utf8ToWide(bytes);
    const std::string back = Translations::wideToUtf8(wide);
    if (!utf8::is_valid(back.begin(), back.end()))
        std::abort();
    if (utf8::is_valid(bytes.begin(), bytes.end()) && back != bytes)
        std::abort();
    if (std::wcscmp(utf8_to_wide(bytes.c_str()), wide.c_str()) != 0)
        std::abort();

    // The bytes as wide characters (any 32-bit value, lone surrogates included).
    irr::core::stringw units;
    for (size_t i = 0; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t))
    {
        wchar_t c;
        std::memcpy(&c, data + i, sizeof(wchar_t));
        if (c == 0)
            break;
        units.append(c);
    }
    const std::string narrow = Translations::wideToUtf8(units);
    if (!utf8::is_valid(narrow.begin(), narrow.end()))
        std::abort();
    if (std::strcmp(wide_to_utf8(units.c_str()), narrow.c_str()) != 0)
        std::abort();
    return 0;
}
