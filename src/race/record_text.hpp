// RecordText: bounded line and number reading for the history and ghost replay text files.
#pragma once

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/** Helpers shared by the history and replay readers. Both files come from outside (a player may
 *  hand them around), so every line is read with a width limit and every number is checked for
 *  its whole text and its range instead of trusting scanf. */
namespace RecordText
{
/** Longest line kept; the rest of a longer line is skipped. */
constexpr size_t MAX_LINE = 1023;

/** Reads the next line without its line end. False at the end of the file. */
inline bool readLine(FILE* file, std::string* line)
{
    char buffer[MAX_LINE + 1];
    if (!std::fgets(buffer, sizeof(buffer), file))
        return false;
    size_t n = std::strlen(buffer);
    const bool complete = n > 0 && buffer[n - 1] == '\n';
    if (!complete && n == MAX_LINE)
    {
        // An overlong line: what does not fit is dropped, not read as the next line.
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n')
        {
        }
    }
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        n--;
    line->assign(buffer, n);
    return true;
}

inline const char* skipBlanks(const char* s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

/** Parses an integer starting at *s (after blanks); advances *s. */
inline bool nextInt(const char** s, int* out)
{
    const char* p = skipBlanks(*s);
    if (*p == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *out = (int)v;
    *s = end;
    return true;
}

/** Parses a finite float starting at *s (after blanks); advances *s. */
inline bool nextFloat(const char** s, float* out)
{
    const char* p = skipBlanks(*s);
    if (*p == '\0')
        return false;
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v))
        return false;
    *out = v;
    *s = end;
    return true;
}

/** True when only blanks are left. */
inline bool atEnd(const char* s) { return *skipBlanks(s) == '\0'; }

/** The text after `key` (which must start the line), without leading blanks; null otherwise. */
inline const char* afterKey(const std::string& line, const char* key)
{
    const size_t n = std::strlen(key);
    if (line.compare(0, n, key) != 0)
        return nullptr;
    return skipBlanks(line.c_str() + n);
}

/** "key value" with an integer value and nothing after it. */
inline bool keyInt(const std::string& line, const char* key, int* out)
{
    const char* s = afterKey(line, key);
    return s && nextInt(&s, out) && atEnd(s);
}

/** The first word after `key`. */
inline bool keyWord(const std::string& line, const char* key, std::string* out)
{
    const char* s = afterKey(line, key);
    if (!s || *s == '\0')
        return false;
    const char* end = s;
    while (*end && *end != ' ' && *end != '\t')
        end++;
    out->assign(s, end);
    return true;
}

/** Track and kart identifiers become file names: letters, digits, '_' and '-' only. */
inline bool isSafeIdent(const std::string& ident)
{
    if (ident.empty() || ident.size() > 100)
        return false;
    for (char c : ident)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace RecordText
