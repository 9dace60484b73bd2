// QuadGraph: reading the graph file, distances from the start, turn directions, paths, check-line
// requirements and the position queries and start grid of the driveline.
#include "tracks/quad_graph.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "tracks/check_manager.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_set.hpp"
#include "utils/log.hpp"

#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

// Points to the graph constructed last. A graph that is destroyed or fails to load clears the
// pointer only while it still refers to that graph, so a newer one stays registered.
QuadGraph* QuadGraph::m_quad_graph = nullptr;

QuadGraph::QuadGraph(const std::string& quad_file_name, const std::string& graph_file_name, bool reverse)
    : m_quad_filename(quad_file_name), m_reverse(reverse)
{
    // Registered before loading starts, so until the constructor returns this pointer leads to a
    // graph that is only partly built.
    m_quad_graph = this;
    try
    {
        m_quad_set = std::make_unique<QuadSet>();
        m_quad_set->init(quad_file_name);
        std::unique_ptr<XMLNode> graph(file_manager->createXMLTree(graph_file_name));
        build(nullptr, graph.get(), graph_file_name);
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the pointer has to be withdrawn
        // here or it would keep referring to a dead object.
        if (m_quad_graph == this)
            m_quad_graph = nullptr;
        throw;
    }
}

// Works on trees the caller has already parsed and does not free them. Without quads the quad set
// is never initialised; without a graph element the nodes form the default loop.
QuadGraph::QuadGraph(const XMLNode* quads, const XMLNode* graph, const std::string& quad_file_name,
                     const std::string& graph_file_name, bool reverse)
    : m_quad_filename(quad_file_name), m_reverse(reverse)
{
    m_quad_graph = this;
    try
    {
        m_quad_set = std::make_unique<QuadSet>();
        if (quads)
            m_quad_set->init(quads, quad_file_name);
        build(quads, graph, graph_file_name);
    }
    catch (...)
    {
        if (m_quad_graph == this)
            m_quad_graph = nullptr;
        throw;
    }
}

// The nodes were constructed on a reference to the quad set, so they are deleted before it.
QuadGraph::~QuadGraph()
{
    cleanupDebugMesh();
    m_all_nodes.deleteAll();
    m_quad_set.reset();
    if (m_quad_graph == this)
        m_quad_graph = nullptr;
}

const Quad& QuadGraph::getQuadOfNode(unsigned int j) const
{
    return m_all_nodes[j]->getQuad();
}

// The sector grid comes last because it is made from the quads of the finished nodes. Nodes added
// later would be unknown to findRoadSector's grid search.
void QuadGraph::build(const XMLNode* /*quads*/, const XMLNode* graph, const std::string& graph_file_name)
{
    if (graph)
        load(graph, graph_file_name);
    else
        createDefaultLoop();
    buildSectorGrid();
}

// The position in this list is the node number, not the quad number, and findRoadSector uses the
// numbers it gets from the grid as node numbers. The two differ when, for example, a node list
// starts at quad 5: node 0 then lies on quad 5.
void QuadGraph::buildSectorGrid()
{
    std::vector<const Quad*> quads;
    quads.reserve(m_all_nodes.size());
    for (unsigned int i = 0; i < m_all_nodes.size(); i++)
        quads.push_back(&m_all_nodes[i]->getQuad());
    m_sector_grid.build(quads);
}

// ----------------------------------------------------------------------------
// Reading

namespace
{
/** Reads an unsigned attribute that the element must have. */
unsigned int required(const XMLNode* node, const char* name, const std::string& filename)
{
    unsigned int value = 0;
    if (!node->get(name, &value))
        throw std::runtime_error("Graph file '" + filename + "': element '" + node->getName() +
                                 "' lacks a valid '" + name + "'.");
    return value;
}
} // namespace

// Handles the elements in file order. An edge can only name nodes defined above it, since
// checkNode compares with the nodes made so far. A missing attribute or a number out of range
// throws, while an unknown element is only logged.
void QuadGraph::load(const XMLNode* xml, const std::string& filename)
{
    const unsigned int num_quads = m_quad_set->getNumberOfQuads();
    auto addNode = [&](unsigned int quad, const XMLNode* node)
    {
        if (quad >= num_quads)
            throw std::runtime_error("Graph file '" + filename + "': element '" + node->getName() +
                                     "' names quad " + std::to_string(quad) + ", but '" + m_quad_filename +
                                     "' holds " + std::to_string(num_quads) + " quads.");
        // The current size becomes the number of the new node, so nodes are numbered in the order
        // the file lists them, and two nodes may lie on the same quad.
        m_all_nodes.push_back(new GraphNode(*m_quad_set, quad, m_all_nodes.size(), m_reverse));
    };
    auto checkNode = [&](unsigned int n, const XMLNode* node)
    {
        if (n >= m_all_nodes.size())
            throw std::runtime_error("Graph file '" + filename + "': element '" + node->getName() +
                                     "' names node " + std::to_string(n) + ", but only " +
                                     std::to_string(m_all_nodes.size()) + " nodes are defined before it.");
    };

    for (unsigned int i = 0; i < xml->getNumNodes(); i++)
    {
        const XMLNode* node = xml->getNode(i);
        const std::string& name = node->getName();
        if (name == "node-list")
        {
            const unsigned int from = required(node, "from-quad", filename);
            const unsigned int to = required(node, "to-quad", filename);
            // An inverted range such as 5 to 4 stands for no nodes and is skipped without a
            // message.
            if (to < from)
                continue;
            // Checked before the loop, so that a list of billions of nodes is refused at once.
            if (to >= num_quads)
                addNode(to, node);
            // Here `to` is below num_quads, so q can pass it and the loop ends; for the largest
            // unsigned value q <= to would hold for ever.
            for (unsigned int q = from; q <= to; q++)
                addNode(q, node);
        }
        else if (name == "node")
        {
            addNode(required(node, "quad", filename), node);
        }
        else if (name == "edge-loop" || name == "edge-line")
        {
            const unsigned int from = required(node, "from", filename);
            const unsigned int to = required(node, "to", filename);
            if (to < from)
                continue;
            // Checking the two ends is enough, because the nodes between them have numbers below
            // `to`.
            checkNode(from, node);
            checkNode(to, node);
            // From 0 to 3 this adds 0-1, 1-2 and 2-3, and an edge loop then closes with 3-0. With
            // equal ends a line adds nothing and a loop adds an edge from the node to itself.
            for (unsigned int k = from; k < to; k++)
                addSuccessor(k, k + 1);
            if (name == "edge-loop")
                addSuccessor(to, from);
        }
        else if (name == "edge")
        {
            const unsigned int from = required(node, "from", filename);
            const unsigned int to = required(node, "to", filename);
            checkNode(from, node);
            checkNode(to, node);
            addSuccessor(from, to);
        }
        else
        {
            Log::error("Quad Graph", "Incorrect specification in '%s': '%s' ignored.", filename.c_str(),
                       name.c_str());
        }
    }
    // The order matters: the default successors complete the edges, the distances and turn
    // directions need the complete edges, and the lap length is computed from the distances.
    setDefaultSuccessors();
    computeDistanceFromStart(filename);
    computeDirectionData();
    computeLapLength();
}

void QuadGraph::createDefaultLoop()
{
    const unsigned int n = m_quad_set->getNumberOfQuads();
    for (unsigned int i = 0; i < n; i++)
        m_all_nodes.push_back(new GraphNode(*m_quad_set, i, i, m_reverse));
    // Without quads the later steps have nothing to work on, and computeLapLength would leave -1,
    // so a positive length is set directly.
    if (n == 0)
    {
        Log::error("Quad Graph", "No node in driveline graph.");
        m_lap_length = 10.0f;
        return;
    }
    // No edge exists yet, so each node is linked with the next one. Four quads give 0-1-2-3-0 when
    // driven forwards and 0-3-2-1-0 in reverse mode.
    setDefaultSuccessors();
    computeDistanceFromStart(m_quad_filename);
    computeDirectionData();
    // The longest way round, as with a graph file: driven forwards this is the last node's
    // distance plus its way back to node 0; driven backwards the last node is the start node.
    computeLapLength();
}

// Both numbers are given in the file's direction. In reverse mode the edge is stored turned round,
// so callers must not swap the ends themselves.
void QuadGraph::addSuccessor(unsigned int from, unsigned int to)
{
    if (m_reverse)
        m_all_nodes[to]->addSuccessor(*m_all_nodes[from]);
    else
        m_all_nodes[from]->addSuccessor(*m_all_nodes[to]);
}

void QuadGraph::setDefaultSuccessors()
{
    const unsigned int n = m_all_nodes.size();
    for (unsigned int i = 0; i < n; i++)
    {
        // A node that the file leaves without a way onwards continues to the next node. In reverse
        // mode the file's edges are turned round, so the way onwards the file gave a node is
        // now its way in: test the predecessors, which makes the default loop a reversed loop.
        const GraphNode& node = *m_all_nodes[i];
        const unsigned int onwards =
            m_reverse ? node.getNumberOfPredecessors() : node.getNumberOfSuccessors();
        // The last node wraps round to node 0. A graph of one node gets an edge to itself, which
        // the distance computation leaves out.
        if (onwards == 0)
            addSuccessor(i, i + 1 >= n ? 0 : i + 1);
    }
}

// Works in three passes: a flood from the start marks the nodes it can reach, then the edges into
// each of them are counted, and then a node is settled once all its incoming edges have been used.
// Throws if some reachable nodes can never be settled.
void QuadGraph::computeDistanceFromStart(const std::string& filename)
{
    const unsigned int n = m_all_nodes.size();
    if (n == 0)
        return;
    const unsigned int start = getStartNode();
    // Each node gets the longest way to it from the start, not passing the start again. The ways
    // form a graph without cycles once the edges into the start are left out; a cycle that
    // remains is a loop that never reaches the start node, which would make the longest way
    // endless. The nodes are taken in topological order, so every node is settled once.
    std::vector<char> reached(n, 0);
    std::vector<unsigned int> stack(1, start);
    // Nodes are marked when pushed, not when popped, so each one enters the stack at most once
    // even if several edges lead to it.
    reached[start] = 1;
    while (!stack.empty())
    {
        const GraphNode& node = *m_all_nodes[stack.back()];
        stack.pop_back();
        for (unsigned int k = 0; k < node.getNumberOfSuccessors(); k++)
        {
            const int s = node.getSuccessor(k);
            if (!reached[s])
            {
                reached[s] = 1;
                stack.push_back((unsigned int)s);
            }
        }
    }
    // Edges into the start close the lap, and an edge from a node to itself could never be used up
    // before that node is settled. Both are ignored, here and when the distances are passed on;
    // the two passes must agree or the counts would not come down to zero.
    auto counts = [&](unsigned int from, int to) { return to != (int)start && to != (int)from; };
    std::vector<unsigned int> incoming(n, 0);
    for (unsigned int i = 0; i < n; i++)
    {
        // A node out of reach is never settled. If its edges were counted, their targets would
        // wait for ever and be mistaken for a loop.
        if (!reached[i])
            continue;
        const GraphNode& node = *m_all_nodes[i];
        for (unsigned int k = 0; k < node.getNumberOfSuccessors(); k++)
            if (counts(i, node.getSuccessor(k)))
                incoming[node.getSuccessor(k)]++;
    }
    // The -1 lies below every real distance, so the first way found replaces it. Nodes that the
    // start cannot reach keep it.
    std::vector<float> distance(n, -1.0f);
    distance[start] = 0.0f;
    // The start is the only node that can go first: edges into it are not counted, while every
    // other reached node has at least one counted edge.
    stack.assign(1, start);
    unsigned int settled = 0;
    while (!stack.empty())
    {
        const unsigned int i = stack.back();
        stack.pop_back();
        settled++;
        const GraphNode& node = *m_all_nodes[i];
        for (unsigned int k = 0; k < node.getNumberOfSuccessors(); k++)
        {
            const int s = node.getSuccessor(k);
            if (!counts(i, s))
                continue;
            // Keeps the longest way. If node 1 is reached directly over 10 and also through node 2
            // over 4 + 3, it ends up with 10. It is pushed only after both edges are used, so no
            // shorter, provisional value is handed on to its successors.
            distance[s] = std::max(distance[s], distance[i] + node.getDistanceToSuccessor(k));
            if (--incoming[s] == 0)
                stack.push_back((unsigned int)s);
        }
    }
    unsigned int reachable = 0;
    for (char r : reached)
        reachable += r;
    // The nodes of a loop wait for one another and are never pushed. With edges 0-1, 1-2 and 2-1
    // all three nodes are reachable, but node 1 still waits for node 2 after the start is done, so
    // only one is settled.
    if (settled != reachable)
    {
        Log::error("QuadGraph", "Quad graph contains a loop (without start node).");
        throw std::runtime_error("Graph file '" + filename +
                                 "': the driveline contains a loop that never reaches the start node. "
                                 "Fix graph, check for directions of all shortcuts etc.");
    }
    for (unsigned int i = 0; i < n; i++)
        m_all_nodes[i]->setDistanceFromStart(distance[i]);
}

// Shifts by one full turn at most, which is enough for the difference of two angles that each lie
// between -pi and pi. For example 3.0 - (-3.0) = 6.0 becomes about -0.28.
double QuadGraph::normalizeAngle(double f)
{
    if (f > M_PI)
        f -= 2 * M_PI;
    else if (f < -M_PI)
        f += 2 * M_PI;
    return f;
}

void QuadGraph::computeDirectionData()
{
    for (unsigned int i = 0; i < m_all_nodes.size(); i++)
        for (unsigned int k = 0; k < m_all_nodes[i]->getNumberOfSuccessors(); k++)
            determineDirection(i, k);
}

// Compares the heading of the edge to the successor with the heading of that successor's own first
// edge to classify the turn, then follows the road to find where this kind of turn ends. If the
// successor has no way onwards, the direction is straight and the successor itself is the last
// node.
void QuadGraph::determineDirection(unsigned int current, unsigned int succ_index)
{
    // Angles are in radians, so a bend of less than 0.1, about 5.7 degrees, counts as straight.
    // The exact 0.0 returned here is what the comparisons below rely on.
    auto straighten = [](double t) { return std::fabs(t) < 0.1 ? 0.0 : t; };
    const GraphNode& node = *m_all_nodes[current];
    const GraphNode& next = *m_all_nodes[node.getSuccessor(succ_index)];
    unsigned int last = next.getNodeIndex();
    double t = 0.0;
    if (next.getNumberOfSuccessors() > 0)
    {
        double a = next.getAngleToSuccessor(0);
        t = straighten(normalizeAngle(a - node.getAngleToSuccessor(succ_index)));
        last = (unsigned int)next.getSuccessor(0);
        // A single node that follows itself would start the step count at -1 and move past the
        // value that ends the loop, so it is not followed at all.
        if (m_all_nodes.size() > 1)
        {
            // Follow successor 0 while the turn keeps its kind (straight, left or right); at most
            // as many steps as the graph has nodes, so a constant curve round the lap ends too.
            int steps_left = (int)m_all_nodes.size() - 2;
            while (m_all_nodes[last]->getNumberOfSuccessors() > 0)
            {
                const GraphNode& x = *m_all_nodes[last];
                const double a2 = x.getAngleToSuccessor(0);
                const double t2 = straighten(normalizeAngle(a2 - a));
                // Stops when a straight begins or ends, or when left changes to right, which makes
                // the product negative. `last` is then the node at which the change takes place.
                if ((t2 == 0.0 && t != 0.0) || (t == 0.0 && t2 != 0.0) || t * t2 < 0.0)
                    break;
                t = t2;
                steps_left--;
                last = (unsigned int)x.getSuccessor(0);
                // With four nodes the count starts at 2 and reaches -1 on the third step, so at
                // most three further edges are followed.
                if (steps_left == -1)
                    break;
                // Each edge is compared with the one directly before it, so a bend is judged step
                // by step and not by its total angle.
                a = a2;
            }
        }
    }
    const GraphNode::DirectionType dir =
        t == 0.0 ? GraphNode::TURN_STRAIGHT : (t > 0.0 ? GraphNode::TURN_LEFT : GraphNode::TURN_RIGHT);
    // Stored for this one successor, so each branch of a fork keeps its own direction and last
    // node.
    m_all_nodes[current]->setDirectionData(succ_index, dir, last);
}

// Takes the largest sum of a node's distance and the length of its first outgoing edge. In a loop
// of four nodes 10 apart the distances are 0, 10, 20 and 30, and the last node gives 30 + 10 = 40.
// With no successors in the graph the length stays -1.
void QuadGraph::computeLapLength()
{
    m_lap_length = -1.0f;
    for (unsigned int i = 0; i < m_all_nodes.size(); i++)
    {
        const GraphNode& node = *m_all_nodes[i];
        if (node.getNumberOfSuccessors() == 0)
            continue;
        const float l = node.getDistanceFromStart() + node.getDistanceToSuccessor(0);
        if (l > m_lap_length)
            m_lap_length = l;
    }
}

// In reverse mode the lap starts at the node that follows node 0 in the turned graph; in a default
// loop of four nodes that is node 3. The distances and the start grid both begin from this node,
// so they stay consistent.
unsigned int QuadGraph::getStartNode() const
{
    if (m_reverse && m_all_nodes.size() > 0 && m_all_nodes[0]->getNumberOfSuccessors() > 0)
        return (unsigned int)m_all_nodes[0]->getSuccessor(0);
    return 0;
}

// The constructors do not run this step. Each node receives the whole graph, so it has to be
// called after construction is complete.
void QuadGraph::setupPaths()
{
    for (unsigned int i = 0; i < m_all_nodes.size(); i++)
        m_all_nodes[i]->setupPathsToNode(*this);
}

// Does nothing when there is no check manager or no node, so the nodes then keep the requirements
// they had. The check manager is only asked during this call; the function passed on is not kept.
void QuadGraph::computeChecklineRequirements()
{
    const CheckManager* checks = CheckManager::m_check_manager;
    if (!checks || m_all_nodes.size() == 0)
        return;
    computeChecklineRequirements(checks->getLapLineIndex(), [checks](const Vec3& from, const Vec3& to)
                                 { return checks->getChecklineTriggering(from, to); });
}

void QuadGraph::computeChecklineRequirements(int lap_line,
                                             const std::function<int(const Vec3&, const Vec3&)>& triggering)
{
    if (m_all_nodes.size() == 0)
        return;
    auto midpoint = [](const GraphNode& g) { return (g.getLowerCenter() + g.getUpperCenter()) * 0.5f; };
    // A depth-first walk in successor order, as a recursion would go, but each (node, latest check
    // structure) pair is walked once: a node reached along several ways behind the same check
    // structure would otherwise be walked again for every way, which grows exponentially with the
    // number of forks. A node keeps each requirement once.
    struct Frame
    {
        int node;
        int latest;
        unsigned int next;
    };
    std::set<std::pair<int, int>> visited{{0, lap_line}};
    std::vector<Frame> stack{{0, lap_line, 0}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const GraphNode& node = *m_all_nodes[frame.node];
        if (frame.next >= node.getNumberOfSuccessors())
        {
            stack.pop_back();
            continue;
        }
        // The position advances inside the stored frame, so the walk resumes with the next
        // successor once the branch pushed below has been finished.
        const int s = node.getSuccessor(frame.next++);
        if (s == 0)
        {
            // The lap ends at node 0.
            frame.next = node.getNumberOfSuccessors();
            continue;
        }
        GraphNode& succ = *m_all_nodes[s];
        int check = triggering(midpoint(node), midpoint(succ));
        // Without a crossing the structure passed before still applies. If the lap line is -1 as
        // well, nothing is recorded until the first crossing.
        if (check == -1)
            check = frame.latest;
        if (check != -1)
        {
            const std::vector<int>& have = succ.getChecklineRequirements();
            if (std::find(have.begin(), have.end(), check) == have.end())
                succ.setChecklineRequirements(check);
        }
        // Pushing may move the stack's storage, so `frame` is not used after this.
        if (visited.insert(std::make_pair(s, check)).second)
            stack.push_back(Frame{s, check, 0});
    }
}

// ----------------------------------------------------------------------------
// Queries

void QuadGraph::spatialToTrack(Vec3* dst, const Vec3& xyz, int sector) const
{
    // An invalid sector only causes a warning and leaves dst untouched, so the caller still sees
    // the values it held before.
    if (sector == UNKNOWN_SECTOR || sector < 0 || sector >= (int)m_all_nodes.size())
    {
        Log::warn("Quad Graph", "UNKNOWN_SECTOR in spatialToTrack().");
        return;
    }
    m_all_nodes[sector]->getDistances(xyz, dst);
}

void QuadGraph::findRoadSector(const Vec3& xyz, int* sector, const std::vector<int>* all_sectors) const
{
    const int n = (int)m_all_nodes.size();
    // A point still on its old quad keeps that sector, even where another quad overlaps it. This
    // also saves the search in the common case of a small movement.
    if (*sector >= 0 && *sector < n && m_all_nodes[*sector]->getQuad().pointInQuad(xyz))
        return;
    // Remembered before the result is overwritten, because the full search starts behind the old
    // node.
    const int old = *sector;
    *sector = UNKNOWN_SECTOR;
    float min_dist = 999999.9f;
    auto test = [&](int node)
    {
        if (node < 0 || node >= n)
            return;
        const Quad& q = m_all_nodes[node]->getQuad();
        if (!q.pointInQuad(xyz))
            return;
        // Among overlapping quads the one whose lowest corner is closest below the point wins. At
        // height 4.5, a flat road at 0 gives 4.5 and a flat bridge at 4 gives 0.5, so the bridge
        // is chosen. On equal heights the quad tested first stays.
        const float h = xyz.getY() - q.getMinHeight();
        if (h < min_dist && h > -1.0f)
        {
            min_dist = h;
            *sector = node;
        }
    };
    // A given list is tested in its own order, which decides ties. Numbers out of range must not
    // be used as an index for mayHold; they go to `test`, which ignores them.
    if (all_sectors)
    {
        // A node whose widened bounds miss the point cannot hold it: skipping its test changes
        // nothing.
        for (int node : *all_sectors)
            if (node < 0 || node >= n || m_sector_grid.mayHold(node, xyz.getX(), xyz.getZ()))
                test(node);
        return;
    }
    // Only the quads of the point's grid cell (and the few tested everywhere) can hold it. They
    // are tested in the order of the full search, which starts after the old node and wraps, so
    // that ties between overlapping quads go the same way.
    const int first = (old >= 0 && old < n) ? old + 1 : 0;
    const SectorGrid::Range cell = m_sector_grid.cell(xyz.getX(), xyz.getZ());
    const SectorGrid::Range everywhere = m_sector_grid.everywhere();
    // Visits the union of two ascending ranges in ascending order.
    auto merge = [&](const int* a, const int* a_end, const int* b, const int* b_end)
    {
        while (a != a_end || b != b_end)
        {
            // A node found in both ranges would be tested twice, which changes nothing because an
            // equal height does not replace the result.
            if (b == b_end || (a != a_end && *a < *b))
                test(*a++);
            else
                test(*b++);
        }
    };
    // Both ranges are split at `first`, the later part is visited first and the earlier part after
    // it. With old node 5 and a cell of 2, 5, 6 and 9 the order is 6, 9, 2, 5. If the old node is
    // the last one, the first merge is empty.
    const int* cell_split = std::lower_bound(cell.m_begin, cell.m_end, first);
    const int* everywhere_split = std::lower_bound(everywhere.m_begin, everywhere.m_end, first);
    merge(cell_split, cell.m_end, everywhere_split, everywhere.m_end);
    merge(cell.m_begin, cell_split, everywhere.m_begin, everywhere_split);
}

// Finds the nearest node for a point that need not lie on any quad. The first pass accepts only
// nodes at a fitting height; the second ignores height and runs only if the first found nothing.
int QuadGraph::findOutOfRoadSector(const Vec3& xyz, int curr_sector,
                                   const std::vector<int>* all_sectors) const
{
    const int n = (int)m_all_nodes.size();
    int count = all_sectors ? (int)all_sectors->size() : n;
    int first = 0;
    if (!all_sectors && n > 0)
    {
        int base = 0;
        // Starts nine nodes before the current one. The remainder of a negative number is negative
        // in C++, hence the added n: for sector 4 of 50, -6 becomes 44 and the search begins at
        // 45. All nodes are still visited, so the start only decides which of several equally near
        // nodes wins.
        if (curr_sector != UNKNOWN_SECTOR)
            base = ((curr_sector - 10) % n + n) % n;
        first = (base + 1) % n;
    }
    auto candidate = [&](int i) { return all_sectors ? (*all_sectors)[i] : (first + i) % n; };

    int min_sector = UNKNOWN_SECTOR;
    // Also the search limit: a point 999999 or more away from every node stays without a sector.
    float min_dist_2 = 999999.0f * 999999.0f;
    for (int pass = 0; pass < 2 && min_sector == UNKNOWN_SECTOR; pass++)
    {
        for (int i = 0; i < count; i++)
        {
            const int node = candidate(i);
            if (node < 0 || node >= n)
                continue;
            const GraphNode& g = *m_all_nodes[node];
            if (pass == 0)
            {
                const float dy = xyz.getY() - g.getQuad().getMinHeight();
                if (!(dy > -1.0f && dy < 5.0f))
                    continue;
            }
            const float d2 = g.getDistance2FromPoint(xyz);
            if (d2 < min_dist_2)
            {
                min_dist_2 = d2;
                min_sector = node;
            }
        }
    }
    if (min_sector == UNKNOWN_SECTOR)
        Log::info("Quad Grap", "unknown sector found.");
    return min_sector;
}

// Appends to succ without clearing it, so earlier entries remain; an invalid node number adds
// nothing. For the AI the list may stay empty if all successors are marked to be ignored.
void QuadGraph::getSuccessors(int node_number, std::vector<unsigned int>& succ, bool for_ai) const
{
    if (node_number < 0 || node_number >= (int)m_all_nodes.size())
        return;
    const GraphNode& node = *m_all_nodes[node_number];
    for (unsigned int i = 0; i < node.getNumberOfSuccessors(); i++)
    {
        const int s = node.getSuccessor(i);
        if (for_ai && m_all_nodes[s]->getQuad().letAIIgnore())
            continue;
        succ.push_back((unsigned int)s);
    }
}

// Places the karts one after another, going back from the start node. `current` and `d` carry over
// from kart to kart, so each search continues where the previous one ended. Without nodes, or
// without a node before the start, each transform becomes the identity.
void QuadGraph::setDefaultStartPositions(std::vector<btTransform>* start_transforms,
                                         unsigned int karts_per_row, float forwards_distance,
                                         float sidewards_distance, float upwards_distance) const
{
    auto firstPredecessor = [&](int node)
    {
        if (node < 0 || node >= (int)m_all_nodes.size() || m_all_nodes[node]->getNumberOfPredecessors() == 0)
            return -1;
        return m_all_nodes[node]->getPredecessor(0);
    };
    int current = m_all_nodes.size() > 0 ? firstPredecessor((int)getStartNode()) : -1;
    float d = forwards_distance + 0.1f;
    // Rows are shifted against each other by half a spacing. For three karts per row and a spacing
    // of 2, max_x is 2.5: even rows stand at -1.5, 0.5 and 2.5, odd rows at -2.5, -0.5 and 1.5.
    const float max_x = ((float)karts_per_row - 0.5f) * 0.5f * sidewards_distance;
    float x = -max_x + 0.5f * sidewards_distance;
    int row = 0;
    for (btTransform& t : *start_transforms)
    {
        if (current == -1)
        {
            t.setIdentity();
            continue;
        }
        // Walk back along first predecessors until the kart's distance lies within the node. A
        // node without predecessor ends the walk: the grid then continues straight back behind it.
        // A lap of nodes without length could never use up the distance; that ends the walk too.
        unsigned int empty_nodes = 0;
        for (;;)
        {
            const GraphNode& node = *m_all_nodes[current];
            const float length = (node.getLowerCenter() - node.getUpperCenter()).length();
            // A distance of 7 on a node of length 5 leaves 2 for the node before it.
            if (!(d > length))
                break;
            const int pred = firstPredecessor(current);
            if (pred == -1)
                break;
            empty_nodes = length > 0.0f ? 0 : empty_nodes + 1;
            if (empty_nodes > m_all_nodes.size())
                break;
            d -= length;
            current = pred;
        }
        const GraphNode& node = *m_all_nodes[current];
        // Points from the upper to the lower centre, against the driving direction, so a growing d
        // moves the kart further back. A node without length leaves a zero vector, since
        // normalizing it would divide by zero.
        Vec3 forwards = node.getLowerCenter() - node.getUpperCenter();
        if (forwards.length2() > 0.0f)
            forwards.normalize();
        const Quad& quad = node.getQuad();
        Vec3 sidewards = quad[2] - quad[3];
        if (sidewards.length2() > 0.0f)
            sidewards.normalize();
        const Vec3 origin =
            node.getUpperCenter() + forwards * d + sidewards * x + Vec3(0, upwards_distance, 0);
        // Karts face along the node's first outgoing edge, turned about the vertical axis only, so
        // the slope of the road is not followed.
        const float heading = node.getNumberOfSuccessors() > 0 ? node.getAngleToSuccessor(0) : 0.0f;
        t.setOrigin(btVector3(origin.getX(), origin.getY(), origin.getZ()));
        t.setRotation(btQuaternion(btVector3(0, 1, 0), heading));

        if (x >= max_x - 0.5f * sidewards_distance)
        {
            row++;
            x = (row % 2 == 1) ? -max_x : -max_x + 0.5f * sidewards_distance;
        }
        else
        {
            x += sidewards_distance;
        }
        // Grows with each kart and not with each row, so neighbours in a row are also staggered
        // backwards.
        d += forwards_distance;
    }
}

// ----------------------------------------------------------------------------
// Meshes and the mini-map

void QuadGraph::createMesh(bool show_invisible, bool enable_transparency,
                           const irr::video::SColor* track_color, const irr::video::SColor* lap_color)
{
    // A mesh made before (and its node) is released first.
    cleanupDebugMesh();
    irr::video::SMaterial material;
    material.BackfaceCulling = false;
    material.Lighting = false;
    if (enable_transparency)
        material.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m_mesh = irr_driver->createQuadMesh(&material);
    // The buffer belongs to the mesh and holds no reference of its own, so it is valid only until
    // the mesh is dropped.
    m_mesh_buffer = m_mesh->getMeshBuffer(0);

    std::vector<unsigned int> drawn;
    for (unsigned int i = 0; i < m_all_nodes.size(); i++)
        if (show_invisible || !m_all_nodes[i]->getQuad().isInvisible())
            drawn.push_back(i);
    // Mesh buffers keep 16-bit indices: 4 vertices per quad, and 4 more for the lap band.
    const unsigned int max_quads = (65535 - 4) / 4;
    // The limit is 16382 quads: 4 * 16382 + 4 = 65532 vertices, which a 16-bit index can still
    // address.
    if (drawn.size() > max_quads)
    {
        Log::warn("Quad Graph", "The driveline has %u quads; only the first %u are drawn.",
                  (unsigned int)drawn.size(), max_quads);
        drawn.resize(max_quads);
    }
    const irr::video::SColor blue(255, 0, 0, 255), red(255, 255, 0, 0);
    std::vector<irr::video::S3DVertex> vertices(4 * drawn.size());
    std::vector<irr::u16> indices(6 * drawn.size());
    for (unsigned int j = 0; j < drawn.size(); j++)
    {
        // The colours alternate by position among the drawn quads, so leaving out invisible ones
        // does not put two equal colours next to each other in the list.
        const irr::video::SColor color = track_color ? *track_color : (j % 2 == 0 ? blue : red);
        m_all_nodes[drawn[j]]->getQuad().getVertices(&vertices[4 * j], color);
        const irr::u16 base = (irr::u16)(4 * j);
        // Two triangles that share the diagonal from corner 0 to corner 2, as in
        // Quad::getVertices. Quad 2 has base 8 and yields 8, 9, 10 and 8, 10, 11.
        const irr::u16 quad_indices[6] = {base, (irr::u16)(base + 1), (irr::u16)(base + 2),
                                          base, (irr::u16)(base + 2), (irr::u16)(base + 3)};
        std::copy(quad_indices, quad_indices + 6, &indices[6 * j]);
    }
    if (!drawn.empty())
        m_mesh_buffer->append(vertices.data(), (irr::u32)vertices.size(), indices.data(),
                              (irr::u32)indices.size());

    if (lap_color && m_all_nodes.size() > 0)
    {
        // A band of the lap colour across the entry edge of node 0's quad marks the start line.
        irr::video::S3DVertex lap[4];
        m_all_nodes[0]->getQuad().getVertices(lap, *lap_color);
        // The band is 3 percent of the track's extent in z, so 6 units for an extent of 200,
        // whatever the length of the first quad.
        const float w = 0.03f * (m_quad_set->getMax().getZ() - m_quad_set->getMin().getZ());
        auto towards = [w](const irr::core::vector3df& from, const irr::core::vector3df& to)
        {
            irr::core::vector3df d = to - from;
            // A side shorter than about 0.03 gives no usable direction, so the corner is moved one
            // unit along z instead.
            if (d.getLengthSQ() < 0.001f)
                return from + irr::core::vector3df(0, 0, 1);
            return from + d.normalize() * w;
        };
        // Corners 0 and 1 stay on the entry edge, while 3 and 2 are pulled back along the sides to
        // the width of the band.
        lap[3].Pos = towards(lap[0].Pos, lap[3].Pos);
        lap[2].Pos = towards(lap[1].Pos, lap[2].Pos);
        // getVertices has already raised the corners by 0.1; the second 0.1 keeps the band above
        // the quad it covers, so the two do not lie in the same plane.
        for (irr::video::S3DVertex& v : lap)
            v.Pos.Y += 0.1f;
        const irr::u16 lap_indices[6] = {0, 1, 2, 0, 2, 3};
        // These indices count from the band's own first vertex; append shifts them by the number
        // of vertices already in the buffer.
        m_mesh_buffer->append(lap, 4, lap_indices, 6);
    }
    m_mesh_buffer->recalculateBoundingBox();
    // The mesh keeps a bounding box of its own, so it is copied from the buffer after the last
    // vertices are in.
    m_mesh->setBoundingBox(m_mesh_buffer->getBoundingBox());
}

void QuadGraph::createDebugMesh()
{
    if (m_all_nodes.size() == 0)
        return;
    createMesh(/*show_invisible*/ true, /*enable_transparency*/ true);
    irr::video::S3DVertex* v = (irr::video::S3DVertex*)m_mesh_buffer->getVertices();
    // Replaces the colours from createMesh by half-transparent ones that alternate from vertex to
    // vertex, so each quad blends between blue and red. The cast relies on the buffer holding the
    // plain S3DVertex type that createMesh appends.
    for (unsigned int i = 0; i < m_mesh_buffer->getVertexCount(); i++)
        v[i].Color = i % 2 == 0 ? irr::video::SColor(128, 0, 0, 255) : irr::video::SColor(128, 255, 0, 0);
    m_node = irr_driver->addMesh(m_mesh);
}

void QuadGraph::cleanupDebugMesh()
{
    // Without the driver the scene, and the node with it, is gone already.
    if (m_node && irr_driver)
        irr_driver->removeNode(m_node);
    // All three pointers are reset, so the function can run again without effect; createMesh,
    // makeMiniMap and the destructor each call it.
    m_node = nullptr;
    if (m_mesh)
        m_mesh->drop();
    m_mesh = nullptr;
    m_mesh_buffer = nullptr;
}

// Renders the visible quads from straight above into a texture, using a temporary node and camera
// that are removed again. It also sets the scale and origin that mapPoint2MiniMap needs, so it has
// to run before that function is used. Returns null after logging an error if rendering fails.
irr::video::ITexture* QuadGraph::makeMiniMap(const irr::core::dimension2du& dimension,
                                             const std::string& name, const irr::video::SColor& fill_color)
{
    IrrDriver::RTTProvider rtt(dimension, name, /*persistent*/ true);
    const irr::video::SColor lap_color(128, 255, 0, 0);
    createMesh(/*show_invisible*/ false, /*enable_transparency*/ false, &fill_color, &lap_color);
    m_node = irr_driver->addMesh(m_mesh);
    if (m_node)
        for (unsigned int i = 0; i < m_node->getMaterialCount(); i++)
            m_node->getMaterial(i).setFlag(irr::video::EMF_LIGHTING, false);

    irr::scene::ICameraSceneNode* camera = irr_driver->addCameraSceneNode();
    const Vec3& bb_min = m_quad_set->getMin();
    const Vec3& bb_max = m_quad_set->getMax();
    float cx = (bb_min.getX() + bb_max.getX()) * 0.5f;
    float cz = (bb_min.getZ() + bb_max.getZ()) * 0.5f;
    const float dx = bb_max.getX() - bb_min.getX();
    const float dz = bb_max.getZ() - bb_min.getZ();
    // The mapped area is the square over the longer side, with its lower corner at the minimum.
    float range;
    // Moves the centre so that the square starts at the minimum on both axes. For x from 0 to 100
    // and z from 0 to 200, cx goes from 50 to 100 and the square covers 0 to 200 each way.
    if (dz > dx)
    {
        cx += (dz - dx) * 0.5f;
        range = dz;
    }
    else
    {
        cz += (dx - dz) * 0.5f;
        range = dx;
    }
    // Texture pixels per world unit: 256 pixels over a range of 200 give 1.28. A track without
    // extent gets 0 and avoids the division.
    m_scaling = range > 0.0f ? dimension.Width / range : 0.0f;
    if (camera)
    {
        irr::core::matrix4 projection;
        // The camera stands 1 above the highest corner, so a far plane at the height difference
        // plus 1 just reaches the lowest one.
        projection.buildProjectionMatrixOrthoLH(range, range, -1.0f, bb_max.getY() - bb_min.getY() + 1.0f);
        camera->setProjectionMatrix(projection, /*isOrthogonal*/ true);
        camera->setPosition(irr::core::vector3df(cx, bb_max.getY() + 1.0f, cz));
        // The view runs straight down the y axis, so y cannot serve as the up direction; with z
        // instead, growing z points to the top of the map.
        camera->setUpVector(irr::core::vector3df(0, 0, 1));
        camera->setTarget(irr::core::vector3df(cx, bb_min.getY() - 1.0f, cz));
    }
    irr::video::ITexture* texture = rtt.renderToTexture();
    // Only after rendering, because the scene node and the mesh must exist while the texture is
    // drawn.
    cleanupDebugMesh();
    if (camera)
        irr_driver->removeCameraSceneNode(camera);
    m_min_coord = bb_min;
    if (!texture)
        Log::error("Quad Graph",
                   "[makeMiniMap] WARNING: RTT does not appear to work,mini-map will not be available.");
    return texture;
}

// World x becomes map x and world z becomes map y; the third component of draw_at is left alone.
// With a minimum of (-100, -50) and a scale of 1.28, the world origin lands at (128, 64). Nothing
// is clamped, so points outside the mapped square fall outside the texture.
void QuadGraph::mapPoint2MiniMap(const Vec3& xyz, Vec3* draw_at) const
{
    draw_at->setX((xyz.getX() - m_min_coord.getX()) * m_scaling);
    draw_at->setY((xyz.getZ() - m_min_coord.getZ()) * m_scaling);
}
