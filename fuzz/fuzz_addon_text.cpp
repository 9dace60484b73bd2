// Fuzz target: texts from the add-ons server (entity-encoded names and descriptions, version texts).
#include "fuzz/fuzz_target.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cstdlib>
#include <string>

QUAVARO_FUZZ_TARGET(addon_text)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Bad entities warn once per entity.
    FuzzTargets::QuietLog quiet;
    const irr::core::stringw decoded = StringUtils::decodeFromHtmlEntities(text);

    for (irr::u32 i = 0; i < decoded.size(); i++)
    {
        const wchar_t c = decoded[i];
        // Raw bytes keep their signed value (-128..-1); everything else must be a Unicode scalar value.
        const bool raw_byte = c >= -128 && c < 0;
        const bool scalar = c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!raw_byte && !scalar)
            std::abort();
    }
    const std::string encoded = StringUtils::encodeToHtmlEntities(decoded);
    // Without entities the text passes through decoding and encoding unchanged.
    if (text.find('&') == std::string::npos && encoded != text)
        std::abort();

    const int version = StringUtils::versionToInt(text);
    if (version != StringUtils::versionToInt(text))
        std::abort();
    return 0;
}
