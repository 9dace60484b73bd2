// The real game in a window: a race started from the command line, and keys sent to the game's
// window by another X client (xdotool) drive the player's kart forwards, also with the up arrow
// held through the countdown; a key bound to "accelerate" through the options' controls screens is
// saved, and a race with such bindings drives with it.
#include "input/keyboard_config.hpp"
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct KartSample
{
    float x = 0, y = 0, z = 0, speed = 0;
};

/** The positions of kart 0 that the player's controller logged (with --gamepad-debug), in order. */
std::vector<KartSample> kartSamples(const fs::path& log)
{
    std::vector<KartSample> samples;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t at = line.find("kart 0 at ");
        KartSample s;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "kart 0 at %f %f %f speed %f", &s.x, &s.y, &s.z, &s.speed) == 4)
            samples.push_back(s);
    }
    return samples;
}

using TestEnv::xdotool;

/** "Accelerate" on W in the bindings file ("input.xml"): X's key symbol of W. */
const char* const ACCELERATE_ON_W = "name=\"accel\" id=\"87\"";
} // namespace

TEST(PlayerWindow, UpArrowSentToTheWindowDrivesThePlayersKartForwards)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    const fs::path log = dirs.configDir() / "stdout.log";

    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--race-now",      "--track",      TestEnv::TEST_TRACK, "--numkarts", "1",
                    "--kart",          "kessa",        "--laps",            "1",          "--log=0",
                    "--gamepad-debug", "--screensize", "320x240",           TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    // A window race under the sanitizers on a busy two-core machine is slow to reach its first
    // second of racing.
    options.timeout_seconds = 500;

    // Once the kart reports its place: hold the up arrow for three seconds of the race, then close
    // the window.
    KartSample before;
    size_t samples_before = 0;
    double pressed_at = -1.0;
    bool sent = false;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (pressed_at < 0.0)
        {
            const std::vector<KartSample> samples = kartSamples(log);
            // A second of the race first: the kart has settled on the ground.
            if (samples.size() < 60)
                return false;
            before = samples.back();
            samples_before = samples.size();
            const std::string id = std::to_string(window);
            sent = xdotool(display, "windowfocus --sync " + id) && xdotool(display, "keydown Up");
            pressed_at = seconds;
            return !sent;
        }
        // Three seconds of the game's time: a frame advances the race by at most 50 ms, so a slow
        // machine needs at least 60 frames besides three seconds on the clock.
        if (seconds < pressed_at + 3.0 || kartSamples(log).size() < samples_before + 60)
            return false;
        xdotool(display, "keyup Up");
        return true;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_TRUE(sent) << "xdotool could not send the key; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    const std::vector<KartSample> samples = kartSamples(log);
    ASSERT_GT(samples.size(), samples_before) << "no frames after the key";
    const KartSample after = samples.back();
    const float moved = std::hypot(after.x - before.x, after.z - before.z);
    EXPECT_LT(before.speed, 1.0f) << "the kart moved before the key";
    EXPECT_GT(moved, 5.0f) << "from " << before.x << " " << before.z << " to " << after.x << " " << after.z;
    // The road leaves the start line of the test track along +z.
    EXPECT_GT(after.z - before.z, 0.7f * moved) << "the kart did not drive forwards";
    // The game's own account when the race was left: the player's kart left its start.
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(text, match, std::regex("Kart 0 'kessa' \\([^)]*\\): ([0-9.]+) m from its start")))
        << run.output;
    EXPECT_GT(std::stof(match[1]), 5.0f);
    float top_speed = 0.0f;
    for (size_t i = samples_before; i < samples.size(); i++)
        top_speed = std::max(top_speed, samples[i].speed);
    EXPECT_GT(top_speed, 3.0f);
}

TEST(PlayerWindow, UpHeldThroughTheCountdownWithATapOfFireDrivesOffAfterThePenalty)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    const fs::path log = dirs.configDir() / "stdout.log";

    // A race with its countdown. The private X server repeats no key: the up arrow, pressed once
    // before "Go!", is never sent again, as on a desktop after another key was pressed.
    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--no-start-screen",
                    "--track",
                    TestEnv::TEST_TRACK,
                    "--numkarts",
                    "1",
                    "--kart",
                    "kessa",
                    "--laps",
                    "1",
                    "--log=0",
                    "--gamepad-debug",
                    "--screensize",
                    "320x240",
                    TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 500;

    // As soon as the kart reports (the track's intro, at least three seconds of the game before
    // "Go!"): Up goes down and stays down, and space (fire) is tapped. Held through "Set", the
    // arrow earns the early-start penalty (one second); then three seconds of the race after "Go!".
    const std::string go = "World: Go!";
    bool sent = false;
    bool tapped_before_go = false;
    size_t samples_at_go = 0;
    KartSample at_go;
    double go_seen = -1.0;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (!sent)
        {
            if (kartSamples(log).empty())
                return false;
            const std::string id = std::to_string(window);
            sent = xdotool(display, "windowfocus --sync " + id) && xdotool(display, "keydown Up") &&
                   xdotool(display, "keydown space") && xdotool(display, "keyup space");
            tapped_before_go = output.find(go) == std::string::npos;
            return !sent;
        }
        if (go_seen < 0.0)
        {
            if (output.find(go) == std::string::npos)
                return false;
            go_seen = seconds;
            const std::vector<KartSample> samples = kartSamples(log);
            samples_at_go = samples.size();
            if (!samples.empty())
                at_go = samples.back();
            return false;
        }
        if (seconds < go_seen + 3.0 || kartSamples(log).size() < samples_at_go + 60)
            return false;
        xdotool(display, "keyup Up");
        return true;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_TRUE(sent) << "xdotool could not send the keys; output:\n" << run.output;
    ASSERT_TRUE(tapped_before_go) << "the keys went after \"Go!\"; output:\n" << run.output;
    ASSERT_GT(go_seen, 0.0) << "no \"Go!\"; output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    const std::vector<KartSample> samples = kartSamples(log);
    ASSERT_GT(samples.size(), samples_at_go) << "no frames after \"Go!\"";
    const KartSample after = samples.back();
    const float moved = std::hypot(after.x - at_go.x, after.z - at_go.z);
    EXPECT_LT(at_go.speed, 1.0f) << "the kart moved before \"Go!\"";
    EXPECT_GT(moved, 5.0f) << "the held up arrow did not drive the kart: from " << at_go.x << " " << at_go.z
                           << " to " << after.x << " " << after.z;
    EXPECT_GT(after.z - at_go.z, 0.7f * moved) << "the kart did not drive forwards";
}

TEST(PlayerWindow, AccelerateReboundToWInTheOptionsIsSavedInTheBindingsFile)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    const fs::path input_file = dirs.configDir() / "input.xml";

    // The menus: the lobby, the main menu's options, the controls tab, the keyboard, the
    // "Accelerate" row (the fourth: the "Game Keys" title, steer left, steer right come first), the
    // key W sensed, and back to the main menu.
    {
        std::string output;
        TestEnv::KeyRoad road(
            {
                {"the internet question", "", "[MessageDialog] opened", 180},
                {"the question closed (Escape)", "Escape", "[MessageDialog] closed"},
                {"the lobby's player chosen: the main menu", "Return", "switching to screen main.qvrgui"},
                {"the main menu's \"Options\"", "Down", "", 40, "item 'options'"},
                {"the options", "Return", "switching to screen options_video.qvrgui"},
                {"the controls tab", "Right", "", 60, "item 'tab_controls'"},
                {"the device list", "Down", "", 40, "'devices'"},
                {"the keyboard's bindings", "Return", "switching to screen options_device.qvrgui"},
                {"the row \"Accelerate\"", "Down", "", 60, "'actions'", 4},
                {"the key sensing", "Return", "% Entering sensing mode"},
                {"W bound and saved", "w", "", 40, "", 1,
                 [&](const std::string&)
                 { return TestEnv::readFile(input_file).find(ACCELERATE_ON_W) != std::string::npos; }},
                {"back to the device list", "Escape", "switching to screen options_input.qvrgui"},
                {"back to the main menu", "Escape", "switching to screen main.qvrgui"},
            },
            &output);
        TestEnv::GameRunOptions options;
        options.cwd = dirs.home().string();
        options.args = {"--debug=gui", "--debug=misc", "--log=0", "--windowed", "--screensize", "640x480"};
        options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
        options.live_output = &output;
        options.while_open = road.callback();
        options.timeout_seconds = 400;
        const TestEnv::GameRun run = TestEnv::runGame(options);
        ASSERT_TRUE(road.failure().empty()) << road.failure() << "\noutput:\n" << run.output;
        ASSERT_TRUE(road.done()) << run.output;
        EXPECT_EQ(0, run.exit_code) << run.output;
    }
    const std::string bindings = TestEnv::readFile(input_file);
    ASSERT_NE(std::string::npos, bindings.find(ACCELERATE_ON_W)) << bindings;
}

TEST(PlayerWindow, ABindingsFileWithAccelerateOnWDrivesTheKartWithW)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    const fs::path input_file = dirs.configDir() / "input.xml";
    // The bindings file as the options leave it (the test before checks that they do): the
    // keyboard's default keys with W on "accelerate", written by the game's own keyboard settings.
    {
        KeyboardConfig keyboard;
        keyboard.setBinding(PA_ACCEL, Input::IT_KEYBOARD, irr::KEY_KEY_W, Input::AD_NEUTRAL, Input::AR_HALF, L'w');
        std::ostringstream text;
        text << "<input version=\"1\">\n\n";
        keyboard.serialize(text);
        text << "</input>\n";
        fs::create_directories(dirs.configDir());
        std::ofstream out(input_file);
        out << text.str();
        ASSERT_TRUE(out.good()) << input_file;
    }
    ASSERT_NE(std::string::npos, TestEnv::readFile(input_file).find(ACCELERATE_ON_W)) << TestEnv::readFile(input_file);

    // A command-line race with those bindings: W held for three seconds of the race.
    const fs::path log = dirs.configDir() / "stdout.log";
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--race-now", "--track", TestEnv::TEST_TRACK, "--numkarts", "1", "--kart", "kessa", "--laps", "1",
                    "--log=0", "--gamepad-debug", "--screensize", "320x240", TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false;
    options.timeout_seconds = 500;
    KartSample before;
    size_t samples_before = 0;
    double pressed_at = -1.0;
    bool sent = false;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (pressed_at < 0.0)
        {
            const std::vector<KartSample> samples = kartSamples(log);
            // A second of the race first, so that the kart has settled on the ground.
            if (samples.size() < 60)
                return false;
            before = samples.back();
            samples_before = samples.size();
            const std::string id = std::to_string(window);
            sent = xdotool(display, "windowfocus --sync " + id) && xdotool(display, "keydown w");
            pressed_at = seconds;
            return !sent;
        }
        if (seconds < pressed_at + 3.0 || kartSamples(log).size() < samples_before + 60)
            return false;
        xdotool(display, "keyup w");
        return true;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_TRUE(sent) << "xdotool could not send the key; output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    const std::vector<KartSample> samples = kartSamples(log);
    ASSERT_GT(samples.size(), samples_before) << "no frames after the key";
    const KartSample after = samples.back();
    const float moved = std::hypot(after.x - before.x, after.z - before.z);
    EXPECT_LT(before.speed, 1.0f) << "the kart moved before the key";
    EXPECT_GT(moved, 5.0f) << "from " << before.x << " " << before.z << " to " << after.x << " " << after.z;
    EXPECT_GT(after.z - before.z, 0.7f * moved) << "the kart did not drive forwards";
    // The binding is still W after the race saved its settings.
    EXPECT_NE(std::string::npos, TestEnv::readFile(input_file).find(ACCELERATE_ON_W));
}
