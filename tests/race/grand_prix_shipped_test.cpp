// A grand prix of three races on shipped tracks, run headless with fixed steps: the points of each
// race are booked, the grid of the next race follows them, and the series ends with the ranks the
// points give.
#include "race_world_env.hpp"

#include "karts/abstract_kart.hpp"
#include "progression/saved_grand_prix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;
using RaceWorldEnv::TestRace;

namespace
{
class GrandPrixRace : public ShippedRace
{
protected:
    void TearDown() override
    {
        UserConfigParams::m_saved_grand_prix_list.deleteAll();
        UserConfigParams::m_race_now = false;
        ShippedRace::TearDown();
    }

    /** Runs the current race until its results show. */
    static void runRace()
    {
        const float dt = 1.0f / 60.0f;
        for (int frame = 0; frame < 60 * 120 && World::m_world &&
                            World::m_world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY;
             frame++)
            World::updateCurrentWorld(dt);
    }
};
} // namespace

TEST_F(GrandPrixRace, ThreeRacesBookPointsAndEndWithTheRanksThePointsGive)
{
    // Three AI karts and the player. The drivers' speeds belong to the grid slots and change from
    // race to race, so the winners differ.
    const std::vector<std::vector<float>> speeds = {
        {80.0f, 74.0f, 68.0f, 62.0f}, {62.0f, 68.0f, 80.0f, 74.0f}, {68.0f, 80.0f, 74.0f, 62.0f}};
    const GrandPrixData gp("test_gp", "Test GP", {"meadow", "jungle", "seaside"}, {1, 1, 1},
                           {false, false, false});
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
    race_manager->setNumKarts(4);
    race_manager->setAIKartList({"bruno", "kessa", "oskar"});
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
    race_manager->setGrandPrix(gp);
    TestRace::rail = true;
    UserConfigParams::m_race_now = true;

    std::map<std::string, int> expected_points;
    // The rail drivers take their speeds when the world creates the karts.
    TestRace::speeds = speeds[0];
    race_manager->startNew(false);
    for (int race = 0; race < 3; race++)
    {
        SCOPED_TRACE(race);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        ASSERT_EQ(race, race_manager->getTrackNumber());
        EXPECT_EQ(gp.getTrackNames()[race], World::m_world->getTrack()->getIdent());
        if (race > 0)
        {
            // The grid: most points first.
            for (unsigned int i = 0; i + 1 < 4; i++)
                EXPECT_GE(race_manager->getKartScore(i), race_manager->getKartScore(i + 1)) << i;
        }
        runRace();
        ASSERT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, World::m_world->getPhase());
        std::vector<bool> places(5, false);
        for (unsigned int i = 0; i < 4; i++)
        {
            const AbstractKart* kart = World::m_world->getKart(i);
            const int position = kart->getPosition();
            ASSERT_GE(position, 1);
            ASSERT_LE(position, 4);
            EXPECT_FALSE(places[position]);
            places[position] = true;
            expected_points[race_manager->getKartIdent(i)] += race_manager->getPositionScore(position);
        }
        for (unsigned int i = 0; i < 4; i++)
            EXPECT_EQ(expected_points[race_manager->getKartIdent(i)], race_manager->getKartScore(i))
                << race_manager->getKartIdent(i);
        race_manager->computeGPRanks();
        if (race < 2)
        {
            TestRace::speeds = speeds[race + 1];
            race_manager->next();
            // The progress was saved for the next race.
            ASSERT_EQ(1u, UserConfigParams::m_saved_grand_prix_list.size());
            EXPECT_EQ(race + 1, UserConfigParams::m_saved_grand_prix_list[0]->getNextTrack());
        }
    }

    // The ranks follow the points (equal points: less overall time first).
    std::vector<unsigned int> by_rank(4);
    for (unsigned int i = 0; i < 4; i++)
    {
        const int rank = race_manager->getKartGPRank(i);
        ASSERT_GE(rank, 0);
        ASSERT_LT(rank, 4);
        by_rank[(unsigned int)rank] = i;
    }
    for (unsigned int r = 0; r + 1 < 4; r++)
    {
        const unsigned int a = by_rank[r], b = by_rank[r + 1];
        EXPECT_TRUE(race_manager->getKartScore(a) > race_manager->getKartScore(b) ||
                    (race_manager->getKartScore(a) == race_manager->getKartScore(b) &&
                     race_manager->getOverallTime(a) <= race_manager->getOverallTime(b)))
            << "rank " << r;
    }
    // Not every race had the same winner: the points were really spread.
    std::vector<int> points;
    for (const auto& entry : expected_points)
        points.push_back(entry.second);
    EXPECT_NE(*std::max_element(points.begin(), points.end()), 3 * race_manager->getPositionScore(1));

    race_manager->next();
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ(0, race_manager->getTrackNumber());
    // The finished grand prix is no longer saved.
    EXPECT_EQ(0u, UserConfigParams::m_saved_grand_prix_list.size());
}
