// Benchmarks of reading a 1 MB XML file: into an element tree, and with the bare engine reader; and
// a megabyte of '&' among every control character against the plain file.
#include "io/xml_input.hpp"
#include "io/xml_node.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
/** A generated data file of about 1 MB with the shapes the game's files have: nested groups of
 *  elements with numeric, vector, colour and text attributes, comments and some text. With
 *  `entities`, every object also has a name with escaped characters, as user files do. */
class XmlFile
{
public:
    explicit XmlFile(bool entities)
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("quavaro-xml-bench-" + std::to_string(getpid()) + (entities ? "-entities" : "") + ".xml"))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<track name=\"Generated\" version=\"5\">\n";
        size_t written = 0;
        for (int group = 0; written < 1000 * 1000; group++)
        {
            std::string text = "  <!-- group " + std::to_string(group) + " -->\n  <group id=\"" +
                               std::to_string(group) + "\" enabled=\"true\">\n";
            for (int i = 0; i < 20; i++)
            {
                text += "    <object type=\"movable\" model=\"crate_" + std::to_string(i) + ".b3d\" xyz=\"" +
                        std::to_string(group * 1.5) + " 0.25 " + std::to_string(-i * 2.75) +
                        "\" h=\"90\" colour=\"255 128 " + std::to_string(i) + " 200\" mass=\"12.5\"";
                if (entities)
                    text += " name=\"Crate &amp; barrel &lt;" + std::to_string(i) + "&gt;\"";
                text += (i % 4 == 0) ? "><sound file=\"crash.ogg\" volume=\"0.8\"/></object>\n" : "/>\n";
            }
            text += "  </group>\n";
            out << text;
            written += text.size();
        }
        out << "</track>\n";
    }
    ~XmlFile() { std::remove(m_path.c_str()); }

    const std::string& path() const { return m_path; }
    size_t size() const { return (size_t)std::filesystem::file_size(m_path); }

private:
    std::string m_path;
};

/** About 1 MB of '&' and entities among control characters, in values and text: every control
 *  character is in it, so the reader has none left to stand for '&'. */
class AmpersandFile
{
public:
    AmpersandFile()
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("quavaro-xml-bench-" + std::to_string(getpid()) + "-ampersands.xml"))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<doc><!--";
        for (char c = 1; c < 32; c++)
            out << c;
        out << "-->\n";
        size_t written = 0;
        for (int i = 0; written < 1000 * 1000; i++)
        {
            std::string run;
            for (int k = 0; k < 40; k++)
            {
                run += (k % 5 == 0) ? "&amp;" : (k % 7 == 0) ? "&lt;" : "&";
                run.push_back(char(1 + (i + k) % 8));
            }
            const std::string text = "  <e v=\"" + run + "\" w=\"&&&&\">" + run + "</e>\n";
            out << text;
            written += text.size();
        }
        out << "</doc>\n";
    }
    ~AmpersandFile() { std::remove(m_path.c_str()); }

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const XmlFile& xmlFile(bool entities = false)
{
    static XmlFile plain(false), with_entities(true);
    return entities ? with_entities : plain;
}

irr::io::IFileSystem* engineFileSystem()
{
    static irr::IrrlichtDevice* device = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    return device->getFileSystem();
}
/** The element and all elements below it. */
unsigned int countElements(const XMLNode& node)
{
    unsigned int count = 1;
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
        count += countElements(*node.getNode(i));
    return count;
}

/** The file read into a tree the same way as FileManager::createXMLReader: the guarded input,
 *  then the tree. Returns the number of elements. */
unsigned int treeRead(irr::io::IFileSystem* fs, const std::string& path)
{
    irr::io::IReadFile* input = fs->createAndOpenFile(path.c_str());
    irr::io::IXMLReader* reader = XMLInput::createReader(fs, input);
    input->drop();
    const XMLNode root(reader, path);
    reader->drop();
    return countElements(root);
}

/** The file through the engine's reader alone, node by node, keeping nothing. Returns the
 *  number of elements. */
unsigned int bareRead(irr::io::IFileSystem* fs, const std::string& path)
{
    irr::io::IXMLReader* reader = fs->createXMLReader(path.c_str());
    unsigned int elements = 0;
    while (reader->read())
    {
        if (reader->getNodeType() == irr::io::EXN_ELEMENT)
            elements++;
    }
    reader->drop();
    return elements;
}
} // namespace

/** The whole file into an element tree, as the game's loaders read their files; the argument
 *  says whether the file has escaped characters to decode. */
static void BM_XmlTreeRead(benchmark::State& state)
{
    const XmlFile& file = xmlFile(state.range(0) != 0);
    irr::io::IFileSystem* fs = engineFileSystem();
    for (auto _ : state)
    {
        // The same way as FileManager::createXMLReader: the guarded input, then the tree.
        irr::io::IReadFile* input = fs->createAndOpenFile(file.path().c_str());
        irr::io::IXMLReader* reader = XMLInput::createReader(fs, input);
        input->drop();
        XMLNode root(reader, file.path());
        reader->drop();
        benchmark::DoNotOptimize(root.getNumNodes());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
    // The elements of one tree, counted after the timing (the bare reader's counter must agree).
    irr::io::IReadFile* input = fs->createAndOpenFile(file.path().c_str());
    irr::io::IXMLReader* reader = XMLInput::createReader(fs, input);
    input->drop();
    const XMLNode root(reader, file.path());
    reader->drop();
    state.counters["elements"] = (double)countElements(root);
}
BENCHMARK(BM_XmlTreeRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/** The same file through the engine's reader alone, node by node, keeping nothing. */
static void BM_XmlBareEngineRead(benchmark::State& state)
{
    const XmlFile& file = xmlFile();
    irr::io::IFileSystem* fs = engineFileSystem();
    unsigned int elements = 0;
    for (auto _ : state)
    {
        irr::io::IXMLReader* reader = fs->createXMLReader(file.path().c_str());
        elements = 0;
        while (reader->read())
        {
            if (reader->getNodeType() == irr::io::EXN_ELEMENT)
                elements++;
        }
        reader->drop();
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
    state.counters["elements"] = elements;
}
BENCHMARK(BM_XmlBareEngineRead)->Unit(benchmark::kMillisecond);

/** Both sides of the pair in turn, one file each (the side that starts changes every time): a
 *  load that changes during the run slows both alike. Reports each side's time per file, their
 *  ratio and the elements each side read (the tree's counted untimed). */
static void BM_Xml_TreeAlternatingWithBare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const XmlFile& file = xmlFile();
    irr::io::IFileSystem* fs = engineFileSystem();
    double tree_s = 0.0, bare_s = 0.0;
    bool tree_first = true;
    unsigned int bare_elements = 0;
    auto tree = [&]
    {
        const Clock::time_point start = Clock::now();
        irr::io::IReadFile* input = fs->createAndOpenFile(file.path().c_str());
        irr::io::IXMLReader* reader = XMLInput::createReader(fs, input);
        input->drop();
        {
            const XMLNode root(reader, file.path());
            reader->drop();
            benchmark::DoNotOptimize(root.getNumNodes());
        }
        tree_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto bare = [&]
    {
        const Clock::time_point start = Clock::now();
        bare_elements = bareRead(fs, file.path());
        bare_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state)
    {
        if (tree_first)
        {
            tree();
            bare();
        }
        else
        {
            bare();
            tree();
        }
        tree_first = !tree_first;
    }
    const double files = double(state.iterations());
    state.counters["tree_ms"] = 1e3 * tree_s / files;
    state.counters["bare_ms"] = 1e3 * bare_s / files;
    state.counters["tree_over_bare"] = bare_s > 0.0 ? tree_s / bare_s : 0.0;
    state.counters["tree_elements"] = treeRead(fs, file.path());
    state.counters["bare_elements"] = bare_elements;
}
BENCHMARK(BM_Xml_TreeAlternatingWithBare)->Unit(benchmark::kMillisecond);

/** A megabyte of '&' among every control character against the plain file, both into element
 *  trees, in turn (the side that starts changes every time). Reports each side's time per file,
 *  their ratio and the elements of each. */
static void BM_Xml_AmpersandsAlternatingWithPlain(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    static const AmpersandFile ampersands;
    const XmlFile& plain = xmlFile();
    irr::io::IFileSystem* fs = engineFileSystem();
    double amp_s = 0.0, plain_s = 0.0;
    bool amp_first = true;
    auto timed = [&](const std::string& path, double& seconds)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(treeRead(fs, path));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state)
    {
        if (amp_first)
            timed(ampersands.path(), amp_s), timed(plain.path(), plain_s);
        else
            timed(plain.path(), plain_s), timed(ampersands.path(), amp_s);
        amp_first = !amp_first;
    }
    const double files = double(state.iterations());
    state.counters["ampersands_ms"] = 1e3 * amp_s / files;
    state.counters["plain_ms"] = 1e3 * plain_s / files;
    state.counters["ampersands_over_plain"] = plain_s > 0.0 ? amp_s / plain_s : 0.0;
    state.counters["ampersands_bytes"] = (double)std::filesystem::file_size(ampersands.path());
    state.counters["plain_bytes"] = (double)plain.size();
    state.counters["ampersands_elements"] = treeRead(fs, ampersands.path());
    state.counters["plain_elements"] = treeRead(fs, plain.path());
}
BENCHMARK(BM_Xml_AmpersandsAlternatingWithPlain)->Unit(benchmark::kMillisecond);
