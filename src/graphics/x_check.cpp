// checkXStructure: reads the objects of a text ".x" file and checks the numbers of its meshes.
#include "graphics/x_check.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
/** Deeper nesting is no model; this keeps this check's and the loader's stacks small. */
const int MAX_DEPTH = 64;

struct Token
{
    enum Kind
    {
        WORD,
        STRING,
        OPEN,
        CLOSE
    } kind;
    std::string text;
    size_t line;
};

/** Splits the text into words, quoted strings and braces; commas and semicolons only separate. */
bool tokenize(const char* data, size_t size, std::vector<Token>& tokens, std::string& error)
{
    size_t line = 1;
    size_t i = 0;
    while (i < size)
    {
        const char c = data[i];
        if (c == '\n')
        {
            line++;
            i++;
        }
        else if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';' || c == '\0')
            i++;
        else if (c == '#' || (c == '/' && i + 1 < size && data[i + 1] == '/'))
        {
            while (i < size && data[i] != '\n')
                i++;
        }
        else if (c == '{' || c == '}')
        {
            tokens.push_back({c == '{' ? Token::OPEN : Token::CLOSE, std::string(1, c), line});
            i++;
        }
        else if (c == '"')
        {
            const size_t start = ++i;
            while (i < size && data[i] != '"' && data[i] != '\n')
                i++;
            if (i >= size || data[i] != '"')
            {
                error = "a string on line " + std::to_string(line) + " has no end";
                return false;
            }
            tokens.push_back({Token::STRING, std::string(data + start, i - start), line});
            i++;
        }
        else
        {
            const size_t start = i;
            while (i < size && !std::strchr(" \t\r\n,;{}\"", data[i]) && data[i] != '\0')
                i++;
            tokens.push_back({Token::WORD, std::string(data + start, i - start), line});
        }
    }
    return true;
}

/** What a mesh held, for the checks of the objects within it. */
struct Mesh
{
    long long vertices = 0;
    std::vector<long long> face_sizes;
};

class Parser
{
public:
    Parser(const std::vector<Token>& tokens, std::string& error) : m_tokens(tokens), m_error(error) {}

    /** The objects up to the end of the file. */
    bool file()
    {
        while (m_pos < m_tokens.size())
            if (!object(0, nullptr))
                return false;
        return true;
    }

private:
    bool fail(const std::string& message)
    {
        m_error = message + " on line " + std::to_string(line());
        return false;
    }

    size_t line() const
    {
        if (m_tokens.empty())
            return 1;
        return m_tokens[m_pos < m_tokens.size() ? m_pos : m_tokens.size() - 1].line;
    }

    bool more(const char* what)
    {
        if (m_pos >= m_tokens.size())
        {
            m_error = std::string("the file ends within ") + what;
            return false;
        }
        return true;
    }

    bool number(double& value, const char* what)
    {
        if (!more(what))
            return false;
        const Token& t = m_tokens[m_pos];
        char* end = nullptr;
        if (t.kind == Token::WORD)
            value = std::strtod(t.text.c_str(), &end);
        if (t.kind != Token::WORD || end == t.text.c_str() || *end)
            return fail(std::string("'") + t.text + "' in " + what + " is no number");
        m_pos++;
        return true;
    }

    bool count(long long& value, const char* what)
    {
        double v = 0;
        if (!number(v, what))
            return false;
        if (!(v >= 0 && v <= double(m_tokens.size())) || v != double((long long)v))
            return fail(std::string("a count in ") + what + " is out of range");
        value = (long long)v;
        return true;
    }

    bool numbers(long long n, const char* what)
    {
        double v = 0;
        for (long long i = 0; i < n; i++)
            if (!number(v, what))
                return false;
        return true;
    }

    bool index(long long limit, const char* what, const char* names)
    {
        double v = 0;
        if (!number(v, what))
            return false;
        if (!(v >= 0 && v < double(limit)) || v != double((long long)v))
        {
            m_pos--;
            return fail(std::string("a ") + what + " names " + names + " " + m_tokens[m_pos].text + " of " +
                        std::to_string(limit));
        }
        return true;
    }

    /** Skips the rest of an object whose opening brace was read, nested objects included. */
    bool skipBody()
    {
        int open = 1;
        while (open > 0)
        {
            if (!more("an object"))
                return false;
            const Token& t = m_tokens[m_pos++];
            if (t.kind == Token::OPEN)
                open++;
            else if (t.kind == Token::CLOSE)
                open--;
        }
        return true;
    }

    /** The objects and references up to the closing brace of the enclosing object. */
    bool children(int depth, Mesh* mesh, long long* references)
    {
        while (true)
        {
            if (!more("an object"))
                return false;
            const Token& t = m_tokens[m_pos];
            if (t.kind == Token::CLOSE)
            {
                m_pos++;
                return true;
            }
            if (t.kind == Token::OPEN)
            {
                // A reference to an object by name.
                m_pos++;
                if (!skipBody())
                    return false;
                if (references)
                    (*references)++;
                continue;
            }
            if (t.kind != Token::WORD)
                return fail("'" + t.text + "' stands where an object should");
            const bool is_material = t.text == "Material";
            if (!object(depth, mesh))
                return false;
            if (references && is_material)
                (*references)++;
        }
    }

    /** One object: its type, maybe a name, its braces and what lies between them. */
    bool object(int depth, Mesh* mesh)
    {
        if (depth > MAX_DEPTH)
            return fail("objects are nested too deeply");
        const Token& head = m_tokens[m_pos];
        if (head.kind != Token::WORD)
            return fail("'" + head.text + "' stands where an object should");
        const std::string type = head.text;
        m_pos++;
        if (m_pos < m_tokens.size() && m_tokens[m_pos].kind == Token::WORD)
            m_pos++; // the object's name
        if (!more("an object") || m_tokens[m_pos].kind != Token::OPEN)
            return fail("object '" + type + "' has no opening brace");
        m_pos++;

        if (type == "template")
            return skipBody();
        if (type == "Mesh")
        {
            Mesh inner;
            if (!count(inner.vertices, "a mesh's vertices") || !numbers(3 * inner.vertices, "a mesh's vertices"))
                return false;
            long long faces = 0;
            if (!count(faces, "a mesh's faces"))
                return false;
            for (long long f = 0; f < faces; f++)
            {
                long long corners = 0;
                if (!count(corners, "a mesh's faces"))
                    return false;
                if (corners < 3)
                    return fail("a face has fewer than three corners");
                for (long long c = 0; c < corners; c++)
                    if (!index(inner.vertices, "face", "vertex"))
                        return false;
                inner.face_sizes.push_back(corners);
            }
            return children(depth + 1, &inner, nullptr);
        }
        if (type == "MeshNormals")
        {
            if (!mesh)
                return fail("normals lie outside a mesh");
            long long normals = 0, faces = 0;
            if (!count(normals, "normals") || !numbers(3 * normals, "normals") || !count(faces, "normals"))
                return false;
            // The loader gives the normals to the mesh's faces in order: they must match them.
            if (faces > (long long)mesh->face_sizes.size())
                return fail("there are more faces of normals than faces");
            for (long long f = 0; f < faces; f++)
            {
                long long corners = 0;
                if (!count(corners, "normals"))
                    return false;
                if (corners != mesh->face_sizes[size_t(f)])
                    return fail("a face of normals has another number of corners than its face");
                for (long long c = 0; c < corners; c++)
                    if (!index(normals, "face of normals", "normal"))
                        return false;
            }
            return children(depth + 1, nullptr, nullptr);
        }
        if (type == "MeshTextureCoords")
        {
            long long coords = 0;
            if (!mesh)
                return fail("texture coordinates lie outside a mesh");
            if (!count(coords, "texture coordinates") || !numbers(2 * coords, "texture coordinates"))
                return false;
            if (coords != mesh->vertices)
                return fail("there are " + std::to_string(coords) + " texture coordinates for " +
                            std::to_string(mesh->vertices) + " vertices");
            return children(depth + 1, nullptr, nullptr);
        }
        if (type == "MeshVertexColors")
        {
            long long colours = 0;
            if (!mesh)
                return fail("vertex colours lie outside a mesh");
            if (!count(colours, "vertex colours"))
                return false;
            for (long long c = 0; c < colours; c++)
                if (!index(mesh->vertices, "vertex colour", "vertex") || !numbers(4, "vertex colours"))
                    return false;
            return children(depth + 1, nullptr, nullptr);
        }
        if (type == "MeshMaterialList")
        {
            long long materials = 0, faces = 0;
            if (!mesh)
                return fail("a material list lies outside a mesh");
            if (!count(materials, "a material list") || !count(faces, "a material list"))
                return false;
            if (faces != (long long)mesh->face_sizes.size())
                return fail("a material list has " + std::to_string(faces) + " faces for " +
                            std::to_string(mesh->face_sizes.size()));
            for (long long f = 0; f < faces; f++)
                if (!index(materials, "material list", "material"))
                    return false;
            long long given = 0;
            if (!children(depth + 1, nullptr, &given))
                return false;
            if (given < materials)
            {
                m_pos--;
                return fail("a material list names " + std::to_string(materials) + " materials but gives " +
                            std::to_string(given));
            }
            return true;
        }
        if (type == "SkinWeights")
        {
            if (!mesh)
                return fail("skin weights lie outside a mesh");
            if (!more("skin weights") || m_tokens[m_pos].kind != Token::STRING)
                return fail("skin weights name no joint");
            m_pos++;
            long long weights = 0;
            if (!count(weights, "skin weights"))
                return false;
            for (long long w = 0; w < weights; w++)
                if (!index(mesh->vertices, "skin weight", "vertex"))
                    return false;
            if (!numbers(weights + 16, "skin weights"))
                return false;
            return children(depth + 1, nullptr, nullptr);
        }
        if (type == "DeclData" || type == "FVFData")
            return fail("vertex declarations ('" + type + "') are not read");
        if (type == "AnimationKey")
        {
            long long kind = 0, keys = 0;
            if (!count(kind, "an animation key") || !count(keys, "an animation key"))
                return false;
            static const long long values_of_kind[] = {4, 3, 3, 16, 16};
            if (kind > 4)
                return fail("an animation key has the unknown kind " + std::to_string(kind));
            for (long long k = 0; k < keys; k++)
            {
                long long values = 0;
                if (!numbers(1, "an animation key") || !count(values, "an animation key"))
                    return false;
                if (values != values_of_kind[kind])
                    return fail("an animation key holds " + std::to_string(values) + " values, not " +
                                std::to_string(values_of_kind[kind]));
                if (!numbers(values, "an animation key"))
                    return false;
            }
            return children(depth + 1, nullptr, nullptr);
        }
        if (type == "Frame" || type == "AnimationSet" || type == "Animation")
            return children(depth + 1, nullptr, nullptr);
        // Objects the loader does not look into, or whose numbers name nothing.
        return skipBody();
    }

    const std::vector<Token>& m_tokens;
    size_t m_pos = 0;
    std::string& m_error;
};
} // namespace

bool checkXStructure(const char* data, size_t size, std::string& error)
{
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0)
    {
        error = "it is no .x model";
        return false;
    }
    const std::string format(data + 8, 4);
    if (format != "txt ")
    {
        error = "it is a binary or compressed .x file ('" + format + "'); only text .x files are read";
        return false;
    }
    std::vector<Token> tokens;
    if (!tokenize(data + 16, size - 16, tokens, error))
        return false;
    Parser parser(tokens, error);
    return parser.file();
}
