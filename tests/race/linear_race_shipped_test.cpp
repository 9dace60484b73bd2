// Headless races on every shipped lap track: karts driven along the driveline at different
// speeds complete three laps through the track's own lap line and rank in the order they crossed.
#include "race_world_env.hpp"

#include "karts/abstract_kart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;
using RaceWorldEnv::TestRace;

namespace
{
class LapRaceTest : public ShippedRace, public ::testing::WithParamInterface<std::string>
{
};
} // namespace

TEST_P(LapRaceTest, ThreeLapsAlongTheDrivelineRankTheKartsInCrossingOrder)
{
    // World ids 0-2 are AI karts, 3 the player; the player is slowest so every kart finishes.
    TestRace::rail = true;
    TestRace::speeds = {80.0f, 74.0f, 68.0f, 62.0f};
    UserConfigParams::m_race_now = true;
    start(GetParam(), 4, 1, 3);
    UserConfigParams::m_race_now = false;
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    const float lap_length = QuadGraph::m_quad_graph->getLapLength();
    ASSERT_GT(lap_length, 50.0f);
    // Enough time for the slowest kart's three laps and the way to the line, with a margin.
    const float limit = (3.0f * lap_length + 200.0f) / 62.0f * 1.3f;
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    while (World::m_world && world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY && frames * dt < limit)
    {
        World::updateCurrentWorld(dt);
        frames++;
    }
    ASSERT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase()) << "after " << frames * dt << " s";
    std::vector<float> times;
    for (unsigned int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        AbstractKart* kart = world->getKart(i);
        EXPECT_TRUE(kart->hasFinishedRace());
        EXPECT_EQ(3, world->getLapForKart(i));
        EXPECT_EQ((int)i + 1, kart->getPosition());
        times.push_back(kart->getFinishTime());
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // The drivers ride from quad centre to quad centre. The lap length runs along the quads' entry
    // edges; the centres' way round cuts every bend a little inside it (by more where long quads
    // span a bend), but stays within a hundredth of it.
    const QuadGraph& graph = *QuadGraph::m_quad_graph;
    float centre_lap = 0.0f;
    unsigned int node = 0;
    for (unsigned int steps = 0; steps <= graph.getNumNodes(); steps++)
    {
        ASSERT_GT(graph.getNode(node).getNumberOfSuccessors(), 0u) << "node " << node;
        const unsigned int next = (unsigned int)graph.getNode(node).getSuccessor(0);
        centre_lap += (graph.getNode(next).getCenter() - graph.getNode(node).getCenter()).length();
        node = next;
        if (node == 0)
            break;
    }
    ASSERT_EQ(node, 0u) << "the first successors do not lead back to the start";
    EXPECT_NEAR(centre_lap, lap_length, 0.01f * lap_length);
    // Three laps at 62 m/s take at least three of the drivers' ways round (the karts start behind
    // the line): a lap counted before the kart came round falls short of that.
    EXPECT_GE(times[3] * 62.0f, 3.0f * centre_lap - 1.0f);
    EXPECT_LE(times[3] * 62.0f, 1.15f * 3.0f * lap_length + 200.0f);
    // Points were booked in the crossing order.
    for (unsigned int i = 0; i + 1 < 4; i++)
        EXPECT_GE(race_manager->getKartScore(i), race_manager->getKartScore(i + 1));
    EXPECT_GT(world->getFastestLap(), 0.0f);
    EXPECT_LT(world->getFastestLap(), lap_length / 80.0f + 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LapRaceTest, ::testing::ValuesIn(TestEnv::shippedRaceTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
