// Fuzz target: the game's decoding of entities in a value or text against the engine's own.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"
#include "fuzz/xml_entity_comparison.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

// The first byte chooses: bit 0 a text (else the value of an attribute), bit 1 a UTF-32 document
// (else 8-bit), bit 2 every control character in the document besides. The other bytes are the
// text, one character each; in UTF-32, bytes FE and FF stand for U+110000 and U+110001 (values a
// document holding every control character may have a stand-in for '&' among). Texts are kept
// short: the engine's decoding takes time in the square of their '&'.
QUAVARO_FUZZ_TARGET(xml_entities)
{
    if (size < 1 || size > 513)
        return 0;
    const bool text = data[0] & 1, utf32 = data[0] & 2, all = data[0] & 4;
    std::wstring raw;
    for (size_t i = 1; i < size; i++)
        raw.push_back(utf32 && data[i] >= 0xFE ? wchar_t(0x110000 + data[i] - 0xFE) : wchar_t(data[i]));
    if (!XmlEntityComparison::comparable(raw, text))
        return 0;
    irr::io::IFileSystem* fs = FuzzTargets::engineFileSystem();
    const std::wstring game = XmlEntityComparison::gameDecoding(fs, raw, text, utf32, all);
    const std::wstring engine = XmlEntityComparison::engineDecoding(fs, raw, text, utf32);
    if (game != engine)
    {
        std::fprintf(stderr, "The game decodes %s of %zu characters (flags %d) to %zu characters, the engine to %zu.\n",
                     text ? "a text" : "a value", raw.size(), (int)data[0], game.size(), engine.size());
        std::abort();
    }
    return 0;
}
