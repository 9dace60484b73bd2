// The default AI skids through the long bends of the shipped tracks and holds the skid long enough
// to earn a skid bonus (real kart and physics, fixed 1/60 s steps, one lap alone at the best
// difficulty, where the driver skids whenever a bend allows it).
#include "ai_race_env.hpp"

#include "karts/skidding.hpp"
#include "karts/skidding_properties.hpp"
#include "karts/kart_properties.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using AIRaceEnv::AIRace;
using AIRaceEnv::AIRaceTest;

namespace
{
class AISkidInBends : public AIRaceTest, public ::testing::WithParamInterface<std::string>
{
};
} // namespace

// A skid pays only when it is let go after "time-till-bonus"; a driver that starts a skid in every
// bend and ends it at once (its steering leaving the skid's steering range) only hops. Here the
// driver must hold skids through the bends: the longest one passes the first bonus level and
// bonuses are paid on release.
TEST_P(AISkidInBends, SkidsAreHeldToABonusAndPaidOnRelease)
{
    std::srand(1);
    start(GetParam(), {"tilly"}, 1, RaceManager::DIFFICULTY_BEST);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    AIRace* world = race();
    AbstractKart* kart = world->getKart(0);
    const Skidding* skidding = kart->getSkidding();
    ASSERT_NE(nullptr, skidding);
    const std::vector<float>& till_bonus = kart->getKartProperties()->getSkiddingProperties()->getSkidTimeTillBonus();
    ASSERT_FALSE(till_bonus.empty());

    const float dt = 1.0f / 60.0f;
    // Generous: the lap and the way to the line at 8 m/s.
    const float limit = (QuadGraph::m_quad_graph->getLapLength() + 100.0f) / 8.0f + 20.0f;
    int frames = 0, skids = 0, bonuses = 0;
    float longest = 0.0f;
    bool was_charging = false;
    while (world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY && !kart->hasFinishedRace() &&
           frames * dt < limit)
    {
        World::updateCurrentWorld(dt);
        frames++;
        const bool charging = skidding->isCharging();
        if (charging && !was_charging)
            skids++;
        if (charging)
            longest = std::max(longest, skidding->getSkidTime());
        if (skidding->getSkidBonusPaid() > 0)
            bonuses++;
        was_charging = charging;
    }
    std::printf("[ %s ] %d skids, %d bonuses, longest skid %.2f s, lap %.1f s\n", GetParam().c_str(), skids,
                bonuses, longest, world->getTime());
    EXPECT_TRUE(kart->hasFinishedRace()) << "not at the line after " << frames * dt << " s";
    EXPECT_GT(longest, till_bonus[0]);
    EXPECT_GT(bonuses, 0) << skids << " skids, none let go for a bonus";
    race_manager->exitRace();
}

INSTANTIATE_TEST_SUITE_P(Shipped, AISkidInBends, ::testing::Values("meadow", "frostpeak", "harbour"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
