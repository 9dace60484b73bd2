// checkOBJFaces: reads the lines of a ".obj" file as the engine's loader does and checks every face corner.
#include "graphics/obj_check.hpp"

#include <cctype>
#include <cstdint>

namespace
{
/** A number of the engine's word buffer holds at most 15 characters; nine digits keep every
 *  index within an int. */
const size_t MAX_DIGITS = 9;

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/** Reads one index field of a corner ("" or a non-zero number, maybe negative). `present` tells
 *  whether it held a number. */
bool readIndex(const std::string& field, bool& present, long& value)
{
    present = !field.empty();
    if (!present)
        return true;
    size_t pos = field[0] == '-' ? 1 : 0;
    const size_t digits = field.size() - pos;
    if (digits == 0 || digits > MAX_DIGITS)
        return false;
    value = 0;
    for (; pos < field.size(); pos++)
    {
        if (!std::isdigit(static_cast<unsigned char>(field[pos])))
            return false;
        value = value * 10 + (field[pos] - '0');
    }
    if (field[0] == '-')
        value = -value;
    return value != 0;
}

/** Whether an index names one of `count` entries (1 to count, or -count to -1 from the end). */
bool inRange(long value, size_t count)
{
    return value > 0 ? size_t(value) <= count : size_t(-value) <= count;
}

/** Checks one corner word ("v", "v/t", "v//n" or "v/t/n") against the entries read so far. */
bool checkCorner(const std::string& word, const size_t counts[3], std::string& why)
{
    static const char* const KINDS[3] = {"position", "texture coordinate", "normal"};
    std::string fields[3];
    size_t kind = 0;
    for (char c : word)
    {
        if (c == '/')
        {
            if (++kind > 2)
            {
                why = "corner '" + word + "' has more than three numbers";
                return false;
            }
        }
        else
            fields[kind] += c;
    }
    for (size_t k = 0; k < 3; k++)
    {
        bool present = false;
        long value = 0;
        if (!readIndex(fields[k], present, value))
        {
            why = "corner '" + word + "' has a bad " + KINDS[k] + " number";
            return false;
        }
        if (k == 0 && !present)
        {
            why = "corner '" + word + "' has no position number";
            return false;
        }
        if (present && !inRange(value, counts[k]))
        {
            why = "corner '" + word + "' names " + KINDS[k] + " " + fields[k] + " of " +
                  std::to_string(counts[k]);
            return false;
        }
    }
    return true;
}
} // namespace

bool checkOBJFaces(const char* data, size_t size, std::string& error)
{
    // Positions, texture coordinates and normals read so far.
    size_t counts[3] = {0, 0, 0};
    size_t newlines = 0;
    size_t pos = 0;
    while (pos < size)
    {
        // One line; the engine's loader ends lines at '\n' or '\r' and skips leading blanks.
        const size_t line_number = newlines + 1;
        size_t end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            end++;
        if (end < size && data[end] == '\n')
            newlines++;
        size_t start = pos;
        while (start < end && isSpace(data[start]))
            start++;
        const char* line = data + start;
        size_t length = end - start;
        pos = end < size ? end + 1 : end;
        if (length == 0)
            continue;

        if (line[0] == 'v' && length > 1)
        {
            if (line[1] == ' ')
                counts[0]++;
            else if (line[1] == 't')
                counts[1]++;
            else if (line[1] == 'n')
                counts[2]++;
            continue;
        }
        if (line[0] != 'f')
            continue;

        // A face: every word after the first is a corner. The engine copies the line as a C
        // string, so it ends at a zero byte.
        for (size_t k = 0; k < length; k++)
        {
            if (line[k] == '\0')
            {
                length = k;
                break;
            }
        }
        size_t corners = 0;
        size_t i = 0;
        while (i < length && !isSpace(line[i]))
            i++;
        while (true)
        {
            while (i < length && isSpace(line[i]))
                i++;
            if (i >= length)
                break;
            const size_t word_start = i;
            while (i < length && !isSpace(line[i]))
                i++;
            std::string why;
            if (!checkCorner(std::string(line + word_start, i - word_start), counts, why))
            {
                error = "line " + std::to_string(line_number) + ": " + why;
                return false;
            }
            corners++;
        }
        if (corners < 3)
        {
            error = "line " + std::to_string(line_number) + ": a face with " + std::to_string(corners) +
                    " corners";
            return false;
        }
    }
    return true;
}
