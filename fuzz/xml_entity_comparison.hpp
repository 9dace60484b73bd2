// The game's decoding of entities in XML values and text, next to the engine's own on the same text.
#pragma once

#include "io/xml_input.hpp"

#include <irrlicht.h>

#include <string>

namespace XmlEntityComparison
{
/** A document in memory, 8-bit (one byte per character, each below 256) or UTF-32 with its
 *  mark, given to the engine's own reader (`game` false) or to the game's. */
inline irr::io::IXMLReader* readerOf(irr::io::IFileSystem* fs, const std::wstring& document, bool utf32, bool game)
{
    std::string bytes;
    if (utf32)
    {
        const std::wstring marked = L"\uFEFF" + document;
        bytes.assign(reinterpret_cast<const char*>(marked.data()), marked.size() * sizeof(wchar_t));
    }
    else
    {
        for (wchar_t c : document)
            bytes.push_back((char)c);
    }
    // Both readers take the whole text in while they are created.
    irr::io::IReadFile* file = fs->createMemoryReadFile(&bytes[0], (irr::s32)bytes.size(), "e.xml", false);
    irr::io::IXMLReader* reader = game ? XMLInput::createReader(fs, file) : fs->createXMLReader(file);
    file->drop();
    return reader;
}

/** The value of attribute "v" of the first element, or the text inside it (`text`). */
inline std::wstring firstValueOrText(irr::io::IXMLReader* reader, bool text)
{
    std::wstring result = L"(nothing)";
    if (reader && reader->read() && (!text || reader->read()))
    {
        const wchar_t* found = text ? (reader->getNodeType() == irr::io::EXN_TEXT ? reader->getNodeData() : nullptr)
                                    : reader->getAttributeValue(L"v");
        if (found)
            result = found;
    }
    if (reader)
        reader->drop();
    return result;
}

/** How the engine decodes `raw` (no '"' in a value, no '<' in a text, no zero) as the value of
 *  an attribute or as a text: whole, that is with two characters after it that cannot become
 *  part of an entity, removed again afterwards (without them the engine drops the character
 *  after the last entity when it is the only one, and empties a lone '&'). */
inline std::wstring engineDecoding(irr::io::IFileSystem* fs, const std::wstring& raw, bool text, bool utf32)
{
    const std::wstring document = text ? L"<e>" + raw + L"zz</e>" : L"<e v=\"" + raw + L"zz\"/>";
    std::wstring decoded = firstValueOrText(readerOf(fs, document, utf32, false), text);
    if (decoded.size() >= 2 && decoded.compare(decoded.size() - 2, 2, L"zz") == 0)
        decoded.resize(decoded.size() - 2);
    return decoded;
}

/** How the game decodes the same text, in a document that also holds every control character
 *  (`all`), so that none is free to stand for '&', or not. */
inline std::wstring gameDecoding(irr::io::IFileSystem* fs, const std::wstring& raw, bool text, bool utf32, bool all)
{
    std::wstring controls;
    for (wchar_t c = 1; all && c < 32; c++)
        controls.push_back(c);
    const std::wstring document = text ? L"<e>" + raw + L"<!--" + controls + L"--></e>"
                                       : L"<e v=\"" + raw + L"\"><!--" + controls + L"--></e>";
    return firstValueOrText(readerOf(fs, document, utf32, true), text);
}

/** Whether both readers see `raw` as one value or one text: a text of blanks alone is no text
 *  node for either. */
inline bool comparable(const std::wstring& raw, bool text)
{
    if (raw.find(L'\0') != std::wstring::npos || raw.find(text ? L'<' : L'"') != std::wstring::npos)
        return false;
    return !text || raw.find_first_not_of(L" \t\r\n") != std::wstring::npos;
}
} // namespace XmlEntityComparison
