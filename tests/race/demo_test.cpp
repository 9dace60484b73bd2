// The demo: the menus' idle time starts a race of computer karts on the next valid track of the
// demo list, the list cycles, and in the real game's window a key ends the demo.
#include "race_world_env.hpp"

#include "race/demo_world.hpp"
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;

namespace
{
/** The shipped tracks with the demo's settings put back afterwards. */
class DemoTracks : public ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        m_tracks = DemoWorld::getTracks();
    }
    void TearDown() override
    {
        DemoWorld::setTracks(m_tracks);
        ShippedRace::TearDown();
    }
    /** findValidDemoTrack with its standard output. */
    static bool find(std::string* out)
    {
        testing::internal::CaptureStdout();
        const bool found = DemoWorld::findValidDemoTrack();
        *out = testing::internal::GetCapturedStdout();
        return found;
    }
    std::vector<std::string> m_tracks;
};

size_t occurrences(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}
} // namespace

TEST_F(DemoTracks, ArenasSoccerFieldsInternalAndMissingTracksAreSkipped)
{
    DemoWorld::setTracks({"soccer_field", "nowhere", "stone_ring", "tutorial", "jungle", "meadow"});
    std::string out;
    ASSERT_TRUE(find(&out));
    EXPECT_EQ((std::vector<std::string>{"jungle", "meadow"}), DemoWorld::getTracks());
    // Only the missing track is named.
    EXPECT_EQ(1u, occurrences(out, "Invalid demo track identifier"));
    EXPECT_NE(std::string::npos, out.find("Invalid demo track identifier 'nowhere'.")) << out;
}

TEST_F(DemoTracks, AListOfArenasEmptiesAndTheNextLookFallsBackToEveryTrack)
{
    DemoWorld::setTracks({"stone_ring", "soccer_field"});
    std::string out;
    EXPECT_FALSE(find(&out));
    EXPECT_NE(std::string::npos, out.find("No valid tracks found, no demo started.")) << out;
    EXPECT_TRUE(DemoWorld::getTracks().empty());

    ASSERT_TRUE(find(&out));
    const std::vector<std::string> all = DemoWorld::getTracks();
    ASSERT_FALSE(all.empty());
    const Track* first = track_manager->getTrack(all.front());
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->isArena() || first->isSoccer() || first->isInternal()) << all.front();
}

TEST_F(DemoTracks, IdleTimeGrowsOnlyUpToTheLimitAndAnEmptyFindWaitsAgain)
{
    const float max_idle = DemoWorld::m_max_idle_time;
    DemoWorld::m_max_idle_time = 10.0f;
    DemoWorld::m_current_idle_time = 0.0f;
    DemoWorld::setTracks({"stone_ring"});
    // Below the limit nothing starts.
    EXPECT_FALSE(DemoWorld::updateIdleTimeAndStartDemo(6.0f));
    EXPECT_FALSE(DemoWorld::updateIdleTimeAndStartDemo(4.0f));
    EXPECT_FLOAT_EQ(10.0f, DemoWorld::m_current_idle_time);
    // Past it, with no valid track: no demo, and the wait starts again.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DemoWorld::updateIdleTimeAndStartDemo(0.5f));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("No valid tracks found"));
    EXPECT_FLOAT_EQ(0.0f, DemoWorld::m_current_idle_time);
    EXPECT_EQ(nullptr, World::m_world);
    DemoWorld::m_max_idle_time = max_idle;
}

// The real game in a window: after the idle time in the menus the demo races, a key ends it and
// the main menu is back. Screenshots of the demo and of the menu after it go to the test's
// folder for a look.
TEST(DemoWindow, TheDemoStartsAfterTheIdleTimeAndAKeyEndsIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    namespace fs = std::filesystem;
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const fs::path log = dirs.configDir() / "stdout.log";
    // QUAVARO_TEST_SCREENSHOTS names a folder that keeps the pictures for a look.
    const char* keep = std::getenv("QUAVARO_TEST_SCREENSHOTS");
    const std::string shots = keep ? std::string(keep) : (dirs.configDir() / "shots").string();
    fs::create_directories(shots);
    // A player who chose to be remembered and answered the internet question: the game opens
    // on the main menu, and nothing is touched from then on.
    ASSERT_TRUE(dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS))
        << "cannot write the settings in " << dirs.configDir();

    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    // The window tests' short track: it loads quicker than a shipped one.
    options.args = {"--debug=gui", "--screensize", "640x480", "--log=0", "--demo-mode", "4",
                    "--demo-tracks", TestEnv::TEST_TRACK, "--demo-karts", "2", TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.timeout_seconds = 240;

    enum Stage
    {
        WAIT_DEMO,
        WAIT_DRIVING,
        END_DEMO,
        WAIT_MENU,
        DONE
    } stage = WAIT_DEMO;
    double stage_started = 0.0, last_sent = -10.0;
    std::string failure;
    // A picture of the whole X screen; returns the spread of its grey values (-1 without one).
    const std::string converter = (fs::path(data).parent_path() / "tools" / "xwd-to-png.py").string();
    float demo_spread = -1.0f;
    const auto shot = [&](const std::string& display, const std::string& name)
    {
        const std::string command = "xwd -silent -root -display " + display + " | python3 " + converter + " " +
                                    shots + "/" + name + ".png";
        float spread = -1.0f;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[64] = {0};
            if (std::fgets(buffer, sizeof(buffer), pipe))
                spread = std::strtof(buffer, nullptr);
            pclose(pipe);
        }
        return spread;
    };
    // A key that arrives while a screen is still being built is lost: keys are sent again every
    // few seconds until the game shows it reacted.
    const auto key = [&](const std::string& display, unsigned long window, double seconds, const char* name)
    {
        if (seconds - last_sent <= 3.0)
            return;
        last_sent = seconds;
        const std::string id = std::to_string(window);
        const std::string command = "DISPLAY=" + display + " xdotool windowfocus --sync " + id + " key --window " +
                                    id + " " + name + " >/dev/null 2>&1";
        std::system(command.c_str());
    };
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        const std::string text = TestEnv::readFile(log);
        const auto next = [&](Stage s)
        {
            stage = s;
            stage_started = seconds;
        };
        const auto late = [&](double deadline, const char* what)
        {
            if (seconds - stage_started <= deadline)
                return false;
            failure = std::string("no sign of ") + what + " after " + std::to_string((int)deadline) + " s";
            return true;
        };
        switch (stage)
        {
        case WAIT_DEMO:
            if (text.find("Starting a demo race on '" + std::string(TestEnv::TEST_TRACK) + "'") != std::string::npos)
                next(WAIT_DRIVING);
            return late(150, "the demo starting from the idle main menu");
        case WAIT_DRIVING:
            // The karts drive a few seconds of race time before the picture.
            if (seconds - stage_started > 6.0)
            {
                demo_spread = shot(display, "demo_race");
                next(END_DEMO);
            }
            return false;
        case END_DEMO:
            if (text.find("The demo ended.") != std::string::npos)
            {
                next(WAIT_MENU);
                return false;
            }
            key(display, window, seconds, "space");
            return late(60, "the demo ending on a key");
        case WAIT_MENU:
            // The menu is drawn within the next frames; its picture is taken before the idle
            // time could start the next demo.
            if (seconds - stage_started > 2.0)
            {
                // No check reads it: taken only to be kept (a picture costs seconds under load).
                if (keep)
                    shot(display, "menu_after_demo");
                next(DONE);
                return true;
            }
            return false;
        case DONE:
            return true;
        }
        return true;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    const std::string text = TestEnv::readFile(log);
    EXPECT_TRUE(failure.empty()) << failure << "\nlog:\n" << text;
    EXPECT_EQ(DONE, stage) << run.output;
    // The demo ended by the key, not by its race ending, and the menus were shown again.
    EXPECT_NE(std::string::npos, text.find("The demo ended.")) << text;
    // The screen changes are printed on standard output (not in the log file).
    const size_t ended = run.output.find("The demo ended.");
    EXPECT_NE(std::string::npos,
              run.output.find("switching to screen main.qvrgui", ended == std::string::npos ? 0 : ended))
        << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    // The race was drawn: its picture is not one flat colour (the window's empty black).
    EXPECT_GT(demo_spread, 0.03f) << "the demo's picture in " << shots << " is one flat colour (or missing)";
    std::printf("Screenshots in %s\n", shots.c_str());
}

// The real game in a window: a demo race run to its end shows the results, which leave by themselves
// for the main menu, with no key pressed at all.
TEST(DemoWindow, ADemoRunToItsEndLeavesTheResultsForTheMenuByItself)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    namespace fs = std::filesystem;
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    // A remembered player who answered the internet question: the game opens on the main menu.
    ASSERT_TRUE(dirs.writeRememberedPlayerSettings(TestEnv::LOWEST_GRAPHICS))
        << "cannot write the settings in " << dirs.configDir();
    std::string output;
    // No step sends a key: the game goes from one screen to the next by itself.
    TestEnv::KeyRoad road(
        {
            {"the main menu", "", "switching to screen main.qvrgui", 180},
            {"the demo's results", "", "switching to screen race_result.qvrgui", 600},
            {"the main menu again", "", "switching to screen main.qvrgui", 120},
        },
        &output);
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    // A lap of the window tests' short track.
    options.args = {"--debug=gui",   "--screensize",      "640x480",      "--log=0", "--demo-mode", "2",
                    "--demo-tracks", TestEnv::TEST_TRACK, "--demo-karts", "2",       "--demo-laps", "1",
                    TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.while_open = road.callback();
    options.timeout_seconds = 1000;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_TRUE(road.failure().empty()) << road.failure() << "\nroad:\n" << road.journal() << "output:\n" << run.output;
    ASSERT_TRUE(road.done()) << road.position() << "\noutput:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
}
