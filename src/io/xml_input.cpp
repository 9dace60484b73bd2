// XMLInput: decoding, the scan that mirrors the engine's XML parser, and the hand-over as UTF-32.
#include "io/xml_input.hpp"

#include <cstring>
#include <vector>

namespace
{
bool isWhiteSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

uint32_t read32(const unsigned char* p, bool little_endian)
{
    return little_endian ? (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24
                         : (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
}

/** The scan of the engine's parser over one document. Positions at or past the end read as
 *  zero, as the engine's terminator does; a loop of the parser that does not stop at zero gets
 *  the character that ends it appended instead. */
class Scanner
{
public:
    explicit Scanner(std::wstring& text) : m_text(text) {}

    void run()
    {
        // The parser reads nodes while it stands on a character other than zero.
        while (m_p < m_text.size() && m_text[m_p] != 0)
        {
            // Text up to the next '<' (this loop stops at zero).
            while (at(m_p) != L'<' && at(m_p) != 0)
                m_p++;
            if (at(m_p) == 0)
                break;
            m_p++;
            switch (at(m_p))
            {
            case L'/': // closing tag: up to '>'
                m_p++;
                skipTo(L'>');
                m_p++;
                break;
            case L'?': // declaration: up to '>'
                skipTo(L'>');
                m_p++;
                break;
            case L'!':
                if (at(m_p + 1) == L'[')
                    cdata();
                else
                    comment();
                break;
            default:
                if (!openingElement())
                    m_p = m_text.size(); // the parser reads no further
                break;
            }
        }
        insertPadding();
    }

private:
    wchar_t at(size_t i) const { return i < m_text.size() ? m_text[i] : 0; }

    /** Ensures that a character exists at `i`, appending `c` at the end when it does not. */
    void need(size_t i, wchar_t c)
    {
        while (i >= m_text.size())
            m_text.push_back(c);
    }

    void skipTo(wchar_t c)
    {
        for (;;)
        {
            need(m_p, c);
            if (m_text[m_p] == c)
                return;
            m_p++;
        }
    }

    /** "<![" ... "]]>": the parser checks for the end of the text throughout. */
    void cdata()
    {
        for (int count = 0; at(m_p) != 0 && count < 8; count++)
            m_p++;
        if (at(m_p) == 0)
            return;
        while (at(m_p) != 0)
        {
            const bool end = at(m_p) == L'>' && at(m_p - 1) == L']' && at(m_p - 2) == L']';
            m_p++;
            if (end)
                return;
        }
    }

    /** "<!" up to the '>' that balances the '<' and '>' inside. The parser takes the comment's
     *  text as the characters from the third one after "<!" up to three before that '>', a
     *  negative length when fewer than four lie in between: those get blanks before the '>'. */
    void comment()
    {
        m_p++;
        const size_t begin = m_p;
        int count = 1;
        while (count > 0)
        {
            need(m_p, L'>');
            if (m_text[m_p] == L'>')
                count--;
            else if (m_text[m_p] == L'<')
                count++;
            m_p++;
        }
        const size_t close = m_p - 1;
        if (close - begin < 4)
            m_padding.push_back({close, 4 - (close - begin)});
    }

    /** A start tag with its attributes. Returns false where the parser gives up on a value
     *  without its closing quote (it then stands on a zero and reads no further). */
    bool openingElement()
    {
        // The name ends at '>' or a blank.
        for (;;)
        {
            need(m_p, L'>');
            if (m_text[m_p] == L'>' || isWhiteSpace(m_text[m_p]))
                break;
            m_p++;
        }
        for (;;)
        {
            need(m_p, L'>');
            const wchar_t c = m_text[m_p];
            if (c == L'>')
                break;
            if (isWhiteSpace(c))
            {
                m_p++;
                continue;
            }
            if (c == L'/')
            {
                // Empty element: the parser steps over the '/' and then over one more character.
                m_p++;
                break;
            }
            // An attribute name ends only at a blank or '='.
            for (;;)
            {
                need(m_p, L' ');
                if (isWhiteSpace(m_text[m_p]) || m_text[m_p] == L'=')
                    break;
                m_p++;
            }
            m_p++;
            while (at(m_p) != L'"' && at(m_p) != L'\'' && at(m_p) != 0)
                m_p++;
            if (at(m_p) == 0)
                return false;
            const wchar_t quote = m_text[m_p++];
            while (at(m_p) != quote && at(m_p) != 0)
                m_p++;
            if (at(m_p) == 0)
                return false;
            m_p++;
        }
        m_p++;
        return true;
    }

    /** Inserts the blanks of short comments, in one pass. */
    void insertPadding()
    {
        if (m_padding.empty())
            return;
        std::wstring result;
        size_t extra = 0;
        for (const Padding& p : m_padding)
            extra += p.count;
        result.reserve(m_text.size() + extra);
        size_t from = 0;
        for (const Padding& p : m_padding)
        {
            result.append(m_text, from, p.before - from);
            result.append(p.count, L' ');
            from = p.before;
        }
        result.append(m_text, from, std::wstring::npos);
        m_text.swap(result);
    }

    struct Padding
    {
        size_t before; // position of the comment's closing '>'
        size_t count;
    };

    std::wstring& m_text;
    size_t m_p = 0;
    std::vector<Padding> m_padding;
};
} // namespace

// ----------------------------------------------------------------------------
std::wstring XMLInput::decode(const unsigned char* data, size_t size)
{
    std::wstring text;
    if (size >= 4 && read32(data, true) == 0x0000FEFF) // UTF-32 little-endian
    {
        text.reserve((size - 4 + 3) / 4);
        for (size_t i = 4; i < size; i += 4)
        {
            unsigned char unit[4] = {0, 0, 0, 0};
            memcpy(unit, data + i, size - i < 4 ? size - i : 4);
            text.push_back((wchar_t)read32(unit, true));
        }
    }
    else if (size >= 4 && read32(data, false) == 0x0000FEFF) // UTF-32 big-endian
    {
        text.reserve((size - 4 + 3) / 4);
        for (size_t i = 4; i < size; i += 4)
        {
            unsigned char unit[4] = {0, 0, 0, 0};
            memcpy(unit, data + i, size - i < 4 ? size - i : 4);
            text.push_back((wchar_t)read32(unit, false));
        }
    }
    else if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
    {
        const bool little_endian = data[0] == 0xFF;
        text.reserve((size - 2 + 1) / 2);
        for (size_t i = 2; i < size; i += 2)
        {
            const unsigned int a = data[i], b = i + 1 < size ? data[i + 1] : 0;
            text.push_back((wchar_t)(little_endian ? (a | b << 8) : (a << 8 | b)));
        }
    }
    else
    {
        size_t start = 0;
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
            start = 3;
        text.resize(size - start);
        for (size_t i = start; i < size; i++)
            text[i - start] = (wchar_t)(signed char)data[i];
    }
    return text;
}

// ----------------------------------------------------------------------------
void XMLInput::makeSafe(std::wstring& text)
{
    Scanner(text).run();
}

// ----------------------------------------------------------------------------
irr::io::IXMLReader* XMLInput::createReader(irr::io::IFileSystem* file_system, irr::io::IReadFile* file)
{
    const long size = file->getSize();
    // The engine addresses its text with 32-bit counts.
    if (size < 0 || size > (1L << 28))
        return nullptr;
    std::vector<unsigned char> bytes((size_t)size);
    file->seek(0);
    if (size > 0 && file->read(bytes.data(), (irr::u32)size) != (irr::s32)size)
        return nullptr;

    std::wstring text = decode(bytes.data(), bytes.size());
    makeSafe(text);

    // UTF-32 little-endian with its byte-order mark: the engine takes it character for character.
    const size_t length = 4 + 4 * text.size();
    unsigned char* buffer = new unsigned char[length];
    const unsigned char bom[4] = {0xFF, 0xFE, 0x00, 0x00};
    memcpy(buffer, bom, 4);
    for (size_t i = 0; i < text.size(); i++)
    {
        const uint32_t c = (uint32_t)text[i];
        unsigned char* out = buffer + 4 + 4 * i;
        out[0] = (unsigned char)(c & 0xFF);
        out[1] = (unsigned char)((c >> 8) & 0xFF);
        out[2] = (unsigned char)((c >> 16) & 0xFF);
        out[3] = (unsigned char)((c >> 24) & 0xFF);
    }
    // The memory file owns the buffer and frees it when dropped.
    irr::io::IReadFile* converted =
        file_system->createMemoryReadFile(buffer, (irr::s32)length, file->getFileName(), true);
    irr::io::IXMLReader* reader = file_system->createXMLReader(converted);
    converted->drop();
    return reader;
}
