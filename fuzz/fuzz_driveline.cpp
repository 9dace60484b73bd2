// Fuzz target: arbitrary bytes read as a quad file and a graph file, then every driveline query run on them.
//
// Input layout: the bytes before the first NUL are the quad file, the bytes after it the graph
// file (no NUL: no graph file). An odd input length loads the track in reverse.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"

#include "io/xml_input.hpp"
#include "io/xml_node.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "tracks/track_sector.hpp"

#include <LinearMath/btTransform.h>
#include <irrlicht.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<XMLNode> parse(const uint8_t* data, size_t size, const char* name)
{
    irr::io::IFileSystem* fs = FuzzTargets::engineFileSystem();
    irr::io::IReadFile* file =
        fs->createMemoryReadFile(const_cast<uint8_t*>(data), (irr::s32)size, name, false);
    if (!file)
        return nullptr;
    irr::io::IXMLReader* reader = XMLInput::createReader(fs, file);
    file->drop();
    if (!reader)
        return nullptr;
    std::unique_ptr<XMLNode> root;
    try
    {
        root = std::make_unique<XMLNode>(reader, name);
    }
    catch (...)
    {
        // A file cut short throws: the reader still goes.
        reader->drop();
        throw;
    }
    reader->drop();
    return root;
}

/** Runs every query the race makes on a loaded driveline. */
void exercise(QuadGraph& graph)
{
    graph.setupPaths();
    const Vec3 lo = graph.getQuadSet().getMin(), hi = graph.getQuadSet().getMax();
    // A check line across the middle of the track.
    const float mid_z = (lo.getZ() + hi.getZ()) * 0.5f;
    graph.computeChecklineRequirements(0, [mid_z](const Vec3& a, const Vec3& b)
                                       { return (a.getZ() < mid_z) != (b.getZ() < mid_z) ? 1 : -1; });
    std::vector<btTransform> grid(5);
    graph.setDefaultStartPositions(&grid, 3, 1.5f, 1.5f, 0.0f);
    TrackSector sector;
    for (unsigned int i = 0; i < graph.getNumNodes() && i < 64; i++)
    {
        const GraphNode& node = graph.getNode(i);
        sector.update(node.getCenter());
        sector.update(node.getCenter() + Vec3(50, 0, 0));
        sector.getRelativeDistanceToCenter();
        std::vector<unsigned int> succ;
        graph.getSuccessors((int)i, succ, true);
        GraphNode::DirectionType dir;
        unsigned int last;
        node.getDirectionData(0, &dir, &last);
        for (unsigned int n = 0; n < graph.getNumNodes() && n < 8; n++)
            node.getSuccessorToReach(n);
        if (i % 8 == 0)
            sector.rescue();
    }
    int s = QuadGraph::UNKNOWN_SECTOR;
    graph.findRoadSector((lo + hi) * 0.5f, &s);
    graph.findOutOfRoadSector(hi + Vec3(10, 10, 10), s);
}
} // namespace

QUAVARO_FUZZ_TARGET(driveline)
{
    size_t split = 0;
    while (split < size && data[split] != 0)
        split++;
    const bool reverse = size % 2 == 1;
    try
    {
        // The XML reader throws on a file cut short, as the track loader sees it: inside the try.
        std::unique_ptr<XMLNode> quads = parse(data, split, "quads.xml");
        std::unique_ptr<XMLNode> graph;
        if (split < size)
            graph = parse(data + split + 1, size - split - 1, "graph.xml");
        QuadGraph driveline(quads.get(), graph.get(), "quads.xml", "graph.xml", reverse);
        exercise(driveline);
    }
    catch (const std::exception&)
    {
        // A rejected track is the expected outcome for most inputs; the track loader catches
        // every std::exception from reading its driveline.
    }
    // A rejected graph must not leave the statics pointing at freed objects.
    if (QuadGraph::m_quad_graph != nullptr || QuadSet::m_quad_set != nullptr)
        __builtin_trap();
    return 0;
}
