// StringUtils: tests, paths, splitting, versions, entities, hashing, message formatting and
// conversions between numbers and text.
#pragma once

#include <irrString.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace StringUtils
{
// ---- tests and paths (narrow text; the input is never changed) ----

/** True when text ends with suffix (an empty suffix always matches). */
bool hasSuffix(const std::string& text, const std::string& suffix);
/** True when text begins with prefix (an empty prefix always matches). */
bool startsWith(const std::string& text, const std::string& prefix);
/** The text before the last '/' or '\'; empty when there is neither. */
std::string getPath(const std::string& filename);
/** The text after the last '/' or '\'; the whole name when there is neither. */
std::string getBasename(const std::string& filename);
/** The text before the last '.'; the whole name when there is none. */
std::string removeExtension(const std::string& filename);
/** The text after the last '.'; the whole name (not an empty text) when there is none. */
std::string getExtension(const std::string& filename);
/** Byte-wise C-library toupper / tolower: only ASCII letters change. */
std::string toUpperCase(const std::string& text);
std::string toLowerCase(const std::string& text);
/** Replaces every occurrence of from by to, searching on after each inserted text.
 *  An empty from leaves the text unchanged. */
std::string replace(const std::string& text, const std::string& from, const std::string& to);

/** A race time as "mm:ss:hh" (minutes, seconds, hundredths), clamped to "00:00:00".."99:59:99". */
std::string timeToString(float time);

// ---- splitting ----

/** Splits text at c. An empty text gives no pieces; a trailing separator gives no empty last
 *  piece. With keep_split_char every piece but the first starts with its separator. */
std::vector<std::string> split(const std::string& text, char c, bool keep_split_char = false);
std::vector<std::string> split(const char* text, char c, bool keep_split_char = false);
std::vector<irr::core::stringw> split(const irr::core::stringw& text, char c, bool keep_split_char = false);
/** Splits a ':'-separated directory list, strips trailing '/' and drops empty entries. */
std::vector<std::string> splitPath(const std::string& path);

// ---- versions, entities, hashing ----

/** A number that orders version texts: "0.8.1" < "0.8.1a"; "0.8.1-rc2" < "0.8.1"; "svn" is highest. */
int versionToInt(const std::string& version);
/** Decodes numeric entities ("&#65;", "&#x41;"); named ones ("&amp;") stay as they are. */
irr::core::stringw decodeFromHtmlEntities(const std::string& input);
/** Writes '&' as "&amp;" and every character above 127 as "&#xHEX;". */
std::string encodeToHtmlEntities(const irr::core::stringw& input);
/** The text as an XML attribute value in double quotes: '&', '<', '>' and '"' become entities
 *  (the XML reader turns them back); everything else, UTF-8 included, stays as it is. */
std::string escapeXmlAttribute(const std::string& text);
/** A small, stable 32-bit hash of a zero-terminated text (0 for null or empty). */
uint32_t simpleHash(const char* input);

// ---- conversions between numbers and text ----

/** The value as written by a default narrow output string stream. */
template <typename T> std::string toString(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

/** toString widened character by character. */
template <typename T> irr::core::stringw toWString(const T& value)
{
    const std::string text = toString(value);
    return irr::core::stringw(text.c_str(), static_cast<irr::u32>(text.size()));
}

/** Reads one value from the start of text (leading blanks skipped; anything after it ignored).
 *  On failure (no value, out of range) returns false and leaves target unchanged. */
template <typename T> bool fromString(const std::string& text, T& target)
{
    std::istringstream in(text);
    T value;
    in >> value;
    if (in.fail())
        return false;
    target = value;
    return true;
}

/** Reads one value from the start of text into target. Returns true only when the value was
 *  the whole text. A value followed by other characters is stored but gives false; when no
 *  value can be read the target is left unchanged. */
template <typename T> bool parseString(const char* text, T* target)
{
    if (!text || !target)
        return false;
    std::istringstream in(text);
    T value;
    in >> value;
    if (in.fail())
        return false;
    *target = value;
    return in.eof();
}

template <typename T> bool parseString(const std::string& text, T* target)
{
    return parseString(text.c_str(), target);
}

// ---- message formatting ----

/** Fills the placeholders of format with values: "%s", "%d" and "%i" take the next value,
 *  "%N" (one digit) the value at index N, and in wide formats "%N$s" the value at N-1. A missing
 *  value becomes "??" with a warning; values are inserted literally. */
std::string insertValues(const std::string& format, const std::vector<std::string>& values);
irr::core::stringw insertValues(const irr::core::stringw& format,
                                const std::vector<irr::core::stringw>& values);

namespace Private
{
template <typename T> using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

/** One argument as narrow text for a narrow format. */
template <typename T> std::string narrowValue(const T& value)
{
    using B = Bare<T>;
    if constexpr (std::is_array_v<B> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<B>>, char>)
    {
        // A character array: up to its terminator, never past its end.
        return std::string(value, strnlen(value, std::extent_v<B>));
    }
    else if constexpr (std::is_same_v<B, const char*> || std::is_same_v<B, char*>)
    {
        return value ? std::string(value) : std::string();
    }
    else if constexpr (std::is_same_v<B, std::string>)
    {
        return value;
    }
    else if constexpr (std::is_same_v<B, irr::core::stringc>)
    {
        return std::string(value.c_str(), value.size());
    }
    else
    {
        return toString(value);
    }
}

/** One argument as wide text for a wide format. Narrow text is widened byte by byte. */
template <typename T> irr::core::stringw wideValue(const T& value)
{
    using B = Bare<T>;
    if constexpr (std::is_array_v<B>)
    {
        using E = std::remove_cv_t<std::remove_extent_t<B>>;
        static_assert(std::is_same_v<E, char> || std::is_same_v<E, wchar_t>, "unsupported array argument");
        size_t length = 0;
        while (length < std::extent_v<B> && value[length] != 0)
            length++;
        return irr::core::stringw(&value[0], static_cast<irr::u32>(length));
    }
    else if constexpr (std::is_same_v<B, const char*> || std::is_same_v<B, char*> ||
                       std::is_same_v<B, const wchar_t*> || std::is_same_v<B, wchar_t*>)
    {
        return value ? irr::core::stringw(value) : irr::core::stringw();
    }
    else if constexpr (std::is_same_v<B, irr::core::stringw>)
    {
        return value;
    }
    else if constexpr (std::is_same_v<B, irr::core::stringc>)
    {
        return irr::core::stringw(value.c_str(), value.size());
    }
    else if constexpr (std::is_same_v<B, std::string>)
    {
        return irr::core::stringw(value.c_str(), static_cast<irr::u32>(value.size()));
    }
    else if constexpr (std::is_same_v<B, char> || std::is_same_v<B, wchar_t>)
    {
        irr::core::stringw one;
        one.append(static_cast<wchar_t>(value));
        return one;
    }
    else if constexpr (std::is_same_v<B, int>)
    {
        return irr::core::stringw(value);
    }
    else
    {
        return toWString(value);
    }
}
} // namespace Private

/** Narrow front ends: each argument becomes text (numbers as a default output stream writes them). */
template <typename... Args> std::string insertValues(const std::string& format, const Args&... args)
{
    const std::vector<std::string> values{Private::narrowValue(args)...};
    return insertValues(format, values);
}

template <typename... Args> std::string insertValues(const char* format, const Args&... args)
{
    return insertValues(std::string(format ? format : ""), args...);
}

/** Wide front ends: narrow text arguments are widened byte by byte (no UTF-8 decoding). */
template <typename... Args>
irr::core::stringw insertValues(const irr::core::stringw& format, const Args&... args)
{
    const std::vector<irr::core::stringw> values{Private::wideValue(args)...};
    return insertValues(format, values);
}

template <typename... Args> irr::core::stringw insertValues(const wchar_t* format, const Args&... args)
{
    return insertValues(format ? irr::core::stringw(format) : irr::core::stringw(), args...);
}
} // namespace StringUtils
