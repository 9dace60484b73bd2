// Two and four players on one keyboard, in the real game's window driven by another X client
// (xdotool): the main menu's multiplayer entry, the other keyboard configurations' fire keys join
// the kart selection, the players choose and confirm their karts, race set-up, a track and its
// dialog start a race; two players' race is drawn in two viewports, one above the other, and four
// players start one from a new player's first start, with the karts open to a new player.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) would change its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/** "input.xml" with the default keys and up to three more keyboard configurations, no key in two
 *  of them. The second on the letters: W A S D steer and drive (and move in the menus), Q fires,
 *  E selects, R rescues and cancels. The third: I J K L, U fires, O selects, P cancels. The
 *  fourth: T F G H, Y fires, 1 selects, 2 cancels. */
std::string keyboards(int count)
{
    struct Key
    {
        const char* action;
        int ids[4];
    };
    const Key keys[] = {{"steerLeft", {0x25, 'A', 'J', 'F'}},  {"steerRight", {0x27, 'D', 'L', 'H'}},
                        {"accel", {0x26, 'W', 'I', 'T'}},      {"brake", {0x28, 'S', 'K', 'G'}},
                        {"nitro", {0x4E, 'Z', 'M', '3'}},      {"drift", {0x56, 'X', 0xBC, '4'}},
                        {"rescue", {0x08, 'R', 'P', '2'}},     {"fire", {0x20, 'Q', 'U', 'Y'}},
                        {"lookBack", {0x42, 'C', 0xBE, '6'}},  {"pauserace", {0x1B, 0x1B, 0x1B, 0x1B}},
                        {"menuUp", {0x26, 'W', 'I', 'T'}},     {"menuDown", {0x28, 'S', 'K', 'G'}},
                        {"menuLeft", {0x25, 'A', 'J', 'F'}},   {"menuRight", {0x27, 'D', 'L', 'H'}},
                        {"menuSelect", {0x0D, 'E', 'O', '1'}}, {"menuCancel", {0x08, 'R', 'P', '2'}}};
    std::string out = "<input version=\"1\">\n";
    for (int k = 0; k < count; k++)
    {
        out += "<keyboard>\n";
        for (const Key& key : keys)
            out += std::string("    <action name=\"") + key.action + "\" id=\"" + std::to_string(key.ids[k]) +
                   "\" event=\"1\" character=\"0\" />\n";
        out += "</keyboard>\n";
    }
    return out + "</input>\n";
}

/** How much the window's picture changes from each row to the next: the mean, over the row's
 *  pixels, of the absolute change of red, green and blue (the same pixels' colours compared, so
 *  that two views meeting at a row count whatever their mean brightness); an empty list when
 *  the window cannot be read. */
std::vector<double> rowChanges(const std::string& display_name, unsigned long window)
{
    std::vector<double> changes;
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return changes;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0)
    {
        if (XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap))
        {
            const auto channel = [](unsigned long p, int shift) { return double((p >> shift) & 0xff); };
            for (int y = 0; y + 1 < attributes.height; y++)
            {
                double sum = 0;
                for (int x = 0; x < attributes.width; x++)
                {
                    const unsigned long a = XGetPixel(image, x, y), b = XGetPixel(image, x, y + 1);
                    for (int shift : {16, 8, 0})
                        sum += std::fabs(channel(a, shift) - channel(b, shift));
                }
                changes.push_back(sum / attributes.width);
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return changes;
}

const char* const JOINED = "[KartSelectionScreen]  playerJoin() invoked";
const char* const LOCKED = "cannot take the locked kart";
} // namespace

TEST(MenuRace, TwoPlayersOnOneKeyboardJoinAndRaceInSplitScreen)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    // QUAVARO_TEST_SCREENSHOTS names a folder that keeps the pictures for a look.
    const std::string shots = TestEnv::keptPictureFolder();
    // A player who is remembered and answered the internet question: the game opens on the main
    // menu, and the track screen on the test track raced last. A second keyboard configuration on
    // the letters, as the input options make one.
    fs::create_directories(dirs.configDir());
    {
        ASSERT_TRUE(dirs.writeRememberedPlayerSettings(
            "    <Player name=\"Guest\" guest=\"true\" use_frequency=\"0\" unique_id=\"2\" />\n" +
            std::string(TestEnv::LOWEST_GRAPHICS) + TestEnv::TEST_TRACK_LAST_RACED))
            << "cannot write the settings in " << dirs.configDir();
        std::ofstream input(dirs.configDir() / "input.xml");
        ASSERT_TRUE(input.good()) << "cannot write " << (dirs.configDir() / "input.xml");
        input << keyboards(2);
    }

    // The first player uses the arrows and Return; the second Q (fire, which joins) and E.
    std::vector<TestEnv::KeyStep> road = {
        TestEnv::KeyStep{"the main menu", "", "switching to screen main.qvrgui", 180}.atLeast(1),
        {"the multiplayer entry focused", "Right", "", 60, "item 'multiplayer'"},
        {"multiplayer: kart selection", "Return", "switching to screen karts.qvrgui", 40},
        TestEnv::KeyStep{"the first player on the kart selection", "", JOINED, 40}.atLeast(1),
        TestEnv::KeyStep{"the second keyboard's fire key: a second player", "q", JOINED, 90}.atLeast(2).withPicture(
            "kart_selection_one_player"),
        TestEnv::KeyStep{"both confirm: the race set-up", "e Return", "[KartSelectionScreen] 2 players :", 40}
            .withPicture("kart_selection_two_players"),
        TestEnv::KeyStep{"the race set-up", "", "switching to screen racesetup.qvrgui", 40}.atLeast(1),
        TestEnv::KeyStep{"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40}.withPicture(
            "race_setup_two_players"),
        TestEnv::KeyStep{"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60}
            .refusing("Clicked on track locked", "Right")
            .withPicture("track_list"),
        TestEnv::KeyStep{"start", "Return", std::string("[TrackInfoDialog] starting a race on '") + TestEnv::TEST_TRACK + "'", 40}.withPicture("track_info"),
        {"the race under way", "", "World: Go!", 180},
    };

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--windowed", "--screensize", "640x480", "--log=0",
                    TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 600;

    // The keys go with a longer press; the race is drawn a few seconds after the start, when the
    // start banners are gone, and its rows are measured.
    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    driver.setKeyDelay(400);
    const auto drive = driver.callback();
    double raced_at = -1.0;
    std::vector<double> race_rows; // the picture's row-to-row changes
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (!driver.done())
        {
            const bool stop = drive(display, window, seconds);
            if (!driver.done())
                return stop;
            raced_at = seconds;
            return false;
        }
        if (seconds - raced_at < 4.0)
            return false;
        race_rows = rowChanges(display, window);
        if (!shots.empty())
            TestEnv::screenPicture(display, shots + "/split_screen_race.png");
        return true;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", driver.journal().c_str());
    if (!shots.empty())
        std::printf("Screenshots in %s\n", shots.c_str());
    ASSERT_TRUE(driver.failure().empty()) << driver.failure() << "\noutput:\n" << run.output;
    ASSERT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << "; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // Two players joined, each with a keyboard configuration of their own, and both raced.
    EXPECT_EQ(2u, TestEnv::occurrences(run.output, JOINED)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("     Player 0 is tester on Keyboard")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("     Player 1 is Guest on Keyboard")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("m_player_karts.size()=2")) << run.output;

    // Two viewports, one above the other: where they meet in the middle of the window, the
    // bottom of the upper view (the road, a kart) turns into the top of the lower one (the sky,
    // the hills) from one row to the next. No other change between two rows of the picture is as
    // strong.
    ASSERT_GT(race_rows.size(), 100u) << "no picture of the race";
    const std::string where =
        shots.empty() ? "QUAVARO_TEST_SCREENSHOTS=folder keeps the picture" : "picture in " + shots;
    const std::vector<double>& jumps = race_rows;
    const size_t half = (jumps.size() + 1) / 2;
    const double seam = std::max({jumps[half - 2], jumps[half - 1], jumps[half]});
    std::vector<double> sorted = jumps;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[sorted.size() * 99 / 100];
    EXPECT_GE(seam, p99) << "no seam between two views in the middle of the race picture (seam " << seam
                         << ", 99th percentile of the row changes " << p99 << "); " << where;
    EXPECT_GT(seam, 20.0) << "the rows in the middle of the race picture hardly change; " << where;
}

TEST(MenuRace, FourPlayersStartARaceFromANewPlayersFirstStart)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const std::string shots = TestEnv::keptPictureFolder();
    // A new player: no player and no progress yet (the first start makes the player and a guest),
    // and four keyboard configurations, as the input options make them.
    ASSERT_TRUE(
        dirs.writeFirstStartSettings(std::string(TestEnv::LOWEST_GRAPHICS) + TestEnv::TEST_TRACK_LAST_RACED));
    {
        std::ofstream input(dirs.configDir() / "input.xml");
        ASSERT_TRUE(input.good()) << "cannot write " << (dirs.configDir() / "input.xml");
        input << keyboards(4);
    }

    // The players who join land on the ribbon's items 1, 2 and 3 (kessa, oskar, pim) with the
    // focus on their name; the first player on the remembered kart (pim). The second and third
    // players confirm where they landed, from their name; the fourth moves up into the ribbon and
    // right to the next kart (tilly); the first walks right to the random kart. Only karts open to
    // a new player can be confirmed: a locked one would only play the lock sound, and the four
    // players would never be ready.
    const auto player_on = [](int player, const std::string& item)
    { return "[EventHandler] player " + std::to_string(player) + " on 'karts_row0' item '" + item + "'"; };
    const auto ready = [](int player, const std::string& kart)
    { return "[KartSelectionScreen] Player " + std::to_string(player) + " is ready on '" + kart + "'"; };
    std::vector<TestEnv::KeyStep> road = {
        {"the internet question", "", "[MessageDialog] opened", 180},
        TestEnv::KeyStep{"the question closed (Escape)", "Escape", "[MessageDialog] closed", 90}.resentAfter(
            30.0),
        {"the lobby's player chosen: the main menu", "Return", "switching to screen main.qvrgui", 40},
        {"the multiplayer entry focused", "Right", "", 60, "item 'multiplayer'"},
        {"multiplayer: kart selection", "Return", "switching to screen karts.qvrgui", 40},
        TestEnv::KeyStep{"the first player on the kart selection", "", JOINED, 40}.atLeast(1),
        TestEnv::KeyStep{"the second keyboard's fire key: a second player", "q", JOINED, 90}.atLeast(2),
        TestEnv::KeyStep{"the third keyboard's fire key: a third player", "u", JOINED, 90}.atLeast(3),
        TestEnv::KeyStep{"the fourth keyboard's fire key: a fourth player", "y", JOINED, 90}
            .atLeast(4)
            .withPicture("kart_selection_four_players"),
        TestEnv::KeyStep{"the second player confirms kessa", "e", ready(1, "kessa"), 60}.resentAfter(20.0),
        TestEnv::KeyStep{"the third player confirms oskar", "o", ready(2, "oskar"), 60}.resentAfter(20.0),
        TestEnv::KeyStep{"the fourth player moves up", "t", "[EventHandler] player 3 on '", 60}.resentAfter(
            20.0),
        TestEnv::KeyStep{"the fourth player on tilly", "h", player_on(3, "tilly"), 60}.resentAfter(20.0),
        TestEnv::KeyStep{"the fourth player confirms tilly", "1", ready(3, "tilly"), 60}.resentAfter(20.0),
        {"the first player on the random kart", "Right", "", 90, "item 'randomkart'"},
        TestEnv::KeyStep{"the first player confirms: the race set-up", "Return",
                         "[KartSelectionScreen] 4 players :", 60}
            .withPicture("kart_selection_three_ready"),
        TestEnv::KeyStep{"the race set-up", "", "switching to screen racesetup.qvrgui", 40}.atLeast(1),
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        TestEnv::KeyStep{"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60}.refusing(
            "Clicked on track locked", "Right"),
        {"start", "Return", std::string("[TrackInfoDialog] starting a race on '") + TestEnv::TEST_TRACK + "'",
         40},
        TestEnv::KeyStep{"the race under way", "", "World: Go!", 240}.withShot("four_player_race", 3.0),
    };

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--windowed",       "--screensize",
                    "640x480",     "--log=0",      TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 800;

    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    driver.setKeyDelay(400);
    options.while_open = driver.callback();
    const TestEnv::GameRun run = TestEnv::runGame(options);
    std::printf("road:\n%s", driver.journal().c_str());
    if (!shots.empty())
        std::printf("Screenshots in %s\n", shots.c_str());
    ASSERT_TRUE(driver.failure().empty()) << driver.failure() << "\noutput:\n" << run.output;
    ASSERT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << "; output:\n"
                               << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // Four players, each on a keyboard configuration of their own, and none refused a kart as
    // locked; the three that chose a kart race on it, the first on a kart drawn for it.
    EXPECT_EQ(4u, TestEnv::occurrences(run.output, JOINED)) << run.output;
    // The first start made the player (named after the user) and a guest; the players who join
    // take the guest.
    EXPECT_NE(std::string::npos, run.output.find("     Player 0 is tester on Keyboard")) << run.output;
    for (int n = 1; n < 4; n++)
        EXPECT_NE(std::string::npos,
                  run.output.find("     Player " + std::to_string(n) + " is Guest on Keyboard"))
            << n << "\n"
            << run.output;
    EXPECT_NE(std::string::npos, run.output.find("m_player_karts.size()=4")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("No free kart is left")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(LOCKED)) << run.output;
}
