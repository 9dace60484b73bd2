// checkPLYStructure: replays how the engine's .ply loader reads a file (its buffer, lines, words and numbers) and checks what it would build.
#include "graphics/ply_check.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
/** The engine's loader reads the file through a buffer of this many bytes, refilled as it goes;
 *  where a line or a word ends depends on it. */
const long BUFFER_SIZE = 51200;

/** The value types the engine's loader tells apart. Its names for them are its own: "uint" is
 *  two bytes for it, "long" four. */
enum class Type
{
    INT8,
    INT16,
    INT32,
    FLOAT32,
    FLOAT64,
    LIST,
    UNKNOWN
};

Type typeOf(const char* name)
{
    static const struct
    {
        const char* name;
        Type type;
    } types[] = {{"char", Type::INT8},     {"uchar", Type::INT8},     {"int8", Type::INT8},
                 {"uint8", Type::INT8},    {"uint", Type::INT16},     {"int16", Type::INT16},
                 {"uint16", Type::INT16},  {"short", Type::INT16},    {"ushort", Type::INT16},
                 {"int", Type::INT32},     {"long", Type::INT32},     {"ulong", Type::INT32},
                 {"int32", Type::INT32},   {"uint32", Type::INT32},   {"float", Type::FLOAT32},
                 {"float32", Type::FLOAT32}, {"float64", Type::FLOAT64}, {"double", Type::FLOAT64},
                 {"list", Type::LIST}};
    for (const auto& t : types)
        if (std::strcmp(name, t.name) == 0)
            return t.type;
    return Type::UNKNOWN;
}

/** Bytes of a binary value; 0 for lists and unknown types, as the loader counts them. */
long sizeOf(Type t)
{
    switch (t)
    {
    case Type::INT8:
        return 1;
    case Type::INT16:
        return 2;
    case Type::INT32:
    case Type::FLOAT32:
        return 4;
    case Type::FLOAT64:
        return 8;
    default:
        return 0;
    }
}

struct Property
{
    std::string name;
    Type type = Type::UNKNOWN;
    Type count_type = Type::UNKNOWN; ///< of a list
    Type item_type = Type::UNKNOWN;  ///< of a list
    /** Whether the loader reads it as a vertex's value, or as a face's corners (known once the
     *  header is read, not looked up again for every item). */
    bool vertex_value = false;
    bool corners = false;
};

struct Element
{
    std::string name;
    bool vertices = false, faces = false; ///< the elements the loader reads
    uint32_t count = 0;
    std::vector<Property> properties;
    bool fixed_width = true;
    uint32_t known_size = 0;
};

/** Thrown inside the replay when the file must not reach the loader; caught at the top. */
struct Refusal
{
};

/** A number as the loader turns a word into an unsigned int: `atoi` for the integer types (the
 *  whole of "1e-9" is 1 to it), the float read cut to a whole number for the float types. */
bool wordToUnsigned(const char* word, Type t, uint32_t& out)
{
    switch (t)
    {
    case Type::INT8:
    case Type::INT16:
    case Type::INT32:
        out = uint32_t(std::atoi(word));
        return true;
    case Type::FLOAT32:
    case Type::FLOAT64:
    {
        const double v = std::atof(word);
        if (!(v > -1.0 && v < 4294967296.0))
            return false; // no number the loader's conversion gives a defined result for
        out = v < 0 ? 0u : uint32_t(v);
        return true;
    }
    default:
        out = 0;
        return true;
    }
}

/** Whether the loader's conversion of the word reads any digits at all: a word without them is
 *  no model's number, though the loader would take it as 0. */
bool startsWithNumber(const char* word, Type t)
{
    char* end = nullptr;
    if (t == Type::FLOAT32 || t == Type::FLOAT64)
        std::strtod(word, &end);
    else
        std::strtol(word, &end, 10);
    return end != word;
}

class Replay
{
public:
    Replay(const char* data, size_t size, std::string& error)
        : m_data(data), m_size(long(size)), m_error(error), m_buffer(size_t(BUFFER_SIZE), '\0')
    {
    }

    void run()
    {
        fill();
        header();
        if (!m_readable)
            return;
        items();
    }

private:
    [[noreturn]] void fail(const std::string& message)
    {
        m_error = message;
        throw Refusal();
    }

    /** One byte of the loader's buffer; the loader must never reach outside it. */
    char& at(long i)
    {
        if (__builtin_expect(i < 0 || i >= BUFFER_SIZE, 0))
            outside();
        return m_buffer[size_t(i)];
    }

    [[noreturn]] __attribute__((noinline, cold)) void outside()
    {
        fail("the engine's loader would read outside its buffer at " + where());
    }

    std::string where() const
    {
        return m_in_header ? "line " + std::to_string(m_line) + " of the header" : what();
    }

    /** The item being read, for messages (made only for one). */
    std::string what() const
    {
        return "item " + std::to_string(m_item) + " of element '" + (m_element ? m_element->name : std::string()) + "'";
    }

    /** Keeps what is left of the buffer and reads more of the file after it. */
    void fill()
    {
        if (m_eof)
            return;
        if (m_start > m_end)
            fail("the engine's loader would lose its place at " + where());
        const long length = m_end - m_start;
        if (length > 0 && m_start != 0)
            std::memmove(&m_buffer[0], &m_buffer[size_t(m_start)], size_t(length));
        m_start = 0;
        m_end = length;
        if (m_file_pos == m_size)
        {
            m_eof = true;
            return;
        }
        const long wanted = BUFFER_SIZE - length;
        const long count = std::min(wanted, m_size - m_file_pos);
        std::memcpy(&m_buffer[size_t(m_end)], m_data + m_file_pos, size_t(count));
        m_file_pos += count;
        m_end += count;
        if (count != wanted)
        {
            std::memset(&m_buffer[size_t(m_end)], 0, size_t(BUFFER_SIZE - m_end));
            m_eof = true;
        }
    }

    /** The next line, ended in place with a zero byte. At the end of the file the loader hands
     *  out the same empty line for ever (its header loop never ends) and clobbers the last byte
     *  of a last line without a line end: either way the file is not what it seems. */
    long nextLine()
    {
        for (int refills = 0;; refills++)
        {
            m_start = m_line_end + 1;
            if (at(m_start) == '\n')
            {
                at(m_start) = '\0';
                m_start++;
            }
            long pos = m_start;
            while (pos < m_end && at(pos) && at(pos) != '\r' && at(pos) != '\n')
                pos++;
            if (pos < m_end && (at(pos + 1) == '\r' || at(pos + 1) == '\n'))
            {
                at(pos) = '\0';
                pos++;
            }
            if (pos < m_end)
            {
                at(pos) = '\0';
                m_line_end = pos;
                m_word_length = -1;
                m_line++;
                return m_start;
            }
            if (m_eof)
                fail(m_in_header ? std::string("the header has no end (the engine's loader would never stop reading it)")
                                 : "the file ends before " + what() + " (or its last line has no end)");
            // A line longer than the buffer: the loader would refill it for ever.
            if (refills > 0)
                fail("a line at " + where() + " is too long");
            fill();
            m_line_end = m_start - 1;
            if (m_start == m_end)
                fail("the file ends before " + where());
        }
    }

    /** The next word of the current line, ended in place; the line's end once none is left. */
    const char* nextWord()
    {
        m_start += m_word_length + 1;
        if (m_start == m_line_end)
        {
            m_word_length = -1;
            return &at(m_line_end);
        }
        long pos = m_start;
        while (at(pos) && pos < m_line_end && pos < m_end && at(pos) != ' ' && at(pos) != '\t')
            pos++;
        while (at(pos) && pos < m_line_end && pos < m_end && (at(pos) == ' ' || at(pos) == '\t'))
        {
            at(pos) = '\0';
            pos++;
        }
        pos--;
        m_word_length = int(pos - m_start);
        // A word that starts past its line reads what lies behind it: the loader has lost its way.
        if (m_start > m_line_end)
            fail(where() + " is read past its end by the engine's loader");
        return &at(m_start);
    }

    /** A word that must be there: an empty one means the line has fewer values than its element. */
    const char* valueWord()
    {
        const char* word = nextWord();
        if (!*word)
            fail(what() + " has too few values");
        return word;
    }

    void header()
    {
        m_in_header = true;
        if (std::strcmp(&at(nextLine()), "ply") != 0)
            fail("it is no .ply model");
        nextLine();
        const char* word = nextWord();
        while (std::strcmp(word, "comment") == 0)
        {
            nextLine();
            word = nextWord();
        }
        bool has_format = false;
        while (true)
        {
            const std::string at_line = " on line " + std::to_string(m_line);
            if (std::strcmp(word, "format") == 0)
            {
                const std::string format = nextWord();
                if (format == "binary_little_endian")
                    m_binary = true;
                else if (format == "binary_big_endian")
                    m_binary = m_swap = true;
                else if (format != "ascii")
                    fail("the format '" + format + "' is unknown" + at_line);
                nextWord(); // the version: any
                has_format = true;
            }
            else if (std::strcmp(word, "property") == 0)
            {
                const std::string type = nextWord();
                if (m_elements.empty())
                    fail("a property comes before any element" + at_line);
                Element& e = m_elements.back();
                Property p;
                p.type = typeOf(type.c_str());
                e.known_size += uint32_t(sizeOf(p.type));
                if (p.type == Type::LIST)
                {
                    e.fixed_width = false;
                    const std::string count_type = nextWord();
                    p.count_type = typeOf(count_type.c_str());
                    const std::string item_type = nextWord();
                    p.item_type = typeOf(item_type.c_str());
                    if (p.count_type == Type::UNKNOWN || p.count_type == Type::LIST || p.count_type == Type::FLOAT32 ||
                        p.count_type == Type::FLOAT64)
                        fail("the list count type '" + count_type + "' is unusable" + at_line);
                    if (p.item_type == Type::UNKNOWN || p.item_type == Type::LIST)
                        fail("the type '" + item_type + "' is unknown" + at_line);
                }
                else if (p.type == Type::UNKNOWN)
                    fail("the type '" + type + "' is unknown" + at_line);
                p.name = nextWord();
                if (p.name.empty())
                    fail("a property lacks its type or name" + at_line);
                static const char* const VERTEX_VALUES[] = {"x",  "y", "z", "nx",    "ny",   "nz",
                                                            "u",  "v", "red", "green", "blue", "alpha"};
                for (const char* name : VERTEX_VALUES)
                    p.vertex_value = p.vertex_value || p.name == name;
                p.corners = (p.name == "vertex_indices" || p.name == "vertex_index") && p.type == Type::LIST;
                e.properties.push_back(p);
            }
            else if (std::strcmp(word, "element") == 0)
            {
                Element e;
                e.name = nextWord();
                e.vertices = e.name == "vertex";
                e.faces = e.name == "face";
                const std::string count = nextWord();
                e.count = uint32_t(std::atoi(count.c_str()));
                if (e.name.empty() || count.empty())
                    fail("an element lacks its name or count" + at_line);
                if (count[0] == '-' || e.count > uint32_t(m_size))
                    fail("the count of element '" + e.name + "' is out of range" + at_line);
                for (const Element& other : m_elements)
                    if (other.name == e.name)
                        fail("element '" + e.name + "' comes twice" + at_line);
                bool has_vertices = false;
                for (const Element& other : m_elements)
                    has_vertices = has_vertices || other.name == "vertex";
                if (e.name == "face" && !has_vertices)
                    fail("the faces come before the vertices" + at_line);
                m_elements.push_back(e);
            }
            else if (std::strcmp(word, "end_header") == 0)
            {
                if (m_binary)
                    m_start = m_line_end + 1;
                break;
            }
            else if (std::strcmp(word, "comment") != 0 && std::strcmp(word, "obj_info") != 0 && *word)
                fail("the header holds an unknown line" + at_line);
            nextLine();
            word = nextWord();
        }
        if (!has_format)
            fail("the header names no format");
        m_in_header = false;
        m_readable = true;
    }

    // ---- the items ----

    /** The bytes of a binary value at the read position, refilling the buffer as the loader does. */
    uint64_t binaryBits(Type t)
    {
        if (m_end - m_start < 8)
            fill();
        const long size = t == Type::LIST || t == Type::UNKNOWN ? 1 : sizeOf(t);
        if (m_start + size > m_end)
            fail("the file ends within its items, at " + what());
        unsigned char b[8];
        for (long i = 0; i < size; i++)
            b[i] = static_cast<unsigned char>(at(m_start + i));
        m_start += size;
        // The loader turns every type around but doubles in a big-endian file.
        const bool swap = m_swap && t != Type::FLOAT64;
        uint64_t bits = 0;
        for (long i = 0; i < size; i++)
            bits |= uint64_t(b[swap ? size - 1 - i : i]) << (8 * i);
        return bits;
    }

    /** A value read as the loader's unsigned int; false when the loader's conversion of a float
     *  has no defined result. */
    bool readUnsigned(Type t, uint32_t& out)
    {
        if (!m_binary)
        {
            const char* word = valueWord();
            if (t == Type::INT8 || t == Type::INT16 || t == Type::INT32)
            {
                // The common word, a few digits and nothing else, converted here as the C
                // library would (a corner of every face goes through this).
                uint32_t value = 0;
                size_t n = 0;
                for (; n < 9 && word[n] >= '0' && word[n] <= '9'; n++)
                    value = value * 10 + uint32_t(word[n] - '0');
                if (n > 0 && word[n] == '\0')
                {
                    out = value;
                    return true;
                }
            }
            if (!startsWithNumber(word, t))
                fail(what() + " on line " + std::to_string(m_line) + " holds '" + word + "', no number");
            return wordToUnsigned(word, t, out);
        }
        const uint64_t bits = binaryBits(t);
        switch (t)
        {
        case Type::INT8:
            out = uint32_t(int32_t(int8_t(uint8_t(bits)))); // a plain char: signed
            return true;
        case Type::INT16:
            out = uint32_t(uint16_t(bits));
            return true;
        case Type::INT32:
            out = uint32_t(bits);
            return true;
        case Type::FLOAT32:
        case Type::FLOAT64:
        {
            double v;
            if (t == Type::FLOAT32)
            {
                float f;
                const uint32_t b32 = uint32_t(bits);
                std::memcpy(&f, &b32, 4);
                v = f;
            }
            else
                std::memcpy(&v, &bits, 8);
            if (!(v > -1.0 && v < 4294967296.0))
                return false;
            out = v < 0 ? 0u : uint32_t(v);
            return true;
        }
        default:
            out = 0;
            return true;
        }
    }

    /** A value whose number the loader ignores. */
    void readAny(Type t)
    {
        if (m_binary)
            binaryBits(t);
        else
            valueWord();
    }

    /** A list count; the loader keeps it as a signed int. */
    uint32_t readCount(Type t)
    {
        uint32_t count = 0;
        if (!readUnsigned(t, count) || int32_t(count) < 0 || count > uint32_t(m_size))
            fail("a list of " + what() + " has a bad length");
        return count;
    }

    void skipProperty(const Property& p)
    {
        if (p.type == Type::LIST)
        {
            // The loader reads the items of a list it skips with the type of the count.
            const uint32_t count = readCount(p.count_type);
            for (uint32_t i = 0; i < count; i++)
                readAny(p.count_type);
        }
        else if (m_binary)
            moveForward(sizeOf(p.type));
        else
            nextWord();
    }

    void moveForward(long bytes)
    {
        if (m_start + bytes >= m_end)
            fill();
        if (m_start + bytes > m_end)
            fail("the file ends within its items, at " + what());
        m_start += bytes;
    }

    void vertex(const Element& e)
    {
        if (!m_binary)
            nextLine();
        for (const Property& p : e.properties)
        {
            if (p.vertex_value)
                readAny(p.type); // a list here is one byte (binary) or one word (text) to the loader
            else
                skipProperty(p);
        }
        m_vertices_pushed++;
    }

    void face(const Element& e)
    {
        if (!m_binary)
            nextLine();
        for (const Property& p : e.properties)
        {
            if (p.corners)
            {
                const uint32_t count = readCount(p.count_type);
                // The loader reads the first three corners of a face whatever its count says.
                if (count < 3)
                    fail(what() + " has fewer than three corners");
                for (uint32_t i = 0; i < count; i++)
                {
                    uint32_t index = 0;
                    if (!readUnsigned(p.item_type, index))
                        fail(what() + " names a vertex that is no whole number");
                    m_indices.push_back(index);
                }
            }
            else
                skipProperty(p);
        }
    }

    void items()
    {
        for (const Element& e : m_elements)
        {
            // A binary item without values takes no bytes: its count could be anything.
            if (m_binary && e.properties.empty() && e.count > 0)
                fail("element '" + e.name + "' has items but no properties");
            for (uint32_t item = 0; item < e.count; item++)
            {
                m_item = item;
                m_element = &e;
                const bool read = e.vertices || e.faces;
                if (e.vertices)
                    vertex(e);
                else if (e.faces)
                    face(e);
                else if (!m_binary)
                    nextLine(); // the loader skips the line unread
                else if (e.fixed_width)
                    moveForward(long(e.known_size));
                else
                    for (const Property& p : e.properties)
                        skipProperty(p);
                // A line holds exactly one item: what the loader leaves unread is no part of a model.
                if (read && !m_binary && *nextWord())
                    fail(what() + " on line " + std::to_string(m_line) + " has too many values");
            }
        }
        for (uint32_t index : m_indices)
            if (index >= m_vertices_pushed)
                fail("a face names vertex " +
                     (int32_t(index) < 0 ? std::to_string(int32_t(index)) : std::to_string(index)) + " of " +
                     std::to_string(m_vertices_pushed));
    }

    const char* m_data;
    long m_size;
    std::string& m_error;
    std::vector<char> m_buffer;
    long m_file_pos = 0;
    long m_start = 0, m_end = 0, m_line_end = -1;
    int m_word_length = -1;
    bool m_eof = false;
    bool m_binary = false, m_swap = false;
    bool m_in_header = false, m_readable = false;
    size_t m_line = 0;
    uint64_t m_item = 0;
    const Element* m_element = nullptr;
    std::vector<Element> m_elements;
    uint64_t m_vertices_pushed = 0;
    std::vector<uint32_t> m_indices;
};
} // namespace

bool checkPLYStructure(const char* data, size_t size, std::string& error)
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
