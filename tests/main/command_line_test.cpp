// The command line's two passes, on the settings and switches they change.
#include "utils/command_line.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "main_loop.hpp"
#include "network/network_manager.hpp"
#include "race/demo_world.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/** Runs a pass on "quavaro" followed by `args`. */
template <typename Pass> bool runPass(Pass pass, std::vector<std::string> args, int& exit_code)
{
    // As in main(), index 0 holds the program's name. The insertion must come before the pointers
    // are taken, since it moves the strings and would leave earlier pointers invalid.
    args.insert(args.begin(), "quavaro");
    std::vector<char*> argv;
    // Taken by reference, as data() of a copy would dangle once the loop body ends. The strings
    // belong to `args`, a copy of the caller's list, so the pointers hold until runPass() returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return pass(int(args.size()), argv.data(), exit_code);
}

/** Keeps the settings and switches the passes change, and the managers the second pass needs. */
class CommandLine : public ::testing::Test
{
protected:
    // The settings are static and outlive the fixture, so their values are read before a pass can
    // change them. The managers are made anew, so no test sees the race another one set up.
    void SetUp() override
    {
        m_log_level = Log::m_min_log_level;
        m_width = UserConfigParams::m_width;
        m_height = UserConfigParams::m_height;
        m_fullscreen = UserConfigParams::m_fullscreen;
        m_num_karts = UserConfigParams::m_num_karts;
        m_sfx = UserConfigParams::m_sfx;
        m_music = UserConfigParams::m_music;
        m_xmas = UserConfigParams::m_xmas_mode;
        m_port = UserConfigParams::m_server_port;
        m_address = UserConfigParams::m_server_address;
        qvr_config = new QVRConfig();
        // The upper limit for the number of karts; the 20 that tests expect for inputs of 21 and
        // 99 comes from here.
        qvr_config->m_max_karts = 20;
        race_manager = new RaceManager();
        network_manager = new NetworkManager();
    }
    // The managers go in reverse order of creation and their globals are cleared, so no pointer to
    // a deleted one is left. Saved settings get their old values back, while the start flags, the
    // profile mode and the fixed step go to fixed defaults. A test that changes yet another
    // setting has to put it back itself.
    void TearDown() override
    {
        delete network_manager;
        network_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        Log::m_min_log_level = m_log_level;
        UserConfigParams::m_width = m_width;
        UserConfigParams::m_height = m_height;
        UserConfigParams::m_fullscreen = m_fullscreen;
        UserConfigParams::m_blacklist_res.clear();
        UserConfigParams::m_num_karts = m_num_karts;
        UserConfigParams::m_sfx = m_sfx;
        UserConfigParams::m_music = m_music;
        UserConfigParams::m_xmas_mode = m_xmas;
        UserConfigParams::m_server_port = m_port;
        UserConfigParams::m_server_address = m_address;
        UserConfigParams::m_no_start_screen = false;
        UserConfigParams::m_race_now = false;
        ProfileWorld::m_profile_mode = ProfileWorld::PROFILE_NONE;
        ProfileWorld::m_no_graphics = false;
        MainLoop::setFixedStep(0.0f);
        restoreSoundSettings();
    }

    bool first(const std::vector<std::string>& args)
    {
        return runPass(handleCmdLinePreliminary, args, m_exit);
    }
    bool second(const std::vector<std::string>& args) { return runPass(handleCmdLine, args, m_exit); }

    // Neither 0 nor 1, the statuses the tests expect, so a pass that leaves it untouched is
    // noticed.
    int m_exit = -1;
    int m_log_level = 0;
    int m_width = 0, m_height = 0, m_num_karts = 0, m_xmas = 0, m_port = 0;
    std::string m_address;
    bool m_fullscreen = false, m_sfx = true, m_music = true;
};
} // namespace

TEST_F(CommandLine, TheLogLevelTakesZeroToFiveAndIgnoresOtherValues)
{
    ASSERT_TRUE(first({"--log=0"}));
    EXPECT_EQ(0, Log::m_min_log_level);
    ASSERT_TRUE(first({"--log=5"}));
    EXPECT_EQ(5, Log::m_min_log_level);
    // A number out of range is ignored, not refused: the pass still returns true and the level
    // stays at 5. A value that is no number, like "--log=abc", does end start-up, as the table of
    // boundaries below shows.
    for (const char* bad : {"--log=6", "--log=-1"})
    {
        ASSERT_TRUE(first({bad}));
        EXPECT_EQ(5, Log::m_min_log_level) << bad;
    }
}

TEST_F(CommandLine, TheScreenSizeIsTakenUnlessBlacklistedInFullscreen)
{
    ASSERT_TRUE(first({"-s", "1024x768"}));
    EXPECT_EQ(1024, int(UserConfigParams::m_width));
    EXPECT_EQ(768, int(UserConfigParams::m_height));
    EXPECT_EQ(1024, int(UserConfigParams::m_prev_width));

    UserConfigParams::m_blacklist_res.push_back("800x600");
    UserConfigParams::m_fullscreen = true;
    // The pass succeeds but drops the blacklisted size, so the width stays at 1024.
    ASSERT_TRUE(first({"--screensize", "800x600"}));
    EXPECT_EQ(1024, int(UserConfigParams::m_width));
    // The size is still blacklisted, but full screen is switched off on the same line, so now it
    // is taken.
    ASSERT_TRUE(first({"--windowed", "--screensize", "800x600"}));
    EXPECT_EQ(800, int(UserConfigParams::m_width));
    EXPECT_FALSE(UserConfigParams::m_fullscreen);
}

TEST_F(CommandLine, ListingOptionsSwitchGraphicsOffInTheFirstPass)
{
    ASSERT_TRUE(first({"--list-karts"}));
    EXPECT_TRUE(ProfileWorld::m_no_graphics);
    EXPECT_TRUE(UserConfigParams::m_log_errors_to_console);
}

TEST_F(CommandLine, HelpAndVersionEndTheFirstPassWithSuccess)
{
    for (const char* option : {"--help", "-h", "-help", "--version", "-v"})
    {
        // Reset for each option; otherwise the 0 left by the one before would hide a pass that
        // sets no status.
        m_exit = -1;
        // False together with status 0 means that the program stops here, but not because of a
        // failure.
        EXPECT_FALSE(first({"--log=0", option})) << option;
        EXPECT_EQ(0, m_exit) << option;
    }
}

TEST_F(CommandLine, TheSecondPassSkipsWhatTheFirstHandledWithItsValue)
{
    // The second pass must know which of these options take a separate value. Skipping
    // "--trackdir" alone would leave "/nowhere" to be read as an argument of its own, and a bare
    // word is refused, as "plain" is in the next test. The -psn_ argument is one that macOS can
    // add to programs it starts.
    EXPECT_TRUE(second({"--log=3", "--trackdir", "/nowhere", "-s", "640x480", "--xmas=1", "-psn_0_4711"}));
    EXPECT_EQ(0, m_exit);
}

TEST_F(CommandLine, UnknownOrIncompleteArgumentsAreInvalidParameters)
{
    // Different kinds of failure: an unknown option, options whose value is missing, a name that
    // merely starts like a known one, and a word without a dash.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--kart"}, {"--versionx"}, {"--laps"}, {"plain"}})
    {
        m_exit = -1;
        EXPECT_FALSE(second(args)) << args[0];
        EXPECT_EQ(1, m_exit) << args[0];
    }
}

TEST_F(CommandLine, EveryNumericOptionAtItsBoundaries)
{
    // One rule: a value that is no whole number, or below the option's least value, ends start-up
    // with exit status 1; above the largest value it is refused too, except for the number of
    // karts, which is reduced to the maximum. Options that name one of a few values (difficulty,
    // race type) ignore other numbers with a warning.
    const float idle_time = DemoWorld::m_max_idle_time;
    // Like the idle time, these are settings the fixture does not keep, so they are written back
    // after the loop. The loop uses EXPECT checks, which go on after a failure; an ASSERT in it
    // would leave the function and skip that.
    const int demo_karts = DemoWorld::m_num_karts;
    const int demo_laps = ProfileWorld::m_num_laps;
    const int track_debug = UserConfigParams::m_track_debug;
    const int animations = UserConfigParams::m_show_steering_animations;
    const int camera_style = UserConfigParams::m_camera_style;
    const bool gfx = UserConfigParams::m_graphical_effects;
    enum Pass
    {
        FIRST,
        SECOND
    };
    // The lambdas look a value up when they are called, after the pass has run, not when the table
    // is built.
    const auto difficulty = [] { return int(race_manager->getDifficulty()); };
    const auto minor_mode = [] { return int(race_manager->getMinorMode()); };
    const auto laps = [] { return race_manager->getNumLaps(); };
    const auto karts = [] { return int(UserConfigParams::m_num_karts); };
    const auto port = [] { return int(UserConfigParams::m_server_port); };
    const struct
    {
        Pass pass;
        // Where an option is given twice, the first sets a known value. "--mode 3 --mode 0" shows
        // that the later one counts, and "--mode 2 --mode 4" must end at hard, which shows that
        // the 4 was ignored and not replaced by some default.
        std::vector<std::string> args;
        // Whether the pass returns true. Numbers that are ignored or reduced count as accepted
        // too, as when 21 karts become 20. 99999999999, which is beyond a 32-bit int, is refused
        // instead of reduced.
        bool accepted;
        std::function<int()> read; // what an accepted line set
        // A whole number, so a reader scales fractions: an idle time of 2.5 is read as 25.
        int expected;
    } cases[] = {
        {SECOND, {"--numkarts", "1"}, true, karts, 1},
        {SECOND, {"-k", "20"}, true, karts, 20},
        {SECOND, {"--numkarts", "21"}, true, karts, 20},
        {SECOND, {"--numkarts", "0"}, false, nullptr, 0},
        {SECOND, {"--numkarts", "-1"}, false, nullptr, 0},
        {SECOND, {"--numkarts", "abc"}, false, nullptr, 0},
        {SECOND, {"--numkarts", "3x"}, false, nullptr, 0},
        {SECOND, {"--numkarts", "99999999999"}, false, nullptr, 0},
        {SECOND, {"--laps", "0"}, true, laps, 0},
        {SECOND, {"--laps", "7"}, true, laps, 7},
        {SECOND, {"--laps", "-5"}, false, nullptr, 0},
        {SECOND, {"--laps", "abc"}, false, nullptr, 0},
        {SECOND, {"--laps", ""}, false, nullptr, 0},
        {SECOND, {"--mode", "3", "--mode", "0"}, true, difficulty, RaceManager::DIFFICULTY_EASY},
        {SECOND, {"--mode", "0", "--mode", "3"}, true, difficulty, RaceManager::DIFFICULTY_BEST},
        {SECOND, {"--mode", "2", "--mode", "4"}, true, difficulty, RaceManager::DIFFICULTY_HARD},
        {SECOND, {"--mode", "2", "--mode", "-1"}, true, difficulty, RaceManager::DIFFICULTY_HARD},
        {SECOND, {"--mode", "x"}, false, nullptr, 0},
        {SECOND, {"--type", "1", "--type", "0"}, true, minor_mode, RaceManager::MINOR_MODE_NORMAL_RACE},
        {SECOND, {"--type", "0", "--type", "2"}, true, minor_mode, RaceManager::MINOR_MODE_FOLLOW_LEADER},
        {SECOND, {"--type", "1", "--type", "6"}, true, minor_mode, RaceManager::MINOR_MODE_TIME_TRIAL},
        {SECOND, {"--type", "1", "--type", "-1"}, true, minor_mode, RaceManager::MINOR_MODE_TIME_TRIAL},
        {SECOND, {"--type", "1.5"}, false, nullptr, 0},
        {SECOND, {"--profile-laps=0"}, true, laps, 0},
        {SECOND, {"--profile-laps=-2"}, false, nullptr, 0},
        {SECOND, {"--profile-laps=two"}, false, nullptr, 0},
        {SECOND, {"--profile-time=0"}, true, [] { return int(ProfileWorld::m_time); }, 0},
        {SECOND, {"--profile-time=-1"}, false, nullptr, 0},
        {SECOND, {"--demo-laps", "0"}, true, [] { return ProfileWorld::m_num_laps; }, 0},
        {SECOND, {"--demo-laps", "-1"}, false, nullptr, 0},
        {SECOND, {"--demo-karts", "1"}, true, [] { return DemoWorld::m_num_karts; }, 1},
        {SECOND, {"--demo-karts", "99"}, true, [] { return DemoWorld::m_num_karts; }, 20},
        {SECOND, {"--demo-karts", "0"}, false, nullptr, 0},
        {SECOND, {"--demo-mode", "2.5"}, true, [] { return int(DemoWorld::m_max_idle_time * 10); }, 25},
        {SECOND, {"--demo-mode", "-1"}, false, nullptr, 0},
        {SECOND, {"--demo-mode", "soon"}, false, nullptr, 0},
        {SECOND, {"--port=0"}, true, port, 0},
        {SECOND, {"--port=65535"}, true, port, 65535},
        {SECOND, {"--port=65536"}, false, nullptr, 0},
        {SECOND, {"--port=-1"}, false, nullptr, 0},
        {SECOND, {"--server=70000"}, false, nullptr, 0},
        {SECOND, {"--animations=0"}, true, [] { return int(UserConfigParams::m_show_steering_animations); }, 0},
        {SECOND, {"--animations=2"}, true, [] { return int(UserConfigParams::m_show_steering_animations); }, 2},
        {SECOND, {"--animations=3"}, false, nullptr, 0},
        {SECOND, {"--camera-style=1"}, true, [] { return int(UserConfigParams::m_camera_style); }, 1},
        {SECOND, {"--camera-style=2"}, false, nullptr, 0},
        {SECOND, {"--gfx=0"}, true, [] { return int(bool(UserConfigParams::m_graphical_effects)); }, 0},
        {SECOND, {"--gfx=1"}, true, [] { return int(bool(UserConfigParams::m_graphical_effects)); }, 1},
        {SECOND, {"--gfx=-1"}, false, nullptr, 0},
        {SECOND, {"--track-debug=0"}, true, [] { return UserConfigParams::m_track_debug; }, 0},
        {SECOND, {"--track-debug=-1"}, false, nullptr, 0},
        {SECOND, {"--history=-1"}, false, nullptr, 0},
        {FIRST, {"--xmas=0"}, true, [] { return int(UserConfigParams::m_xmas_mode); }, 0},
        {FIRST, {"--xmas=2"}, true, [] { return int(UserConfigParams::m_xmas_mode); }, 2},
        {FIRST, {"--xmas=3"}, false, nullptr, 0},
        {FIRST, {"--xmas=1x"}, false, nullptr, 0},
        {FIRST, {"--log=abc"}, false, nullptr, 0},
        {FIRST, {"--screensize", "320x200"}, true, [] { return int(UserConfigParams::m_width); }, 320},
        {FIRST, {"--screensize", "99999x99999"}, true, [] { return int(UserConfigParams::m_height); }, 99999},
        {FIRST, {"--screensize", "0x0"}, false, nullptr, 0},
        {FIRST, {"--screensize", "319x200"}, false, nullptr, 0},
        {FIRST, {"--screensize", "640x-5"}, false, nullptr, 0},
        {FIRST, {"-s", "640x480x"}, false, nullptr, 0},
        {FIRST, {"-s", "wide"}, false, nullptr, 0},
    };
    // The rows share the managers and the settings, so an accepted value is still there for later
    // rows. A row therefore has to set what it reads.
    for (const auto& c : cases)
    {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        m_exit = -1;
        // Taken for each row, since accepted sizes change the width: after "99999x99999" the
        // refused "0x0" must leave 99999.
        const int width = UserConfigParams::m_width;
        const bool result = c.pass == FIRST ? first(c.args) : second(c.args);
        EXPECT_EQ(c.accepted, result);
        EXPECT_EQ(c.accepted ? 0 : 1, m_exit);
        if (c.accepted && c.read)
        {
            EXPECT_EQ(c.expected, c.read());
        }
        if (!c.accepted)
        {
            EXPECT_EQ(width, int(UserConfigParams::m_width)) << "a refused size is not taken";
        }
        // Profiling options leave their mode set and the sound off, which would otherwise carry
        // over into the next row.
        ProfileWorld::m_profile_mode = ProfileWorld::PROFILE_NONE;
        restoreSoundSettings();
    }
    DemoWorld::m_max_idle_time = idle_time;
    DemoWorld::m_num_karts = demo_karts;
    ProfileWorld::m_num_laps = demo_laps;
    UserConfigParams::m_track_debug = track_debug;
    UserConfigParams::m_show_steering_animations = animations;
    UserConfigParams::m_camera_style = camera_style;
    UserConfigParams::m_graphical_effects = gfx;
}

TEST_F(CommandLine, TheNumberOfKartsIsCappedAtTheMaximumAndKeptInTheSettings)
{
    // The settings and the race manager must agree on the reduced number, and a later, smaller one
    // replaces it in both.
    ASSERT_TRUE(second({"--numkarts", "99"}));
    EXPECT_EQ(20, int(UserConfigParams::m_num_karts));
    EXPECT_EQ(20u, race_manager->getNumberOfKarts());
    ASSERT_TRUE(second({"-k", "3"}));
    EXPECT_EQ(3, int(UserConfigParams::m_num_karts));
    EXPECT_EQ(3u, race_manager->getNumberOfKarts());
}

TEST_F(CommandLine, RaceTypesSetTheMinorModeAndUnknownOnesAreIgnored)
{
    ASSERT_TRUE(second({"--type", "1"}));
    EXPECT_EQ(RaceManager::MINOR_MODE_TIME_TRIAL, race_manager->getMinorMode());
    ASSERT_TRUE(second({"--type", "2"}));
    EXPECT_EQ(RaceManager::MINOR_MODE_FOLLOW_LEADER, race_manager->getMinorMode());
    // 7 names no race type; the line is still accepted, and the mode set by the 2 before it stays.
    ASSERT_TRUE(second({"--type", "7"}));
    EXPECT_EQ(RaceManager::MINOR_MODE_FOLLOW_LEADER, race_manager->getMinorMode());
}

TEST_F(CommandLine, BattleSoccerAndEggHuntTypesStartThePlayerAlone)
{
    const struct
    {
        const char* type;
        RaceManager::MinorRaceModeType mode;
    } cases[] = {{"3", RaceManager::MINOR_MODE_3_STRIKES},
                 {"4", RaceManager::MINOR_MODE_SOCCER},
                 {"5", RaceManager::MINOR_MODE_EASTER_EGG}};
    for (const auto& c : cases)
    {
        // Asking for 5 karts first makes sure that the count of 1 below is the race type's doing
        // and not a starting value.
        ASSERT_TRUE(second({"-k", "5", "--type", c.type})) << c.type;
        EXPECT_EQ(c.mode, race_manager->getMinorMode()) << c.type;
        // These modes have no computer drivers.
        EXPECT_EQ(1u, race_manager->getNumberOfKarts()) << c.type;
    }
}

TEST_F(CommandLine, RaceOptionsSetUpTheRace)
{
    // The lines of this test build on each other: the manager is not reset between them, and the
    // check of an ignored difficulty relies on that.
    ASSERT_TRUE(second({"--laps", "5", "--mode", "1", "--reverse", "--track", "meadow"}));
    EXPECT_EQ(5, race_manager->getNumLaps());
    EXPECT_EQ(RaceManager::DIFFICULTY_MEDIUM, race_manager->getDifficulty());
    EXPECT_TRUE(race_manager->getReverseTrack());
    EXPECT_EQ("meadow", race_manager->getTrackName());
    // Difficulties outside 0 to 3 are ignored.
    ASSERT_TRUE(second({"--mode", "4"}));
    EXPECT_EQ(RaceManager::DIFFICULTY_MEDIUM, race_manager->getDifficulty());
    ASSERT_TRUE(second({"--mode", "3"}));
    EXPECT_EQ(RaceManager::DIFFICULTY_BEST, race_manager->getDifficulty());
    // The AI list gives the number of karts: its karts and the player's.
    ASSERT_TRUE(second({"--numkarts", "8", "--ai=pim,tilly,oskar"}));
    // Three names and the player make 4, in place of the 8 asked for on the same line.
    EXPECT_EQ(4u, race_manager->getNumberOfKarts());
    // A profile's laps are the race's.
    ASSERT_TRUE(second({"--profile-laps=2"}));
    EXPECT_EQ(2, race_manager->getNumLaps());
}

TEST_F(CommandLine, NoStartScreenAndRaceNow)
{
    ASSERT_TRUE(second({"-N"}));
    EXPECT_TRUE(UserConfigParams::m_no_start_screen);
    EXPECT_FALSE(UserConfigParams::m_race_now);
    ASSERT_TRUE(second({"--race-now"}));
    EXPECT_TRUE(UserConfigParams::m_race_now);
}

TEST_F(CommandLine, ProfilingSwitchesSoundOffForTheRunOnly)
{
    // The two start with different values, so that restoring them can be told from switching both
    // on or leaving both off.
    UserConfigParams::m_sfx = true;
    UserConfigParams::m_music = false;
    ASSERT_TRUE(second({"--profile-laps=2"}));
    EXPECT_EQ(ProfileWorld::PROFILE_LAPS, ProfileWorld::m_profile_mode);
    EXPECT_EQ(2, ProfileWorld::m_num_laps);
    EXPECT_TRUE(UserConfigParams::m_no_start_screen);
    EXPECT_FALSE(UserConfigParams::m_sfx);
    EXPECT_FALSE(UserConfigParams::m_music);
    // What shut-down saves is what the player had.
    restoreSoundSettings();
    EXPECT_TRUE(UserConfigParams::m_sfx);
    EXPECT_FALSE(UserConfigParams::m_music);
}

TEST_F(CommandLine, NoGraphicsProfilesOneLapUnlessAProfilingModeIsSet)
{
    ASSERT_TRUE(second({"--no-graphics"}));
    EXPECT_EQ(ProfileWorld::PROFILE_LAPS, ProfileWorld::m_profile_mode);
    EXPECT_EQ(1, ProfileWorld::m_num_laps);
    // Back to no mode, so that PROFILE_TIME below comes from the second line alone and
    // "--no-graphics" is seen to leave it in place.
    ProfileWorld::m_profile_mode = ProfileWorld::PROFILE_NONE;
    ASSERT_TRUE(second({"--profile-time=20", "--no-graphics"}));
    EXPECT_EQ(ProfileWorld::PROFILE_TIME, ProfileWorld::m_profile_mode);
    EXPECT_FLOAT_EQ(20.0f, ProfileWorld::m_time);
}

TEST_F(CommandLine, FixedStepTakesMillisecondsFromOneToFifty)
{
    // The value TearDown() goes back to, so this holds whichever test ran before.
    EXPECT_FLOAT_EQ(0.0f, MainLoop::getFixedStep());
    ASSERT_TRUE(second({"--fixed-step=50", "--laps", "1"}));
    // Milliseconds on the command line, seconds in MainLoop: 50 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(0.05f, MainLoop::getFixedStep());
    // The karts stay the players': it is no profiling race.
    EXPECT_EQ(ProfileWorld::PROFILE_NONE, ProfileWorld::m_profile_mode);
    EXPECT_EQ(1, race_manager->getNumLaps());
    // The nearest values outside 1 to 50, a word and a missing value are all refused, unlike a log
    // level out of range, which is ignored.
    for (const char* bad : {"--fixed-step=0", "--fixed-step=51", "--fixed-step=x", "--fixed-step="})
    {
        m_exit = -1;
        EXPECT_FALSE(second({bad})) << bad;
        EXPECT_EQ(1, m_exit) << bad;
    }
    EXPECT_FLOAT_EQ(0.05f, MainLoop::getFixedStep());
}

TEST_F(CommandLine, LanRolesAndPorts)
{
    // "--server" carries its port itself, while "--client" carries an address and the port comes
    // from "--port". The second line also has to turn the server role into the client's.
    ASSERT_TRUE(second({"--server=2400"}));
    EXPECT_EQ(NetworkManager::NW_SERVER, network_manager->getMode());
    EXPECT_EQ(2400, int(UserConfigParams::m_server_port));
    ASSERT_TRUE(second({"--client=192.168.0.7", "--port=2305"}));
    EXPECT_EQ(NetworkManager::NW_CLIENT, network_manager->getMode());
    EXPECT_EQ("192.168.0.7", std::string(UserConfigParams::m_server_address));
    EXPECT_EQ(2305, int(UserConfigParams::m_server_port));
}

// Mode 0 goes by the date: hats from 17 December to 5 January, both included. The season crosses
// the end of the year, so the day counts differently in the two months: 17 is inside in December,
// 6 is outside in January. Mode 1 gives hats even on 20 July; 2 and 3 give none even on 24
// December.
TEST(ChristmasHats, FollowTheSettingAndTheSeason)
{
    struct Case
    {
        int mode, day, month;
        bool hats;
    };
    const Case cases[] = {
        {0, 16, 12, false}, {0, 17, 12, true}, {0, 31, 12, true}, {0, 1, 1, true},    {0, 5, 1, true},
        {0, 6, 1, false},   {0, 20, 7, false}, {1, 20, 7, true},  {2, 24, 12, false}, {3, 24, 12, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hats, useChristmasHats(c.mode, c.day, c.month))
            << c.mode << " " << c.day << "." << c.month;
}
