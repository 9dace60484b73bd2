// checkXStructure: follows the engine's .x loader through a file and refuses what would crash or stall it.
//
// The engine's loader reads the file in one pass and takes every count and index as it finds them:
// it reads past the end of its buffer, writes past the end of its arrays and allocates what a count
// says. This check walks the file with the same steps: the same header handling, the same tokens
// (text and binary), the engine's own number functions on the same bytes, the same objects with
// the same recoveries (a missing semicolon steps back one byte, as the loader does), so that what
// it accepts is what the loader reads, and what the loader reads whole it accepts.
#include "graphics/x_check.hpp"

#include <fast_atof.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
/** Deeper frame hierarchies are no model; the loader and the engine's mesh recurse over them. */
const int MAX_DEPTH = 128;
/** The loader's index arrays hold 16-bit corner counts per face and 16-bit signed material numbers. */
const uint32_t MAX_FACE_INDICES = 0xffff;
const uint32_t MAX_MATERIAL_INDEX = 0x7fff;
/** Every material becomes a mesh buffer; the engine numbers those with 16 bits. */
const uint64_t MAX_MATERIALS = 0xffff;
/** The loader's work that grows with the square of the model, in picoseconds a step, measured
 *  against the engine's loader:
 *  - a frame's name compared with a joint's while the loader looks a name up (each joint and its
 *    name behind pointers of their own), and the engine's mesh looking for each joint's parent
 *    among the children of every joint: 20,000 frames of one mesh, 2e8 names compared and 4e8
 *    looks, take 4.1 s;
 *  - a corner index copied when a polygon grows the loader's index list to exactly its new size
 *    (10,000 quads, 4.5e8 copies, take 0.07 s);
 *  - a two-byte entry copied when a vertex shared by two materials is doubled and the loader's
 *    list of buffer numbers grows by one to exactly its new size (12,800 triangles of two
 *    materials in turn, 3.1e8 copies, take 0.04 s);
 *  - a key moved when the engine's mesh erases a repeated key;
 *  - a material's name compared with a reference to it. */
const uint64_t JOINT_NAME_PS = 13000;
const uint64_t PARENT_LOOK_PS = 3000;
const uint64_t INDEX_COPY_PS = 150;
const uint64_t BUFFER_NUMBER_COPY_PS = 150;
const uint64_t KEY_MOVE_PS = 1000;
const uint64_t MATERIAL_NAME_PS = 5000;
/** The loader's work a model may cause, in picoseconds: about a second. */
const uint64_t MAX_WORK_PS = 1000000000000ull;

struct Refused
{
    std::string message;
};

/** The engine's string comparisons: up to the first NUL of either side, then by length. */
bool same(const std::string& token, const char* literal)
{
    size_t i = 0;
    for (; i < token.size() && token[i] && literal[i]; i++)
        if (token[i] != literal[i])
            return false;
    return (i >= token.size() || !token[i]) && !literal[i];
}

bool sameName(const std::string& a, const std::string& b)
{
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] && b[i]; i++)
        if (a[i] != b[i])
            return false;
    return a.size() == b.size();
}

bool sameIgnoringCase(const std::string& a, const char* literal)
{
    const size_t n = std::strlen(literal);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c; };
    for (size_t i = 0; i < a.size() && i < n && a[i]; i++)
        if (lower(a[i]) != lower(literal[i]))
            return false;
    return a.size() == n;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** What the loader keeps of a mesh until it builds the mesh buffers. */
struct Mesh
{
    uint32_t vertices = 0;
    std::vector<uint32_t> indices;              // triangulated corners
    std::vector<uint16_t> index_count_per_face; // as the loader stores them
    std::vector<uint32_t> face_materials;       // per triangle, when a material list was read
    uint64_t materials = 0;
    std::vector<uint32_t> weight_vertices;
};

struct Joint
{
    std::string name;
    int64_t parent = -1;
    uint64_t position_keys = 0, scale_keys = 0, rotation_keys = 0;
};

class XReader
{
public:
    XReader(const char* data, size_t size) : m_end(int64_t(size))
    {
        // The engine's number functions stop at a NUL: one after the end shows where they would
        // have read on past the loader's buffer. (One copy of the file, made to its size.)
        m_text.reserve(size + 1);
        m_text.assign(data, size);
        m_text.push_back('\0');
        m_buf = m_text.data();
    }

    void read()
    {
        header();
        while (dataObject())
        {
        }
        if (m_p < m_end)
            refuse("the engine's loader stops reading here (an empty or unknown token)");
        build();
    }

private:
    // ---------------------------------------------------------------- messages
    [[noreturn]] void refuse(const std::string& what) { throw Refused{what + where()}; }
    [[noreturn]] void cut() { throw Refused{std::string("the file ends within ") + m_within}; }
    std::string where() const
    {
        const int64_t at = std::min(std::max<int64_t>(m_p, 0), m_end);
        if (m_binary)
            return " at byte " + std::to_string(at);
        return " on line " + std::to_string(1 + std::count(m_buf, m_buf + at, '\n'));
    }

    /** Names what is being read, for the message when the file ends within it. */
    class Within
    {
    public:
        Within(XReader& r, const char* what) : m_r(r), m_saved(r.m_within) { r.m_within = what; }
        ~Within() { m_r.m_within = m_saved; }
        Within(const Within&) = delete;
        Within& operator=(const Within&) = delete;

    private:
        XReader& m_r;
        const char* m_saved;
    };

    /** Steps of the loader's work that take `picoseconds` each. */
    void work(uint64_t steps, uint64_t picoseconds)
    {
        if (steps > MAX_WORK_PS / picoseconds)
            refuse("the engine's loader would take too long over this model");
        m_work += steps * picoseconds;
        if (m_work > MAX_WORK_PS)
            refuse("the engine's loader would take too long over this model");
    }

    /** A count the loader allocates for before it reads what it counts: each counted thing takes at
     *  least `bytes_each` bytes (a number at least one), so a count larger than the rest of the file
     *  holds can only come from a broken file. */
    void bounded(uint64_t count, uint64_t bytes_each, const char* what)
    {
        if (count * bytes_each > uint64_t(std::max<int64_t>(m_end - m_p, 0)))
            refuse("the count of " + std::string(what) + " (" + std::to_string(count) +
                   ") is larger than the rest of the file");
    }

    char at(int64_t i)
    {
        if (i < 0 || i >= m_end)
            cut();
        return m_buf[i];
    }

    // ---------------------------------------------------------------- the loader's reading
    void header()
    {
        m_within = "the header";
        if (m_end < 16 || std::memcmp(m_buf, "xof ", 4) != 0)
            throw Refused{"it is no .x model"};
        if (std::memcmp(m_buf + 8, "txt ", 4) == 0)
            m_binary = false;
        else if (std::memcmp(m_buf + 8, "bin ", 4) == 0)
            m_binary = true;
        else
            throw Refused{"it is a compressed .x file ('" + std::string(m_buf + 8, 4) +
                          "'); the engine reads only text and binary .x files"};
        if (std::memcmp(m_buf + 12, "0032", 4) == 0)
            m_float_size = 4;
        else if (std::memcmp(m_buf + 12, "0064", 4) == 0)
            m_float_size = 8;
        else
            throw Refused{"its float size ('" + std::string(m_buf + 12, 4) + "') is neither 0032 nor 0064"};
        m_p = 16;
        // The rest of the header line is skipped, whatever it holds.
        readUntilEndOfLine();
        m_within = "a token";
    }

    void readUntilEndOfLine()
    {
        if (m_binary)
            return;
        while (m_p < m_end)
        {
            const char c = m_buf[m_p++];
            if (c == '\n' || c == '\r')
                return;
        }
    }

    void findNextNoneWhiteSpace()
    {
        if (m_binary)
            return;
        while (true)
        {
            while (m_p < m_end && isSpace(m_buf[m_p]))
                m_p++;
            if (m_p >= m_end)
                return;
            if ((m_buf[m_p] == '/' && at(m_p + 1) == '/') || m_buf[m_p] == '#')
                readUntilEndOfLine();
            else
                break;
        }
    }

    void findNextNoneWhiteSpaceNumber()
    {
        if (m_binary)
            return;
        while (m_p < m_end && m_buf[m_p] != '-' && m_buf[m_p] != '.' && !isDigit(m_buf[m_p]))
        {
            if ((m_buf[m_p] == '/' && at(m_p + 1) == '/') || m_buf[m_p] == '#')
                readUntilEndOfLine();
            else
                m_p++;
        }
    }

    uint16_t readBinWord()
    {
        if (m_p >= m_end)
            return 0;
        if (m_p + 2 > m_end)
            cut();
        const auto* b = reinterpret_cast<const unsigned char*>(m_buf + m_p);
        m_p += 2;
        return uint16_t(b[0] | (b[1] << 8));
    }

    uint32_t readBinDWord()
    {
        if (m_p >= m_end)
            return 0;
        if (m_p + 4 > m_end)
            cut();
        const auto* b = reinterpret_cast<const unsigned char*>(m_buf + m_p);
        m_p += 4;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }

    /** Bytes the loader copies from the file at the current place. */
    void need(uint64_t bytes)
    {
        if (bytes > 0 && (m_p >= m_end || uint64_t(m_end - m_p) < bytes))
            cut();
    }

    std::string getNextToken()
    {
        std::string s;
        if (m_binary)
        {
            // The loader returns only names and strings and steps over the other tokens.
            const int16_t token = int16_t(readBinWord());
            uint32_t len = 0;
            switch (token)
            {
            case 1:
            case 2:
                len = readBinDWord();
                need(len);
                if (len > 0)
                    s.assign(m_buf + m_p, len);
                m_p += token == 1 ? int64_t(len) : int64_t(uint32_t(len + 2));
                return s;
            case 3:
                m_p += 4;
                return "<integer>";
            case 5:
                m_p += 16;
                return "<guid>";
            case 6:
                len = readBinDWord();
                m_p += uint32_t(len * 4);
                return "<int_list>";
            case 7:
                len = readBinDWord();
                m_p += uint32_t(len * m_float_size);
                return "<flt_list>";
            case 0x0a:
                return "{";
            case 0x0b:
                return "}";
            case 0x0c:
                return "(";
            case 0x0d:
                return ")";
            case 0x0e:
                return "[";
            case 0x0f:
                return "]";
            case 0x10:
                return "<";
            case 0x11:
                return ">";
            case 0x12:
                return ".";
            case 0x13:
                return ",";
            case 0x14:
                return ";";
            case 0x1f:
                return "template";
            case 0x28:
                return "WORD";
            case 0x29:
                return "DWORD";
            case 0x2a:
                return "FLOAT";
            case 0x2b:
                return "DOUBLE";
            case 0x2c:
                return "CHAR";
            case 0x2d:
                return "UCHAR";
            case 0x2e:
                return "SWORD";
            case 0x2f:
                return "SDWORD";
            case 0x30:
                return "void";
            case 0x31:
                return "string";
            case 0x32:
                return "unicode";
            case 0x33:
                return "cstring";
            case 0x34:
                return "array";
            default:
                return s;
            }
        }
        findNextNoneWhiteSpace();
        if (m_p >= m_end)
            return s;
        while (m_p < m_end && !isSpace(m_buf[m_p]))
        {
            const char c = m_buf[m_p];
            if (c == ';' || c == '}' || c == '{' || c == ',')
            {
                if (s.empty())
                {
                    s += c;
                    m_p++;
                }
                break;
            }
            s += c;
            m_p++;
        }
        return s;
    }

    bool getNextTokenAsString(std::string& out)
    {
        if (m_binary)
        {
            out = getNextToken();
            return true;
        }
        findNextNoneWhiteSpace();
        if (m_p >= m_end || m_buf[m_p] != '"')
            return false;
        m_p++;
        while (m_p < m_end && m_buf[m_p] != '"')
            out += m_buf[m_p++];
        // The loader looks at the byte after the closing quote before the quote itself.
        if (at(m_p + 1) != ';' || at(m_p) != '"')
            return false;
        m_p += 2;
        return true;
    }

    uint32_t readInt()
    {
        if (m_binary)
        {
            if (!m_bin_count)
                m_bin_count = readBinWord() == 0x06 ? readBinDWord() : 1;
            m_bin_count--;
            if (m_p >= m_end)
                cut(); // the loader would read 0 here for ever
            return readBinDWord();
        }
        findNextNoneWhiteSpaceNumber();
        // Up to nine digits cannot overflow: read here as the engine's strtoul10 reads them.
        const char* out = m_buf + m_p;
        uint32_t value = 0;
        while (out - (m_buf + m_p) < 9 && isDigit(*out))
            value = value * 10 + uint32_t(*out++ - '0');
        if (isDigit(*out))
            value = irr::core::strtoul10(m_buf + m_p, &out);
        const int64_t next = out - m_buf;
        if (next >= m_end)
            cut(); // the loader looked at the byte after its buffer
        if (next == m_p)
            refuse(std::string("'") + m_buf[m_p] +
                   "' stands where the engine's loader reads a whole number (it reads 0 and stays)");
        m_p = next;
        return value;
    }

    /** Where the engine's float conversion (fast_atof_move) stops reading a number. The common
     *  number, a sign, digits, a point and digits, is stepped over here: its value is of no use,
     *  and the conversion reads exactly these characters (it gives up on digits only past the
     *  largest float, 39 of them). Anything else goes to the conversion itself. */
    static const char* floatEnd(const char* in)
    {
        const char* p = in;
        if (*p == '-' || *p == '+')
            p++;
        for (const char* digits = p; isDigit(*p); p++)
            if (p - digits > 30)
                return slowFloatEnd(in);
        if (*p == '.')
            for (const char* digits = ++p; isDigit(*p); p++)
                if (p - digits > 30)
                    return slowFloatEnd(in);
        if (*p == 'e' || *p == 'E')
            return slowFloatEnd(in);
        return p;
    }

    static const char* slowFloatEnd(const char* in)
    {
        irr::f32 value = 0;
        return irr::core::fast_atof_move(in, value);
    }

    void readFloat()
    {
        if (m_binary)
        {
            if (!m_bin_count)
                m_bin_count = readBinWord() == 0x07 ? readBinDWord() : 1;
            m_bin_count--;
            need(m_float_size);
            m_p += m_float_size;
            return;
        }
        findNextNoneWhiteSpaceNumber();
        const char* out = floatEnd(m_buf + m_p);
        const int64_t next = out - m_buf;
        if (next >= m_end)
            cut();
        if (next == m_p)
            refuse(std::string("'") + m_buf[m_p] + "' stands where the engine's loader reads a number");
        m_p = next;
    }

    void readFloats(int n)
    {
        for (int i = 0; i < n; i++)
            readFloat();
    }

    bool checkForOneFollowingSemicolons()
    {
        if (m_binary)
            return true;
        if (same(getNextToken(), ";"))
            return true;
        m_p--;
        return false;
    }

    bool checkForTwoFollowingSemicolons()
    {
        if (m_binary)
            return true;
        for (int k = 0; k < 2; k++)
            if (!same(getNextToken(), ";"))
            {
                m_p--;
                return false;
            }
        return true;
    }

    bool checkForClosingBrace() { return same(getNextToken(), "}"); }

    bool readHeadOfDataObject(std::string* name = nullptr)
    {
        const std::string name_or_brace = getNextToken();
        if (!same(name_or_brace, "{"))
        {
            if (name)
                *name = name_or_brace;
            if (!same(getNextToken(), "{"))
                return false;
        }
        return true;
    }

    void readMatrix()
    {
        readFloats(16);
        checkForOneFollowingSemicolons();
    }

    void readRGB()
    {
        readFloats(3);
        checkForOneFollowingSemicolons();
    }

    void readRGBA()
    {
        readFloats(4);
        checkForOneFollowingSemicolons();
    }

    // ---------------------------------------------------------------- objects
    bool dataObject()
    {
        const std::string name = getNextToken();
        if (name.empty())
            return false;
        if (same(name, "template"))
            template_();
        else if (same(name, "Frame"))
            frame(-1, 1);
        else if (same(name, "Mesh"))
            mesh();
        else if (same(name, "AnimationSet"))
            animationSet();
        else if (same(name, "Material"))
        {
            m_template_materials.push_back(getNextToken());
            materialObject();
        }
        else if (same(name, "}"))
            return true; // the loader warns and goes on
        else
            unknownObject();
        return true;
    }

    void template_()
    {
        Within w(*this, "a template");
        std::string name;
        if (!readHeadOfDataObject(&name))
            refuse("a template has no opening brace");
        getNextToken(); // its identifier
        // The loader ends a template at its first closing brace.
        while (true)
        {
            const std::string s = getNextToken();
            if (same(s, "}"))
                break;
            if (s.empty())
                cut();
        }
    }

    /** The loader's look-up of a joint by name: the first of that name, read one by one. Names
     *  without a zero byte are found through a table, which gives the same joint. */
    int64_t findJoint(const std::string& name)
    {
        int64_t found = -1;
        if (m_zero_in_joint_name || name.find('\0') != std::string::npos)
        {
            for (size_t n = 0; n < m_joints.size() && found < 0; n++)
                if (sameName(m_joints[n].name, name))
                    found = int64_t(n);
        }
        else
        {
            const auto it = m_joint_of.find(name);
            if (it != m_joint_of.end())
                found = int64_t(it->second);
        }
        work(found >= 0 ? uint64_t(found) + 1 : uint64_t(m_joints.size()), JOINT_NAME_PS);
        return found;
    }

    int64_t addJoint(const std::string& name, int64_t parent)
    {
        if (name.find('\0') != std::string::npos)
            m_zero_in_joint_name = true;
        else
            m_joint_of.emplace(name, m_joints.size());
        m_joints.push_back(Joint());
        m_joints.back().name = name;
        m_joints.back().parent = parent;
        return int64_t(m_joints.size()) - 1;
    }

    void frame(int64_t parent, int depth)
    {
        Within w(*this, "a frame");
        if (depth > MAX_DEPTH)
            refuse("frames are nested too deeply");
        std::string name;
        if (!readHeadOfDataObject(&name))
            refuse("a frame has no opening brace");
        int64_t joint = name.empty() ? -1 : findJoint(name);
        if (joint < 0)
            joint = addJoint(name, parent);
        else if (parent >= 0)
        {
            // The loader hangs a frame of a known name under this parent as well: a second parent
            // or a cycle would make the engine's mesh walk it twice or for ever.
            int steps = 0;
            for (int64_t j = parent; j >= 0; j = m_joints[size_t(j)].parent)
            {
                if (j == joint)
                    refuse("frame '" + name + "' lies within itself");
                if (++steps > MAX_DEPTH)
                    refuse("frames are nested too deeply");
            }
            if (m_joints[size_t(joint)].parent >= 0)
                refuse("frame '" + name + "' stands twice in the frame hierarchy");
            m_joints[size_t(joint)].parent = parent;
        }
        while (true)
        {
            const std::string name_ = getNextToken();
            if (name_.empty())
                cut();
            if (same(name_, "}"))
                break;
            if (same(name_, "Frame"))
                frame(joint, depth + 1);
            else if (same(name_, "FrameTransformMatrix"))
            {
                Within m(*this, "a frame's matrix");
                if (!readHeadOfDataObject())
                    refuse("a frame's matrix has no opening brace");
                readMatrix();
                checkForOneFollowingSemicolons();
                if (!checkForClosingBrace())
                    refuse("a frame's matrix has no closing brace");
            }
            else if (same(name_, "Mesh"))
                mesh();
            else
                unknownObject();
        }
    }

    void mesh()
    {
        Within w(*this, "a mesh");
        m_meshes.push_back(Mesh());
        const size_t index = m_meshes.size() - 1;
        if (!readHeadOfDataObject())
            refuse("a mesh has no opening brace");
        {
            Mesh& m = m_meshes[index];
            m.vertices = readInt();
            bounded(m.vertices, 3, "a mesh's vertices");
            for (uint32_t n = 0; n < m.vertices; n++)
                readFloats(3);
            checkForTwoFollowingSemicolons();
            const uint32_t faces = readInt();
            bounded(faces, 4, "a mesh's faces");
            m.indices.reserve(size_t(faces) * 3);
            m.index_count_per_face.reserve(faces);
            // The loader's index array: three per face at first, grown (and copied) for each polygon.
            uint64_t loader_indices = uint64_t(faces) * 3;
            for (uint32_t k = 0; k < faces; k++)
            {
                const uint32_t corners = readInt();
                if (corners < 3)
                    refuse("a face has fewer than three corners");
                const uint64_t face_indices = (uint64_t(corners) - 2) * 3;
                if (face_indices > MAX_FACE_INDICES)
                    refuse("a face has more corners (" + std::to_string(corners) +
                           ") than the engine's loader can count");
                if (corners != 3)
                {
                    work(loader_indices, INDEX_COPY_PS);
                    loader_indices += face_indices - 3;
                }
                if (loader_indices > UINT32_MAX)
                    refuse("a mesh has more corners than the engine's loader can count");
                std::vector<uint32_t>& polygon = m_polygon; // one list for every face, not one each
                polygon.resize(corners);
                for (uint32_t f = 0; f < corners; f++)
                {
                    polygon[f] = readInt();
                    if (polygon[f] >= m.vertices)
                        refuse("a face names vertex " + std::to_string(polygon[f]) + " of " +
                               std::to_string(m.vertices));
                }
                for (uint32_t t = 0; t + 2 < corners; t++)
                {
                    m.indices.push_back(polygon[0]);
                    m.indices.push_back(polygon[t + 1]);
                    m.indices.push_back(polygon[t + 2]);
                }
                m.index_count_per_face.push_back(uint16_t(face_indices));
            }
            checkForTwoFollowingSemicolons();
        }
        while (true)
        {
            const std::string name = getNextToken();
            if (name.empty())
                cut();
            if (same(name, "}"))
                break;
            Mesh& m = m_meshes[index];
            if (same(name, "MeshNormals"))
                normals(m);
            else if (same(name, "MeshTextureCoords"))
                textureCoords(m);
            else if (same(name, "MeshVertexColors"))
                vertexColors(m);
            else if (same(name, "MeshMaterialList"))
                materialList(index);
            else if (same(name, "VertexDuplicationIndices"))
                unknownObject();
            else if (same(name, "DeclData"))
                declData(m);
            else if (same(name, "FVFData"))
                fvfData(m);
            else if (same(name, "XSkinMeshHeader"))
                skinMeshHeader();
            else if (same(name, "SkinWeights"))
                skinWeights(index);
            else
                unknownObject();
        }
    }

    void normals(Mesh& m)
    {
        Within w(*this, "a mesh's normals");
        if (!readHeadOfDataObject())
            refuse("a mesh's normals have no opening brace");
        const uint32_t normals = readInt();
        bounded(normals, 3, "normals");
        for (uint32_t i = 0; i < normals; i++)
            readFloats(3);
        checkForTwoFollowingSemicolons();
        const uint32_t faces = readInt();
        for (uint32_t k = 0; k < faces; k++)
        {
            if (k >= m.index_count_per_face.size())
                refuse("there are more faces of normals than faces");
            const uint32_t corners = readInt();
            const uint32_t index_count = (corners - 2) * 3;
            if (index_count != m.index_count_per_face[k])
                refuse("a face of normals has another number of corners than its face");
            // With its corners matching its face's, the loader uses every normal the face names.
            for (uint32_t h = 0; h < corners; h++)
            {
                const uint32_t n = readInt();
                if (n >= normals)
                    refuse("a face of normals names normal " + std::to_string(n) + " of " +
                           std::to_string(normals));
            }
        }
        checkForTwoFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("a mesh's normals have no closing brace");
    }

    void textureCoords(const Mesh& m)
    {
        Within w(*this, "texture coordinates");
        if (!readHeadOfDataObject())
            refuse("texture coordinates have no opening brace");
        const uint32_t coords = readInt();
        if (coords > m.vertices)
            refuse("there are " + std::to_string(coords) + " texture coordinates for " +
                   std::to_string(m.vertices) + " vertices");
        for (uint32_t i = 0; i < coords; i++)
            readFloats(2);
        checkForTwoFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("texture coordinates have no closing brace");
    }

    void vertexColors(const Mesh& m)
    {
        Within w(*this, "vertex colours");
        if (!readHeadOfDataObject())
            refuse("vertex colours have no opening brace");
        const uint32_t colours = readInt();
        for (uint32_t i = 0; i < colours; i++)
        {
            const uint32_t vertex = readInt();
            if (vertex >= m.vertices)
                refuse("a vertex colour names vertex " + std::to_string(vertex) + " of " +
                       std::to_string(m.vertices));
            readRGBA();
            checkForOneFollowingSemicolons();
        }
        checkForOneFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("vertex colours have no closing brace");
    }

    void addMaterial(Mesh& m)
    {
        m.materials++;
        if (++m_total_materials > MAX_MATERIALS)
            refuse("the model has more materials than the engine's mesh can hold");
    }

    void materialList(size_t index)
    {
        Within w(*this, "a material list");
        if (!readHeadOfDataObject())
            refuse("a material list has no opening brace");
        Mesh& m = m_meshes[index];
        // The loader reserves room for this many materials, and drops those beyond it.
        const uint32_t reserved = readInt();
        if (reserved > MAX_MATERIALS)
            refuse("a material list reserves room for " + std::to_string(reserved) +
                   " materials, more than a mesh can hold");
        if (m.materials > reserved)
        {
            m_total_materials -= m.materials - reserved;
            m.materials = reserved;
        }
        const uint32_t face_indices = readInt();
        m.face_materials.assign(m.indices.size() / 3, 0);
        size_t triangle = 0;
        uint32_t material = 0;
        for (size_t face = 0; face < m.index_count_per_face.size(); face++)
        {
            // Faces beyond those listed take the last material listed.
            if (face < face_indices)
                material = readInt();
            for (uint32_t k = 0; k < m.index_count_per_face[face] / 3u; k++)
                m.face_materials[triangle++] = material;
        }
        if (!m_binary && at(m_p) == ';')
            m_p++;
        while (true)
        {
            const std::string name = getNextToken();
            if (name.empty())
                cut();
            if (same(name, "}"))
                break;
            if (same(name, "{"))
            {
                // A reference to materials given before, by name: every one of that name is added.
                const std::string reference = getNextToken();
                work(m_template_materials.size(), MATERIAL_NAME_PS);
                for (const std::string& t : m_template_materials)
                    if (sameName(t, reference))
                        addMaterial(m_meshes[index]);
                getNextToken();
            }
            else if (same(name, "Material"))
            {
                addMaterial(m_meshes[index]);
                materialObject();
            }
            else if (same(name, ";"))
            {
            }
            else
                unknownObject();
        }
    }

    void materialObject()
    {
        Within w(*this, "a material");
        if (!readHeadOfDataObject())
            refuse("a material has no opening brace");
        readRGBA();
        checkForOneFollowingSemicolons();
        readFloat();
        readRGB();
        checkForOneFollowingSemicolons();
        readRGB();
        checkForOneFollowingSemicolons();
        while (true)
        {
            const std::string name = getNextToken();
            if (name.empty())
                cut();
            if (same(name, "}"))
                break;
            if (sameIgnoringCase(name, "TextureFilename") || sameIgnoringCase(name, "NormalmapFilename"))
            {
                Within t(*this, "a texture file name");
                if (!readHeadOfDataObject())
                    refuse("a texture file name has no opening brace");
                std::string file;
                if (!getNextTokenAsString(file))
                    refuse("a texture file name is no string");
                if (!checkForClosingBrace())
                    refuse("a texture file name has no closing brace");
            }
            else
                unknownObject();
        }
    }

    void declData(Mesh& m)
    {
        Within w(*this, "vertex declarations");
        // The loader reads the numbers of a declaration straight away, over its opening brace.
        const uint32_t elements = readInt();
        bounded(elements, 4, "vertex declarations");
        uint16_t size = 0;
        int16_t normal_pos = -1, uv_pos = -1, uv2_pos = -1;
        int16_t normal_type = -1, uv_type = -1, uv2_type = -1;
        for (uint32_t j = 0; j < elements; j++)
        {
            const uint32_t type = readInt();
            readInt();
            const uint32_t semantics = readInt();
            const uint32_t index = readInt();
            if (semantics == 3)
            {
                normal_pos = int16_t(size);
                normal_type = int16_t(type);
            }
            else if (semantics == 5 && index == 0)
            {
                uv_pos = int16_t(size);
                uv_type = int16_t(type);
            }
            else if (semantics == 5 && index == 1)
            {
                uv2_pos = int16_t(size);
                uv2_type = int16_t(type);
            }
            static const uint16_t type_sizes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
            if (type < 17)
                size = uint16_t(size + type_sizes[type]);
        }
        const uint32_t words = readInt();
        bounded(words, 1, "vertex data");
        for (uint32_t j = 0; j < words; j++)
            readInt();
        checkForOneFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("vertex declarations have no closing brace");
        // The loader then reads each vertex's attributes from that data, unchecked.
        const auto reads = [&](int16_t pos, bool used, uint32_t bytes)
        {
            if (!used || pos == -1 || m.vertices == 0)
                return;
            if (pos < 0 || uint64_t(m.vertices - 1) * size + uint64_t(pos) + bytes > uint64_t(words) * 4)
                refuse("the vertex data is shorter than its vertices");
        };
        reads(normal_pos, normal_type == 2, 12);
        reads(uv_pos, uv_type == 1, 8);
        reads(uv2_pos, uv2_type == 1, 8);
    }

    void fvfData(Mesh& m)
    {
        Within w(*this, "vertex data");
        if (!readHeadOfDataObject())
            refuse("vertex data has no opening brace");
        const uint32_t format = readInt();
        const uint32_t words = readInt();
        bounded(words, 1, "vertex data");
        for (uint32_t j = 0; j < words; j++)
            readInt();
        if ((format & 0x102) && m.vertices > 0)
        {
            const uint64_t stride = ((format >> 8) & 0xf) * 8;
            if (uint64_t(m.vertices - 1) * stride + 8 > uint64_t(words) * 4)
                refuse("the vertex data is shorter than its vertices");
        }
        checkForOneFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("vertex data has no closing brace");
    }

    void skinMeshHeader()
    {
        Within w(*this, "a skin mesh header");
        if (!readHeadOfDataObject())
            refuse("a skin mesh header has no opening brace");
        readInt();
        readInt();
        readInt();
        if (!m_binary)
            getNextToken();
        if (!checkForClosingBrace())
            refuse("a skin mesh header has no closing brace");
    }

    void skinWeights(size_t index)
    {
        Within w(*this, "skin weights");
        if (!readHeadOfDataObject())
            refuse("skin weights have no opening brace");
        std::string joint_name;
        if (!getNextTokenAsString(joint_name))
            refuse("skin weights name no joint");
        if (findJoint(joint_name) < 0)
            addJoint(joint_name, -1);
        const uint32_t weights = readInt();
        bounded(weights, 2, "skin weights");
        for (uint32_t i = 0; i < weights; i++)
            m_meshes[index].weight_vertices.push_back(readInt());
        for (uint32_t i = 0; i < weights; i++)
            readFloat();
        readMatrix();
        checkForOneFollowingSemicolons();
        if (!checkForClosingBrace())
            refuse("skin weights have no closing brace");
    }

    void animationSet()
    {
        Within w(*this, "an animation set");
        std::string name;
        if (!readHeadOfDataObject(&name))
            refuse("an animation set has no opening brace");
        while (true)
        {
            const std::string name_ = getNextToken();
            if (name_.empty())
                cut();
            if (same(name_, "}"))
                break;
            if (same(name_, "Animation"))
                animation();
            else
                unknownObject();
        }
    }

    void animation()
    {
        Within w(*this, "an animation");
        if (!readHeadOfDataObject())
            refuse("an animation has no opening brace");
        Joint keys;
        std::string frame_name;
        while (true)
        {
            const std::string name = getNextToken();
            if (name.empty())
                cut();
            if (same(name, "}"))
                break;
            if (same(name, "AnimationKey"))
                animationKey(keys);
            else if (same(name, "AnimationOptions"))
                unknownObject();
            else if (same(name, "{"))
            {
                frame_name = getNextToken();
                if (!checkForClosingBrace())
                    refuse("an animation's frame has no closing brace");
            }
            else
                unknownObject();
        }
        if (!frame_name.empty())
        {
            int64_t joint = findJoint(frame_name);
            if (joint < 0)
                joint = addJoint(frame_name, -1);
            Joint& j = m_joints[size_t(joint)];
            j.position_keys += keys.position_keys;
            j.scale_keys += keys.scale_keys;
            j.rotation_keys += keys.rotation_keys;
        }
    }

    void animationKey(Joint& keys)
    {
        Within w(*this, "an animation key");
        if (!readHeadOfDataObject())
            refuse("an animation key has no opening brace");
        const uint32_t type = readInt();
        if (type > 4)
            refuse("an animation key has the unknown kind " + std::to_string(type));
        const uint32_t count = readInt();
        bounded(count, 5, "animation keys");
        if (count == 0)
            checkForOneFollowingSemicolons();
        static const uint32_t values_of_type[] = {4, 3, 3, 16, 16};
        for (uint32_t i = 0; i < count; i++)
        {
            readInt(); // its time
            const uint32_t values = readInt();
            if (values != values_of_type[type])
                refuse("an animation key holds " + std::to_string(values) + " values, not " +
                       std::to_string(values_of_type[type]));
            if (type == 3 || type == 4)
            {
                readMatrix();
                checkForOneFollowingSemicolons();
                keys.rotation_keys++;
                keys.position_keys++;
            }
            else
            {
                readFloats(int(values));
                checkForTwoFollowingSemicolons();
                (type == 0 ? keys.rotation_keys : type == 1 ? keys.scale_keys : keys.position_keys)++;
            }
        }
        if (!checkForOneFollowingSemicolons())
            m_p--;
        if (!checkForClosingBrace())
            refuse("an animation key has no closing brace");
    }

    void unknownObject()
    {
        Within w(*this, "an object");
        while (true)
        {
            const std::string t = getNextToken();
            if (t.empty())
                cut();
            if (same(t, "{"))
                break;
        }
        uint64_t open = 1;
        while (open)
        {
            const std::string t = getNextToken();
            if (t.empty())
                cut();
            if (same(t, "{"))
                open++;
            else if (same(t, "}"))
                open--;
        }
    }

    // ---------------------------------------------------------------- building the mesh
    /** What the loader does with the meshes once the file is read, and the engine's mesh after it. */
    void build()
    {
        m_within = "the model";
        for (Mesh& m : m_meshes)
        {
            const uint64_t materials = m.materials ? m.materials : 1;
            if (m.face_materials.empty())
                m.face_materials.assign(m.indices.size() / 3, 0);
            for (uint32_t material : m.face_materials)
                if (material >= materials || material > MAX_MATERIAL_INDEX)
                    throw Refused{"a face names material " + std::to_string(material) + " of " +
                                  std::to_string(materials)};
            // Vertices shared by faces of two materials are copied; the loader grows its list of
            // them one by one.
            std::vector<int32_t> buffer_of(m.vertices, -1);
            uint64_t vertices = m.vertices;
            for (size_t i = 0; i < m.face_materials.size(); i++)
                for (size_t id = i * 3; id < i * 3 + 3; id++)
                {
                    const int32_t material = int16_t(m.face_materials[i]);
                    int32_t& link = buffer_of[m.indices[id]];
                    if (link != -1 && link != material)
                        work(vertices++, BUFFER_NUMBER_COPY_PS);
                    else
                        link = material;
                }
            for (uint32_t vertex : m.weight_vertices)
                if (vertex >= m.vertices || buffer_of[vertex] == -1)
                    throw Refused{"a skin weight names vertex " + std::to_string(vertex) + ", which " +
                                  (vertex >= m.vertices
                                       ? "is not among the " + std::to_string(m.vertices) + " vertices"
                                       : std::string("no face uses"))};
        }
        // The engine's mesh finds its root joints by looking at every joint's children for each
        // joint, erases repeated keys one by one and walks the hierarchy recursively.
        uint64_t children = 0;
        for (const Joint& j : m_joints)
            children += j.parent >= 0 ? 1 : 0;
        work(uint64_t(m_joints.size()) * (m_joints.size() + children), PARENT_LOOK_PS);
        for (const Joint& j : m_joints)
            for (uint64_t keys : {j.position_keys, j.scale_keys, j.rotation_keys})
                work(keys > 2 ? keys * keys / 2 : 0, KEY_MOVE_PS);
        for (size_t i = 0; i < m_joints.size(); i++)
        {
            // Parents are set once and point to joints made before or checked for cycles.
            int d = 0;
            for (int64_t j = int64_t(i); j >= 0 && d <= MAX_DEPTH; j = m_joints[size_t(j)].parent)
                d++;
            if (d > MAX_DEPTH)
                throw Refused{"the frame hierarchy is too deep"};
        }
    }

    std::string m_text;
    const char* m_buf = nullptr;
    int64_t m_p = 0;
    int64_t m_end = 0;
    bool m_binary = false;
    uint32_t m_float_size = 4;
    uint32_t m_bin_count = 0;
    const char* m_within = "a token";
    uint64_t m_work = 0;
    uint64_t m_total_materials = 0;
    std::vector<Mesh> m_meshes;
    std::vector<Joint> m_joints;
    std::vector<uint32_t> m_polygon;
    /** The first joint of each name, while no joint's name holds a zero byte. */
    std::unordered_map<std::string, size_t> m_joint_of;
    bool m_zero_in_joint_name = false;
    std::vector<std::string> m_template_materials;
};
} // namespace

bool checkXStructure(const char* data, size_t size, std::string& error)
{
    if (size > size_t(INT32_MAX))
    {
        error = "it is larger than the engine reads";
        return false;
    }
    try
    {
        XReader reader(data, size);
        reader.read();
    }
    catch (const Refused& refused)
    {
        error = refused.message;
        return false;
    }
    return true;
}
