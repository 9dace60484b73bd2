// Test helper: small drivelines built from hand-placed quads.
#pragma once

#include "support/driveline_text.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DrivelineBuilder
{
/** Lets every log line through while a test looks at what the driveline logs, whatever level
 *  earlier code in the same process left behind. */
class AllLogLines
{
public:
    AllLogLines() : m_saved(Log::m_min_log_level) { Log::m_min_log_level = Log::LL_DEBUG; }
    ~AllLogLines() { Log::m_min_log_level = m_saved; }
    AllLogLines(const AllLogLines&) = delete;
    AllLogLines& operator=(const AllLogLines&) = delete;

private:
    int m_saved;
};

/** A 2 x 1 quad whose entry edge is centred on (x, y, z), driven towards +z: its node's lower
 *  centre is (x, y, z) and its quad centre (x, y, z + 0.5). */
inline std::string square(float x, float z, float y = 0.0f, const std::string& extra = "")
{
    return TestEnv::quadElement(Vec3(x - 1, y, z), Vec3(x + 1, y, z), Vec3(x + 1, y, z + 1),
                                Vec3(x - 1, y, z + 1), extra);
}

/** A quads file of squares at the given (x, z) entry centres. */
inline std::string squares(const std::vector<std::pair<float, float>>& at)
{
    std::string text = "<quads>\n";
    for (const auto& [x, z] : at)
        text += square(x, z);
    return text + "</quads>\n";
}

/** n squares in a row along +z, 10 apart. */
inline std::string row(unsigned int n)
{
    std::vector<std::pair<float, float>> at;
    for (unsigned int i = 0; i < n; i++)
        at.emplace_back(0.0f, 10.0f * i);
    return squares(at);
}

/** A straight road of n quads along +z, each `length` long and `width` wide and centred on x = 0;
 *  quad i runs from z = i * length to (i + 1) * length, corner 1 and 2 on the +x side. */
inline std::string road(unsigned int n, float length = 10.0f, float width = 8.0f)
{
    std::string text = "<quads>\n";
    const float h = width / 2;
    for (unsigned int i = 0; i < n; i++)
    {
        const float z0 = length * i, z1 = length * (i + 1);
        text += TestEnv::quadElement(Vec3(-h, 0, z0), Vec3(h, 0, z0), Vec3(h, 0, z1), Vec3(-h, 0, z1));
    }
    return text + "</quads>\n";
}

/** The graph of a quads text and an optional graph text, parsed in memory; the files are called
 *  "quads.xml" and "graph.xml" in messages. */
inline std::unique_ptr<QuadGraph> build(const std::string& quads, const std::optional<std::string>& graph,
                                        bool reverse = false)
{
    auto quads_xml = TestEnv::parseXmlText(quads, "quads.xml");
    std::unique_ptr<XMLNode> graph_xml;
    if (graph)
        graph_xml = TestEnv::parseXmlText(*graph, "graph.xml");
    return std::make_unique<QuadGraph>(quads_xml.get(), graph_xml.get(), "quads.xml", "graph.xml", reverse);
}

/** The successor lists of every node. */
inline std::vector<std::vector<int>> successors(const QuadGraph& g)
{
    std::vector<std::vector<int>> all;
    for (unsigned int i = 0; i < g.getNumNodes(); i++)
    {
        std::vector<int> s;
        for (unsigned int k = 0; k < g.getNode(i).getNumberOfSuccessors(); k++)
            s.push_back(g.getNode(i).getSuccessor(k));
        all.push_back(s);
    }
    return all;
}
} // namespace DrivelineBuilder
