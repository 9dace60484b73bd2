// Tests of the road-sector search through the grid: it must choose exactly the node the search over
// every node chooses, on the shipped drivelines, on a road that crosses over itself and on odd quads.
#include "tracks/sector_grid.hpp"

#include "ai/figure_eight_track.hpp"
#include "support/test_env.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** The search over a list of nodes, in the list's order (nodes out of range are skipped): of the
 *  quads that hold the point the one with the lowest height above its lowest corner (above -1)
 *  wins, the first one in that order on a tie. */
int listSearch(const QuadGraph& g, const Vec3& xyz, int sector, const std::vector<int>& list)
{
    const int n = (int)g.getNumNodes();
    if (sector >= 0 && sector < n && g.getNode(sector).getQuad().pointInQuad(xyz))
        return sector;
    int result = QuadGraph::UNKNOWN_SECTOR;
    float min_dist = 999999.9f;
    for (int node : list)
    {
        if (node < 0 || node >= n)
            continue;
        const Quad& q = g.getNode(node).getQuad();
        if (!q.pointInQuad(xyz))
            continue;
        const float h = xyz.getY() - q.getMinHeight();
        if (h < min_dist && h > -1.0f)
        {
            min_dist = h;
            result = node;
        }
    }
    return result;
}

/** The search over every node, as the graph did it before it had the grid: the list of every
 *  node from the one after the old one, wrapping round. */
int fullSearch(const QuadGraph& g, const Vec3& xyz, int sector)
{
    const int n = (int)g.getNumNodes();
    const int first = (sector >= 0 && sector < n) ? sector + 1 : 0;
    std::vector<int> all;
    for (int i = 0; i < n; i++)
        all.push_back((first + i) % n);
    return listSearch(g, xyz, sector, all);
}

float nudge(float v, int ulps)
{
    for (; ulps > 0; ulps--)
        v = std::nextafter(v, std::numeric_limits<float>::infinity());
    for (; ulps < 0; ulps++)
        v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    return v;
}

/** Compares the graph's search with the full search for `count` points of every kind: anywhere
 *  around the driveline, on the quads' corners, on their edges (and a few ulps beside them), at
 *  the edges of the height window; with old sectors in and out of range, and with lists. Counts in
 *  `on_road` how many points lay on a quad, so that a caller can see they were not all off the
 *  road. */
void compareSearches(const QuadGraph& g, std::mt19937& rng, int count, int* on_road)
{
    const int n = (int)g.getNumNodes();
    float lo_x = 1e30f, hi_x = -1e30f, lo_z = 1e30f, hi_z = -1e30f, lo_y = 1e30f, hi_y = -1e30f;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 4; k++)
        {
            const Vec3& p = g.getNode(i).getQuad()[k];
            lo_x = std::min(lo_x, p.getX()), hi_x = std::max(hi_x, p.getX());
            lo_y = std::min(lo_y, p.getY()), hi_y = std::max(hi_y, p.getY());
            lo_z = std::min(lo_z, p.getZ()), hi_z = std::max(hi_z, p.getZ());
        }
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&](int m) { return std::uniform_int_distribution<int>(0, m - 1)(rng); };
    *on_road = 0;
    for (int i = 0; i < count; i++)
    {
        const Quad& q = g.getNode(pick(n)).getQuad();
        Vec3 p;
        switch (pick(5))
        {
        case 0: // anywhere, also well beside the driveline
            p = Vec3(uniform(lo_x - 20, hi_x + 20), uniform(lo_y - 3, hi_y + 8),
                     uniform(lo_z - 20, hi_z + 20));
            break;
        case 1: // a corner, maybe a few ulps off
            p = q[pick(4)];
            p = Vec3(nudge(p.getX(), pick(5) - 2), p.getY() + uniform(-1.5f, 6.0f),
                     nudge(p.getZ(), pick(5) - 2));
            break;
        case 2: // on an edge or a diagonal, maybe a few ulps off
        {
            const int a = pick(4), b = (a + 1 + pick(3)) % 4;
            p = q[a] + (q[b] - q[a]) * uniform(0.0f, 1.0f);
            p = Vec3(nudge(p.getX(), pick(5) - 2), p.getY(), nudge(p.getZ(), pick(5) - 2));
            break;
        }
        case 3: // inside, at the edges of the height window
        {
            p = q.getCenter();
            const float heights[] = {q.getMinHeight() - 1.0f, nudge(q.getMinHeight() - 1.0f, 1),
                                     q.getMaxHeight() + 5.0f, nudge(q.getMaxHeight() + 5.0f, 1),
                                     q.getMinHeight(),        q.getMinHeight() + uniform(0.0f, 7.0f)};
            p.setY(heights[pick(6)]);
            break;
        }
        default: // just beside the quad
            p = q.getCenter() + (q[pick(4)] - q.getCenter()) * uniform(0.9f, 1.1f);
            break;
        }
        const int old = pick(n + 3) - 2; // -2 .. n: also out of range
        int sector = old;
        g.findRoadSector(p, &sector);
        const int expected = fullSearch(g, p, old);
        if (expected != QuadGraph::UNKNOWN_SECTOR)
            (*on_road)++;
        ASSERT_EQ(expected, sector) << "point " << p.getX() << " " << p.getY() << " " << p.getZ() << " old "
                                    << old;

        std::vector<int> list;
        for (int k = pick(12); k > 0; k--)
            list.push_back(pick(n + 2) - 1);
        sector = old;
        g.findRoadSector(p, &sector, &list);
        ASSERT_EQ(listSearch(g, p, old, list), sector) << "list search, old " << old;
    }
}

unsigned int seed()
{
    const unsigned int s = std::random_device()();
    std::printf("seed %u\n", s);
    return s;
}

std::unique_ptr<QuadGraph> loadFiles(const std::string& dir, bool reverse)
{
    auto quads = TestEnv::parseXmlText(TestEnv::readFile(dir + "quads.xml"), dir + "quads.xml");
    auto graph = TestEnv::parseXmlText(TestEnv::readFile(dir + "graph.xml"), dir + "graph.xml");
    return std::make_unique<QuadGraph>(quads.get(), graph.get(), dir + "quads.xml", dir + "graph.xml",
                                       reverse);
}
} // namespace

TEST(SectorGrid, ShippedDrivelinesChooseAsTheFullSearch)
{
    std::mt19937 rng(seed());
    const std::vector<std::string> tracks = TestEnv::shippedRaceTracks();
    ASSERT_FALSE(tracks.empty());
    for (const std::string& track : tracks)
    {
        SCOPED_TRACE(track);
        auto g = loadFiles(TestEnv::repositoryDataDir() + "/tracks/" + track + "/", track == tracks[0]);
        int on_road = 0;
        compareSearches(*g, rng, 20000, &on_road);
        EXPECT_GT(on_road, 2000);
        if (HasFatalFailure())
            return;
    }
}

TEST(SectorGrid, RoadOverItselfChoosesAsTheFullSearch)
{
    // The figure of eight crosses over itself on a bridge 6 m above the road below: both quads
    // hold the points of the crossing in x/z, the height decides.
    std::mt19937 rng(seed());
    TestEnv::TempDir dir;
    FigureEightTrack::write(dir.str());
    auto g = loadFiles(dir.str(), false);
    int on_road = 0;
    compareSearches(*g, rng, 40000, &on_road);
    EXPECT_GT(on_road, 4000);

    // At the crossing the bridge is chosen above and the road below.
    int lower = QuadGraph::UNKNOWN_SECTOR, upper = QuadGraph::UNKNOWN_SECTOR;
    g->findRoadSector(Vec3(0.0f, 0.5f, 0.0f), &lower);
    g->findRoadSector(Vec3(0.0f, 6.5f, 0.0f), &upper);
    ASSERT_NE(QuadGraph::UNKNOWN_SECTOR, lower);
    ASSERT_NE(QuadGraph::UNKNOWN_SECTOR, upper);
    EXPECT_LT(g->getNode(lower).getQuad().getMinHeight(), 1.0f);
    EXPECT_GT(g->getNode(upper).getQuad().getMinHeight(), 5.0f);
}

TEST(SectorGrid, TiesThinQuadsAndOddPointsChooseAsTheFullSearch)
{
    using TestEnv::quadElement;
    // A quad, one collapsed to a line, one with two equal corners, a sliver, a long quad, a small
    // one far away and the first one again (a tie, decided by where the search starts).
    const std::string quads =
        "<quads>\n" + quadElement(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 4), Vec3(0, 0, 4)) +
        quadElement(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 4), Vec3(0, 0, 4)) +
        quadElement(Vec3(10, 0, 0), Vec3(20, 0, 0), Vec3(30, 0, 0), Vec3(40, 0, 0)) +
        quadElement(Vec3(0, 1, 10), Vec3(4, 1, 10), Vec3(4, 1, 10), Vec3(0, 1, 14)) +
        quadElement(Vec3(0, 0, 20), Vec3(100, 0, 20), Vec3(100, 0, 20.001f), Vec3(0, 0, 20.001f)) +
        quadElement(Vec3(-5, 2, -300), Vec3(5, 2, -300), Vec3(5, 2, 300), Vec3(-5, 2, 300)) +
        quadElement(Vec3(1000, -4, 1000), Vec3(1001, -4, 1000), Vec3(1001, -4, 1001), Vec3(1000, -4, 1001)) +
        quadElement(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 0, 4), Vec3(0, 0, 4)) + "</quads>\n";
    auto g = DrivelineBuilder::build(quads, std::nullopt);
    ASSERT_EQ(8u, g->getNumNodes());
    std::mt19937 rng(seed());
    int on_road = 0;
    compareSearches(*g, rng, 40000, &on_road);
    EXPECT_GT(on_road, 4000);

    // Quads 0 and 7 are the same: the tie goes to the first one after the old node, unless the
    // old node's quad holds the point.
    for (const auto& [old, expected] :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {3, 7}, {7, 7}, {6, 7}})
    {
        int sector = old;
        g->findRoadSector(Vec3(2, 0, 2), &sector);
        EXPECT_EQ(expected, sector) << old;
    }
    // Points that are not numbers or are far away: as the full search (a height that is not a
    // number passes the height window, so only x and z decide).
    for (const Vec3& p : {Vec3(NAN, 0, 2), Vec3(2, 0, NAN), Vec3(2, NAN, 2), Vec3(1e30f, 0, 1e30f),
                          Vec3(-INFINITY, 0, 2), Vec3(2, INFINITY, 2)})
        for (int old : {-1, 0, 3})
        {
            int sector = old;
            g->findRoadSector(p, &sector);
            EXPECT_EQ(fullSearch(*g, p, old), sector) << p.getX() << " " << p.getY() << " " << p.getZ();
        }
    // Such a height keeps the old node whose quad holds x and z, but no search picks it.
    int sector = 0;
    g->findRoadSector(Vec3(2, NAN, 2), &sector);
    EXPECT_EQ(0, sector);
    sector = 3;
    g->findRoadSector(Vec3(2, NAN, 2), &sector);
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, sector);
}

TEST(SectorGrid, CellsListOnlyNearbyQuads)
{
    // The grid must actually narrow the search: on a long road a point's cell lists a handful of
    // nodes, not all of them; a quad collapsed to a line is tested everywhere.
    std::string quads = "<quads>\n";
    for (int i = 0; i < 200; i++)
        quads += TestEnv::quadElement(Vec3(-4, 0, 10.0f * i), Vec3(4, 0, 10.0f * i),
                                      Vec3(4, 0, 10.0f * i + 10), Vec3(-4, 0, 10.0f * i + 10));
    quads += TestEnv::quadElement(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 2), Vec3(0, 0, 3));
    quads += "</quads>\n";
    auto g = DrivelineBuilder::build(quads, std::nullopt);
    std::vector<const Quad*> q;
    for (unsigned int i = 0; i < g->getNumNodes(); i++)
        q.push_back(&g->getNode(i).getQuad());
    SectorGrid grid;
    grid.build(q);
    EXPECT_TRUE(grid.isEverywhere(200));
    EXPECT_FALSE(grid.isEverywhere(0));
    const SectorGrid::Range cell = grid.cell(0.0f, 1005.0f);
    ASSERT_NE(cell.m_begin, cell.m_end);
    EXPECT_LE(cell.m_end - cell.m_begin, 4);
    EXPECT_NE(cell.m_end, std::find(cell.m_begin, cell.m_end, 100));
    EXPECT_TRUE(std::is_sorted(cell.m_begin, cell.m_end));
    const SectorGrid::Range outside = grid.cell(50.0f, 1005.0f);
    EXPECT_EQ(outside.m_begin, outside.m_end);
    EXPECT_FALSE(grid.mayHold(100, 50.0f, 1005.0f));
    EXPECT_TRUE(grid.mayHold(100, 0.0f, 1005.0f));
    EXPECT_TRUE(grid.mayHold(200, 50.0f, 1005.0f));
}
