// Story-mode races run headless with fixed steps on the shipped data: a challenge race that meets
// its requirement solves the challenge and opens its reward for good (also after a restart); one
// that misses it opens nothing; a won grand prix solves a grand-prix challenge.
#include "race_world_env.hpp"

#include "config/player_profile.hpp"
#include "karts/abstract_kart.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/saved_grand_prix.hpp"
#include "progression/unlock_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;
using RaceWorldEnv::TestRace;

namespace
{
class ChallengeRace : public ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_TIME_TRIAL, [] { return new TestRace(); });
        TestRace::rail = true;
        UserConfigParams::m_race_now = true;
        m_player = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(m_player);
        grand_prix_manager = new GrandPrixManager();
        grand_prix_manager->checkConsistency();
        startUnlockManager();
    }
    void TearDown() override
    {
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        UserConfigParams::m_all_players.deleteAll();
        UserConfigParams::m_saved_grand_prix_list.deleteAll();
        UserConfigParams::m_race_now = false;
        ShippedRace::TearDown();
    }

    /** The unlock manager over the shipped challenges, with Ann as the current player. Karts are
     *  not loaded here, so kart rewards are dropped with a message. */
    void startUnlockManager()
    {
        testing::internal::CaptureStderr();
        new UnlockManager();
        testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(m_player->getUniqueId());
    }
    static GameSlot* slot() { return unlock_manager->getCurrentGameSlot(); }

    /** Sets up the challenge at the difficulty with Ann's kart and the rail speeds, and starts it. */
    static void startChallenge(const std::string& id, RaceManager::Difficulty d, const std::vector<float>& speeds)
    {
        slot()->setCurrentChallenge(id);
        const ChallengeData* c = unlock_manager->getChallenge(id);
        ASSERT_NE(nullptr, c);
        c->setRace(d);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
        std::vector<std::string> ai;
        for (int i = 1; i < race_manager->getNumKartsSetting(); i++)
            ai.push_back("ai" + std::to_string(i));
        race_manager->setAIKartList(ai);
        TestRace::speeds = speeds;
        race_manager->startNew(false);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    }
    /** Runs the race until its results show. */
    static void runRace()
    {
        for (int frame = 0; frame < 60 * 400 && World::m_world &&
                            World::m_world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY;
             frame++)
            World::updateCurrentWorld(1.0f / 60.0f);
        ASSERT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, World::m_world->getPhase());
    }

    PlayerProfile* m_player = nullptr;
};
} // namespace

TEST_F(ChallengeRace, ATimeTrialWithinTheLimitOpensItsRewardForGoodAndOneTooSlowDoesNot)
{
    // "meadow_time": two laps of meadow alone, within 190 s at easy and 140 s at hard; it opens
    // the track "seaside".
    ASSERT_TRUE(slot()->isLocked("seaside"));
    // Two laps of meadow's centre line at 15 m/s take about 153 s.
    const float speed = 15.0f;

    startChallenge("meadow_time", RaceManager::DIFFICULTY_HARD, {speed});
    runRace();
    const AbstractKart* kart = World::m_world->getPlayerKart(0);
    ASSERT_NE(nullptr, kart);
    const float time = kart->getFinishTime();
    // The speed makes the time fall between the two limits.
    ASSERT_GT(time, 140.0f);
    ASSERT_LT(time, 190.0f);
    EXPECT_FALSE(unlock_manager->getChallenge("meadow_time")->isChallengeFulfilled());
    EXPECT_TRUE(slot()->isLocked("seaside"));
    EXPECT_FALSE(slot()->getChallenge("meadow_time")->isSolved(RaceManager::DIFFICULTY_HARD));
    race_manager->exitRace();

    startChallenge("meadow_time", RaceManager::DIFFICULTY_EASY, {speed});
    runRace();
    EXPECT_TRUE(unlock_manager->getChallenge("meadow_time")->isChallengeFulfilled());
    EXPECT_FALSE(slot()->isLocked("seaside"));
    EXPECT_TRUE(slot()->getChallenge("meadow_time")->isSolved(RaceManager::DIFFICULTY_EASY));
    ASSERT_EQ(1u, slot()->getRecentlyUnlocked().size());
    EXPECT_EQ("meadow_time", slot()->getRecentlyUnlocked()[0]->getId());
    race_manager->exitRace();

    // A restart reads the progress back.
    delete unlock_manager;
    startUnlockManager();
    EXPECT_FALSE(slot()->isLocked("seaside"));
    EXPECT_TRUE(slot()->getChallenge("meadow_time")->isSolved(RaceManager::DIFFICULTY_EASY));
    EXPECT_TRUE(slot()->getChallenge("meadow_time")->isActive(RaceManager::DIFFICULTY_MEDIUM));
    EXPECT_EQ(8, slot()->getPoints());
}

TEST_F(ChallengeRace, AHarderWinOfAChallengeWonBeforeRaisesThePointsAtOnceWithoutAReward)
{
    // "meadow_time" won at easy (8 points), then within the hard limit of 140 s (about 110 s).
    slot()->unlockFeature(slot()->getChallenge("meadow_time"), RaceManager::DIFFICULTY_EASY, true);
    slot()->computeActive();
    ASSERT_EQ(8, slot()->getPoints());
    ASSERT_TRUE(slot()->getRecentlyUnlocked().empty());

    startChallenge("meadow_time", RaceManager::DIFFICULTY_HARD, {21.0f});
    runRace();
    ASSERT_TRUE(unlock_manager->getChallenge("meadow_time")->isChallengeFulfilled())
        << World::m_world->getPlayerKart(0)->getFinishTime() << " s";
    EXPECT_TRUE(slot()->getChallenge("meadow_time")->isSolved(RaceManager::DIFFICULTY_HARD));
    // Its reward was open already: no reward scene follows, but the gold trophy counts now.
    EXPECT_TRUE(slot()->getRecentlyUnlocked().empty());
    EXPECT_EQ(10, slot()->getPoints()) << "the hard trophy's points replace the easy one's";
    EXPECT_EQ(1, slot()->getNumHardSolved());
    EXPECT_EQ(0, slot()->getNumEasySolved());
    race_manager->exitRace();
}

TEST_F(ChallengeRace, ARaceOfAnotherKindOrOnAnotherTrackSolvesNothing)
{
    // "jungle_race" needs three laps of jungle in the first three of four karts; the same race
    // with a lap less, or without the challenge chosen, does not count.
    startChallenge("jungle_race", RaceManager::DIFFICULTY_EASY, {30.0f, 30.0f, 30.0f, 60.0f});
    race_manager->exitRace();
    race_manager->setNumLaps(2);
    race_manager->startNew(false);
    runRace();
    EXPECT_FALSE(unlock_manager->getChallenge("jungle_race")->isChallengeFulfilled());
    EXPECT_FALSE(slot()->getChallenge("jungle_race")->isSolvedAtAnyDifficulty());
    race_manager->exitRace();

    slot()->setCurrentChallenge("");
    race_manager->setNumLaps(3);
    race_manager->startNew(false);
    runRace();
    // The race itself met the requirement, but no challenge was being played.
    EXPECT_TRUE(unlock_manager->getChallenge("jungle_race")->isChallengeFulfilled());
    EXPECT_FALSE(slot()->getChallenge("jungle_race")->isSolvedAtAnyDifficulty());
    race_manager->exitRace();
}

namespace
{
/** A race whose player drives faster than every computer kart, wherever the grid puts it. */
class PlayerFastRace : public TestRace
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int local_id, int global_id,
                             RaceManager::KartType type) override
    {
        speeds.assign((size_t)index + 1, 40.0f);
        speeds[(size_t)index] = type == RaceManager::KT_PLAYER ? 70.0f : 40.0f;
        return TestRace::createKart(ident, index, local_id, global_id, type);
    }
};
} // namespace

TEST_F(ChallengeRace, AGrandPrixWonAloneWithEnoughKartsSolvesItsChallenge)
{
    // A shortened "green_cup" (one lap each) that the player wins.
    const GrandPrixData* shipped = grand_prix_manager->getGrandPrix("green_cup");
    ASSERT_NE(nullptr, shipped);
    // The first cup is open to a new player; the next one is its reward.
    ASSERT_FALSE(slot()->isLocked("green_cup"));
    ASSERT_TRUE(slot()->isLocked("ember_cup"));

    race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new PlayerFastRace(); });
    slot()->setCurrentChallenge("green_cup");
    unlock_manager->getChallenge("green_cup")->setRace(RaceManager::DIFFICULTY_EASY);
    const size_t races = shipped->getAllTracks().size();
    race_manager->setGrandPrix(GrandPrixData("green_cup", "Green Cup", shipped->getAllTracks(),
                                             std::vector<int>(races, 1), std::vector<bool>(races, false)));
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
    race_manager->setAIKartList({"ai1", "ai2", "ai3"});
    race_manager->startNew(false);
    for (size_t race = 0; race < races; race++)
    {
        SCOPED_TRACE(race);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        runRace();
        race_manager->computeGPRanks();
        // The single races of a grand prix solve nothing.
        EXPECT_FALSE(unlock_manager->getChallenge("green_cup")->isChallengeFulfilled());
        EXPECT_FALSE(slot()->getChallenge("green_cup")->isSolvedAtAnyDifficulty());
        if (race + 1 < races)
            race_manager->next();
    }
    EXPECT_EQ(0, race_manager->getLocalPlayerGPRank(0));
    EXPECT_TRUE(unlock_manager->getChallenge("green_cup")->isGPFulfilled());
    race_manager->setEnergyTarget(3);
    race_manager->next(); // ends the grand prix
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_TRUE(slot()->getChallenge("green_cup")->isSolved(RaceManager::DIFFICULTY_EASY));
    EXPECT_FALSE(slot()->isLocked("ember_cup"));
    EXPECT_EQ(0, race_manager->getEnergyTarget());
    // Won at easy: not at medium, where it stays to be played.
    EXPECT_TRUE(slot()->getChallenge("green_cup")->isActive(RaceManager::DIFFICULTY_MEDIUM));
}
