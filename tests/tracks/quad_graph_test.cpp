// Tests of the driveline graph: reading the graph file, distances, directions, paths and check-line
// requirements.
#include "tracks/quad_graph.hpp"

#include "tracks/driveline_builder.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_set.hpp"

#include <LinearMath/btTransform.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace DrivelineBuilder;
using Succ = std::vector<std::vector<int>>;

// Builds small drivelines from XML text and checks the successors, distances, directions, paths
// and check-line lists that QuadGraph derives from them. Positions are mostly given as x/z points
// 10 apart, so expected distances can be worked out by hand. A living graph is reachable through
// QuadGraph::m_quad_graph and its quads through QuadSet::m_quad_set; both must be null again after
// deletion or a failed build. Paths and check-line requirements are not asked for until setupPaths
// or computeChecklineRequirements has run on the built graph.
TEST(QuadGraph, NodeListAloneIsTheDefaultLoop)
{
    auto g = build(row(10), std::string("<graph><node-list from-quad=\"0\" to-quad=\"9\"/></graph>"));
    ASSERT_EQ(10u, g->getNumNodes());
    EXPECT_EQ(g.get(), QuadGraph::m_quad_graph);
    EXPECT_EQ(&g->getQuadSet(), QuadSet::m_quad_set);
    Succ expected;
    for (int i = 0; i < 10; i++)
        expected.push_back({(i + 1) % 10});
    EXPECT_EQ(expected, successors(*g));
    for (unsigned int i = 0; i < 10; i++)
        EXPECT_FLOAT_EQ(10.0f * i, g->getNode(i).getDistanceFromStart()) << i;
    EXPECT_FLOAT_EQ(90.0f + 90.0f, g->getLapLength());
    EXPECT_EQ(std::vector<int>{9}, std::vector<int>{g->getNode(0).getPredecessor(0)});

    // Without a graph file the loop over all quads is the same.
    auto loop = build(row(10), std::nullopt);
    EXPECT_EQ(expected, successors(*loop));
    EXPECT_FLOAT_EQ(g->getLapLength(), loop->getLapLength());
}

TEST(QuadGraph, DeletingTheGraphClearsTheStatics)
{
    {
        // The inner block ends the graph's life before the statics are checked.
        auto g = build(row(3), std::nullopt);
        ASSERT_NE(nullptr, QuadGraph::m_quad_graph);
    }
    EXPECT_EQ(nullptr, QuadGraph::m_quad_graph);
    EXPECT_EQ(nullptr, QuadSet::m_quad_set);
}

TEST(QuadGraph, ReverseTurnsEdgesAndTheStartNode)
{
    auto g = build(
        row(10),
        std::string(
            "<graph><node-list from-quad=\"0\" to-quad=\"9\"/><edge-loop from=\"0\" to=\"9\"/></graph>"),
        true);
    // Every edge is turned round: node 0 now leads to 9, and node i to i - 1. Driving therefore
    // starts at node 9, and distances count down the row, with 0 at node 9, 10 at node 8 and 90 at
    // node 0.
    Succ expected{{9}};
    for (int i = 1; i < 10; i++)
        expected.push_back({i - 1});
    EXPECT_EQ(expected, successors(*g));
    EXPECT_TRUE(g->isReverse());
    EXPECT_EQ(9u, g->getStartNode());
    // Node 0 is entered through its quad's exit edge (corners 2 and 3).
    EXPECT_TRUE(g->getNode(0).getLowerCenter().sameXYZ(Vec3(0, 0, 1)));
    // Quad 0 covers z from 0 to 1. In reverse its lower centre is at z = 1 and its upper centre at
    // z = 0, the opposite of the order in which the corners are stored.
    EXPECT_TRUE(g->getNode(0).getUpperCenter().sameXYZ(Vec3(0, 0, 0)));
    EXPECT_FLOAT_EQ(0.0f, g->getNode(9).getDistanceFromStart());
    EXPECT_FLOAT_EQ(10.0f, g->getNode(8).getDistanceFromStart());
    EXPECT_FLOAT_EQ(90.0f, g->getNode(0).getDistanceFromStart());
    // The across vector turns round with the driving direction.
    auto forwards = build(row(10), std::nullopt);
    EXPECT_TRUE(g->getNode(3).getRightUnitVector().sameXYZ(-forwards->getNode(3).getRightUnitVector()));

    // A reversed track without edges, or without any graph file, is the same reversed loop.
    auto no_edges =
        build(row(10), std::string("<graph><node-list from-quad=\"0\" to-quad=\"9\"/></graph>"), true);
    EXPECT_EQ(expected, successors(*no_edges));
    // The final argument asks for reverse. The default loop has to be turned as well, not just
    // edges read from a file.
    auto no_file = build(row(10), std::nullopt, true);
    EXPECT_EQ(expected, successors(*no_file));
    EXPECT_FLOAT_EQ(g->getLapLength(), no_file->getLapLength());
}

TEST(QuadGraph, ShortcutGivesTheLongestDistance)
{
    // Main way 0 -> 1 -> 2 -> 3 -> 4 -> 5 -> 0 along +z; a detour 1 -> 6 -> 4 through (30, 25).
    auto g = build(squares({{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {30, 25}}),
                   std::string("<graph><node-list from-quad=\"0\" to-quad=\"6\"/>"
                               "<edge-line from=\"0\" to=\"5\"/><edge from=\"5\" to=\"0\"/>"
                               "<edge from=\"1\" to=\"6\"/><edge from=\"6\" to=\"4\"/></graph>"));
    // Successors stand in the order in which the file lists their edges, so node 1 has 2 at
    // position 0 and the detour node 6 at position 1.
    EXPECT_EQ((Succ{{1}, {2, 6}, {3}, {4}, {5}, {0}, {4}}), successors(*g));
    // Both halves of the detour are equally long: (0, 10) to (30, 25) and (30, 25) to (0, 40) each
    // span 30 in x and 15 in z, which gives about 33.54.
    const float detour = std::sqrt(30.0f * 30.0f + 15.0f * 15.0f);
    EXPECT_FLOAT_EQ(20.0f, g->getNode(2).getDistanceFromStart());
    EXPECT_FLOAT_EQ(30.0f, g->getNode(3).getDistanceFromStart());
    EXPECT_FLOAT_EQ(10.0f + detour, g->getNode(6).getDistanceFromStart());
    // After the rejoin the longer way counts, and the nodes behind it are raised with it.
    EXPECT_FLOAT_EQ(10.0f + 2 * detour, g->getNode(4).getDistanceFromStart());
    // Node 4 lies at 10 + 67.08 = 77.08 by the detour instead of 40 by the main way. Node 5 must
    // be 10 further on, at 87.08; a walk that did not revisit it after raising node 4 would leave
    // it at 50.
    EXPECT_FLOAT_EQ(20.0f + 2 * detour, g->getNode(5).getDistanceFromStart());
    // The lap is the distance of node 5 plus the closing edge from (0, 50) back to (0, 0), about
    // 137.08 in all.
    EXPECT_FLOAT_EQ(20.0f + 2 * detour + 50.0f, g->getLapLength());
}

TEST(QuadGraph, EdgeElementsAndUnknownElements)
{
    const AllLogLines all_lines;
    // The capture has to start before the build, because the message about the unknown element is
    // written while the graph file is read.
    testing::internal::CaptureStdout();
    // An edge-loop with from above to adds nothing; the default successors close the loop.
    auto g = build(row(4), std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/>"
                                       "<edge-loop from=\"3\" to=\"1\"/><bogus/></graph>"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ((Succ{{1}, {2}, {3}, {0}}), successors(*g));
    EXPECT_NE(std::string::npos, out.find("Incorrect specification in 'graph.xml': 'bogus' ignored."));

    // Nodes are numbered in file order, independently of their quads: node 0 lies on quad 3 and
    // node 1 on quad 1. Code that mixes up the two indices would still pass with the node lists
    // used elsewhere, where both are equal.
    auto nodes = build(row(4), std::string("<graph><node quad=\"3\"/><node quad=\"1\"/></graph>"));
    ASSERT_EQ(2u, nodes->getNumNodes());
    EXPECT_EQ(3u, nodes->getNode(0).getQuadIndex());
    EXPECT_EQ(1u, nodes->getNode(1).getQuadIndex());
    EXPECT_EQ(1u, nodes->getNode(1).getNodeIndex());
}

TEST(QuadGraph, EmptyDrivelines)
{
    const AllLogLines all_lines;
    testing::internal::CaptureStdout();
    auto none = build("<quads/>", std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, none->getNumNodes());
    EXPECT_FLOAT_EQ(10.0f, none->getLapLength());
    EXPECT_NE(std::string::npos, out.find("No node in driveline graph."));

    // Here quads exist but the graph file declares no nodes. The lap length is then -1, unlike the
    // 10 reported when there are no quads and no graph file.
    auto no_nodes = build(row(3), std::string("<graph/>"));
    EXPECT_EQ(0u, no_nodes->getNumNodes());
    EXPECT_FLOAT_EQ(-1.0f, no_nodes->getLapLength());

    // Queries on an empty graph answer "unknown" instead of looking at nodes.
    int sector = 3;
    none->findRoadSector(Vec3(0, 0, 0), &sector);
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, sector);
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, none->findOutOfRoadSector(Vec3(0, 0, 0), 2));
    // Bullet's default constructor leaves a btTransform unset, so the call itself has to write the
    // origins even though there is no node to place karts on.
    std::vector<btTransform> grid(2);
    none->setDefaultStartPositions(&grid, 2);
    EXPECT_TRUE(grid[1].getOrigin().fuzzyZero());
}

TEST(QuadGraph, BrokenFilesAreRejectedNamingTheFile)
{
    // One broken input: what names it in the test output, an empty graph means that no graph file
    // is given, and file is the name that the exception text must contain.
    struct Case
    {
        const char* what;
        std::string quads;
        std::optional<std::string> graph;
        const char* file;
    };
    const std::string three = row(3);
    // The quad cases fail while reading quads.xml, the rest while reading or evaluating graph.xml.
    // References are written "quad:corner" and may point only to quads already read, with corners
    // 0 to 3. In the last case the edge 2 -> 1 closes the circle 1 -> 2 -> 1, which does not pass
    // the start node, so the longest distance from the start would grow without end.
    const Case cases[] = {
        {"reference to a quad not read yet",
         "<quads><quad p0=\"1:0\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>", std::nullopt,
         "quads.xml"},
        {"reference to the quad being read",
         "<quads>" + square(0, 0) + "<quad p0=\"0:0\" p1=\"1:0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"reference to corner 4",
         "<quads>" + square(0, 0) + "<quad p0=\"0:4\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"reference to corner 7",
         "<quads>" + square(0, 0) + "<quad p0=\"0:7\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"malformed reference",
         "<quads>" + square(0, 0) + "<quad p0=\"0:x\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"reference with three parts",
         "<quads>" + square(0, 0) + "<quad p0=\"0:1:2\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"negative reference",
         "<quads>" + square(0, 0) + "<quad p0=\"-1:0\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"missing corner", "<quads><quad p0=\"0 0 0\" p1=\"1 0 0\" p2=\"1 0 1\"/></quads>", std::nullopt,
         "quads.xml"},
        {"corner of two numbers", "<quads><quad p0=\"0 0\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"corner at infinity", "<quads><quad p0=\"0 0 inf\" p1=\"1 0 0\" p2=\"1 0 1\" p3=\"0 0 1\"/></quads>",
         std::nullopt, "quads.xml"},
        {"edge to a node out of range", three,
         std::string("<graph><node-list from-quad=\"0\" to-quad=\"2\"/><edge from=\"0\" to=\"3\"/></graph>"),
         "graph.xml"},
        {"edge-loop out of range", three,
         std::string(
             "<graph><node-list from-quad=\"0\" to-quad=\"2\"/><edge-loop from=\"0\" to=\"7\"/></graph>"),
         "graph.xml"},
        {"node list of two billion", three,
         std::string("<graph><node-list from-quad=\"0\" to-quad=\"2000000000\"/></graph>"), "graph.xml"},
        {"node over a missing quad", three, std::string("<graph><node quad=\"3\"/></graph>"), "graph.xml"},
        {"node without its quad", three, std::string("<graph><node/></graph>"), "graph.xml"},
        {"negative edge index", three,
         std::string("<graph><node-list from-quad=\"0\" to-quad=\"2\"/><edge from=\"-1\" to=\"0\"/></graph>"),
         "graph.xml"},
        {"loop that never reaches the start", row(4),
         std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/><edge-line from=\"0\" to=\"3\"/>"
                     "<edge from=\"3\" to=\"0\"/><edge from=\"2\" to=\"1\"/></graph>"),
         "graph.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both streams are captured so that the expected error messages do not clutter the test
        // output.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        try
        {
            build(c.quads, c.graph);
            // This must not be FAIL(), which would return at once: the captures would stay open
            // and the remaining cases would be skipped.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.file)) << e.what();
        }
        // The captures end in every round, whether or not the build threw, since gtest allows one
        // capturer per stream at a time.
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // A rejected build must clear both statics, even when the quads were read successfully and
        // the graph file failed. This also gives the next case a fresh start.
        EXPECT_EQ(nullptr, QuadGraph::m_quad_graph);
        EXPECT_EQ(nullptr, QuadSet::m_quad_set);
    }
}

TEST(QuadGraph, CornerReferencesFollowTheStoredQuad)
{
    // Quad 0 is given clockwise and stored swapped; "0:3" then means its stored corner 3.
    testing::internal::CaptureStdout();
    auto g =
        build("<quads><quad p0=\"2 0 0\" p1=\"0 0 0\" p2=\"0 0 4\" p3=\"2 0 4\"/>"
              "<quad p0=\"0:3\" p1=\"0:2\" p2=\"2 1 8\" p3=\"0 1 8\" invisible=\"yes\" ai-ignore=\"true\"/>"
              "<fence/></quads>",
              std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("wrong orientation"));
    EXPECT_NE(
        std::string::npos,
        out.find("[QuadSet::load] WARNING: Unsupported node type 'fence' found in 'quads.xml' - ignored."));
    const QuadSet& set = g->getQuadSet();
    ASSERT_EQ(2u, set.getNumberOfQuads());
    // Corner 3 was given as (2, 0, 4) and corner 2 as (0, 0, 4); storing the quad the other way
    // round exchanges them. Quad 1 therefore gets (0, 0, 4) from "0:3" and (2, 0, 4) from "0:2".
    // Resolving references against the file's own order would twist quad 1.
    EXPECT_TRUE(set.getQuad(0)[3].sameXYZ(Vec3(0, 0, 4)));
    EXPECT_TRUE(set.getQuad(1)[0].sameXYZ(Vec3(0, 0, 4)));
    EXPECT_TRUE(set.getQuad(1)[1].sameXYZ(Vec3(2, 0, 4)));
    // Both "yes" and "true" count as set, and quad 0 shows that a missing attribute means false.
    EXPECT_TRUE(set.getQuad(1).isInvisible());
    EXPECT_TRUE(set.getQuad(1).letAIIgnore());
    EXPECT_FALSE(set.getQuad(0).isInvisible());
    EXPECT_TRUE(set.getMin().sameXYZ(Vec3(0, 0, 0)));
    // The bounds cover all quads: the height 1 and the depth 8 come from quad 1 alone.
    EXPECT_TRUE(set.getMax().sameXYZ(Vec3(2, 1, 8)));
}

namespace
{
/** Entry centres of a chain of nodes 10 apart whose edges have the given headings. */
std::vector<std::pair<float, float>> chain(const std::vector<double>& headings)
{
    // The chain starts at the origin, so n headings give n + 1 points.
    std::vector<std::pair<float, float>> at{{0.0f, 0.0f}};
    for (double h : headings)
    {
        const auto [x, z] = at.back();
        // Headings are absolute, in radians, and measured from +z towards +x: 0 adds 10 to z, and
        // pi/2 would add 10 to x. Repeating a heading thus continues straight on.
        at.emplace_back((float)(x + 10 * std::sin(h)), (float)(z + 10 * std::cos(h)));
    }
    return at;
}
} // namespace

TEST(QuadGraph, DirectionsAtTheStraightThreshold)
{
    struct Case
    {
        double turn;
        GraphNode::DirectionType expected;
    };
    // The cases lie closely on both sides of a limit between 0.09 and 0.11 radians, with both
    // signs, so a changed limit or a lost sign shows up.
    const Case cases[] = {{0.09, GraphNode::TURN_STRAIGHT},
                          {-0.09, GraphNode::TURN_STRAIGHT},
                          {0.11, GraphNode::TURN_LEFT},
                          {-0.11, GraphNode::TURN_RIGHT},
                          {1.0, GraphNode::TURN_LEFT}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turn);
        // Node 0 -> 1 heads along +z, node 1 -> 2 turns by c.turn; node 2 -> 3 keeps going.
        auto g =
            build(squares(chain({0.0, c.turn, c.turn})), std::string("<graph><node-list from-quad=\"0\" "
                                                                     "to-quad=\"3\"/><edge-line from=\"0\" "
                                                                     "to=\"3\"/></graph>"));
        GraphNode::DirectionType dir;
        unsigned int last;
        // The direction stored for an edge describes what follows it: node 0's own edge is
        // straight in every case, and the turn comes from the edge after it.
        g->getNode(0).getDirectionData(0, &dir, &last);
        EXPECT_EQ(c.expected, dir);
    }
    // Angles beyond half a turn are moved by one full turn: pi + 0.5 - 2 pi = -pi + 0.5. An angle
    // already in range stays unchanged.
    EXPECT_DOUBLE_EQ(-M_PI + 0.5, QuadGraph::normalizeAngle(M_PI + 0.5));
    EXPECT_DOUBLE_EQ(M_PI - 0.5, QuadGraph::normalizeAngle(-M_PI - 0.5));
    EXPECT_DOUBLE_EQ(1.0, QuadGraph::normalizeAngle(1.0));
}

TEST(QuadGraph, StraightStretchEndsWhereTheTurnBegins)
{
    // Three straight edges, then a turn of 0.5 to the left at node 3.
    auto g =
        build(squares(chain({0.0, 0.0, 0.0, 0.5, 1.0})),
              std::string("<graph><node-list from-quad=\"0\" to-quad=\"5\"/><edge-line from=\"0\" to=\"5\"/>"
                          "<edge from=\"5\" to=\"0\"/></graph>"));
    GraphNode::DirectionType dir;
    unsigned int last;
    g->getNode(0).getDirectionData(0, &dir, &last);
    EXPECT_EQ(GraphNode::TURN_STRAIGHT, dir);
    // The edges 0 -> 1, 1 -> 2 and 2 -> 3 all have heading 0 and the edge 3 -> 4 has 0.5, so the
    // stretch ends at node 3.
    EXPECT_EQ(3u, last);
    // Edge 2 -> 3 is itself straight, but the next one turns by 0.5, so node 2 already announces
    // the turn.
    g->getNode(2).getDirectionData(0, &dir, &last);
    EXPECT_EQ(GraphNode::TURN_LEFT, dir);
    // A successor position without data reports no direction.
    g->getNode(2).getDirectionData(5, &dir, &last);
    // dir still held TURN_LEFT from the call before, so the out-of-range position must overwrite
    // it rather than leave it alone.
    EXPECT_EQ(GraphNode::TURN_NONE, dir);
}

namespace
{
// A fork: 0 -> 1 -> 2 -> 5 on the left, 0 -> 3 -> 4 -> 5 on the right, 5 -> 0.
const char* const FORK_GRAPH = "<graph><node-list from-quad=\"0\" to-quad=\"5\"/>"
                               "<edge from=\"0\" to=\"1\"/><edge from=\"0\" to=\"3\"/>"
                               "<edge from=\"1\" to=\"2\"/><edge from=\"2\" to=\"5\"/>"
                               "<edge from=\"3\" to=\"4\"/><edge from=\"4\" to=\"5\"/>"
                               "<edge from=\"5\" to=\"0\"/></graph>";
std::string forkQuads()
{
    // The points are listed by node number: 1 and 2 form the way at x = -10, 3 and 4 the way at x
    // = 10, and both meet in node 5.
    return squares({{0, 0}, {-10, 10}, {-10, 20}, {10, 10}, {10, 20}, {0, 30}});
}
} // namespace

TEST(QuadGraph, PathsToNodesOnAFork)
{
    auto g = build(forkQuads(), std::string(FORK_GRAPH));
    // The lists read by getSuccessorToReach are filled here, so this has to come before the
    // queries.
    g->setupPaths();
    const GraphNode& fork = g->getNode(0);
    // The values are positions in node 0's successor list, not node numbers: 0 is the edge to node
    // 1 and 1 the edge to node 3. Node 5 can be reached equally well by both ways, and position 0
    // is expected for it.
    const int expected[] = {0, 0, 0, 1, 1, 0};
    for (unsigned int n = 0; n < 6; n++)
        EXPECT_EQ(expected[n], fork.getSuccessorToReach(n)) << n;
    // Nodes that do not branch keep no list.
    EXPECT_EQ(-1, g->getNode(1).getSuccessorToReach(2));
}

namespace
{
/** Which of the check lines (2-D segments in x/z) the segment from -> to crosses, by index. */
int crossedLine(const std::vector<irr::core::line2df>& lines, const Vec3& from, const Vec3& to)
{
    // Height is dropped, so a move is tested by its track on the ground.
    const irr::core::line2df move(from.getX(), from.getZ(), to.getX(), to.getZ());
    for (unsigned int i = 0; i < lines.size(); i++)
    {
        irr::core::vector2df at;
        // If a move crosses several lines, the one with the lowest index is reported; -1 means
        // that none was crossed.
        if (lines[i].intersectWith(move, at))
            return (int)i;
    }
    return -1;
}
} // namespace

TEST(QuadGraph, ChecklineRequirementsOnAFork)
{
    auto g = build(forkQuads(), std::string(FORK_GRAPH));
    // Line 0 is the lap line (not crossed between nodes), line 1 lies on the left way between nodes
    // 1 and 2, line 2 on the right way between nodes 3 and 4.
    const std::vector<irr::core::line2df> lines{irr::core::line2df(-50, -5, 50, -5),
                                                irr::core::line2df(-15, 15.5f, -5, 15.5f),
                                                irr::core::line2df(5, 15.5f, 15, 15.5f)};
    g->computeChecklineRequirements(0,
                                    [&](const Vec3& a, const Vec3& b) { return crossedLine(lines, a, b); });
    const std::vector<std::vector<int>> expected{{}, {0}, {1}, {0}, {2}, {1, 2}};
    for (unsigned int n = 0; n < 6; n++)
        EXPECT_EQ(expected[n], g->getNode(n).getChecklineRequirements()) << n;
}

TEST(QuadGraph, ChecklineRequirementsStayPolynomialWithManyForks)
{
    // 40 forks in a row: 2^40 ways round the lap, but each node is walked once per check line.
    const int forks = 40;
    std::vector<std::pair<float, float>> at{{0, 0}};
    std::string graph = "<graph><node-list from-quad=\"0\" to-quad=\"" + std::to_string(3 * forks) + "\"/>";
    for (int f = 0; f < forks; f++)
    {
        // Fork f uses nodes 3f to 3f + 3: the branching node, its two arms and the join, which is
        // also the branching node of fork f + 1. With 40 forks this makes 121 nodes, the last
        // being 120.
        const int base = 3 * f;
        at.emplace_back(-5.0f, 30.0f * f + 10);
        at.emplace_back(5.0f, 30.0f * f + 10);
        at.emplace_back(0.0f, 30.0f * f + 20);
        for (const auto& [from, to] : {std::pair<int, int>{base, base + 1},
                                       {base, base + 2},
                                       {base + 1, base + 3},
                                       {base + 2, base + 3}})
            graph += "<edge from=\"" + std::to_string(from) + "\" to=\"" + std::to_string(to) + "\"/>";
    }
    graph += "<edge from=\"" + std::to_string(3 * forks) + "\" to=\"0\"/></graph>";
    auto g = build(squares(at), graph);
    unsigned long asked = 0;
    g->computeChecklineRequirements(7,
                                    [&](const Vec3&, const Vec3&)
                                    {
                                        asked++;
                                        return -1;
                                    });
    // Each of the 4 * 40 = 160 fork edges is tested exactly once. The closing edge 120 -> 0 is not
    // tested, as it leads back to the start.
    EXPECT_EQ(4ul * forks, asked);
    for (unsigned int n = 1; n < g->getNumNodes(); n++)
        EXPECT_EQ(std::vector<int>{7}, g->getNode(n).getChecklineRequirements()) << n;
    // The distance from the start still takes the longest way; both ways of a fork are equal here.
    EXPECT_GT(g->getNode(3 * forks).getDistanceFromStart(), 30.0f * (forks - 1));
}
