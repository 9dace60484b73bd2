// Tests of the lap race's rules: positions by distance, lap counting and messages, the fastest
// lap, estimated finish times, the icon texts, and ending a race early.
#include "race_test_doubles.hpp"
#include "race_world_env.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "utils/string_utils.hpp"

#include <gtest/gtest.h>

#include <vector>

using RaceDoubles::BareRace;
using RaceWorldEnv::RecordingGUI;

namespace
{
/** A race manager running BareRace worlds (no track: the lap length is 0, distances are set by
 *  the test), with the shipped points table. */
class LinearWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        UserConfigParams::m_music = false;
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new BareRace(); });
    }
    void TearDown() override
    {
        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_music.revertToDefaults();
        TestEnv::stopFileManager();
    }
    /** `karts` karts, the last `players` of them players, `laps` laps. */
    BareRace* start(int karts, int players, int laps)
    {
        race_manager->setNumLocalPlayers(players);
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setPlayerKart(i, RemoteKartInfo(i, "p" + std::to_string(i), L"P", 0));
        race_manager->setNumKarts(karts);
        std::vector<std::string> ai;
        for (int i = 0; i < karts - players; i++)
            ai.push_back("ai" + std::to_string(i));
        race_manager->setAIKartList(ai);
        race_manager->setNumLaps(laps);
        race_manager->startNew(false);
        BareRace* world = static_cast<BareRace*>(World::m_world);
        world->setRaceGUI(&m_gui);
        return world;
    }
    std::vector<int> positions(BareRace* world) const
    {
        std::vector<int> result;
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
            result.push_back(world->getKart(i)->getPosition());
        return result;
    }
    void TearDownGUI(BareRace* world) { world->setRaceGUI(nullptr); }

    TestEnv::GameDirs m_dirs;
    RecordingGUI m_gui;
};
} // namespace

TEST_F(LinearWorldTest, PositionsFollowTheDistanceDriven)
{
    // Distances of four karts and the positions they give (equal distances: the better start
    // position is ahead); a finished kart keeps its position.
    struct Case
    {
        std::vector<float> distances;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {{10, 40, 30, 20}, {4, 1, 2, 3}}, {{50, 50, 50, 50}, {1, 2, 3, 4}}, {{10, 30, 30, 5}, {3, 1, 2, 4}}};
    BareRace* world = start(4, 1, 3);
    for (const Case& c : cases)
    {
        for (unsigned int i = 0; i < 4; i++)
            world->kartInfo(i).m_overall_distance = c.distances[i];
        world->updateRacePosition();
        EXPECT_EQ(c.positions, positions(world));
        for (int p = 1; p <= 4; p++)
            EXPECT_EQ(p, world->getKartAtPosition(p)->getPosition());
    }
    EXPECT_EQ(nullptr, world->getKartAtPosition(0));
    EXPECT_EQ(nullptr, world->getKartAtPosition(5));

    // Kart 3 finishes first; kart 0 drives past everybody but stays behind the finished kart.
    world->kartInfo(3).m_overall_distance = 100.0f;
    world->updateRacePosition();
    world->getKart(3)->finishedRace(50.0f);
    world->kartInfo(0).m_overall_distance = 1000.0f;
    world->updateRacePosition();
    EXPECT_EQ(1, world->getKart(3)->getPosition());
    EXPECT_EQ(2, world->getKart(0)->getPosition());
    // An eliminated kart is passed by nobody and counts for nobody.
    world->getKart(1)->eliminate();
    world->updateRacePosition();
    EXPECT_EQ(3, world->getKart(2)->getPosition());
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, LapsMessagesAndTheFastestLap)
{
    // A three-lap race: crossings at clock times, the lap after it, and the message; the
    // final-lap fanfare starts with the final lap.
    UserConfigParams::m_music = true;
    BareRace* world = start(2, 1, 3);
    struct Crossing
    {
        float time;
        int lap;
        const char* message;
    };
    const Crossing crossings[] = {{0.5f, 0, nullptr}, {40.0f, 1, "Lap 2"}, {75.0f, 2, "Final lap!"}};
    for (const Crossing& c : crossings)
    {
        m_gui.messages.clear();
        world->setTime(c.time);
        world->newLap(1);
        EXPECT_EQ(c.lap, world->getLapForKart(1));
        EXPECT_FLOAT_EQ(c.time, world->getTimeAtLapForKart(1));
        if (c.message)
            EXPECT_EQ(1, m_gui.count(c.message)) << c.time;
        else
            EXPECT_EQ(0, m_gui.count("Final lap!") + m_gui.count("Lap 1") + m_gui.count("Lap 2")) << c.time;
        EXPECT_EQ(c.lap == 2, world->lastLapSfxPlayed()) << c.time;
    }
    // The first lap counts from the start of the race (40 s), the second took 35 s.
    EXPECT_FLOAT_EQ(35.0f, world->getFastestLap());
    EXPECT_FALSE(world->getKart(1)->hasFinishedRace());
    world->setTime(100.0f);
    world->newLap(1);
    EXPECT_TRUE(world->getKart(1)->hasFinishedRace());
    EXPECT_FLOAT_EQ(100.0f, world->getKart(1)->getFinishTime());
    EXPECT_EQ(1u, race_manager->getFinishedPlayers());
    // A finished kart's crossings change nothing.
    world->newLap(1);
    EXPECT_EQ(3, world->getLapForKart(1));
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, ZeroAndOneLapRaces)
{
    // One lap: the first crossing is the final lap, with no lap message and no fanfare.
    UserConfigParams::m_music = true;
    BareRace* world = start(2, 1, 1);
    world->newLap(0);
    EXPECT_EQ(1, m_gui.count("Final lap!"));
    EXPECT_EQ(0, m_gui.count("Lap 2"));
    EXPECT_FALSE(world->lastLapSfxPlayed());
    EXPECT_FALSE(world->getKart(0)->hasFinishedRace());
    world->setTime(30.0f);
    world->newLap(0);
    EXPECT_TRUE(world->getKart(0)->hasFinishedRace());
    TearDownGUI(world);
    delete World::m_world;

    // No laps: the first crossing finishes the kart.
    m_gui.messages.clear();
    world = start(2, 1, 0);
    world->setTime(3.0f);
    world->newLap(0);
    EXPECT_TRUE(world->getKart(0)->hasFinishedRace());
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, TheMusicSpeedsUpWhenTheLeaderIsLessThanThirtySecondsFromTheEnd)
{
    BareRace* world = start(2, 1, 1);
    world->setTime(100.0f);
    for (unsigned int i = 0; i < 2; i++)
        world->kartInfo(i).m_race_lap = 0; // the last lap of a one-lap race
    world->kartInfo(0).m_overall_distance = 0.2f;
    world->kartInfo(1).m_overall_distance = 0.6f;
    const struct
    {
        float leader_left, other_left;
        bool fast;
    } rows[] = {
        {31.0f, 1.0f, false}, // only the leader counts
        {30.5f, 20.0f, false},
        {29.5f, 40.0f, true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.leader_left);
        world->kartInfo(1).m_estimated_finish = 100.0f + r.leader_left;
        world->kartInfo(0).m_estimated_finish = 100.0f + r.other_left;
        world->updateRacePosition();
        ASSERT_EQ(1, world->getKart(1)->getPosition());
        EXPECT_EQ(r.fast, world->isFasterMusicActive());
    }
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, EstimatedFinishTimes)
{
    // Without a driveline the full distance counts as 1.
    BareRace* world = start(2, 1, 1);
    // A kart standing still: its position + 5940 s.
    world->setTime(10.0f);
    world->kartInfo(0).m_overall_distance = -world->getDistanceIncrease();
    EXPECT_FLOAT_EQ(world->getKart(0)->getPosition() + 5940.0f,
                    world->estimateFinishTimeForKart(world->getKart(0)));
    // Past the end but not finished: the clock plus the start position.
    world->kartInfo(1).m_overall_distance = 2.0f;
    EXPECT_FLOAT_EQ(10.0f + 2.0f, world->estimateFinishTimeForKart(world->getKart(1)));
    // At the clock's start the speed counts as 1.
    world->setTime(0.0f);
    world->kartInfo(1).m_overall_distance = 0.5f;
    EXPECT_FLOAT_EQ(0.5f, world->estimateFinishTimeForKart(world->getKart(1)));
    // Half way after 5 s at a constant speed: 5 s more.
    world->setTime(5.0f);
    world->kartInfo(1).m_overall_distance = 0.5f - world->getDistanceIncrease() + 0.5f;
    const float speed = (world->getDistanceIncrease() + world->kartInfo(1).m_overall_distance) / 5.0f;
    EXPECT_FLOAT_EQ((1.0f - world->kartInfo(1).m_overall_distance) / speed + 5.0f,
                    world->estimateFinishTimeForKart(world->getKart(1)));
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, IconTextsShowTheGapsAndFade)
{
    BareRace* world = start(3, 1, 3);
    world->setTime(30.0f);
    world->newLap(0);
    world->newLap(0); // kart 0 leads on lap 1, crossed at 30 s
    world->setTime(32.5f);
    world->newLap(1);
    world->newLap(1); // kart 1 on lap 1 too, 2.5 s behind
    world->newLap(2); // kart 2 still on lap 0
    world->setKartPosition(0, 1);
    world->setKartPosition(1, 2);
    world->setKartPosition(2, 3);
    std::vector<LinearWorld::KartDisplayInfo> info;
    world->getKartsDisplayInfo(&info);
    EXPECT_EQ(irr::core::stringw(" ") + StringUtils::timeToString(30.0f).c_str(), info[0].m_text);
    EXPECT_EQ(irr::core::stringw("+") + StringUtils::timeToString(2.5f).c_str(), info[1].m_text);
    EXPECT_EQ(irr::core::stringw("+") + StringUtils::timeToString(2.5f).c_str(), info[2].m_text);
    EXPECT_EQ(1, info[0].m_lap);
    // The colour turns from white to red over the race: lap 1 of 3 is half way.
    EXPECT_EQ(irr::video::SColor(255, 255, 127, 127), info[0].m_color);
    EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), info[2].m_color);
    // Five seconds after the crossings the leaders' texts are gone; the kart a lap behind keeps its gap.
    world->setTime(38.0f);
    world->getKartsDisplayInfo(&info);
    EXPECT_EQ(irr::core::stringw(), info[0].m_text);
    EXPECT_EQ(irr::core::stringw(), info[1].m_text);
    EXPECT_EQ(irr::core::stringw("+") + StringUtils::timeToString(8.0f).c_str(), info[2].m_text);
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, EndingEarlyPlacesTheUnfinishedKarts)
{
    // Kart 4 is the player (last in the list); ai1 finished first. Race positions before the end:
    // ai1 1st (finished), player 2nd, ai0 3rd, ai3 4th, ai2 5th.
    BareRace* world = start(5, 1, 3);
    world->setKartPosition(1, 1);
    world->getKart(1)->finishedRace(50.0f);
    world->setKartPosition(4, 2);
    world->setKartPosition(0, 3);
    world->setKartPosition(3, 4);
    world->setKartPosition(2, 5);
    world->setTime(60.0f);
    world->endRaceEarly();
    // The AI karts close the gap upwards; the player is placed last and eliminated.
    EXPECT_EQ((std::vector<int>{2, 1, 4, 3, 5}), positions(world));
    EXPECT_TRUE(world->getKart(4)->isEliminated());
    EXPECT_FALSE(world->getKart(4)->hasFinishedRace());
    for (unsigned int i : {0u, 2u, 3u})
        EXPECT_TRUE(world->getKart(i)->hasFinishedRace()) << i;
    EXPECT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase());
    TearDownGUI(world);
}

TEST_F(LinearWorldTest, RaceIsOverWhenEveryPlayerFinished)
{
    BareRace* world = start(4, 2, 1);
    world->setKartPosition(0, 1);
    world->getKart(0)->finishedRace(10.0f); // an AI kart
    EXPECT_FALSE(world->isRaceOver());
    world->setKartPosition(3, 2);
    world->getKart(3)->finishedRace(11.0f);
    EXPECT_FALSE(world->isRaceOver());
    world->setKartPosition(2, 3);
    world->getKart(2)->finishedRace(12.0f);
    EXPECT_TRUE(world->isRaceOver());
    EXPECT_EQ("STANDARD", world->getIdent());
    int type = -1, amount = -1;
    world->getDefaultCollectibles(&type, &amount);
    EXPECT_EQ(0, type);
    EXPECT_EQ(0, amount);
    TearDownGUI(world);
    delete World::m_world;

    // A time trial: zippers for every lap, no bonus boxes.
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TIME_TRIAL);
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_TIME_TRIAL, [] { return new BareRace(); });
    world = start(2, 1, 3);
    world->getDefaultCollectibles(&type, &amount);
    EXPECT_EQ(PowerupManager::POWERUP_ZIPPER, type);
    EXPECT_EQ(3, amount);
    EXPECT_FALSE(world->haveBonusBoxes());
    EXPECT_EQ("STD_TIMETRIAL", world->getIdent());
    TearDownGUI(world);
}
