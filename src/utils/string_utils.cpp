// StringUtils: tests, paths, splitting, versions, entities, hashing and message formatting.
#include "utils/string_utils.hpp"
#include "utils/escape_text.hpp"

#include "utils/log.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace StringUtils
{
bool hasSuffix(const std::string& text, const std::string& suffix)
{
    // Must come first: the sizes are unsigned, so the subtraction below would wrap round for a
    // suffix longer than the text. An empty suffix matches every text.
    if (suffix.size() > text.size())
        return false;
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Cuts at the last slash of either kind and drops it: "data/tracks/a.xml" gives "data/tracks",
// while a name without a slash gives an empty path.
std::string getPath(const std::string& filename)
{
    const size_t slash = filename.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : filename.substr(0, slash);
}

std::string getBasename(const std::string& filename)
{
    const size_t slash = filename.find_last_of("/\\");
    // A text that ends in a slash has nothing after it, so "data/" gives an empty name.
    return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

// Only the last dot counts: "a.tar.gz" becomes "a.tar", and getExtension returns "gz" for it.
std::string removeExtension(const std::string& filename)
{
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(0, dot);
}

std::string getExtension(const std::string& filename)
{
    const size_t dot = filename.rfind('.');
    // Without a dot the whole text comes back, not an empty one, so callers cannot use emptiness
    // to detect a missing extension.
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

std::string toUpperCase(const std::string& text)
{
    std::string result = text;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which bytes above 127 are where char is signed.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string toLowerCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string replace(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern is found at every position without moving start forward, so the loop below
    // would never end.
    if (from.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, start))
    {
        result.append(text, start, found - start);
        result += to;
        // The search resumes behind the match in the original text, so inserted text is never
        // searched again: replacing "aa" by "b" in "aaa" gives "ba".
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

// Formats seconds as minutes:seconds:hundredths, rounded to the nearest hundredth. For 83.456 the
// sum below is about 8346.1, cut to 8346, which splits into 1 minute, 23 seconds and 46
// hundredths: "01:23:46".
std::string timeToString(float time)
{
    const float hundredths_f = time * 100.0f + 0.5f;
    // Checked before converting: a float outside int's range (or NaN) must not reach the cast.
    if (!(hundredths_f > -1.0f))
        return "00:00:00";
    // 600000 hundredths are 100 minutes, the first value that no longer fits the two-digit minutes
    // field.
    if (hundredths_f >= 600000.0f)
        return "99:59:99";
    const int hundredths = static_cast<int>(hundredths_f);
    if (hundredths < 0)
        return "00:00:00";
    if (hundredths > 599999)
        return "99:59:99";
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", hundredths / 6000, (hundredths % 6000) / 100,
                  hundredths % 100);
    return buffer;
}

// ---- splitting ----

namespace
{
/** The splitting rule shared by the narrow and the wide form. */
template <typename Str, typename Find, typename Sub>
std::vector<Str> splitImpl(size_t length, bool keep, Find find, Sub sub)
{
    // The callers supply the search and the cut, so this loop never touches the text itself. The
    // find callback must return std::string::npos when no separator is left, whatever the string
    // type.
    std::vector<Str> pieces;
    if (length == 0)
        return pieces;
    size_t start = 0;
    while (true)
    {
        const size_t found = find(start);
        if (found == std::string::npos)
        {
            // With keep set, a piece begins one character earlier, at the separator before it. The
            // first piece has none: "a%sb" split at '%' gives "a" and "%sb".
            const size_t from = (keep && start > 0) ? start - 1 : start;
            pieces.push_back(sub(from, length - from));
            break;
        }
        const size_t from = (keep && start > 0) ? start - 1 : start;
        pieces.push_back(sub(from, found - from));
        start = found + 1;
        // A separator at the very end adds no empty piece: "a:b:" gives "a" and "b". Empty pieces
        // at the front or in the middle stay: ":a" gives "" and "a".
        if (start >= length)
            break;
    }
    return pieces;
}
} // namespace

std::vector<std::string> split(const std::string& text, char c, bool keep_split_char)
{
    std::vector<std::string> pieces;
    try
    {
        pieces = splitImpl<std::string>(
            text.size(), keep_split_char, [&](size_t start) { return text.find(c, start); },
            [&](size_t from, size_t count) { return text.substr(from, count); });
    }
    catch (std::exception& e)
    {
        Log::error("StringUtils", "Error in split(std::string) : %s @ line %i : %s.", __FILE__, __LINE__,
                   e.what());
        Log::error("StringUtils", "Splitting '%s'.", text.c_str());
        for (const std::string& piece : pieces)
            Log::error("StringUtils", "Split : %s", piece.c_str());
        std::exit(1);
    }
    return pieces;
}

// A null pointer counts as empty text and so gives no pieces at all.
std::vector<std::string> split(const char* text, char c, bool keep_split_char)
{
    return split(std::string(text ? text : ""), c, keep_split_char);
}

std::vector<irr::core::stringw> split(const irr::core::stringw& text, char c, bool keep_split_char)
{
    try
    {
        // The separator is widened by value, which suits ASCII characters such as the '%' that
        // insertValues passes.
        const wchar_t separator = static_cast<wchar_t>(c);
        return splitImpl<irr::core::stringw>(
            text.size(), keep_split_char,
            [&](size_t start) -> size_t
            {
                // Searches by hand so that a miss can be reported as std::string::npos, the value
                // splitImpl tests for.
                for (size_t i = start; i < text.size(); i++)
                {
                    if (text[static_cast<irr::u32>(i)] == separator)
                        return i;
                }
                return std::string::npos;
            },
            [&](size_t from, size_t count)
            { return text.subString(static_cast<irr::u32>(from), static_cast<irr::s32>(count)); });
    }
    catch (std::exception& e)
    {
        // No value is returned after this call, so Log::fatal must not come back here.
        Log::fatal("StringUtils", "Fatal error in split(stringw) : %s @ line %i : '%s'.", __FILE__, __LINE__,
                   e.what());
    }
}

// Splits a colon-separated directory list, strips trailing slashes and drops entries left empty:
// "data/::mods//" gives "data" and "mods".
std::vector<std::string> splitPath(const std::string& path)
{
    try
    {
        std::vector<std::string> dirs = split(path, ':');
        // Runs backwards so that erasing an entry shifts only those already handled. The index is
        // signed because the loop ends at -1, which is also where it starts for an empty list.
        for (int i = static_cast<int>(dirs.size()) - 1; i >= 0; i--)
        {
            std::string& dir = dirs[static_cast<size_t>(i)];
            while (!dir.empty() && dir.back() == '/')
                dir.pop_back();
            if (dir.empty())
                dirs.erase(dirs.begin() + i);
        }
        return dirs;
    }
    catch (std::exception&)
    {
        Log::fatal("StringUtils", "Fatal error in splitPath : %s @ line %i: '%s'.", __FILE__, __LINE__,
                   path.c_str());
    }
}

// ---- versions ----

namespace
{
/** Like atoi (leading blanks, a sign, digits; 0 without digits) but saturating instead of
 *  overflowing, since version texts come from servers. */
long long leadingNumber(const std::string& text)
{
    // Keeps the arithmetic inside 64 bits: one more digit makes at most 10000000009 before the
    // cap, and versionToInt's largest product is 1000000000 * 1000000.
    const long long LIMIT = 1000000000LL;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++)
        value = std::min(LIMIT, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}
} // namespace

// Packs a version into one number that compares in release order: "0.8.1" gives 80109, "0.8.1-rc2"
// gives 80102 and "0.8.1a" gives 80119. Suffixes are taken off from the right, first "-rc" with
// its digit and then the letter, so that only dotted numbers remain to be split.
int versionToInt(const std::string& version_string)
{
    // Development builds rank above plain numbered versions up to 99.99.99, which gives 99999909.
    if (version_string == "SVN" || version_string == "svn")
        return 99999999;

    std::string s = version_string;
    // A final release takes 9 in the last digit, which puts it above its candidates rc0 to rc8.
    int release_candidate = 9;
    const size_t n = s.size();
    // Exactly one digit may follow "-rc", and the length test demands at least one character
    // before it, which also keeps n - 4 from wrapping.
    if (n > 4 && s.compare(n - 4, 3, "-rc") == 0 && std::isdigit(static_cast<unsigned char>(s[n - 1])))
    {
        release_candidate = s[n - 1] - '0';
        s.erase(n - 4);
    }

    int letter = 0;
    // Looked at only after the candidate suffix is gone, so "1.0b-rc1" still finds its 'b' and
    // gives 1000021.
    if (!s.empty() && s.back() >= 'a' && s.back() <= 'z')
    {
        letter = s.back() - 'a' + 1;
        s.pop_back();
    }

    std::vector<std::string> parts = split(s, '.');
    // Missing parts count as zero, so "0.8" and "0.8.0" both give 80009. Parts beyond the third
    // are ignored.
    while (parts.size() < 3)
        parts.push_back("0");

    const long long wide = leadingNumber(parts[0]) * 1000000LL + leadingNumber(parts[1]) * 10000LL +
                           leadingNumber(parts[2]) * 100LL + letter * 10LL + release_candidate;
    // Summed in 64 bits and clamped before narrowing, since a large first part such as 5000 would
    // already exceed int.
    const int result = static_cast<int>(std::clamp<long long>(wide, INT_MIN, INT_MAX));
    // Only reports the problem; the zero or negative number is still returned, so callers must
    // test for it themselves.
    if (result <= 0)
        std::printf("Invalid version string '%s'.\n", s.c_str());
    return result;
}

// ---- HTML entities ----

namespace
{
const wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

/** A decoded entity as a character; values that are no Unicode scalar value become U+FFFD. */
wchar_t entityCharacter(long long code)
{
    // The range D800 to DFFF is reserved for UTF-16 surrogate halves, which are not characters on
    // their own.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return REPLACEMENT_CHARACTER;
    return static_cast<wchar_t>(code);
}
} // namespace

// Reads numeric entities with a three-state machine: '&' leads to ENTITY_PREAMBLE, a following '#'
// to ENTITY, and ';' decodes the collected text and returns to NORMAL. Named entities are not
// decoded: "&lt;" passes through unchanged because no '#' follows the '&'.
irr::core::stringw decodeFromHtmlEntities(const std::string& input)
{
    enum State
    {
        NORMAL,
        ENTITY_PREAMBLE,
        ENTITY
    };
    irr::core::stringw output;
    std::string entity;
    bool is_hex = false;
    bool warned = false;
    State state = NORMAL;

    for (const char c : input)
    {
        switch (state)
        {
        case NORMAL:
            if (c == '&')
            {
                state = ENTITY_PREAMBLE;
                entity.clear();
                is_hex = false;
            }
            else
            {
                // Plain bytes keep their signed value so that encodeToHtmlEntities restores them.
                output.append(static_cast<wchar_t>(static_cast<signed char>(c)));
            }
            break;
        case ENTITY_PREAMBLE:
            if (c == '#')
            {
                state = ENTITY;
            }
            else
            {
                // The '&' was held back until now, so it has to be written before the character
                // that showed it starts no numeric entity.
                output.append(L'&');
                output.append(static_cast<wchar_t>(static_cast<signed char>(c)));
                state = NORMAL;
            }
            break;
        case ENTITY:
            // Only an 'x' directly after '#' selects hexadecimal; a later one is collected as part
            // of the number.
            if (c == 'x' && entity.empty())
            {
                is_hex = true;
            }
            else if (c == ';')
            {
                // strtoll parses what sscanf's "%x" / "%i" would, without undefined overflow.
                char* end = nullptr;
                // Base 0 lets the digits choose the base: "65" is decimal and gives 'A', "0x41"
                // gives the same, and a leading zero means octal, so "010" is 8. Huge numbers
                // saturate and then become U+FFFD in entityCharacter.
                const long long code = std::strtoll(entity.c_str(), &end, is_hex ? 16 : 0);
                // strtoll leaves end at the start when it found no digits. Text after valid digits
                // is ignored, so "65z" still counts as 65.
                if (end != entity.c_str())
                {
                    output.append(entityCharacter(code));
                }
                else if (!warned)
                {
                    // Once per text: a long text full of bad entities must not flood the log.
                    Log::warn("StringUtils", "non-numeric HTML entity not supported in '%s'.", input.c_str());
                    warned = true;
                }
                state = NORMAL;
            }
            else
            {
                entity += c;
            }
            break;
        }
    }
    return output;
}

// Escapes in a single pass, so the '&' of an inserted entity is not escaped again. Apostrophes
// stay as they are, which means the attribute value has to stand in double quotes.
std::string escapeXmlAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Makes text printable on one line: control characters, backslashes and bytes that are not valid
// UTF-8 become visible escapes, and other characters are copied whole. A newline becomes \x0A.
std::string escapeControlCharacters(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    auto hex = [&out](const char* prefix, unsigned value) {
        char buffer[12];
        std::snprintf(buffer, sizeof(buffer), "%s%02X", prefix, value);
        out += buffer;
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
        {
            hex("\\x", c);
            i++;
            continue;
        }
        if (c == '\\')
        {
            // Doubled so that a backslash from the text cannot be mistaken for the start of an
            // escape written here.
            out += "\\\\";
            i++;
            continue;
        }
        if (c < 0x80)
        {
            out += static_cast<char>(c);
            i++;
            continue;
        }
        // The length and the smallest code point of a UTF-8 sequence starting with c.
        size_t length = 0;
        uint32_t code = 0, minimum = 0;
        // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes. Such
        // lead bytes match no branch, keep length 0 and so count as invalid.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, code = c & 0x1F, minimum = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, code = c & 0x0F, minimum = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, code = c & 0x07, minimum = 0x10000;
        // The bound on i + length must hold before the loop reads ahead; a sequence cut off by the
        // end of the text is invalid.
        bool valid = length > 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; k++)
        {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (t & 0x3F);
        }
        // Rejects overlong spellings, which encode a value in more bytes than it needs: E0 80 80
        // decodes to 0, below the minimum of 0x800 for three bytes.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            hex("\\x", c);
            // Only the first byte is consumed, so a valid character that begins right after it is
            // still recognised.
            i++;
        }
        else if (code <= 0x9F)
        {
            hex("\\u00", code); // a C1 control character such as CSI
            i += length;
        }
        else
        {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// Turns wide text into pure ASCII apart from kept raw bytes: U+00E9 becomes "&#xE9;". The
// lower-case 'x' matters, since decodeFromHtmlEntities recognises no other hexadecimal mark.
std::string encodeToHtmlEntities(const irr::core::stringw& input)
{
    std::string output;
    output.reserve(input.size());
    for (irr::u32 i = 0; i < input.size(); i++)
    {
        const wchar_t c = input[i];
        if (c == L'&')
        {
            output += "&amp;";
        }
        else if (c > 127)
        {
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "&#x%X;", static_cast<unsigned>(c));
            output += buffer;
        }
        else
        {
            // Where wchar_t is signed, a raw byte that decodeFromHtmlEntities stored as a negative
            // value also arrives here and the cast restores it: byte E9 is held as -23 and becomes
            // E9 again.
            output += static_cast<char>(c);
        }
    }
    return output;
}

// Each step adds the shifted hash XOR the character, with unsigned wrap-around. For "ab", 'a'
// gives 97; then 97 % 16 is 1, so (194 ^ 98) = 160 is added and the result is 257. Null and empty
// text both give 0.
uint32_t simpleHash(const char* input)
{
    uint32_t hash = 0;
    if (!input)
        return hash;
    for (const char* p = input; *p; p++)
    {
        // Sign-extends through signed char explicitly, so bytes above 127 hash alike whether plain
        // char is signed or not.
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        hash += (hash << (hash % 16)) ^ c;
    }
    return hash;
}

// ---- message formatting ----

namespace
{
// These letters take the next unused value. They are interchangeable, because the values arrive as
// finished text.
bool isSequential(wchar_t c)
{
    return c == 's' || c == 'd' || c == 'i';
}

bool isDigit(wchar_t c)
{
    return c >= '0' && c <= '9';
}

/** A wide format cut to narrow text for a warning: each character's low 8 bits. */
std::string narrowForLog(const irr::core::stringw& text)
{
    std::string result;
    result.reserve(text.size());
    for (irr::u32 i = 0; i < text.size(); i++)
        result += static_cast<char>(text[i] & 0xff);
    return result;
}
} // namespace

// Splitting with the '%' kept makes each placeholder start its own piece, so only the first two
// characters need testing. "%s" takes values in order and "%0" to "%9" pick by index from 0: "%1
// beats %0" with "A" and "B" gives "B beats A".
std::string insertValues(const std::string& format, const std::vector<std::string>& values)
{
    try
    {
        const std::vector<std::string> pieces = split(format, '%', true);
        std::string result;
        size_t next_value = 0;
        for (const std::string& piece : pieces)
        {
            // Covers the text before the first placeholder, which is an empty piece when the
            // format starts with '%'.
            if (piece.size() < 2 || piece[0] != '%')
            {
                result += piece;
                continue;
            }
            const char kind = piece[1];
            if (isSequential(kind))
            {
                if (next_value < values.size())
                {
                    result += values[next_value];
                }
                else
                {
                    Log::warn("StringUtils", "insertValues: Invalid number of arguments in '%s'.",
                              format.c_str());
                    result += "??";
                }
                result.append(piece, 2, std::string::npos);
                // Counts missing values too, and numbered placeholders do not advance it, so both
                // kinds can be mixed in one format.
                next_value++;
            }
            else if (isDigit(kind))
            {
                // A single digit is read, so "%12" means value 1 followed by the text "2".
                const size_t index = static_cast<size_t>(kind - '0');
                if (index < values.size())
                {
                    result += values[index];
                }
                else
                {
                    Log::warn("StringUtils", "insertValues:  Invalid argument index in '%s' for %i.",
                              format.c_str(), static_cast<int>(index));
                    result += "??";
                }
                result.append(piece, 2, std::string::npos);
            }
            else
            {
                result += piece;
            }
        }
        return result;
    }
    catch (std::exception&)
    {
        Log::fatal("StringUtils", "Fatal error in insertValues(std::string) : %s @ line %i: '%s'", __FILE__,
                   __LINE__, format.c_str());
    }
}

// Follows the same steps as the narrow form and adds the positional "%1$s". A bare digit still
// counts from 0 here, so "%1" and "%2$s" name the same value.
irr::core::stringw insertValues(const irr::core::stringw& format,
                                const std::vector<irr::core::stringw>& values)
{
    try
    {
        const std::vector<irr::core::stringw> pieces = split(format, '%', true);
        irr::core::stringw result;
        size_t next_value = 0;
        for (const irr::core::stringw& piece : pieces)
        {
            if (piece.size() < 2 || piece[0] != L'%')
            {
                result += piece;
                continue;
            }
            const wchar_t kind = piece[1];
            if (isSequential(kind))
            {
                if (next_value < values.size())
                {
                    result += values[next_value];
                }
                else
                {
                    Log::warn("StringUtils", "insertValues: Invalid number of arguments in '%s'\n",
                              narrowForLog(format).c_str());
                    result += L"??";
                }
                result += piece.subString(2, static_cast<irr::s32>(piece.size()) - 2);
                next_value++;
            }
            else if (isDigit(kind))
            {
                int index = static_cast<int>(kind - L'0');
                irr::u32 skip = 2;
                // The length test guarantees a character after the '$', so skipping four
                // characters stays inside the piece.
                if (piece.size() > 3 && piece[2] == L'$')
                {
                    // "%1$s": positions count from 1; the letter after '$' is not looked at.
                    index -= 1;
                    skip = 4;
                }
                // The index can be negative: "%0$s" gives -1, which must be caught before the cast
                // to size_t turns it into a huge number.
                if (index >= 0 && static_cast<size_t>(index) < values.size())
                {
                    result += values[static_cast<size_t>(index)];
                }
                else
                {
                    Log::warn("StringUtils", "insertValues: Invalid argument ID in '%s' : %i\n",
                              narrowForLog(format).c_str(), index);
                    result += L"??";
                }
                result += piece.subString(skip, static_cast<irr::s32>(piece.size() - skip));
            }
            else
            {
                result += piece;
            }
        }
        return result;
    }
    catch (std::exception&)
    {
        Log::fatal("StringUtils", "Fatal error in insertValues(stringw) : %s @ line %i.", __FILE__, __LINE__);
    }
}
} // namespace StringUtils
