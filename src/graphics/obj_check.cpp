// checkOBJFaces: replays how the engine's .obj loader walks a file (its lines, words and face numbers) and checks every face corner it would read.
#include "graphics/obj_check.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace
{
/** The loader's buffer for a word of a face; longer words are cut. */
const size_t WORD_BUFFER = 512;
/** The loader gathers the digits of one face number in a buffer of this many characters,
 *  with its end. */
const size_t NUMBER_BUFFER = 16;

/** The loader's own idea of a blank. */
bool isBlank(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** Thrown inside the replay when the file must not reach the loader; caught at the top. */
struct Refusal
{
};

/** The loader's conversion of a face number: digits after an optional sign, saturated to an int. */
int32_t faceNumber(const std::string& word)
{
    size_t i = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (negative || (!word.empty() && word[0] == '+'))
        i++;
    uint32_t value = 0;
    bool overflow = false;
    for (; i < word.size() && isDigit(word[i]); i++)
    {
        const uint32_t next = value * 10u + uint32_t(word[i] - '0');
        if (next < value)
        {
            value = 0xffffffffu;
            overflow = true;
        }
        if (!overflow)
            value = next;
    }
    if (value > uint32_t(INT_MAX))
        return negative ? INT_MIN : INT_MAX;
    return negative ? -int32_t(value) : int32_t(value);
}

class Replay
{
public:
    Replay(const char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

    void run()
    {
        size_t p = 0;
        while (p != m_size)
        {
            switch (m_data[p])
            {
            case 'm': // a material library: one word, a file the loader opens and reads
                materialLibrary(nextWordCopied(p));
                break;
            case 'g': // a group: one word
            case 's': // a smoothing group: one word
            case 'u': // a material: one word
                p = nextWordCopied(p);
                break;
            case 'v':
                if (p + 1 == m_size)
                    fail("the file ends within the word 'v' on line " + lineOf(p) +
                         " (the engine's loader would read past it)");
                switch (m_data[p + 1])
                {
                case ' ':
                    p = nextWordCopied(nextWordCopied(nextWordCopied(p)));
                    m_counts[0]++;
                    break;
                case 'n':
                    p = nextWordCopied(nextWordCopied(nextWordCopied(p)));
                    m_counts[2]++;
                    break;
                case 't':
                    p = nextWordCopied(nextWordCopied(p));
                    m_counts[1]++;
                    break;
                }
                break;
            case 'f':
                face(p);
                break;
            default:
                break;
            }
            p = nextLine(p);
        }
    }

private:
    [[noreturn]] void fail(const std::string& message)
    {
        m_error = message;
        throw Refusal();
    }

    /** The line number of a byte, counting line ends as the loader's lines end: at '\n' or '\r'. */
    std::string lineOf(size_t pos) const
    {
        size_t line = 1;
        for (size_t i = 0; i < pos && i < m_size; i++)
            if (m_data[i] == '\n' || (m_data[i] == '\r' && (i + 1 >= m_size || m_data[i + 1] != '\n')))
                line++;
        return std::to_string(line);
    }

    size_t firstWord(size_t p, bool across_lines) const
    {
        while (p != m_size && isBlank(m_data[p]) && (across_lines || m_data[p] != '\n'))
            p++;
        return p;
    }

    /** Past the line end and every blank after it. */
    size_t nextLine(size_t p) const
    {
        while (p != m_size && m_data[p] != '\n' && m_data[p] != '\r')
            p++;
        return firstWord(p, true);
    }

    /** The loader's step to the next word on the line and its copy of it. Only a '\n' stops the
     *  step: after a lone '\r' the next line's first word is taken. The copy looks at each byte
     *  before it looks for the end of the file, so the file must not end within the word. */
    size_t nextWordCopied(size_t p)
    {
        while (p != m_size && !isBlank(m_data[p]))
            p++;
        p = firstWord(p, false);
        for (size_t i = p;; i++)
        {
            if (i == m_size)
                fail("the file ends within a word on line " + lineOf(p) + " (the engine's loader would read past it)");
            if (m_data[i] == '\0' || isBlank(m_data[i]))
                break;
        }
        return p;
    }

    /** The name of a material library, which the loader opens next to the model (or as it
     *  stands) and reads whole: a folder would be read as a file of endless size. Only a ".mtl"
     *  file in the model's folder or below is a model's. */
    void materialLibrary(size_t p)
    {
        size_t end = p;
        while (end < m_size && m_data[end] != '\0' && !isBlank(m_data[end]))
            end++;
        const std::string name(m_data + p, std::min(end - p, WORD_BUFFER - 1));
        std::string lower;
        for (char c : name)
            lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        bool outside = name.empty() || name[0] == '/' || name[0] == '\\';
        for (size_t i = 0; i + 1 < name.size(); i++)
            outside = outside || (name[i] == '.' && name[i + 1] == '.' && (i == 0 || name[i - 1] == '/' || name[i - 1] == '\\'));
        if (outside || lower.size() < 5 || lower.compare(lower.size() - 4, 4, ".mtl") != 0)
            fail("line " + lineOf(p) + ": the material library '" + name +
                 "' is no .mtl file in the model's folder");
    }

    /** A face: the loader copies its line (with its line end, zero bytes and all) and reads its
     *  words up to one that starts with a zero byte. */
    void face(size_t p)
    {
        size_t end = p;
        while (end < m_size && m_data[end] != '\n' && m_data[end] != '\r')
            end++;
        const std::string line(m_data + p, end - p + (end < m_size ? 1 : 0));
        size_t corners = 0;
        size_t i = 0;
        const auto nextWord = [&]
        {
            while (i < line.size() && !isBlank(line[i]))
                i++;
            while (i < line.size() && isBlank(line[i]))
                i++;
        };
        nextWord();
        while (i < line.size() && line[i] != '\0')
        {
            size_t length = 0;
            while (i + length < line.size() && line[i + length] != '\0' && !isBlank(line[i + length]))
                length++;
            corner(line.substr(i, std::min(length, WORD_BUFFER - 1)), p);
            corners++;
            nextWord();
        }
        // The loader makes a triangle of each three corners; an empty face makes it read
        // before its list.
        if (corners < 3)
            fail("line " + lineOf(p) + ": a face with " + std::to_string(corners) + " corners");
    }

    /** One corner word ("v", "v/t", "v//n" or "v/t/n"). The loader gathers the digits and minus
     *  signs of each number (skipping anything else), ends a number at '/' or the word's end, and
     *  counts 1 from the first entry read so far and -1 from the last; 0 or nothing is "none"
     *  for a texture coordinate or normal and a read before the list for a position. */
    void corner(const std::string& word, size_t line_start)
    {
        static const char* const KINDS[3] = {"position", "texture coordinate", "normal"};
        const auto refuse = [&](const std::string& why)
        { fail("line " + lineOf(line_start) + ": corner '" + word + "' " + why); };
        std::string fields[3];
        size_t kind = 0;
        for (char c : word)
        {
            if (c != '/')
                fields[kind] += c;
            else if (++kind > 2)
                refuse("has more than three numbers");
        }
        if (fields[0].empty())
            refuse("has no position number");
        for (size_t k = 0; k <= kind; k++)
        {
            const std::string& f = fields[k];
            // Only a whole number is a model's: the loader would skip other characters and
            // overflow its buffer on a long one.
            bool whole = f.size() < NUMBER_BUFFER;
            for (size_t i = 0; i < f.size(); i++)
                whole = whole && (isDigit(f[i]) || (i == 0 && f[i] == '-' && f.size() > 1));
            int32_t value = faceNumber(f);
            if (!whole || (k == 0 && value == 0))
                refuse(std::string("has a bad ") + KINDS[k] + " number");
            value = value < 0 ? int32_t(uint32_t(value) + uint32_t(m_counts[k])) : value - 1;
            // A texture coordinate or normal of -1 is none to the loader.
            if (k > 0 && value == -1)
                continue;
            if (value < 0 || uint64_t(value) >= m_counts[k])
                refuse("names " + std::string(KINDS[k]) + " " + f + " of " + std::to_string(m_counts[k]));
        }
    }

    const char* m_data;
    size_t m_size;
    std::string& m_error;
    /** Positions, texture coordinates and normals read so far. */
    uint64_t m_counts[3] = {0, 0, 0};
};
} // namespace

bool checkOBJFaces(const char* data, size_t size, std::string& error)
{
    error.clear();
    try
    {
        Replay(data, size, error).run();
    }
    catch (const Refusal&)
    {
        return false;
    }
    return true;
}
