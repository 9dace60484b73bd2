// checkPLYStructure: reads the header of a ".ply" file, then walks its items as the engine's loader does.
#include "graphics/ply_check.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
/** Longer lines are no models; the engine's loader reads through a buffer of limited size. */
const size_t MAX_LINE = 40000;

enum class Format
{
    ASCII,
    LITTLE,
    BIG
};

struct Property
{
    int size = 0;        ///< bytes of a value, or of a list's items
    bool is_float = false;
    bool is_signed = false;
    int count_size = 0;  ///< bytes of a list's count; 0 for a single value
    bool is_index = false;
};

struct Element
{
    std::string name;
    uint64_t count = 0;
    std::vector<Property> properties;
};

/** The size and kind of a type name, false when the loader knows no such type. */
bool typeOf(const std::string& name, int& size, bool& is_float, bool& is_signed)
{
    static const struct
    {
        const char* name;
        int size;
        bool is_float, is_signed;
    } types[] = {{"char", 1, false, true},     {"int8", 1, false, true},     {"uchar", 1, false, false},
                 {"uint8", 1, false, false},   {"short", 2, false, true},    {"int16", 2, false, true},
                 {"ushort", 2, false, false},  {"uint16", 2, false, false},  {"int", 4, false, true},
                 {"int32", 4, false, true},    {"uint", 4, false, false},    {"uint32", 4, false, false},
                 {"float", 4, true, true},     {"float32", 4, true, true},   {"double", 8, true, true},
                 {"float64", 8, true, true}};
    for (const auto& t : types)
        if (name == t.name)
        {
            size = t.size;
            is_float = t.is_float;
            is_signed = t.is_signed;
            return true;
        }
    return false;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            i++;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

class Reader
{
public:
    Reader(const char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

    bool fail(const std::string& message)
    {
        m_error = message;
        return false;
    }

    /** The next line without its end, false at the end of the file. */
    bool line(std::string& out)
    {
        if (m_pos >= m_size)
            return false;
        const void* nl = std::memchr(m_data + m_pos, '\n', m_size - m_pos);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - m_data) : m_size;
        if (end - m_pos > MAX_LINE)
            return fail("line " + std::to_string(m_line + 1) + " is too long");
        out.assign(m_data + m_pos, end - m_pos);
        m_pos = nl ? end + 1 : m_size;
        m_line++;
        return true;
    }

    bool header(Format& format, std::vector<Element>& elements)
    {
        std::string text;
        if (!line(text) || words(text) != std::vector<std::string>{"ply"})
            return fail("it is no .ply model");
        bool has_format = false;
        while (true)
        {
            if (!line(text))
                return m_error.empty() ? fail("the header has no end") : false;
            const std::vector<std::string> w = words(text);
            if (w.empty() || w[0] == "comment" || w[0] == "obj_info")
                continue;
            const std::string where = " on line " + std::to_string(m_line);
            if (w[0] == "end_header")
                break;
            if (w[0] == "format")
            {
                if (w.size() < 2)
                    return fail("the format has no name" + where);
                if (w[1] == "ascii")
                    format = Format::ASCII;
                else if (w[1] == "binary_little_endian")
                    format = Format::LITTLE;
                else if (w[1] == "binary_big_endian")
                    format = Format::BIG;
                else
                    return fail("the format '" + w[1] + "' is unknown" + where);
                has_format = true;
            }
            else if (w[0] == "element")
            {
                if (w.size() < 3)
                    return fail("an element lacks its name or count" + where);
                char* end = nullptr;
                const long long count = std::strtoll(w[2].c_str(), &end, 10);
                if (*end || count < 0)
                    return fail("the count of element '" + w[1] + "' is no number" + where);
                for (const Element& e : elements)
                    if (e.name == w[1])
                        return fail("element '" + w[1] + "' comes twice" + where);
                bool vertices_first = false;
                for (const Element& e : elements)
                    vertices_first = vertices_first || e.name == "vertex";
                if (w[1] == "face" && !vertices_first)
                    return fail("the faces come before the vertices" + where);
                Element e;
                e.name = w[1];
                e.count = uint64_t(count);
                elements.push_back(e);
            }
            else if (w[0] == "property")
            {
                if (elements.empty())
                    return fail("a property comes before any element" + where);
                Property p;
                if (w.size() >= 5 && w[1] == "list")
                {
                    bool count_float = false, count_signed = false;
                    if (!typeOf(w[2], p.count_size, count_float, count_signed) || count_float)
                        return fail("the list count type '" + w[2] + "' is unusable" + where);
                    if (!typeOf(w[3], p.size, p.is_float, p.is_signed))
                        return fail("the type '" + w[3] + "' is unknown" + where);
                    p.is_index = elements.back().name == "face" && (w[4] == "vertex_indices" || w[4] == "vertex_index");
                }
                else if (w.size() >= 3 && w[1] != "list")
                {
                    if (!typeOf(w[1], p.size, p.is_float, p.is_signed))
                        return fail("the type '" + w[1] + "' is unknown" + where);
                }
                else
                    return fail("a property lacks its type or name" + where);
                elements.back().properties.push_back(p);
            }
            else
                return fail("the header holds an unknown line" + where);
        }
        if (!has_format)
            return fail("the header names no format");
        return true;
    }

    /** A binary value at the read position as a number. */
    bool binary(int size, bool is_float, bool is_signed, bool big, double& value)
    {
        if (m_size - m_pos < size_t(size))
            return fail("the file ends within its items");
        unsigned char b[8];
        for (int i = 0; i < size; i++)
            b[i] = static_cast<unsigned char>(m_data[m_pos + (big ? size - 1 - i : i)]);
        m_pos += size_t(size);
        uint64_t bits = 0;
        for (int i = size - 1; i >= 0; i--)
            bits = (bits << 8) | b[i];
        if (is_float && size == 4)
        {
            float f;
            const uint32_t b32 = uint32_t(bits);
            std::memcpy(&f, &b32, 4);
            value = f;
        }
        else if (is_float)
            std::memcpy(&value, &bits, 8);
        else if (is_signed)
            value = double(int64_t(bits << (64 - 8 * size)) >> (64 - 8 * size));
        else
            value = double(bits);
        return true;
    }

    /** Reads every item of every element and checks the faces' vertex numbers. */
    bool items(Format format, const std::vector<Element>& elements)
    {
        uint64_t vertices = 0;
        for (const Element& e : elements)
        {
            if (e.name == "vertex")
                vertices = e.count;
            // A binary item without values would take no bytes: its count could be anything.
            if (format != Format::ASCII && e.properties.empty() && e.count > 0)
                return fail("element '" + e.name + "' has items but no properties");
            for (uint64_t item = 0; item < e.count; item++)
            {
                const std::string what = "item " + std::to_string(item) + " of element '" + e.name + "'";
                if (format == Format::ASCII ? !asciiItem(e, vertices, what) : !binaryItem(e, format, vertices, what))
                    return false;
            }
        }
        return true;
    }

private:
    bool checkCount(double count, const Property& p, const std::string& what)
    {
        if (!(count >= 0 && count <= double(m_size)))
            return fail("a list of " + what + " has a bad length");
        // The loader reads the first three corners of a face whatever its count says.
        if (p.is_index && count < 3)
            return fail(what + " has fewer than three corners");
        return true;
    }

    bool checkIndex(double index, uint64_t vertices, const std::string& what)
    {
        const double whole = std::trunc(index);
        if (!(whole >= 0 && whole < double(vertices)))
            return fail(what + " names vertex " +
                        (std::fabs(whole) < 1e18 ? std::to_string(static_cast<long long>(whole)) : std::string("(far out)")) +
                        " of " + std::to_string(vertices));
        return true;
    }

    bool binaryItem(const Element& e, Format format, uint64_t vertices, const std::string& what)
    {
        const bool big = format == Format::BIG;
        for (const Property& p : e.properties)
        {
            double value = 0;
            if (p.count_size == 0)
            {
                if (!binary(p.size, p.is_float, p.is_signed, big, value))
                    return false;
                continue;
            }
            double count = 0;
            if (!binary(p.count_size, false, true, big, count) || !checkCount(count, p, what))
                return false;
            for (uint64_t i = 0; i < uint64_t(count); i++)
                if (!binary(p.size, p.is_float, p.is_signed, big, value) ||
                    (p.is_index && !checkIndex(value, vertices, what)))
                    return false;
        }
        return true;
    }

    bool asciiItem(const Element& e, uint64_t vertices, const std::string& what)
    {
        // Each item is a line of its own.
        std::string text;
        if (!line(text))
            return m_error.empty() ? fail("the file ends before " + what) : false;
        const std::vector<std::string> w = words(text);
        size_t next = 0;
        const auto number = [&](double& value)
        {
            if (next >= w.size())
                return fail(what + " on line " + std::to_string(m_line) + " has too few values");
            char* end = nullptr;
            value = std::strtod(w[next].c_str(), &end);
            if (end == w[next].c_str())
                return fail(what + " on line " + std::to_string(m_line) + " holds '" + w[next] + "', no number");
            next++;
            return true;
        };
        for (const Property& p : e.properties)
        {
            double value = 0;
            if (p.count_size == 0)
            {
                if (!number(value))
                    return false;
                continue;
            }
            double count = 0;
            if (!number(count) || !checkCount(count, p, what))
                return false;
            for (uint64_t i = 0; i < uint64_t(count); i++)
                if (!number(value) || (p.is_index && !checkIndex(value, vertices, what)))
                    return false;
        }
        // A line holds exactly one item, so that reading by lines and reading by words agree.
        if (next != w.size())
            return fail(what + " on line " + std::to_string(m_line) + " has too many values");
        return true;
    }

    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    size_t m_line = 0;
    std::string& m_error;
};
} // namespace

bool checkPLYStructure(const char* data, size_t size, std::string& error)
{
    error.clear();
    Reader reader(data, size, error);
    Format format = Format::ASCII;
    std::vector<Element> elements;
    return reader.header(format, elements) && reader.items(format, elements);
}
