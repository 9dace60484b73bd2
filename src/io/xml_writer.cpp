// XMLWriter: UTF-32LE output of wide text.
#include "io/xml_writer.hpp"

#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <string>

// Turns wide text into a file of four-byte little-endian units. The constructor opens the file in
// binary mode and puts the byte-order mark first; the stream operators then pass their text
// through write(). A failed write is not reported there: the stream keeps its error state until
// close() turns it into a result. The destructor closes without a result, so a caller that must
// know whether the file is complete calls close().
XMLWriter::XMLWriter(const char* dest) : m_base(dest, std::ios::out | std::ios::binary | std::ios::trunc)
{
    if (!m_base.is_open())
        throw std::runtime_error(std::string("Failed to open file for writing : ") + dest);
    const wchar_t bom = 0xFEFF;
    write(&bom, 1);
}

// ----------------------------------------------------------------------------
XMLWriter::~XMLWriter()
{
    if (m_base.is_open())
        m_base.close();
}

// ----------------------------------------------------------------------------
void XMLWriter::write(const wchar_t* txt, size_t length)
{
    // Both branches below count four bytes per character, so a platform with two-byte wide
    // characters must fail to compile.
    static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 units");
    const uint16_t probe = 1;
    if (*(const unsigned char*)&probe == 1)
    {
        // A little-endian machine holds wide text as UTF-32LE already: written as it is, with
        // no copy for each of the many short pieces a settings file is made of.
        m_base.write(reinterpret_cast<const char*>(txt), (std::streamsize)(length * 4));
        return;
    }
    // Assembled in a buffer so that a long text is one stream write.
    std::string bytes;
    bytes.resize(length * 4);
    for (size_t i = 0; i < length; i++)
    {
        const uint32_t c = (uint32_t)txt[i];
        // The shifts pick bytes by value, lowest first, whatever the machine's own order: 0xFEFF
        // becomes FF FE 00 00.
        bytes[i * 4 + 0] = (char)(c & 0xFF);
        bytes[i * 4 + 1] = (char)((c >> 8) & 0xFF);
        bytes[i * 4 + 2] = (char)((c >> 16) & 0xFF);
        bytes[i * 4 + 3] = (char)((c >> 24) & 0xFF);
    }
    m_base.write(bytes.data(), (std::streamsize)bytes.size());
}

// ----------------------------------------------------------------------------
XMLWriter& XMLWriter::operator<<(const irr::core::stringw& txt)
{
    write(txt.c_str(), txt.size());
    return *this;
}

// ----------------------------------------------------------------------------
XMLWriter& XMLWriter::operator<<(const wchar_t* txt)
{
    if (txt)
        write(txt, wcslen(txt));
    return *this;
}

// ----------------------------------------------------------------------------
XMLWriter& XMLWriter::operator<<(const std::string& txt)
{
    // Widened in pieces on the stack: a settings file writes hundreds of these per save.
    wchar_t piece[256];
    // A text of 600 bytes goes out as pieces of 256, 256 and 88 characters.
    for (size_t from = 0; from < txt.size(); from += 256)
    {
        const size_t count = txt.size() - from < 256 ? txt.size() - from : 256;
        for (size_t i = 0; i < count; i++)
            piece[i] = (wchar_t)(unsigned char)txt[from + i];
        write(piece, count);
    }
    return *this;
}

// ----------------------------------------------------------------------------
bool XMLWriter::close()
{
    if (!m_base.is_open())
        return false;
    // Buffered text may reach the file only here, so the state is read after the flush; closing
    // can fail too, hence the second test below.
    m_base.flush();
    const bool written = m_base.good();
    m_base.close();
    return written && !m_base.fail();
}

// ----------------------------------------------------------------------------
irr::core::stringw XMLWriter::escape(const irr::core::stringw& text)
{
    irr::core::stringw result;
    result.reserve(text.size());
    for (irr::u32 i = 0; i < text.size(); i++)
    {
        // A single pass over the source, so the ampersand of an inserted entity is not escaped
        // again. Apostrophes stay as they are, so the attribute must stand in double quotes.
        switch (text[i])
        {
        case L'&':
            result += L"&amp;";
            break;
        case L'<':
            result += L"&lt;";
            break;
        case L'>':
            result += L"&gt;";
            break;
        case L'"':
            result += L"&quot;";
            break;
        default:
            result.append(text[i]);
            break;
        }
    }
    return result;
}
