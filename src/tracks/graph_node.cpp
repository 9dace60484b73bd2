// GraphNode: building a driveline node over its quad, its edges, track coordinates and paths.
#include "tracks/graph_node.hpp"

#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

// Turns a quad into a piece of centre line and answers distance queries against it, in the x/z
// plane. The constructor fixes the line, width and sideways direction once, swapping the ends in
// reverse mode. The graph then links nodes with addSuccessor() and sets their distances from the
// start, which getDistances() adds to its result. Path setup walks the successor lists of the
// whole graph, so the links must be complete by then.
GraphNode::GraphNode(const QuadSet& quads, unsigned int quad_index, unsigned int node_index, bool reverse)
    : m_quad_index(quad_index), m_node_index(node_index), m_distance_from_start(-1.0f)
{
    if (quad_index >= quads.getNumberOfQuads())
    {
        fprintf(stderr, "[GraphNode] ERROR: No driveline found, or empty driveline");
        fprintf(stderr, "\n");
        throw std::runtime_error("[GraphNode] ERROR: No driveline found, or empty driveline");
    }
    m_quad = &quads.getQuad(quad_index);
    const Quad& q = *m_quad;
    // Corners 0 and 1 form the entry edge, 2 and 3 the exit edge. Both differences point from the
    // side of corners 1 and 2 to that of 0 and 3, so their mean suits a quad whose edges are not
    // parallel.
    Vec3 across = ((q[0] - q[1]) + (q[3] - q[2])) * 0.5f;
    // A quad collapsed to a line has no direction across; it keeps the zero vector.
    if (across.length2() > 0.0f)
        across.normalize();
    across.setW(0.0f);
    // The mean of the two edge lengths: edges of 8 and 10 give a width of 9.
    m_width = ((q[1] - q[0]).length() + (q[3] - q[2]).length()) * 0.5f;
    const Vec3 entry = (q[0] + q[1]) * 0.5f;
    const Vec3 exit = (q[2] + q[3]) * 0.5f;
    if (reverse)
    {
        m_lower_center = exit;
        m_upper_center = entry;
        m_right_unit_vector = -across;
    }
    else
    {
        m_lower_center = entry;
        m_upper_center = exit;
        m_right_unit_vector = across;
    }
    m_lower_center_2d = irr::core::vector2df(m_lower_center.getX(), m_lower_center.getZ());
    m_line = irr::core::line2df(m_upper_center.getX(), m_upper_center.getZ(), m_lower_center.getX(),
                                m_lower_center.getZ());
    m_line_direction = m_line.end - m_line.start;
    m_line_length = m_line_direction.getLength();
    // Two centres at the same x and z give a line of length 0; the division is skipped, and
    // closestOnLine() returns the start point without using the unit vector.
    if (m_line_length != 0.0f)
        m_line_unit = m_line_direction / m_line_length;
}

const Vec3& GraphNode::getCenter() const
{
    return m_quad->getCenter();
}

// Records the edge on both nodes, so it is called once per edge. Successor, distance and heading
// are appended together and share one index. The heading is 0 along +z and a quarter turn along
// +x.
void GraphNode::addSuccessor(GraphNode& successor)
{
    m_successor_nodes.push_back((int)successor.m_node_index);
    successor.m_predecessor_nodes.push_back((int)m_node_index);
    m_distance_to_next.push_back((m_lower_center - successor.m_lower_center).length());
    const Vec3 d = successor.getCenter() - getCenter();
    m_angle_to_next.push_back(atan2f(d.getX(), d.getZ()));
}

irr::core::vector2df GraphNode::closestOnLine(const irr::core::vector2df& p) const
{
    const irr::core::vector2df& s = m_line.start;
    if (m_line_length == 0.0f)
        return s;
    // Projects the point onto the line, giving a length from its start. Values outside the segment
    // are clamped to its ends; on a line of length 10, a value of 4 gives the point 0.4 of the way
    // along.
    const float t = m_line_unit.dotProduct(p - s);
    if (t < 0.0f)
        return s;
    if (t > m_line_length)
        return m_line.end;
    return s + m_line_direction * (t / m_line_length);
}

void GraphNode::getDistances(const Vec3& xyz, Vec3* result) const
{
    const irr::core::vector2df p(xyz.getX(), xyz.getZ());
    const irr::core::vector2df c = closestOnLine(p);
    const irr::core::vector2df& s = m_line.start;
    // The cross product tells the side. With the lower centre at (0, 0) and the upper at (0, 10)
    // in x/z, the point (2, 5) gives 20, so x becomes +2 and z is 5 plus the node's distance from
    // the start.
    const float side = m_line_direction.X * (p.Y - s.Y) - m_line_direction.Y * (p.X - s.X);
    const float lateral = (p - c).getLength();
    result->setX(side > 0 ? lateral : -lateral);
    result->setZ((c - m_lower_center_2d).getLength() + m_distance_from_start);
}

float GraphNode::getLateralDistance(const Vec3& xyz) const
{
    const irr::core::vector2df p(xyz.getX(), xyz.getZ());
    return (p - closestOnLine(p)).getLength();
}

float GraphNode::getDistance2FromPoint(const Vec3& xyz) const
{
    const irr::core::vector2df p(xyz.getX(), xyz.getZ());
    // Leaving out the square root is enough for comparing nodes by distance.
    return (p - closestOnLine(p)).getLengthSQ();
}

// For a branching node, notes for each node of the graph which successor leads there. If successor
// 0 reaches nodes 4 and 5 and successor 1 reaches 6 and then 5, node 5 keeps 0 and node 6 gets 1.
// Nodes that are not reached keep -1.
void GraphNode::setupPathsToNode(const QuadGraph& graph)
{
    m_path_to_node.clear();
    if (m_successor_nodes.size() < 2)
        return;
    const unsigned int n = graph.getNumNodes();
    m_path_to_node.assign(n, -1);
    m_path_to_node[m_node_index] = 0;
    // Each successor in turn claims every node it reaches through nodes no earlier successor
    // claimed; the walk never passes through this node, which is already marked.
    std::vector<int> stack;
    for (unsigned int i = 0; i < m_successor_nodes.size(); i++)
    {
        stack.assign(1, m_successor_nodes[i]);
        while (!stack.empty())
        {
            const int node = stack.back();
            stack.pop_back();
            if (m_path_to_node[node] >= 0)
                continue;
            m_path_to_node[node] = (int)i;
            const GraphNode& g = graph.getNode(node);
            // Pushed in reverse so that successor 0 is popped, and thus explored, first.
            for (unsigned int k = g.getNumberOfSuccessors(); k > 0; k--)
                stack.push_back(g.getSuccessor(k - 1));
        }
    }
}

void GraphNode::setDirectionData(unsigned int succ, DirectionType dir, unsigned int last_node)
{
    // Both lists grow together, because getDirectionData() checks the size of just one before
    // reading both.
    if (m_direction.size() < succ + 1)
    {
        m_direction.resize(succ + 1, TURN_STRAIGHT);
        m_last_index_same_direction.resize(succ + 1, 0);
    }
    m_direction[succ] = dir;
    m_last_index_same_direction[succ] = last_node;
}

void GraphNode::getDirectionData(unsigned int succ, DirectionType* dir, unsigned int* last) const
{
    if (succ >= m_direction.size())
    {
        *dir = TURN_NONE;
        *last = m_node_index;
        return;
    }
    *dir = m_direction[succ];
    *last = m_last_index_same_direction[succ];
}
