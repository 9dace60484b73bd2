// Reader of .po translation catalogs.
#include "tinygettext/po_parser.hpp"

#include "tinygettext/dictionary.hpp"
#include "tinygettext/log.hpp"
#include "tinygettext/plural_forms.hpp"

#include <istream>
#include <vector>

namespace tinygettext
{
// Switches extra warnings about spacing on or off; it does not change which strings are accepted.
bool POParser::pedantic = true;

namespace
{
/** Whitespace as the C locale classifies it; bytes of 0x80 and above never are. */
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A text shorter than the prefix simply compares unequal, so callers need no length check first.
bool has_prefix(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The array also holds the terminating zero, hence the "sizeof - 1" (3 bytes) where the mark is
// erased.
const char UTF8_BOM[] = "\xEF\xBB\xBF";
} // namespace

void POParser::parse(const std::string& filename, std::istream& in, Dictionary& dict)
{
    POParser parser(filename, in, dict);
    parser.parse();
}

POParser::POParser(const std::string& filename, std::istream& in, Dictionary& dict, bool use_fuzzy)
    : m_filename(filename), m_in(in), m_dict(dict), m_use_fuzzy(use_fuzzy)
{
}

// Reports the line loaded at the moment of the call. The temporary Log ends with the statement,
// which delivers the message in one piece.
void POParser::warning(const std::string& msg)
{
    if (Log::log_warning_callback)
    {
        Log(Log::log_warning_callback).get()
            << m_filename << ":" << m_line_number << ": warning: " << msg << ": " << m_current_line << "\n";
    }
}

// Never returns: it always ends in a throw that parse() catches. Callers rely on this and index
// the line right after a failed check without a return of their own. The message is composed
// before the skipping starts, so it shows the offending line.
void POParser::error(const std::string& msg)
{
    if (Log::log_error_callback)
    {
        Log(Log::log_error_callback).get()
            << m_filename << ":" << m_line_number << ": error: " << msg << ": " << m_current_line << "\n";
    }
    // Recover by skipping to the next empty line, where the next entry should begin. A line that is
    // already empty stays, so that the entry after it is not lost.
    while (!m_eof && !is_empty_line())
        next_line();
    throw POParserError();
}

// Loads the next line without its line feed. A carriage return stays in the text and counts as
// blank elsewhere. At the end of input the line is cleared, so is_empty_line() holds and loops
// that wait for a separator stop there too.
void POParser::next_line()
{
    ++m_line_number;
    if (!std::getline(m_in, m_current_line))
    {
        m_eof = true;
        m_current_line.clear();
        return;
    }
    // Editors on some systems start UTF-8 files with a byte-order mark; it is no part of the text.
    if (m_line_number == 1 && has_prefix(m_current_line, UTF8_BOM))
        m_current_line.erase(0, sizeof(UTF8_BOM) - 1);
}

// Tells whether the current line separates entries: nothing, only blanks, or a translator comment.
// "# note" qualifies, while "#, fuzzy" and "#: file.c" do not.
bool POParser::is_empty_line() const
{
    if (m_current_line.empty())
        return true;
    if (m_current_line[0] == '#')
    {
        // "#" and translator comments ("# ...") separate entries; flags, references and the like do not.
        return m_current_line.size() == 1 || is_space(m_current_line[1]);
    }
    for (char c : m_current_line)
    {
        if (!is_space(c))
            return false;
    }
    return true;
}

// Matches the start only, so "msgid" also fits a "msgid_plural" line and "msgstr" fits
// "msgstr[0]". Wrong keywords let through this way fail in get_string, where '_' or '[' is neither
// blank nor quote.
bool POParser::prefix(const char* keyword) const
{
    return has_prefix(m_current_line, keyword);
}

// Decodes one quoted piece whose opening quote is at pos and appends it to out, so that get_string
// can join several pieces. Escapes are consumed in pairs, which keeps an escaped quote from ending
// the string.
void POParser::get_string_line(std::string& out, size_t pos)
{
    const std::string& line = m_current_line;
    if (pos + 1 >= line.size())
        error("unexpected end of line");
    if (line[pos] != '"')
        error("expected start of string '\"'");

    size_t i = pos + 1;
    for (;;)
    {
        if (i >= line.size())
            error("unexpected end of string");
        // The cast matters for the Big5 range test: where char is signed, a byte such as 0xA4
        // would be -92 and never reach 0x81.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '"')
            break;

        if (m_big5 && c >= 0x81 && c <= 0xFE)
        {
            // The trail byte of a Big5 character may be a quote or a backslash: copy it unread.
            if (i + 1 >= line.size())
                error("invalid big5 encoding");
            out += line[i];
            out += line[i + 1];
            i += 2;
        }
        else if (c == '\\')
        {
            if (i + 1 >= line.size())
                error("unexpected end of string in handling '\\'");
            const char escaped = line[i + 1];
            switch (escaped)
            {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'v':
                out += '\v';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape is kept with its backslash, so "\x41" stays those four
                // characters.
                warning(std::string("unhandled escape '\\") + escaped + "'");
                out += '\\';
                out += escaped;
                break;
            }
            i += 2;
        }
        else
        {
            out += line[i];
            ++i;
        }
    }

    // Here i stands on the closing quote. Text after it costs a warning, but the string already
    // decoded is kept.
    for (size_t j = i + 1; j < line.size(); ++j)
    {
        if (!is_space(line[j]))
        {
            warning("unexpected garbage after string ignoren");
            break;
        }
    }
}

// Reads the string after a keyword of length skip, plus its continuation lines. An empty first
// piece followed by lines "foo" and "bar" gives "foobar". On return the current line is the first
// one that is not part of the string, so callers can test it for the next keyword at once.
std::string POParser::get_string(size_t skip)
{
    std::string out;

    // Guards the two reads below, at skip and skip + 1.
    if (skip + 1 >= m_current_line.size())
        error("unexpected end of line");

    if (m_current_line[skip] == ' ' && m_current_line[skip + 1] == '"')
    {
        get_string_line(out, skip + 1);
    }
    else
    {
        if (pedantic)
            warning("keyword and string must be separated by a single space");
        // Tolerates a missing blank, several blanks or tabs before the quote; another character
        // there abandons the entry.
        for (size_t i = skip;; ++i)
        {
            if (i >= m_current_line.size())
                error("unexpected end of line");
            if (m_current_line[i] == '"')
            {
                get_string_line(out, i);
                break;
            }
            if (!is_space(m_current_line[i]))
                error("string must start with '\"'");
        }
    }

    // Continuation lines: each one that starts, after blanks, with a quote adds a piece.
    for (;;)
    {
        next_line();
        bool continued = false;
        for (size_t i = 0; i < m_current_line.size(); ++i)
        {
            if (m_current_line[i] == '"')
            {
                if (i == 1 && pedantic)
                    warning("leading whitespace before string");
                get_string_line(out, i);
                continued = true;
                break;
            }
            if (!is_space(m_current_line[i]))
                break;
        }
        if (!continued)
            break;
    }
    return out;
}

// Takes the charset and the plural rule from the decoded header text. get_string has already
// loaded the line after the header, but only as raw bytes, so switching m_big5 here still comes in
// time for the next entry.
void POParser::parse_header(const std::string& header)
{
    std::string charset;

    // Only text followed by a line feed forms a line.
    size_t start = 0;
    for (size_t end = header.find('\n'); end != std::string::npos;
         start = end + 1, end = header.find('\n', start))
    {
        const std::string line = header.substr(start, end - start);
        if (has_prefix(line, "Content-Type:"))
        {
            static const char content_type[] = "Content-Type: text/plain; charset=";
            if (has_prefix(line, content_type))
            {
                // Upper-casing ASCII letters makes the comparisons below independent of case:
                // "Big5" becomes "BIG5".
                charset = line.substr(sizeof(content_type) - 1);
                for (char& c : charset)
                {
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                }
            }
            else
            {
                warning("malformed Content-Type header");
            }
        }
        else if (has_prefix(line, "Plural-Forms:"))
        {
            const PluralForms plural_forms = PluralForms::from_string(line);
            if (!plural_forms)
            {
                warning("unknown Plural-Forms given");
            }
            else if (!m_dict.get_plural_forms())
            {
                // The first known rule wins. A later catalog read into the same dictionary with
                // another rule gets a warning and leaves this one in place.
                m_dict.set_plural_forms(plural_forms);
            }
            else if (m_dict.get_plural_forms() != plural_forms)
            {
                warning("Plural-Forms missmatch between .po file and dictionary");
            }
        }
    }

    if (charset.empty() || charset == "CHARSET")
        warning("charset not specified for .po, fallback to utf-8");
    else if (charset == "BIG5")
        m_big5 = true;
    // Any other character set changes nothing: texts are entered byte for byte and read as UTF-8.
}

// Called with the current line on "msgid_plural", whose 12 letters are skipped. Reads the
// msgstr[N] lines up to a separator or the end of input, then stores all forms together.
void POParser::parse_plural_entry(bool fuzzy, bool has_msgctxt, const std::string& msgctxt,
                                  const std::string& msgid)
{
    const std::string msgid_plural = get_string(12);
    std::vector<std::string> msgstr_num;
    bool saw_nonempty_msgstr = false;

    for (;;)
    {
        if (is_empty_line())
        {
            if (msgstr_num.empty())
                error("expected 'msgstr[N] (0 <= N <= 9)'");
            break;
        }
        // The size test comes before the reads at 7 and 8. N is a single digit, so the string part
        // begins at index 9.
        const bool valid = prefix("msgstr[") && m_current_line.size() > 8 && m_current_line[7] >= '0' &&
                           m_current_line[7] <= '9' && m_current_line[8] == ']';
        if (!valid)
            error("expected 'msgstr[N]'");

        const size_t number = static_cast<size_t>(m_current_line[7] - '0');
        std::string msgstr = get_string(9);
        if (!msgstr.empty())
            saw_nonempty_msgstr = true;
        // Forms may come in any order, and gaps become empty strings: msgstr[2] on its own gives
        // three elements. A repeated index overwrites the earlier text.
        if (number >= msgstr_num.size())
            msgstr_num.resize(number + 1);
        msgstr_num[number] = std::move(msgstr);
    }

    // An entry with only empty forms counts as untranslated. The check waits until here so that
    // the entry's lines are consumed either way.
    if (!saw_nonempty_msgstr || !(m_use_fuzzy || !fuzzy))
        return;

    // Both mismatches only warn; the forms are added all the same.
    if (!m_dict.get_plural_forms())
        warning("msgstr[N] seen, but no Plural-Forms given");
    else if (msgstr_num.size() != m_dict.get_plural_forms().get_nplural())
        warning("msgstr[N] count doesn't match Plural-Forms.nplural");

    if (has_msgctxt)
        m_dict.add_translation(msgctxt, msgid, msgid_plural, msgstr_num);
    else
        m_dict.add_translation(msgid, msgid_plural, msgstr_num);
}

// Each pass starts with a line already loaded and handles at most one entry. That is why one line
// is read before the loop, and why each pass either steps over the separator or leaves it to the
// next pass after an error.
void POParser::parse()
{
    next_line();

    while (!m_eof)
    {
        // The try block sits inside the loop, so a malformed entry costs only itself. The
        // variables are declared within it, so no fuzzy flag or context leaks into the next entry.
        try
        {
            bool fuzzy = false;
            bool has_msgctxt = false;
            std::string msgctxt;
            std::string msgid;

            // Skips every kind of comment, including "#~" lines.
            while (!m_current_line.empty() && m_current_line[0] == '#')
            {
                // A flags line ("#, fuzzy, c-format") may mark the entry fuzzy.
                if (m_current_line.size() >= 2 && m_current_line[1] == ',' &&
                    m_current_line.find("fuzzy", 2) != std::string::npos)
                {
                    fuzzy = true;
                }
                next_line();
            }

            if (!is_empty_line())
            {
                // The context is optional and must come before msgid. The numbers passed to
                // get_string are the keyword lengths: 7, 5 and 6.
                if (prefix("msgctxt"))
                {
                    has_msgctxt = true;
                    msgctxt = get_string(7);
                }

                if (prefix("msgid"))
                    msgid = get_string(5);
                else
                    error("expected 'msgid'");

                if (prefix("msgid_plural"))
                {
                    parse_plural_entry(fuzzy, has_msgctxt, msgctxt, msgid);
                }
                else if (prefix("msgstr"))
                {
                    const std::string msgstr = get_string(6);
                    // An empty msgid marks the header, which is read even when flagged fuzzy.
                    if (msgid.empty())
                    {
                        parse_header(msgstr);
                    }
                    else if (!msgstr.empty() && (m_use_fuzzy || !fuzzy))
                    {
                        if (has_msgctxt)
                            m_dict.add_translation(msgctxt, msgid, msgstr);
                        else
                            m_dict.add_translation(msgid, msgstr);
                    }
                }
                else
                {
                    error("expected 'msgstr' or 'msgid_plural'");
                }
            }

            // A "#:" or "#," line directly after an entry fails here, because it does not count as
            // a separator.
            if (!is_empty_line())
                error("expected empty line");

            next_line();
        }
        catch (const POParserError&)
        {
            // The entry is abandoned; the next one starts where the recovery stopped.
        }
    }
}
} // namespace tinygettext
