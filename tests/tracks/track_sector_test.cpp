// Tests of a kart's track sector: following the road, check-line requirements, rescue and the centre offset.
#include "tracks/track_sector.hpp"

#include "tracks/driveline_builder.hpp"
#include "tracks/quad_graph.hpp"

#include <gtest/gtest.h>

using namespace DrivelineBuilder;

// Moves a sector over straight roads of numbered quads and checks which node it reports, which one
// it remembers as last valid and how far from the centre it lies. On these roads a position at z
// falls on node z / 10, so z = 55 is node 5. update() sets the current node, but the last valid
// node follows only when the position is on the road and the node's check-line requirement is met.
// rescue() then works from that remembered node.
TEST(TrackSector, FollowsTheRoadAndKeepsTheLastValidNodeOffIt)
{
    auto g = build(road(20), std::nullopt);
    TrackSector s;
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, s.getCurrentGraphNode());
    s.update(Vec3(1, 0, 55));
    EXPECT_TRUE(s.isOnRoad());
    EXPECT_EQ(5, s.getCurrentGraphNode());
    EXPECT_EQ(5, s.getLastValidGraphNode());
    EXPECT_FLOAT_EQ(55.0f, s.getDistanceFromStart());
    EXPECT_FLOAT_EQ(1.0f, s.getDistanceToCenter());

    // Off the road to the side of node 7: the nearest node, and the last valid node stays.
    s.update(Vec3(30, 0, 75));
    EXPECT_FALSE(s.isOnRoad());
    EXPECT_EQ(7, s.getCurrentGraphNode());
    EXPECT_EQ(5, s.getLastValidGraphNode());
    EXPECT_FLOAT_EQ(30.0f, s.getDistanceToCenter());

    // Both nodes and the check line are forgotten, so the 7 and 5 from above must not survive.
    s.reset();
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, s.getCurrentGraphNode());
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, s.getLastValidGraphNode());
    EXPECT_EQ(-1, s.getLastTriggeredCheckline());
    // The coordinates keep their value over a reset.
    EXPECT_FLOAT_EQ(30.0f, s.getDistanceToCenter());
}

TEST(TrackSector, CheckLineRequirementsDecideTheLastValidNode)
{
    auto g = build(road(10), std::nullopt);
    // Check line 4 lies between nodes 4 and 5; the lap line is 0.
    g->computeChecklineRequirements(0, [&](const Vec3& from, const Vec3& to)
                                    { return from.getZ() < 50 && to.getZ() > 50 ? 4 : -1; });
    // The later steps depend on this requirement, so the test stops here if it was not computed.
    ASSERT_EQ(std::vector<int>{4}, g->getNode(5).getChecklineRequirements());
    ASSERT_TRUE(g->getNode(0).getChecklineRequirements().empty());

    TrackSector s;
    s.setLastTriggeredCheckline(0);
    s.update(Vec3(0, 0, 45));
    EXPECT_EQ(4, s.getLastValidGraphNode());
    s.setLastTriggeredCheckline(3);
    s.update(Vec3(0, 0, 55));
    EXPECT_EQ(5, s.getCurrentGraphNode());
    EXPECT_EQ(4, s.getLastValidGraphNode());
    s.setLastTriggeredCheckline(4);
    s.update(Vec3(0, 0, 56));
    EXPECT_EQ(5, s.getLastValidGraphNode());

    // A node without requirements always counts.
    s.setLastTriggeredCheckline(9);
    s.update(Vec3(0, 0, 5));
    EXPECT_EQ(0, s.getLastValidGraphNode());
}

TEST(TrackSector, RescueGoesBackAlongFirstPredecessors)
{
    auto g = build(road(20), std::nullopt);
    TrackSector s;
    s.update(Vec3(0, 0, 105));
    ASSERT_EQ(10, s.getLastValidGraphNode());
    s.update(Vec3(40, 0, 125));
    ASSERT_EQ(12, s.getCurrentGraphNode());
    // The start is last valid node 10, not current node 12: its predecessor 9 becomes current and
    // 9's predecessor 8 becomes last valid.
    s.rescue();
    EXPECT_EQ(9, s.getCurrentGraphNode());
    EXPECT_EQ(8, s.getLastValidGraphNode());

    // Without a known node, rescue leaves the sector alone.
    TrackSector fresh;
    fresh.rescue();
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, fresh.getCurrentGraphNode());
    EXPECT_FLOAT_EQ(0.0f, fresh.getRelativeDistanceToCenter());
}

TEST(TrackSector, RescueOnANodeWithoutPredecessorStaysThere)
{
    // No edge leads to node 3, so it has no predecessor, while node 0 has 3 as its own.
    auto g = build(road(4), std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/>"
                                        "<edge from=\"0\" to=\"1\"/><edge from=\"1\" to=\"2\"/>"
                                        "<edge from=\"2\" to=\"2\"/><edge from=\"3\" to=\"0\"/></graph>"));
    TrackSector s;
    s.update(Vec3(0, 0, 35));
    ASSERT_EQ(3, s.getLastValidGraphNode());
    s.rescue();
    EXPECT_EQ(3, s.getCurrentGraphNode());
    EXPECT_EQ(3, s.getLastValidGraphNode());
    s.update(Vec3(0, 0, 5));
    // From node 0 the rescue reaches 3, which has no predecessor and so becomes the last valid
    // node too.
    s.rescue();
    EXPECT_EQ(3, s.getCurrentGraphNode());
    EXPECT_EQ(3, s.getLastValidGraphNode());
}

TEST(TrackSector, RelativeDistanceToCenterIsClamped)
{
    // Quads 4 wide: half width 2.
    auto g = build(road(5, 10.0f, 4.0f), std::nullopt);
    TrackSector s;
    s.update(Vec3(3, 0, 15));
    // 3 / 2 = 1.5 is cut to 1 and, below, -9 / 2 = -4.5 to -1, while -1 / 2 = -0.5 passes
    // unchanged.
    EXPECT_FLOAT_EQ(1.0f, s.getRelativeDistanceToCenter());
    s.update(Vec3(-1, 0, 15));
    EXPECT_FLOAT_EQ(-0.5f, s.getRelativeDistanceToCenter());
    s.update(Vec3(-9, 0, 15));
    EXPECT_FLOAT_EQ(-1.0f, s.getRelativeDistanceToCenter());
}
