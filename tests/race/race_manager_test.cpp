// Tests of the race manager: set-up, the kart list and grid, points and times, grand-prix ranks,
// saved grand prix, the end of a series and restarting a race.
#include "race/race_manager.hpp"

#include "race_test_doubles.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/saved_grand_prix.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using RaceDoubles::BareRace;

namespace
{
/** Each test: temporary folders with the file manager, the shipped game constants (for the points
 *  table), a user config, installed karts "bruno" to "pim", one active player, and a race manager whose
 *  normal races and grand prix run in BareRace worlds. */
class RaceManagerTest : public ::testing::Test
{
protected:
    // The order matters: the file manager comes first because the configs read files, and the
    // profile is in m_all_players before an active player is made from it. The race manager is
    // made last, and useBareRaces then registers its world factories, which belong to that one
    // object.
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        user_config = new UserConfig();
        m_profile = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(m_profile);
        StateManager::get()->createActivePlayer(m_profile, nullptr);
        // These settings and the BareRace counters and hook are static, so they outlive a test.
        // The grid test changes both settings; without the reset here its last case would decide
        // the grids of the tests that follow.
        UserConfigParams::m_gp_most_points_first.revertToDefaults();
        UserConfigParams::m_gp_player_last.revertToDefaults();
        race_manager = new RaceManager();
        useBareRaces();
        BareRace::inits = BareRace::resets = 0;
        BareRace::init_hook = nullptr;
    }
    // The world goes first, while the managers it was built with still exist. Active players are
    // reset before user_config is deleted, because that also deletes the profile they were created
    // from. The file manager stops last, as it started first.
    void TearDown() override
    {
        delete World::m_world;
        // Set only in tests that called loadShippedKarts. The karts are unloaded before their
        // manager is deleted, and the material manager created ahead of them is deleted after
        // them.
        if (kart_properties_manager)
        {
            kart_properties_manager->unloadAllKarts();
            delete kart_properties_manager;
            kart_properties_manager = nullptr;
            delete material_manager;
            material_manager = nullptr;
        }
        BareRace::init_hook = nullptr;
        delete race_manager;
        race_manager = nullptr;
        StateManager::get()->resetActivePlayers();
        delete user_config; // and the profiles and saved grand prix
        user_config = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }

    /** The shipped karts, known to the kart properties manager. */
    static void loadShippedKarts()
    {
        // Replaces the two null globals that TearDown deletes again. What loading prints to stderr
        // is captured and thrown away, so a failing load shows up through the check for "tilly".
        // ASSERT needs a void function, and a failure returns from this helper only.
        material_manager = new MaterialManager();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        testing::internal::CaptureStderr();
        kart_properties_manager->loadAllKarts(false);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(nullptr, kart_properties_manager->getKart("tilly"));
    }

    // startNew asks the factory of the current minor mode for its world, so a test that uses
    // another mode has to register one itself. A test that replaces race_manager also loses these
    // factories and can check lists but not start bare races.
    static void useBareRaces()
    {
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new BareRace(); });
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new BareRace(); });
    }

    /** `players` local players driving kart "p0", "p1", ... and AI karts "bruno", "kessa", ... */
    static void setUpKarts(int num_karts, int players)
    {
        // The player count is set before the kart infos that are indexed by it. The AI list gets
        // num_karts - players names: 5 karts with 3 players give "bruno" and "kessa". With more
        // players than karts, as in (1, 2), the loop does not run and the list is empty.
        race_manager->setNumLocalPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setLocalKartInfo(i, "p" + std::to_string(i));
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
        {
            // Takes a local player's info, adds the global id and stores it as the player's kart.
            // Local and global ids are equal here, which the start order test relies on when it
            // compares both with the same number.
            RemoteKartInfo info = race_manager->getLocalKartInfo(i);
            info.setGlobalPlayerId(i);
            race_manager->setPlayerKart(i, info);
        }
        race_manager->setNumKarts(num_karts);
        const std::vector<std::string> names = aiNames();
        std::vector<std::string> ai;
        // The names wrap around after the sixth, so a seventh AI kart would be "bruno" again.
        // Tests that look up karts by ident need at most six AI karts.
        for (int i = 0; i < num_karts - players; i++)
            ai.push_back(names[i % names.size()]);
        race_manager->setAIKartList(ai);
    }

    /** The AI karts of the tests, in order: shipped karts (the first three called a, b, c below). */
    static std::vector<std::string> aiNames()
    {
        return {"bruno", "kessa", "oskar", "tilly", "zorvek", "pim"};
    }

    // Builds three parallel lists with one entry per race. The parentheses matter:
    // std::vector<int>(races, 1) is `races` entries of 1, while braces would make a list of two
    // numbers.
    static GrandPrixData grandPrix(int races)
    {
        std::vector<std::string> tracks;
        for (int i = 0; i < races; i++)
            tracks.push_back("track" + std::to_string(i));
        return GrandPrixData("gp1", "Cup", tracks, std::vector<int>(races, 1),
                             std::vector<bool>(races, false));
    }

    // The cast is unchecked, so it holds only while the current world came from a BareRace
    // factory. Without a world it gives a null pointer.
    static BareRace* world() { return static_cast<BareRace*>(World::m_world); }

    // Lists the karts in the order of the race manager's status list, whose index is also the
    // kart's world id. From the second race of a grand prix this order is the sorted grid.
    static std::vector<std::string> idents()
    {
        std::vector<std::string> result;
        for (const RaceManager::KartStatus& status : race_manager->getKartStatus())
            result.push_back(status.m_ident);
        return result;
    }

    // Reads the file back from disk instead of asking the objects in memory, so the saved grand
    // prix test sees what was really written. The bytes are decoded first so that plain substrings
    // can be searched.
    std::string savedConfig() const
    {
        return TestEnv::decodeUtf32(TestEnv::readFile(user_config->getFilePath()));
    }

    // A member, so the folders exist before SetUp starts the file manager and are removed after
    // TearDown has stopped it.
    TestEnv::GameDirs m_dirs;
    // Not deleted by the fixture: it is in m_all_players, and deleting user_config frees it. Its
    // unique id is part of the key under which saved grand prix are found.
    PlayerProfile* m_profile = nullptr;
};
} // namespace

// Runs computeRandomKartList on a fresh manager for each case and checks the list by its rules,
// since random karts cannot be compared with fixed names. Neither a world nor a race is needed.
TEST_F(RaceManagerTest, RandomKartListFillsTheFieldWithAIKarts)
{
    loadShippedKarts();
    struct Case
    {
        int num_karts;
        int players;
        std::vector<std::string> default_list;
        std::string override_kart;
        size_t ai_karts;
        int num_karts_after;
    };
    // Two players in a field of 4 leave 2 AI karts. A field of 1 is too small for 2 players and
    // grows to 2, with no AI kart. Of three default karts only the first two fit into two places,
    // and in a field of 6 the one default kart is followed by four random ones.
    const Case cases[] = {{4, 2, {}, "", 2, 4},
                          {4, 2, {}, "pim", 2, 4},
                          {1, 2, {}, "", 0, 2},
                          {4, 2, {"oskar", "tilly", "zorvek"}, "", 2, 4},
                          {6, 1, {"oskar"}, "", 5, 6}};
    // setUpKarts works on the global race_manager, so the loop points it at a manager on the
    // stack. The fixture's own object must be deleted first or its pointer would be lost.
    delete race_manager;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.num_karts);
        RaceManager manager;
        race_manager = &manager;
        setUpKarts(c.num_karts, c.players);
        manager.setDefaultAIKartList(c.default_list);
        manager.setAIKartOverride(c.override_kart);
        manager.computeRandomKartList();
        // The checks below use the local object; the global is cleared before that object goes out
        // of scope at the end of the iteration and would leave it dangling.
        race_manager = nullptr;
        const std::vector<std::string>& list = manager.getAIKartList();
        EXPECT_EQ(c.ai_karts, list.size());
        EXPECT_EQ(c.num_karts_after, manager.getNumKartsSetting());
        for (size_t i = 0; i < list.size(); i++)
        {
            // An override fills every place. Otherwise the default karts keep their positions, and
            // a kart after them must occur exactly once in the whole list, so it may repeat
            // neither another random kart nor a default one.
            if (!c.override_kart.empty())
                EXPECT_EQ(c.override_kart, list[i]);
            else if (i < c.default_list.size())
                EXPECT_EQ(c.default_list[i], list[i]);
            else
                EXPECT_EQ(1u, std::count(list.begin(), list.end(), list[i]))
                    << "a random kart twice: " << list[i];
        }
    }
    // Puts a heap object back into the global, which the loop left null, so that TearDown finds
    // the kind of manager it expects to delete.
    race_manager = new RaceManager();
}

// A group with a single kart makes the random draw predictable, so here the complete lists can be
// compared. The group setting is static and is put back at the end.
TEST_F(RaceManagerTest, ComputerDriversDrawFromTheLastUsedGroupAndMayShareItsKarts)
{
    loadShippedKarts();
    const std::string saved_group = UserConfigParams::m_last_used_kart_group;
    // The player chose from a group of one kart: every computer driver that is not named in the
    // default list gets that kart, although other karts are free.
    UserConfigParams::m_last_used_kart_group = "villains";
    // Precondition of the expected lists: with a second kart in the group the draw would be random
    // again.
    ASSERT_EQ(std::vector<int>{kart_properties_manager->getKartId("zorvek")},
              kart_properties_manager->getKartsInGroup("villains"));
    struct Case
    {
        std::string player_kart;
        int num_karts;
        std::vector<std::string> default_list;
        std::vector<std::string> expected;
    };
    // With one player, 5 karts leave four places for "zorvek". With 4 karts the default "bruno"
    // takes the first of three places and the group fills the other two, repeating its kart.
    const Case cases[] = {
        {"pim", 5, {}, {"zorvek", "zorvek", "zorvek", "zorvek"}},
        {"pim", 4, {"bruno"}, {"bruno", "zorvek", "zorvek"}},
        // The group's only kart is the player's: the computer drivers drive it too.
        {"zorvek", 3, {}, {"zorvek", "zorvek"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.player_kart + " " + std::to_string(c.num_karts));
        delete race_manager;
        race_manager = new RaceManager();
        setUpKarts(c.num_karts, 1);
        // setUpKarts has named the player's kart "p0". Both the local info and the player entry
        // built from it are replaced, so that the manager sees the case's kart as taken by the
        // player.
        race_manager->setLocalKartInfo(0, c.player_kart);
        RemoteKartInfo info = race_manager->getLocalKartInfo(0);
        race_manager->setPlayerKart(0, info);
        race_manager->setDefaultAIKartList(c.default_list);
        race_manager->computeRandomKartList();
        EXPECT_EQ(c.expected, race_manager->getAIKartList());
    }
    UserConfigParams::m_last_used_kart_group = saved_group;
}

// The names are filtered when the list is set, against the loaded karts, and the remaining ones
// keep their order. The shipped karts must therefore be loaded before the call.
TEST_F(RaceManagerTest, UnknownDefaultAIKartsAreDropped)
{
    loadShippedKarts();
    race_manager->setDefaultAIKartList({"bruno", "nosuchkart", "kessa"});
    EXPECT_EQ((std::vector<std::string>{"bruno", "kessa"}), race_manager->getDefaultAIKartList());
}

// The status with fewer points is the smaller one, and with equal points the one with the longer
// time: a (10 points, 300 s) is below b (10 points, 290 s). An ascending sort thus puts the
// weakest kart first.
TEST_F(RaceManagerTest, KartStatusOrderLapsAndNames)
{
    RaceManager::KartStatus a("bruno", 0, -1, -1, 0, RaceManager::KT_AI);
    RaceManager::KartStatus b = a, c = a;
    a.m_score = 10;
    a.m_overall_time = 300.0f;
    b.m_score = 10;
    b.m_overall_time = 290.0f;
    c.m_score = 9;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(c < a);

    race_manager->setNumLaps(3);
    EXPECT_EQ(3, race_manager->getNumLaps());
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    // Follow the leader ignores the 3 laps set before and reports a number no race reaches,
    // because eliminations end it and not laps.
    EXPECT_EQ(9999, race_manager->getNumLaps());
    EXPECT_EQ(nullptr, RaceManager::getNameOf(RaceManager::MINOR_MODE_OVERWORLD));
    // Wrapped in stringw to compare the text; two wide string pointers would be compared by
    // address.
    EXPECT_EQ(irr::core::stringw(L"Normal Race"),
              irr::core::stringw(RaceManager::getNameOf(RaceManager::MINOR_MODE_NORMAL_RACE)));
}

// Three players among 5 karts take the places 2 to 4 in reverse, so place i belongs to player 4 -
// i: place 2 to player 2 and place 4 to player 0.
TEST_F(RaceManagerTest, StartNewPutsAIKartsFirstAndPlayersFromTheLast)
{
    setUpKarts(5, 3);
    race_manager->startNew(false);
    ASSERT_NE(nullptr, World::m_world);
    // One start creates and initialises one world and resets it once; the counters were set to 0
    // in SetUp.
    EXPECT_EQ(1, BareRace::inits);
    EXPECT_EQ(1, BareRace::resets);
    EXPECT_EQ((std::vector<std::string>{"bruno", "kessa", "p2", "p1", "p0"}), idents());
    const std::vector<RaceManager::KartStatus>& status = race_manager->getKartStatus();
    EXPECT_EQ(RaceManager::KT_AI, status[0].m_kart_type);
    EXPECT_EQ(-1, status[0].m_local_player_id);
    for (int i = 2; i < 5; i++)
    {
        EXPECT_EQ(RaceManager::KT_PLAYER, status[i].m_kart_type);
        EXPECT_EQ(4 - i, status[i].m_local_player_id);
        EXPECT_EQ(4 - i, status[i].m_global_player_id);
    }
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(i, status[i].m_gp_rank);
    EXPECT_EQ(5u, World::m_world->getNumKarts());
    EXPECT_EQ("", race_manager->getStartError());

    // Follow the leader: the leader (the first AI kart) takes no rank.
    delete World::m_world;
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    race_manager->startNew(false);
    // The ranks of the other karts move up by one, so the kart at index 1 has rank 0. Code that
    // uses a rank as an index into the status list would be off by one in this mode.
    EXPECT_EQ(-1, race_manager->getKartStatus()[0].m_gp_rank);
    EXPECT_EQ(0, race_manager->getKartStatus()[1].m_gp_rank);
}

// The player is kart 3, the last of four. The expected points come from the loaded table and not
// from fixed numbers, so a change of the shipped values does not break the test.
TEST_F(RaceManagerTest, FinishedKartsBookPointsAndTimes)
{
    setUpKarts(4, 1);
    race_manager->startNew(false);
    // Points of the shipped table for 4 karts.
    std::vector<int> points;
    qvr_config->getAllScores(&points, 4);
    ASSERT_EQ(4u, points.size());
    // Kart 3 wins and kart 1 is second; karts 0 and 2 are still driving. In a first race the
    // overall time equals the race time.
    world()->finishInOrder({3, 1}, {61.5f, 63.0f});
    EXPECT_EQ(points[0], race_manager->getKartScore(3));
    EXPECT_EQ(points[1], race_manager->getKartScore(1));
    EXPECT_FLOAT_EQ(61.5f, race_manager->getKartRaceTime(3));
    EXPECT_FLOAT_EQ(61.5f, race_manager->getOverallTime(3));
    EXPECT_EQ(2u, race_manager->getFinishedKarts());
    EXPECT_EQ(1u, race_manager->getFinishedPlayers());
    EXPECT_TRUE(world()->isRaceOver()); // the only player finished

    // A position outside the points table (not ranked) books no points, only the time.
    World::m_world->getKart(0)->setPosition(-1);
    // The position must be set before finishedRace, which books the points for the position held
    // at that moment.
    World::m_world->getKart(0)->finishedRace(70.0f);
    World::m_world->getKart(2)->setPosition(9);
    World::m_world->getKart(2)->finishedRace(80.0f);
    EXPECT_EQ(0, race_manager->getKartScore(0));
    EXPECT_EQ(0, race_manager->getKartScore(2));
    EXPECT_FLOAT_EQ(80.0f, race_manager->getOverallTime(2));
}

// The same finish, p0 before oskar, kessa and bruno, gives a different second grid for each
// setting. Most points first repeats that order, its opposite reverses it, and player last moves
// only p0 to the end.
TEST_F(RaceManagerTest, GridOfTheFollowingRacesOfAGrandPrix)
{
    // Race 1 finishing order (world ids) and the grid of race 2 for each start-order setting.
    struct Case
    {
        bool most_points_first;
        bool player_last;
        std::vector<std::string> grid;
    };
    const Case cases[] = {{true, false, {"p0", "oskar", "kessa", "bruno"}},
                          {false, false, {"bruno", "kessa", "oskar", "p0"}},
                          {true, true, {"oskar", "kessa", "bruno", "p0"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.most_points_first) + std::to_string(c.player_last));
        UserConfigParams::m_gp_most_points_first = c.most_points_first;
        UserConfigParams::m_gp_player_last = c.player_last;
        setUpKarts(4, 1);
        race_manager->startGP(grandPrix(3), false, false);
        ASSERT_EQ((std::vector<std::string>{"bruno", "kessa", "oskar", "p0"}), idents());
        // The single race keeps its order; the grid is only sorted from the second race on.
        world()->finishInOrder({3, 2, 1, 0}, {60, 61, 62, 63});
        race_manager->next();
        EXPECT_EQ(1, race_manager->getTrackNumber());
        EXPECT_EQ(c.grid, idents());
        // Leaving the race keeps the saved grand prix that next() wrote. The loop removes records
        // until none is found under this key (difficulty 2, 4 karts, 1 player), so the next case
        // begins without one.
        race_manager->exitRace(true);
        for (SavedGrandPrix* gp = SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 4, 1); gp;
             gp = SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 4, 1))
            gp->remove();
    }
}

// No race is finished here: the points and times enter through a saved record, and the ranks are
// computed from them directly.
TEST_F(RaceManagerTest, GrandPrixRanksByPointsThenTime)
{
    // Points and overall times per kart (three AI karts, then the player), and the ranks expected.
    struct Case
    {
        const char* name;
        RaceManager::MinorRaceModeType mode;
        std::vector<int> points;
        std::vector<float> times;
        std::vector<int> ranks;
    };
    // In the first case two karts have 6 points, and 110 s beats 120 s, so the third kart gets
    // rank 1 and the second rank 2. In the last case the leader has -1 and the others rank by 8, 5
    // and 3 points.
    const Case cases[] = {
        {"points then time",
         RaceManager::MINOR_MODE_NORMAL_RACE,
         {10, 6, 6, 3},
         {100, 120, 110, 130},
         {0, 2, 1, 3}},
        {"equal in both: the earliest ends last",
         RaceManager::MINOR_MODE_NORMAL_RACE,
         {5, 5, 5, 9},
         {100, 100, 100, 50},
         {3, 1, 2, 0}},
        {"leader of follow the leader",
         RaceManager::MINOR_MODE_FOLLOW_LEADER,
         {0, 3, 8, 5},
         {0, 10, 20, 30},
         {-1, 2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The standings come in as a saved grand prix that is continued.
        std::vector<RaceManager::KartStatus> standings;
        for (int i = 0; i < 4; i++)
        {
            const bool player = i == 3;
            standings.emplace_back(player ? "p0" : aiNames()[i], 0, player ? 0 : -1, player ? 0 : -1, i,
                                   player ? RaceManager::KT_PLAYER : RaceManager::KT_AI);
            standings.back().m_score = c.points[i];
            standings.back().m_overall_time = c.times[i];
        }
        // The list owns the record from here on. It belongs to difficulty 2 and one player and
        // says that race index 1 comes next, so startGP with its last argument true continues
        // there.
        UserConfigParams::m_saved_grand_prix_list.push_back(
            new SavedGrandPrix(m_profile->getUniqueId(), "gp1", 2, 1, 1, standings));
        race_manager->setMinorMode(c.mode);
        setUpKarts(4, 1);
        race_manager->startGP(grandPrix(2), false, true);
        ASSERT_NE(nullptr, World::m_world);
        EXPECT_EQ(1, race_manager->getTrackNumber());
        race_manager->computeGPRanks();
        // The grid of the continued race is sorted: the karts are found by ident.
        std::map<std::string, int> expected;
        for (unsigned int i = 0; i < 4; i++)
            expected[standings[i].m_ident] = c.ranks[i];
        // The fixed ranks of this case assume one order among equal karts. The order in the grid
        // decides, so the expected ranks are rebuilt from the live list; p0 keeps rank 0 with its
        // 9 points.
        if (c.mode == RaceManager::MINOR_MODE_NORMAL_RACE && c.points[0] == c.points[1] &&
            c.points[1] == c.points[2])
        {
            // Equal in points and time: the one earliest in the (sorted) grid ends last, the others
            // keep their order.
            std::vector<std::string> tied;
            for (unsigned int i = 0; i < 4; i++)
                if (race_manager->getKartIdent(i) != "p0")
                    tied.push_back(race_manager->getKartIdent(i));
            expected[tied[1]] = 1;
            expected[tied[2]] = 2;
            expected[tied[0]] = 3;
        }
        for (unsigned int i = 0; i < 4; i++)
            EXPECT_EQ(expected[race_manager->getKartIdent(i)], race_manager->getKartGPRank(i))
                << race_manager->getKartIdent(i);
        // The reverse lookup, from rank to kart. Ranks 0 to 2 exist in all three cases, as the
        // leader case has only these besides -1.
        for (int rank = 0; rank < 3; rank++)
        {
            AbstractKart* kart = race_manager->getKartWithGPRank(rank);
            ASSERT_NE(nullptr, kart);
            EXPECT_EQ(rank, expected[race_manager->getKartIdent(kart->getWorldKartId())]);
        }
        // A rank nobody holds gives a null kart, and a local player who does not exist gives rank
        // -1, so callers have to check both.
        EXPECT_EQ(nullptr, race_manager->getKartWithGPRank(7));
        EXPECT_EQ(expected["p0"], race_manager->getLocalPlayerGPRank(0));
        EXPECT_EQ(-1, race_manager->getLocalPlayerGPRank(5));
        race_manager->exitRace(true);
        // The cases share one key, so a record left behind could be continued by the next case in
        // place of its own.
        SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 4, 1)->remove();
    }
}

// Follows one record through four races: written after the first, rewritten after the second, kept
// when the race is left, ignored at another difficulty, continued, and removed at the end.
TEST_F(RaceManagerTest, SavedGrandPrixIsWrittenContinuedAndRemoved)
{
    loadShippedKarts();
    setUpKarts(5, 2);
    race_manager->startGP(grandPrix(4), false, false);
    world()->finishInOrder({4, 0, 1, 2, 3}, {60, 61, 62, 63, 64});
    race_manager->next();
    std::string config = savedConfig();
    const size_t first = config.find("<SavedGP");
    ASSERT_NE(std::string::npos, first) << config;
    EXPECT_EQ(std::string::npos, config.find("<SavedGP", first + 1));
    // last_track is the index of the race to drive next: 1 after one finished race, 2 after two.
    EXPECT_NE(std::string::npos, config.find("last_track=\"1\"", first));
    EXPECT_NE(std::string::npos, config.find("player_karts=\"2\"", first));
    size_t karts = 0;
    for (size_t pos = config.find("<Kart", first); pos != std::string::npos;
         pos = config.find("<Kart", pos + 1))
        karts++;
    EXPECT_EQ(5u, karts);
    EXPECT_NE(std::string::npos, config.find("local_player_id=\"-1\"", first));

    world()->finishInOrder({0, 1, 2, 3, 4}, {60, 61, 62, 63, 64});
    race_manager->next();
    config = savedConfig();
    EXPECT_EQ(std::string::npos, config.find("<SavedGP", config.find("<SavedGP") + 1))
        << "rewritten, not added";
    EXPECT_NE(std::string::npos, config.find("last_track=\"2\""));
    // A copy, because the live list changes as soon as other grands prix are started below.
    const std::vector<RaceManager::KartStatus> saved_standings = race_manager->getKartStatus();
    race_manager->exitRace(true); // abandoned: the record stays
    ASSERT_NE(nullptr, SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 5, 2));

    // Another difficulty neither finds nor removes it.
    race_manager->setDifficulty(RaceManager::DIFFICULTY_EASY);
    // Other opponents are set on purpose. If the later continuation brings back the saved idents,
    // they must have come from the record and not from this list.
    race_manager->setAIKartList({"pim", "zorvek", "tilly"});
    race_manager->startGP(grandPrix(4), false, true);
    EXPECT_EQ(0, race_manager->getTrackNumber());
    race_manager->exitRace(true);
    ASSERT_NE(nullptr, SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 5, 2));

    // Continuing restores the opponents, the points and the times, at race index 2.
    race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
    race_manager->setAIKartList({"pim", "zorvek", "tilly"});
    race_manager->startGP(grandPrix(4), false, true);
    EXPECT_EQ(2, race_manager->getTrackNumber());
    for (unsigned int i = 0; i < 5; i++)
    {
        // The grid is sorted for race 3: find each saved kart by ident.
        const auto& live = race_manager->getKartStatus();
        const auto it = std::find_if(live.begin(), live.end(),
                                     [&](const RaceManager::KartStatus& s)
                                     { return s.m_ident == saved_standings[i].m_ident; });
        ASSERT_NE(live.end(), it) << saved_standings[i].m_ident;
        EXPECT_EQ(saved_standings[i].m_score, it->m_score);
        EXPECT_FLOAT_EQ(saved_standings[i].m_overall_time, it->m_overall_time);
    }

    // Completing the grand prix removes the record and names the scene.
    world()->finishInOrder({0, 1, 2, 3, 4}, {60, 61, 62, 63, 64});
    race_manager->next();
    world()->finishInOrder({0, 1, 2, 3, 4}, {60, 61, 62, 63, 64});
    // The ranks are computed before the last next(), because the end scene is chosen from them.
    race_manager->computeGPRanks();
    race_manager->next();
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ(0, race_manager->getTrackNumber());
    EXPECT_EQ(nullptr, SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 5, 2));
    EXPECT_NE(RaceManager::GP_END_NONE, race_manager->getGPEndScene());

    // Starting afresh while a record exists removes it before the first race.
    UserConfigParams::m_saved_grand_prix_list.push_back(
        new SavedGrandPrix(m_profile->getUniqueId(), "gp1", 2, 2, 3, saved_standings));
    // The last argument is false: although the record points at race index 3, the series starts at
    // 0 and the record is gone.
    race_manager->startGP(grandPrix(4), false, false);
    EXPECT_EQ(0, race_manager->getTrackNumber());
    EXPECT_EQ(nullptr, SavedGrandPrix::getSavedGP(m_profile->getUniqueId(), "gp1", 2, 5, 2));
}

// The record stands at race index 1 of 2, so the continued race is the last one and a single
// next() ends the series. That also removes the record, and the next case needs no clean-up.
TEST_F(RaceManagerTest, TheEndOfAGrandPrixShowsWinnersOrLosers)
{
    // Final ranks of the three AI karts and the player, and the scene with its karts.
    struct Case
    {
        std::vector<int> points;
        RaceManager::GPEndScene scene;
        std::vector<std::string> karts;
    };
    // With 9 points the player wins, and the scene shows the best three in rank order; "bruno"
    // with 1 point is left out. With 1 point the player is fourth, and the losing scene shows the
    // player's kart alone.
    const Case cases[] = {{{1, 2, 3, 9}, RaceManager::GP_END_WIN, {"p0", "oskar", "kessa"}},
                          {{7, 8, 9, 1}, RaceManager::GP_END_LOSE, {"p0"}}};
    for (const Case& c : cases)
    {
        std::vector<RaceManager::KartStatus> standings;
        for (int i = 0; i < 4; i++)
        {
            const bool player = i == 3;
            standings.emplace_back(player ? "p0" : aiNames()[i], 0, player ? 0 : -1, player ? 0 : -1, i,
                                   player ? RaceManager::KT_PLAYER : RaceManager::KT_AI);
            standings.back().m_score = c.points[i];
        }
        UserConfigParams::m_saved_grand_prix_list.push_back(
            new SavedGrandPrix(m_profile->getUniqueId(), "gp1", 2, 1, 1, standings));
        setUpKarts(4, 1);
        race_manager->startGP(grandPrix(2), false, true);
        race_manager->computeGPRanks();
        race_manager->next();
        EXPECT_EQ(c.scene, race_manager->getGPEndScene());
        EXPECT_EQ(c.karts, race_manager->getGPEndKarts());
    }

    // No human kart at all: the default kart stands in for the losers.
    testing::internal::CaptureStderr();
    // Without players the search for a human winner or loser finds nobody, which is reported on
    // stderr; hence the capture around the whole series.
    setUpKarts(3, 0);
    race_manager->startGP(grandPrix(1), false, false);
    race_manager->computeGPRanks();
    race_manager->next();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("no winners and no losers"));
    EXPECT_EQ(RaceManager::GP_END_LOSE, race_manager->getGPEndScene());
    EXPECT_EQ(std::vector<std::string>{std::string(UserConfigParams::m_default_kart)},
              race_manager->getGPEndKarts());
}

// The player is kart 2 and wins, yet no end scene follows, since scenes belong to grands prix. The
// count of one init shows that next() did not start a second world.
TEST_F(RaceManagerTest, SingleRaceEndsAfterOneRaceWithoutScene)
{
    setUpKarts(3, 1);
    race_manager->startSingleRace("track0", 2, false);
    EXPECT_EQ(RaceManager::MAJOR_MODE_SINGLE, race_manager->getMajorMode());
    EXPECT_EQ(2, race_manager->getNumLaps());
    world()->finishInOrder({2, 0, 1}, {60, 61, 62});
    race_manager->next();
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ(0, race_manager->getTrackNumber());
    EXPECT_EQ(RaceManager::GP_END_NONE, race_manager->getGPEndScene());
    EXPECT_EQ(1, BareRace::inits);
}

TEST_F(RaceManagerTest, RerunRestoresThePointsFromBeforeTheRace)
{
    setUpKarts(3, 1);
    race_manager->startGP(grandPrix(3), false, false);
    world()->finishInOrder({0, 1, 2}, {60, 70, 80});
    race_manager->next();
    const std::vector<std::string> grid = idents();
    // World ids change when the grid is sorted for the second race, so "bruno" is looked up again
    // by ident.
    const int index = (int)(std::find(grid.begin(), grid.end(), "bruno") - grid.begin());
    const float time_before = race_manager->getOverallTime(index);
    // Only this kart finishes. It had 60 s from the first race, so its overall time becomes 110 s,
    // and the rerun has to bring it back to 60 s.
    world()->finishInOrder({(unsigned int)index}, {50});
    EXPECT_GT(race_manager->getKartScore(index), race_manager->getKartPrevScore(index));
    EXPECT_FLOAT_EQ(time_before + 50.0f, race_manager->getOverallTime(index));
    const int resets = BareRace::resets;
    // The running world is reset and not rebuilt: the score returns to the one before this race,
    // the time booked in it is taken off again, and the kart is no longer finished.
    race_manager->rerunRace();
    EXPECT_EQ(resets + 1, BareRace::resets);
    EXPECT_EQ(race_manager->getKartPrevScore(index), race_manager->getKartScore(index));
    EXPECT_FLOAT_EQ(time_before, race_manager->getOverallTime(index));
    EXPECT_FALSE(World::m_world->getKart(index)->hasFinishedRace());
}

// A failed start does not throw to the caller. It leaves a null world and a text in getStartError,
// which callers must check after startNew.
TEST_F(RaceManagerTest, ARaceThatCannotStartLeavesNoWorld)
{
    setUpKarts(3, 1);
    // A mode without a world.
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, nullptr);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
    race_manager->startNew(false);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ("Could not create given race mode.", race_manager->getStartError());

    // A world whose loading fails (a broken track) is deleted and the message kept.
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    // The hook throws while the world is being initialised, when the object already exists. The
    // message is kept unchanged, with its line break.
    BareRace::init_hook = [] { throw std::runtime_error("Track 'nowhere' not found.\n"); };
    race_manager->startNew(false);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ("Track 'nowhere' not found.\n", race_manager->getStartError());

    // The next start works again.
    BareRace::init_hook = nullptr;
    // The hook has to be cleared first because it is static and would throw again. A successful
    // start also empties the error text of the one before.
    race_manager->startNew(false);
    EXPECT_NE(nullptr, World::m_world);
    EXPECT_EQ("", race_manager->getStartError());
}
