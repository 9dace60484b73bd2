// XMLInput: decoding, the scan that mirrors the engine's XML parser, and the hand-over as UTF-32.
#include "io/xml_input.hpp"

#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
template <typename Char> bool isWhiteSpace(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

uint32_t read32(const unsigned char* p, bool little_endian)
{
    return little_endian ? (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24
                         : (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
}

/** The scan of the engine's parser over one document, on the wide text or (for 8-bit files,
 *  whose markup characters are the same bytes) on the file's bytes. Positions at or past the end
 *  read as zero, as the engine's terminator does; a loop of the parser that does not stop at zero
 *  gets the character that ends it appended instead. */
template <typename Text> class Scanner
{
    using Char = typename Text::value_type;

public:
    /** Scans the text from `start` (the characters before it are not part of the document).
     *  With a `marker` other than zero, every '&' in text and attribute values becomes it. */
    Scanner(Text& text, size_t start, Char marker = 0) : m_text(text), m_p(start), m_marker(marker) {}

    /** The number of '&' replaced by the marker. */
    size_t replaced() const { return m_replaced; }

    void run()
    {
        // The parser reads nodes while it stands on a character other than zero.
        while (m_p < m_text.size() && m_text[m_p] != 0)
        {
            // Text up to the next '<' (this loop stops at zero).
            const size_t text_end = findOrZero(m_p, Char('<'));
            markRange(m_p, text_end);
            m_p = text_end;
            if (at(m_p) == 0)
                break;
            m_p++;
            switch (at(m_p))
            {
            case Char('/'): // closing tag: up to '>'
                m_p++;
                skipTo(Char('>'));
                m_p++;
                break;
            case Char('?'): // declaration: up to '>'
                skipTo(Char('>'));
                m_p++;
                break;
            case Char('!'):
                if (at(m_p + 1) == Char('['))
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
    using Traits = std::char_traits<Char>;

    Char at(size_t i) const { return i < m_text.size() ? m_text[i] : 0; }

    /** The first position from `from` on that holds `c` or a zero, else the end of the text: where
     *  a loop of the parser over text or a value stops. Searched a block at a time, since these
     *  runs make up most of a document. */
    size_t findOrZero(size_t from, Char c) const
    {
        const size_t size = m_text.size();
        if (from >= size)
            return size;
        const Char* base = m_text.data();
        const Char* hit = Traits::find(base + from, size - from, c);
        const size_t end = hit ? size_t(hit - base) : size;
        const Char* zero = Traits::find(base + from, end - from, Char(0));
        return zero ? size_t(zero - base) : end;
    }

    /** Runs `mark` over the text in [from, to). */
    void markRange(size_t from, size_t to)
    {
        if (m_marker == 0)
            return;
        while (from < to)
        {
            const Char* base = m_text.data();
            const Char* amp = Traits::find(base + from, to - from, Char('&'));
            if (!amp)
                return;
            from = size_t(amp - base);
            mark(from++);
        }
    }

    /** Ensures that a character exists at `i`, appending `c` at the end when it does not. */
    void need(size_t i, Char c)
    {
        while (i >= m_text.size())
            m_text.push_back(c);
    }

    /** In text and attribute values: hides a '&' from the engine's entity decoding. */
    void mark(size_t i)
    {
        if (m_text[i] == Char('&') && m_marker != 0)
        {
            m_text[i] = m_marker;
            m_replaced++;
        }
    }

    void skipTo(Char c)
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
        // The parser skips eight characters ("![CDATA[") and then looks for "]]>", testing the two
        // characters before each '>': a "]]" in the skipped part would end the section before it
        // began, a negative length. The skipped characters mean nothing else, so a ']' there
        // becomes a blank.
        if (m_text[m_p - 1] == Char(']'))
            m_text[m_p - 1] = Char(' ');
        while (at(m_p) != 0)
        {
            const bool end = at(m_p) == Char('>') && at(m_p - 1) == Char(']') && at(m_p - 2) == Char(']');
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
            need(m_p, Char('>'));
            if (m_text[m_p] == Char('>'))
                count--;
            else if (m_text[m_p] == Char('<'))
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
            need(m_p, Char('>'));
            if (m_text[m_p] == Char('>') || isWhiteSpace(m_text[m_p]))
                break;
            m_p++;
        }
        for (;;)
        {
            need(m_p, Char('>'));
            const Char c = m_text[m_p];
            if (c == Char('>'))
                break;
            if (isWhiteSpace(c))
            {
                m_p++;
                continue;
            }
            if (c == Char('/'))
            {
                // Empty element: the parser steps over the '/' and then over one more character.
                m_p++;
                break;
            }
            // An attribute name ends only at a blank or '='.
            for (;;)
            {
                need(m_p, Char(' '));
                if (isWhiteSpace(m_text[m_p]) || m_text[m_p] == Char('='))
                    break;
                m_p++;
            }
            m_p++;
            while (at(m_p) != Char('"') && at(m_p) != Char('\'') && at(m_p) != 0)
                m_p++;
            if (at(m_p) == 0)
                return false;
            const Char quote = m_text[m_p++];
            const size_t value_end = findOrZero(m_p, quote);
            markRange(m_p, value_end);
            m_p = value_end;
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
        Text result;
        size_t extra = 0;
        for (const Padding& p : m_padding)
            extra += p.count;
        result.reserve(m_text.size() + extra);
        size_t from = 0;
        for (const Padding& p : m_padding)
        {
            result.append(m_text, from, p.before - from);
            result.append(p.count, Char(' '));
            from = p.before;
        }
        result.append(m_text, from, Text::npos);
        m_text.swap(result);
    }

    struct Padding
    {
        size_t before; // position of the comment's closing '>'
        size_t count;
    };

    Text& m_text;
    size_t m_p = 0;
    const Char m_marker;
    size_t m_replaced = 0;
    std::vector<Padding> m_padding;
};
/** A control character that occurs nowhere in the document from `start` on, to stand for '&' in
 *  text and attribute values while the engine parses them (XML allows no control characters but
 *  tab, line feed and carriage return, so a well-formed file never holds one). Zero when the
 *  document has no '&' or holds every candidate. */
template <typename Text> typename Text::value_type chooseMarker(const Text& text, size_t start)
{
    using Char = typename Text::value_type;
    if (text.find(Char('&'), start) == Text::npos)
        return 0;
    uint32_t present = 1u << 0 | 1u << '\t' | 1u << '\n' | 1u << '\r';
    for (size_t i = start; i < text.size(); i++)
    {
        const auto c = (std::make_unsigned_t<Char>)text[i];
        if (c < 32)
            present |= 1u << c;
    }
    if (present == 0xFFFFFFFFu)
        return 0;
    return (Char)__builtin_ctz(~present);
}

/** A marker for wide text: an unused control character when there is one, else a value beyond
 *  Unicode that the text does not hold (of the n + 1 values from 0x110000 on, at least one is
 *  free in n characters). Zero only when the text has no '&'. Without a marker every '&' would
 *  reach the engine's entity decoding, whose time grows with the square of a value's '&'. */
wchar_t chooseWideMarker(const std::wstring& text, size_t start)
{
    const wchar_t control = chooseMarker(text, start);
    if (control != 0 || text.find(L'&', start) == std::wstring::npos)
        return control;
    const uint32_t base = 0x110000;
    const size_t count = text.size() - start + 1;
    std::vector<bool> taken(count, false);
    for (size_t i = start; i < text.size(); i++)
    {
        const uint32_t c = (uint32_t)text[i];
        if (c >= base && c - base < count)
            taken[c - base] = true;
    }
    size_t free = 0;
    while (taken[free])
        free++;
    return (wchar_t)(base + free);
}

/** Decodes text in which every '&' is `marker`: the five predefined entities become their
 *  characters, and any other '&' stays a '&' with everything after it, as the engine does (but
 *  without dropping a character, which the engine does when exactly one follows an entity). */
void decodeEntities(const wchar_t* text, wchar_t marker, std::wstring& out)
{
    static const struct
    {
        const wchar_t* name;
        size_t length;
        wchar_t character;
    } entities[] = {{L"amp;", 4, L'&'}, {L"lt;", 3, L'<'}, {L"gt;", 3, L'>'}, {L"quot;", 5, L'"'},
                    {L"apos;", 5, L'\''}};
    out.clear();
    for (const wchar_t* p = text; *p;)
    {
        const wchar_t* next = wcschr(p, marker);
        if (!next)
        {
            out.append(p);
            break;
        }
        out.append(p, next);
        p = next + 1;
        wchar_t character = L'&';
        for (const auto& e : entities)
        {
            if (wcsncmp(p, e.name, e.length) == 0)
            {
                character = e.character;
                p += e.length;
                break;
            }
        }
        out.push_back(character);
    }
}

/** The engine's reader over a document whose '&' in text and attribute values were replaced by
 *  a marker, so that the engine's entity decoding never ran on them: attribute values and text
 *  are handed out decoded here instead. Everything else comes from the engine's reader as it is. */
class EntityDecodingReader : public irr::io::IXMLReader
{
public:
    /** Takes over the caller's reference to `reader`. */
    EntityDecodingReader(irr::io::IXMLReader* reader, wchar_t marker, irr::io::ETEXT_FORMAT source_format)
        : m_reader(reader), m_marker(marker), m_source_format(source_format)
    {
        update();
    }
    ~EntityDecodingReader() override { m_reader->drop(); }

    bool read() override
    {
        const bool result = m_reader->read();
        update();
        return result;
    }
    irr::io::EXML_NODE getNodeType() const override { return m_reader->getNodeType(); }
    unsigned int getAttributeCount() const override { return m_reader->getAttributeCount(); }
    const wchar_t* getAttributeName(int idx) const override { return m_reader->getAttributeName(idx); }
    const wchar_t* getAttributeValue(int idx) const override
    {
        if (idx < 0 || (size_t)idx >= m_values.size())
            return m_reader->getAttributeValue(idx);
        return m_values[(size_t)idx];
    }
    const wchar_t* getAttributeValue(const wchar_t* name) const override
    {
        return decoded(m_reader->getAttributeValue(name));
    }
    const wchar_t* getAttributeValueSafe(const wchar_t* name) const override
    {
        return decoded(m_reader->getAttributeValueSafe(name));
    }
    // Numbers end before a '&' and before each character an entity stands for, so the engine
    // converts the marked value to the same number.
    int getAttributeValueAsInt(const wchar_t* name) const override
    {
        return m_reader->getAttributeValueAsInt(name);
    }
    int getAttributeValueAsInt(int idx) const override { return m_reader->getAttributeValueAsInt(idx); }
    float getAttributeValueAsFloat(const wchar_t* name) const override
    {
        return m_reader->getAttributeValueAsFloat(name);
    }
    float getAttributeValueAsFloat(int idx) const override { return m_reader->getAttributeValueAsFloat(idx); }
    // The engine hands out a text node's text as its name too.
    const wchar_t* getNodeName() const override { return m_text ? m_text : m_reader->getNodeName(); }
    const wchar_t* getNodeData() const override { return m_text ? m_text : m_reader->getNodeData(); }
    bool isEmptyElement() const override { return m_reader->isEmptyElement(); }
    // The file's own format, also when an 8-bit file went to the engine widened.
    irr::io::ETEXT_FORMAT getSourceFormat() const override { return m_source_format; }
    irr::io::ETEXT_FORMAT getParserFormat() const override { return m_reader->getParserFormat(); }

private:
    /** Decodes the values (and text) of the node the engine's reader now stands on. */
    void update()
    {
        const unsigned int count = m_reader->getAttributeCount();
        m_values.resize(count);
        if (m_decoded.size() < count)
            m_decoded.resize(count);
        for (unsigned int i = 0; i < count; i++)
        {
            const wchar_t* value = m_reader->getAttributeValue((int)i);
            if (value && wcschr(value, m_marker))
            {
                decodeEntities(value, m_marker, m_decoded[i]);
                value = m_decoded[i].c_str();
            }
            m_values[i] = value;
        }
        m_text = nullptr;
        if (m_reader->getNodeType() == irr::io::EXN_TEXT)
        {
            const wchar_t* text = m_reader->getNodeData();
            if (text && wcschr(text, m_marker))
            {
                decodeEntities(text, m_marker, m_decoded_text);
                m_text = m_decoded_text.c_str();
            }
        }
    }

    /** The decoded form of a value the engine's reader handed out by name. */
    const wchar_t* decoded(const wchar_t* value) const
    {
        if (!value || !wcschr(value, m_marker))
            return value;
        for (size_t i = 0; i < m_values.size(); i++)
        {
            if (m_reader->getAttributeValue((int)i) == value)
                return m_values[i];
        }
        return value;
    }

    irr::io::IXMLReader* const m_reader;
    const wchar_t m_marker;
    const irr::io::ETEXT_FORMAT m_source_format;
    /** The value of each attribute: the engine's own, or one of m_decoded. */
    std::vector<const wchar_t*> m_values;
    std::vector<std::wstring> m_decoded;
    std::wstring m_decoded_text;
    /** The decoded text of a text node that had a '&', else null. */
    const wchar_t* m_text = nullptr;
};

/** The engine's reader, behind the decoding one when '&' were replaced by `marker`. An 8-bit
 *  file given to the engine widened keeps its own `source_format` (else the engine's is kept). */
irr::io::IXMLReader* withEntities(irr::io::IXMLReader* reader, wchar_t marker, size_t replaced,
                                  irr::io::ETEXT_FORMAT source_format = irr::io::ETF_UTF32_LE)
{
    if (!reader || replaced == 0)
        return reader;
    const bool widened = source_format == irr::io::ETF_ASCII || source_format == irr::io::ETF_UTF8;
    return new EntityDecodingReader(reader, marker, widened ? source_format : reader->getSourceFormat());
}
} // namespace

// ----------------------------------------------------------------------------
std::wstring XMLInput::decode(const unsigned char* data, size_t size)
{
    std::wstring text;
    decodeAppend(data, size, text);
    return text;
}

// ----------------------------------------------------------------------------
void XMLInput::decodeAppend(const unsigned char* data, size_t size, std::wstring& text)
{
    const size_t start = text.size();
    if (size >= 4 && (read32(data, true) == 0x0000FEFF || read32(data, false) == 0x0000FEFF)) // UTF-32
    {
        const bool little_endian = read32(data, true) == 0x0000FEFF;
        text.resize(start + (size - 4 + 3) / 4);
        for (size_t i = 4, j = start; i < size; i += 4, j++)
        {
            unsigned char unit[4] = {0, 0, 0, 0};
            memcpy(unit, data + i, size - i < 4 ? size - i : 4);
            text[j] = (wchar_t)read32(unit, little_endian);
        }
    }
    else if (size >= 2 &&
             ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) // UTF-16
    {
        const bool little_endian = data[0] == 0xFF;
        text.resize(start + (size - 2 + 1) / 2);
        for (size_t i = 2, j = start; i < size; i += 2, j++)
        {
            const unsigned int a = data[i], b = i + 1 < size ? data[i + 1] : 0;
            text[j] = (wchar_t)(little_endian ? (a | b << 8) : (a << 8 | b));
        }
    }
    else
    {
        size_t first = 0;
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
            first = 3;
        text.resize(start + size - first);
        wchar_t* out = &text[start];
        for (size_t i = first; i < size; i++)
            *out++ = (wchar_t)data[i];
    }
}

// ----------------------------------------------------------------------------
void XMLInput::makeSafe(std::wstring& text)
{
    Scanner<std::wstring>(text, 0).run();
}

// ----------------------------------------------------------------------------
irr::io::IXMLReader* XMLInput::createReader(irr::io::IFileSystem* file_system, irr::io::IReadFile* file)
{
    const long size = file->getSize();
    // The engine addresses its text with 32-bit counts.
    if (size < 0 || size > (1L << 28))
        return nullptr;
    std::string bytes((size_t)size, '\0');
    file->seek(0);
    if (size > 0 && file->read(&bytes[0], (irr::u32)size) != (irr::s32)size)
        return nullptr;
    const unsigned char* data = (const unsigned char*)bytes.data();

    const bool utf32 = size >= 4 && (read32(data, true) == 0x0000FEFF || read32(data, false) == 0x0000FEFF);
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (!utf32 && !utf16)
    {
        // 8-bit text (most data files): checked and handed over as it is.
        const bool utf8_mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
        const size_t start = utf8_mark ? 3 : 0;
        const char marker = chooseMarker(bytes, start);
        if (marker != 0 || bytes.find('&', start) == std::string::npos)
        {
            Scanner<std::string> scanner(bytes, start, marker);
            scanner.run();
            return withEntities(createFromMemory(file_system, bytes.data(), bytes.size(), file->getFileName()),
                                (wchar_t)marker, scanner.replaced());
        }
    }

    // UTF-16 and UTF-32 go to the engine as UTF-32 with its byte-order mark, which it takes
    // character for character: the mark is the first character of the buffer. So does an
    // 8-bit file that holds '&' and every control character, widened one character per byte
    // (0-255) as the engine widens it, so that a marker beyond the byte range can stand for '&'.
    static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 units");
    const irr::io::ETEXT_FORMAT source_format =
        utf32 ? irr::io::ETF_UTF32_LE
        : utf16 ? irr::io::ETF_UTF16_LE
        : size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? irr::io::ETF_UTF8
                                                                             : irr::io::ETF_ASCII;
    std::wstring text(1, (wchar_t)0xFEFF);
    decodeAppend(data, bytes.size(), text);
    bytes.clear();
    bytes.shrink_to_fit();
    const wchar_t marker = chooseWideMarker(text, 1);
    Scanner<std::wstring> scanner(text, 1, marker);
    scanner.run();
    const uint16_t probe = 1;
    if (*(const unsigned char*)&probe != 1) // the mark announces little-endian units
    {
        for (wchar_t& c : text)
            c = (wchar_t)__builtin_bswap32((uint32_t)c);
    }
    return withEntities(
        createFromMemory(file_system, text.data(), text.size() * sizeof(wchar_t), file->getFileName()), marker,
        scanner.replaced(), source_format);
}

// ----------------------------------------------------------------------------
irr::io::IXMLReader* XMLInput::createFromMemory(irr::io::IFileSystem* file_system, const void* data,
                                                size_t size, const irr::io::path& name)
{
    // The engine reads the whole buffer while it creates the reader, so the buffer only has to
    // live until then.
    irr::io::IReadFile* memory =
        file_system->createMemoryReadFile(const_cast<void*>(data), (irr::s32)size, name, false);
    irr::io::IXMLReader* reader = file_system->createXMLReader(memory);
    memory->drop();
    return reader;
}
