// TrackSector: following a position along the driveline, check-line requirements and rescue.
#include "tracks/track_sector.hpp"

#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>

TrackSector::TrackSector()
{
    reset();
}

void TrackSector::reset()
{
    m_current_graph_node = QuadGraph::UNKNOWN_SECTOR;
    m_last_valid_graph_node = QuadGraph::UNKNOWN_SECTOR;
    m_on_road = false;
    m_last_triggered_checkline = -1;
}

// Without a quad graph the call changes nothing, not even the road state.
void TrackSector::update(const Vec3& xyz)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!graph)
        return;
    // Saved before the search, which writes its result into the member; off the road the old node
    // is handed on to findOutOfRoadSector.
    const int prev_sector = m_current_graph_node;
    graph->findRoadSector(xyz, &m_current_graph_node);
    m_on_road = m_current_graph_node != QuadGraph::UNKNOWN_SECTOR;
    if (!m_on_road)
    {
        m_current_graph_node = graph->findOutOfRoadSector(xyz, prev_sector);
    }
    else
    {
        const std::vector<int>& required = graph->getNode(m_current_graph_node).getChecklineRequirements();
        // With requirements 2 and 5 and a last triggered line of 4, the older valid node is kept,
        // so a rescue returns there.
        if (required.empty() ||
            std::find(required.begin(), required.end(), m_last_triggered_checkline) != required.end())
            m_last_valid_graph_node = m_current_graph_node;
    }
    graph->spatialToTrack(&m_current_track_coords, xyz, m_current_graph_node);
}

void TrackSector::rescue()
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (m_last_valid_graph_node != QuadGraph::UNKNOWN_SECTOR)
        m_current_graph_node = m_last_valid_graph_node;
    if (!graph || m_current_graph_node < 0 || m_current_graph_node >= (int)graph->getNumNodes())
        return;
    auto firstPredecessor = [graph](int node)
    {
        const GraphNode& g = graph->getNode(node);
        return g.getNumberOfPredecessors() > 0 ? g.getPredecessor(0) : node;
    };
    // Along nodes 4, 5, 6, 7 with 7 last valid, this gives 6 as current and 5 as last valid; a
    // second rescue with no update between starts at 5 and ends on 4.
    m_current_graph_node = firstPredecessor(m_current_graph_node);
    m_last_valid_graph_node = firstPredecessor(m_current_graph_node);
}

float TrackSector::getRelativeDistanceToCenter() const
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!graph || m_current_graph_node < 0 || m_current_graph_node >= (int)graph->getNumNodes())
        return 0.0f;
    const float half_width = graph->getNode(m_current_graph_node).getPathWidth() * 0.5f;
    // The negated test also catches a NaN width. With a width of 8, a distance of 6 gives 1.5,
    // which is clamped to 1.
    if (!(half_width > 0.0f))
        return 0.0f;
    return std::min(1.0f, std::max(-1.0f, getDistanceToCenter() / half_width));
}
