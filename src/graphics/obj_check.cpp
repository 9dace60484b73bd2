// checkOBJFaces: replays how the engine's .obj loader walks a file (its lines, words and face numbers) and checks every face corner it would read.
#include "graphics/obj_check.hpp"

#include <irrlicht.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
/** The loader's buffer for a word of a face; longer words are cut. */
const size_t WORD_BUFFER = 512;
/** The loader gathers the digits of one face number in a buffer of this many characters,
 *  with its end. */
const size_t NUMBER_BUFFER = 16;
/** One step of the loader's search of its material list: a material's name and group compared,
 *  each behind a pointer of its own (40,000 groups of one face, 8e8 steps, take 10.6 s). */
const uint64_t MATERIAL_STEP_PS = 13000;
/** The loader's work a model may cause, in picoseconds: about a second. */
const uint64_t MAX_WORK_PS = 1000000000000ull;
/** Larger material libraries are no model's; the loader would read them whole. */
const uint64_t MAX_LIBRARY_BYTES = 64u << 20;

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

/** The engine's walk over a text buffer, shared by the model and its material libraries: its
 *  lines, its step to the next word and its copy of that word. */
class Walk
{
public:
    Walk(const char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

protected:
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

    [[noreturn]] void endsWithin(size_t p)
    {
        fail("the file ends within a word on line " + lineOf(p) + " (the engine's loader would read past it)");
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
                endsWithin(p);
            if (m_data[i] == '\0' || isBlank(m_data[i]))
                break;
        }
        return p;
    }

    /** The word the loader copies at `p` (checked by nextWordCopied), cut to its buffer. */
    std::string wordAt(size_t p) const
    {
        size_t end = p;
        while (end < m_size && m_data[end] != '\0' && !isBlank(m_data[end]))
            end++;
        return std::string(m_data + p, std::min(end - p, WORD_BUFFER - 1));
    }

    /** The letter after the one at `p`, which the loader reads to tell lines apart. */
    char secondLetter(size_t p)
    {
        if (p + 1 >= m_size)
            fail("the file ends within the word '" + std::string(1, m_data[p]) + "' on line " + lineOf(p) +
                 " (the engine's loader would read past it)");
        return m_data[p + 1];
    }

    /** The loader's strncmp of the bytes at `p` with a word: it reads up to the first byte that
     *  differs, which must lie in the file. */
    bool startsWith(size_t p, const char* word)
    {
        for (size_t k = 0; word[k]; k++)
        {
            if (p + k >= m_size)
                endsWithin(p);
            if (m_data[p + k] != word[k])
                return false;
        }
        return true;
    }

    const char* m_data;
    size_t m_size;
    std::string& m_error;
};

/** The engine's reading of a material library, step by step: the same lines, the same words
 *  copied for the same letters, and the options of a texture map as the loader tells them apart. */
class LibraryReplay : public Walk
{
public:
    using Walk::Walk;

    void run(std::vector<std::string>* materials)
    {
        bool material = false; // the loader reads most lines only after a first "newmtl"
        size_t p = 0;
        while (p != m_size)
        {
            switch (m_data[p])
            {
            case 'n': // a new material, named by the next word
                p = nextWordCopied(p);
                if (materials)
                    materials->push_back(wordAt(p));
                material = true;
                break;
            case 'i': // illumination
            case 'd': // transparency
                if (material)
                    p = nextWordCopied(p);
                break;
            case 'N':
                if (material)
                {
                    const char c = secondLetter(p);
                    if (c == 's' || c == 'i')
                        p = nextWordCopied(p);
                }
                break;
            case 'K':
                if (material)
                {
                    const char c = secondLetter(p);
                    if (c == 'd' || c == 's' || c == 'a' || c == 'e')
                        p = nextWordCopied(nextWordCopied(nextWordCopied(p)));
                }
                break;
            case 'T':
                if (material && secondLetter(p) == 'f')
                    p = nextWordCopied(nextWordCopied(nextWordCopied(p)));
                break;
            case 'b':
            case 'm':
                if (material)
                    p = textureMap(p);
                break;
            default:
                break;
            }
            p = nextLine(p);
        }
    }

private:
    /** The first letter of the word the loader copied at `p`; 0 for an empty word. */
    char firstLetter(size_t p) const { return isBlank(m_data[p]) ? '\0' : m_data[p]; }

    /** A texture map's line: its kind from its first word, then its options (each with the
     *  number of words the loader takes for it), then the texture's name. */
    size_t textureMap(size_t p)
    {
        const bool bump = startsWith(p, "map_bump") || startsWith(p, "bump");
        if (!bump && !(startsWith(p, "map_d") || startsWith(p, "map_opacity")))
            startsWith(p, "map_refl");
        size_t q = nextWordCopied(p);
        char word = firstLetter(q);
        while (word == '-')
        {
            if (startsWith(q, "-bm"))
            {
                q = nextWordCopied(nextWordCopied(q));
                word = firstLetter(q);
                continue;
            }
            if (startsWith(q, "-blendu") || startsWith(q, "-blendv") || startsWith(q, "-cc"))
                word = firstLetter(q = nextWordCopied(q));
            else if (startsWith(q, "-clamp"))
                q = nextWordCopied(q); // read into a buffer of its own: the option stays the word
            else if (startsWith(q, "-texres") || startsWith(q, "-type"))
                word = firstLetter(q = nextWordCopied(q));
            else if (startsWith(q, "-mm"))
                word = firstLetter(q = nextWordCopied(nextWordCopied(q)));
            else if (startsWith(q, "-o") || startsWith(q, "-s") || startsWith(q, "-t"))
            {
                // Up to three numbers; the loader goes on with the first word that is none.
                q = nextWordCopied(nextWordCopied(q));
                word = firstLetter(q);
                if (!isDigit(word))
                    continue;
                word = firstLetter(q = nextWordCopied(q));
                if (!isDigit(word))
                    continue;
            }
            word = firstLetter(q = nextWordCopied(q));
        }
        // A bump map may give its strength before the texture's name.
        if (bump && isDigit(word))
            q = nextWordCopied(q);
        return q;
    }
};

class Replay : public Walk
{
public:
    Replay(const char* data, size_t size, std::string& error, const OBJLibraryReader* libraries)
        : Walk(data, size, error), m_libraries(libraries)
    {
        addMaterial("", ""); // the loader's default material
    }

    void run()
    {
        size_t p = 0;
        while (p != m_size)
        {
            switch (m_data[p])
            {
            case 'm': // a material library: one word, a file the loader opens and reads
                p = nextWordCopied(p);
                materialLibrary(p);
                break;
            case 'g': // a group: one word
            {
                p = nextWordCopied(p);
                const std::string group = wordAt(p);
                m_group = group.empty() ? "default" : group;
                m_material_changed = true;
                break;
            }
            case 'u': // a material: one word
                p = nextWordCopied(p);
                m_material = wordAt(p);
                m_material_changed = true;
                break;
            case 's': // a smoothing group: one word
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
                if (m_material_changed)
                {
                    findMaterial(p);
                    m_material_changed = false;
                }
                face(p);
                break;
            default:
                break;
            }
            p = nextLine(p);
        }
    }

private:
    /** A material of the loader's list, as it finds it: by name and group. */
    void addMaterial(const std::string& name, const std::string& group)
    {
        m_first_of.emplace(name + '\0' + group, m_material_count);
        m_names.insert(name);
        m_material_count++;
    }

    /** The loader's search for the current material and group at a face: the list is read up to
     *  the first material of both, else whole; a material of the name in another group, or any
     *  material when a group is set, is then copied into a new entry of the list (one more mesh
     *  buffer). Repeated over many groups this grows with the square of the file. */
    void findMaterial(size_t p)
    {
        const auto exact = m_first_of.find(m_material + '\0' + m_group);
        const uint64_t read = exact != m_first_of.end() ? exact->second + 1 : m_material_count;
        m_work += read * MATERIAL_STEP_PS;
        if (m_work > MAX_WORK_PS)
            fail("line " + lineOf(p) + ": the engine's loader would take too long over this model's " +
                 std::to_string(m_material_count) + " materials and groups");
        if (exact != m_first_of.end())
            return;
        if (m_names.count(m_material))
            addMaterial(m_material, m_group);
        else if (!m_group.empty())
            addMaterial("", m_group); // a copy of the default material, which keeps its name
    }

    /** The name of a material library, which the loader opens next to the model (or as it
     *  stands) and reads whole: a folder would be read as a file of endless size. Only a ".mtl"
     *  file in the model's folder or below is a model's. The library is then read as the loader
     *  reads it, and its materials join the list the faces search. */
    void materialLibrary(size_t p)
    {
        const std::string name = wordAt(p);
        std::string lower;
        for (char c : name)
            lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        bool outside = name.empty() || name[0] == '/' || name[0] == '\\';
        for (size_t i = 0; i + 1 < name.size(); i++)
            outside = outside || (name[i] == '.' && name[i + 1] == '.' && (i == 0 || name[i - 1] == '/' || name[i - 1] == '\\'));
        if (outside || lower.size() < 5 || lower.compare(lower.size() - 4, 4, ".mtl") != 0)
            fail("line " + lineOf(p) + ": the material library '" + name +
                 "' is no .mtl file in the model's folder");
        if (!m_libraries || !*m_libraries)
            return;
        bool found = false;
        std::string contents, error;
        if (!(*m_libraries)(name, found, contents, error))
            fail("line " + lineOf(p) + ": the material library '" + name + "' " + error);
        if (!found || contents.empty())
            return; // the loader skips a library it cannot find, or an empty one
        std::vector<std::string> materials;
        if (!checkOBJMaterialLibrary(contents.data(), contents.size(), error, &materials))
            fail("line " + lineOf(p) + ": the material library '" + name + "' is broken: " + error);
        for (const std::string& material : materials)
            addMaterial(material, "");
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

    const OBJLibraryReader* m_libraries;
    /** Positions, texture coordinates and normals read so far. */
    uint64_t m_counts[3] = {0, 0, 0};
    /** The loader's current group and material, and whether a face must search for them. */
    std::string m_group, m_material;
    bool m_material_changed = false;
    /** The loader's material list: the first entry of each name and group, and the names. */
    std::unordered_map<std::string, uint64_t> m_first_of;
    std::unordered_set<std::string> m_names;
    uint64_t m_material_count = 0;
    uint64_t m_work = 0;
};
} // namespace

bool checkOBJFaces(const char* data, size_t size, std::string& error, const OBJLibraryReader* libraries)
{
    error.clear();
    try
    {
        Replay(data, size, error, libraries).run();
    }
    catch (const Refusal&)
    {
        return false;
    }
    return true;
}

bool checkOBJMaterialLibrary(const char* data, size_t size, std::string& error, std::vector<std::string>* materials)
{
    error.clear();
    try
    {
        LibraryReplay(data, size, error).run(materials);
    }
    catch (const Refusal&)
    {
        return false;
    }
    return true;
}

OBJLibraryReader engineOBJLibraryReader(irr::io::IFileSystem* file_system, const std::string& model_name)
{
    return [file_system, model_name](const std::string& name, bool& found, std::string& contents, std::string& error)
    {
        // The loader's order: the name as it stands, beside the model, then its base name in both
        // places (the last one tried without asking whether it exists).
        const irr::io::path real(name.c_str());
        const irr::io::path folder = file_system->getFileDir(model_name.c_str()) + "/";
        const irr::io::path base = file_system->getFileBasename(real);
        irr::io::path chosen = folder + base;
        for (const irr::io::path& candidate : {real, folder + real, base})
            if (file_system->existFile(candidate))
            {
                chosen = candidate;
                break;
            }
        found = false;
        // A file on disk must be a regular one: the loader would take a folder's size as the
        // size to read. What the engine finds only in an archive is an entry of it.
        struct stat info;
        if (stat(chosen.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        {
            error = "is no regular file";
            return false;
        }
        irr::io::IReadFile* file = file_system->createAndOpenFile(chosen);
        if (!file)
            return true;
        const long size = file->getSize();
        if (size < 0 || uint64_t(size) > MAX_LIBRARY_BYTES)
        {
            file->drop();
            error = "is larger than a material library can be";
            return false;
        }
        contents.assign(size_t(size), '\0');
        const irr::s32 read = size > 0 ? file->read(&contents[0], irr::u32(size)) : 0;
        file->drop();
        if (read != irr::s32(size))
        {
            error = "cannot be read whole";
            return false;
        }
        found = true;
        return true;
    };
}
