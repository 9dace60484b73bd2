// Tests of the driveline's position queries, successors for computer drivers and the default start grid.
#include "tracks/quad_graph.hpp"

#include "support/driveline_text.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_set.hpp"

#include <LinearMath/btTransform.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace DrivelineBuilder;

namespace
{
/** Two flat 10 x 10 quads over the same ground, at heights 0 (node 0) and 5 (node 1). */
std::unique_ptr<QuadGraph> bridge()
{
    std::string quads =
        "<quads>" + TestEnv::quadElement(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)) +
        TestEnv::quadElement(Vec3(0, 5, 0), Vec3(10, 5, 0), Vec3(10, 5, 10), Vec3(0, 5, 10)) + "</quads>";
    return build(quads, std::nullopt);
}
} // namespace

TEST(DrivelineQuery, RoadSectorOnOverlappingQuads)
{
    auto g = bridge();
    struct Case
    {
        float y;
        int start;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {4.5f, QuadGraph::UNKNOWN_SECTOR, 1, "in both height windows: the upper quad wins"},
        {3.5f, QuadGraph::UNKNOWN_SECTOR, 0, "only in the lower quad's window"},
        {4.5f, 0, 0, "the sector passed in is kept while its quad holds the point"},
        {4.5f, 1, 1, "the same from the upper quad"},
        {12.0f, 0, QuadGraph::UNKNOWN_SECTOR, "above both windows"},
        {-1.5f, 1, QuadGraph::UNKNOWN_SECTOR, "below both windows"},
    };
    for (const Case& c : cases)
    {
        int sector = c.start;
        g->findRoadSector(Vec3(5, c.y, 5), &sector);
        EXPECT_EQ(c.expected, sector) << c.what;
    }
    // With a candidate list exactly those nodes are tested.
    int sector = QuadGraph::UNKNOWN_SECTOR;
    const std::vector<int> only_lower{0};
    g->findRoadSector(Vec3(5, 4.5f, 5), &sector, &only_lower);
    EXPECT_EQ(0, sector);
    sector = QuadGraph::UNKNOWN_SECTOR;
    const std::vector<int> none;
    g->findRoadSector(Vec3(5, 4.5f, 5), &sector, &none);
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, sector);
    const std::vector<int> bogus{-3, 7};
    sector = 9;
    g->findRoadSector(Vec3(5, 4.5f, 5), &sector, &bogus);
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, sector);
}

TEST(DrivelineQuery, OutOfRoadSearchOrderAndPasses)
{
    // 100 nodes over the same quad: every node is equally near, so the first one tested wins.
    std::string quads = "<quads>";
    for (int i = 0; i < 100; i++)
        quads += square(0, 0);
    quads += "</quads>";
    auto g = build(quads, std::nullopt);
    EXPECT_EQ(94, g->findOutOfRoadSector(Vec3(20, 0, 0), 3));
    EXPECT_EQ(51, g->findOutOfRoadSector(Vec3(20, 0, 0), 60));
    EXPECT_EQ(1, g->findOutOfRoadSector(Vec3(20, 0, 0), QuadGraph::UNKNOWN_SECTOR));
    const std::vector<int> candidates{42, 17};
    EXPECT_EQ(42, g->findOutOfRoadSector(Vec3(20, 0, 0), 3, &candidates));

    // A point 6 above every quad fails the height window and is placed on the nearest centre line.
    auto r = build(road(5), std::nullopt);
    EXPECT_EQ(3, r->findOutOfRoadSector(Vec3(30, 6, 35), QuadGraph::UNKNOWN_SECTOR));
    // Within the window a farther node is preferred to a nearer one outside it.
    auto b = build("<quads>" + square(0, 0, 0) + square(0, 10, 20) + "</quads>", std::nullopt);
    EXPECT_EQ(0, b->findOutOfRoadSector(Vec3(0, 0.5f, 9), QuadGraph::UNKNOWN_SECTOR));
    const std::vector<int> empty;
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, b->findOutOfRoadSector(Vec3(0, 0, 0), 0, &empty));
}

TEST(DrivelineQuery, SpatialToTrack)
{
    const AllLogLines all_lines;
    auto g = build(road(5), std::nullopt);
    Vec3 coords(7, 7, 7);
    // Node 2 runs from z = 20 to 30; its distance from the start is 20.
    g->spatialToTrack(&coords, Vec3(3, 0, 25), 2);
    EXPECT_FLOAT_EQ(3.0f, coords.getX());
    EXPECT_FLOAT_EQ(25.0f, coords.getZ());
    EXPECT_FLOAT_EQ(7.0f, coords.getY());
    g->spatialToTrack(&coords, Vec3(-2, 0, 22), 2);
    EXPECT_FLOAT_EQ(-2.0f, coords.getX());
    EXPECT_FLOAT_EQ(22.0f, coords.getZ());
    // Beyond the ends of the centre line the nearest end counts; a point on the line's extension is
    // on neither side, which counts as the negative one.
    g->spatialToTrack(&coords, Vec3(0, 0, 35), 2);
    EXPECT_FLOAT_EQ(-5.0f, coords.getX());
    EXPECT_FLOAT_EQ(30.0f, coords.getZ());
    EXPECT_FLOAT_EQ(25.0f, g->getNode(2).getDistance2FromPoint(Vec3(4, 0, 33)));

    testing::internal::CaptureStdout();
    Vec3 unchanged(1, 2, 3);
    g->spatialToTrack(&unchanged, Vec3(3, 0, 25), QuadGraph::UNKNOWN_SECTOR);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(unchanged.sameXYZ(Vec3(1, 2, 3)));
    EXPECT_NE(std::string::npos, out.find("UNKNOWN_SECTOR in spatialToTrack()."));
}

TEST(DrivelineQuery, SuccessorsForComputerDrivers)
{
    std::string quads = "<quads>" + square(0, 0) + square(0, 10, 0, " ai-ignore=\"true\"") + square(5, 10) +
                        square(0, 20) + "</quads>";
    auto g = build(quads, std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/>"
                                      "<edge from=\"0\" to=\"1\"/><edge from=\"0\" to=\"2\"/>"
                                      "<edge from=\"1\" to=\"3\"/><edge from=\"2\" to=\"3\"/>"
                                      "<edge from=\"3\" to=\"0\"/></graph>"));
    std::vector<unsigned int> succ{99};
    g->getSuccessors(0, succ);
    EXPECT_EQ((std::vector<unsigned int>{99, 1, 2}), succ);
    succ.clear();
    g->getSuccessors(0, succ, true);
    EXPECT_EQ(std::vector<unsigned int>{2}, succ);

    auto only =
        build("<quads>" + square(0, 0) + square(0, 10, 0, " ai-ignore=\"1\"") + "</quads>", std::nullopt);
    succ.clear();
    only->getSuccessors(0, succ, true);
    EXPECT_TRUE(succ.empty());
}

TEST(DrivelineQuery, DefaultStartGrid)
{
    // Start line at z = 0: node 9 (the last node, z 90 to 100) is node 0's first predecessor, so
    // the grid stands behind node 9's exit edge at z = 100 and reaches back into node 8.
    auto g = build(road(10), std::nullopt);
    std::vector<btTransform> grid(6);
    g->setDefaultStartPositions(&grid, 2, 1.5f, 3.0f, 0.5f);
    const float lateral[] = {-0.75f, 2.25f, -2.25f, 0.75f, -0.75f, 2.25f};
    for (unsigned int i = 0; i < grid.size(); i++)
    {
        SCOPED_TRACE(i);
        const btVector3& o = grid[i].getOrigin();
        EXPECT_NEAR(lateral[i], o.x(), 1e-4);
        EXPECT_NEAR(100.0f - (1.6f + 1.5f * i), o.z(), 1e-4);
        EXPECT_NEAR(0.5f, o.y(), 1e-6);
        // Node 9 heads back to node 0, along -z.
        EXPECT_NEAR(M_PI, std::fabs(grid[i].getRotation().getAngle()), 1e-4);
    }
    std::vector<btTransform> long_grid(9);
    g->setDefaultStartPositions(&long_grid, 2, 1.5f, 3.0f, 0.0f);
    EXPECT_NEAR(100.0f - 13.6f, long_grid[8].getOrigin().z(), 1e-3);
}

TEST(DrivelineQuery, StartGridWalkEndsAtANodeWithoutPredecessor)
{
    // Node 3 leads into the start node 0 and has no predecessor itself; 2 loops on itself.
    auto g = build(road(4), std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/>"
                                        "<edge from=\"0\" to=\"1\"/><edge from=\"1\" to=\"2\"/>"
                                        "<edge from=\"2\" to=\"2\"/><edge from=\"3\" to=\"0\"/></graph>"));
    ASSERT_EQ(0u, g->getNode(3).getNumberOfPredecessors());
    std::vector<btTransform> grid(12);
    g->setDefaultStartPositions(&grid, 1, 2.0f, 2.0f, 0.0f);
    // The karts line up along node 3's line, past its entry edge when there is no room.
    for (unsigned int i = 0; i < grid.size(); i++)
        EXPECT_NEAR(40.0f - (2.1f + 2.0f * i), grid[i].getOrigin().z(), 1e-3) << i;
}

namespace
{
/** What the road-sector search must find: of the quads holding the point with a height above
 *  -1 over their lowest corner, the smallest such height. */
float bruteRoadHeight(const QuadGraph& g, const Vec3& p, bool* found)
{
    float best = 999999.9f;
    *found = false;
    for (unsigned int i = 0; i < g.getNumNodes(); i++)
    {
        const Quad& q = g.getQuadOfNode(i);
        const float h = p.getY() - q.getMinHeight();
        if (q.pointInQuad(p) && h > -1.0f && h < best)
        {
            best = h;
            *found = true;
        }
    }
    return best;
}

/** The nearest centre line, first among the nodes in the height window, else among all. */
float bruteOutOfRoad(const QuadGraph& g, const Vec3& p)
{
    float best = -1.0f;
    for (int pass = 0; pass < 2 && best < 0.0f; pass++)
        for (unsigned int i = 0; i < g.getNumNodes(); i++)
        {
            const float dy = p.getY() - g.getQuadOfNode(i).getMinHeight();
            if (pass == 0 && !(dy > -1.0f && dy < 5.0f))
                continue;
            const float d2 = g.getNode(i).getDistance2FromPoint(p);
            if (best < 0.0f || d2 < best)
                best = d2;
        }
    return best;
}
} // namespace

TEST(DrivelineQuery, SearchesAgreeWithBruteForceOnAGeneratedTrack)
{
    const unsigned int seed = std::random_device{}();
    std::printf("DrivelineQuery seed: %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto g = build(TestEnv::figureEightQuads(1000), std::nullopt);
    ASSERT_EQ(1000u, g->getNumNodes());
    const Vec3 lo = g->getQuadSet().getMin(), hi = g->getQuadSet().getMax();
    std::uniform_real_distribution<float> x(lo.getX() - 10, hi.getX() + 10), y(lo.getY() - 3, hi.getY() + 8),
        z(lo.getZ() - 10, hi.getZ() + 10);
    std::uniform_int_distribution<int> node(-1, 999);
    unsigned int on_road = 0, on_bridge = 0;
    for (int i = 0; i < 4000; i++)
    {
        // Half the points lie near the road, where the quads are, and half anywhere.
        Vec3 p(x(rng), y(rng), z(rng));
        if (i % 2 == 0)
        {
            const Vec3& c = g->getNode((unsigned int)node(rng) % 1000).getCenter();
            p = Vec3(c.getX() + x(rng) * 0.03f, c.getY() + y(rng) * 0.5f, c.getZ() + z(rng) * 0.1f);
        }
        int sector = node(rng);
        const int start = sector;
        g->findRoadSector(p, &sector);
        bool found = false;
        const float best = bruteRoadHeight(*g, p, &found);
        if (sector == QuadGraph::UNKNOWN_SECTOR)
        {
            EXPECT_FALSE(found) << "point " << p.getX() << " " << p.getY() << " " << p.getZ();
        }
        else
        {
            on_road++;
            const Quad& q = g->getQuadOfNode(sector);
            ASSERT_TRUE(q.pointInQuad(p));
            // The sector passed in is kept while it holds the point; otherwise the best height.
            if (sector != start)
            {
                EXPECT_FLOAT_EQ(best, p.getY() - q.getMinHeight());
            }
            if (std::fabs(p.getX()) < 8 && std::fabs(p.getZ()) < 8)
                on_bridge++;
        }
        const int off = g->findOutOfRoadSector(p, node(rng));
        ASSERT_NE(QuadGraph::UNKNOWN_SECTOR, off);
        EXPECT_FLOAT_EQ(bruteOutOfRoad(*g, p), g->getNode(off).getDistance2FromPoint(p));
    }
    // The sample reached the road, and the crossing where two quads lie above each other.
    EXPECT_GT(on_road, 500u);
    EXPECT_GT(on_bridge, 0u);
}
