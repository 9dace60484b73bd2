// Two players on one keyboard, in the real game's window driven by another X client (xdotool):
// the main menu's multiplayer entry, the second keyboard configuration's fire key joins the kart
// selection, both players confirm their karts, race set-up, a track and its dialog start a race,
// and the race is drawn in two viewports, one above the other.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) would change its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

/** "input.xml" with the default keys and a second keyboard configuration on the letters: W A S
 *  D steer and drive (and move in the menus), Q fires, E selects, R rescues and cancels. */
std::string twoKeyboards()
{
    struct Key
    {
        const char* action;
        int first, second;
    };
    const Key keys[] = {{"steerLeft", 0x25, 'A'}, {"steerRight", 0x27, 'D'}, {"accel", 0x26, 'W'},
                        {"brake", 0x28, 'S'},     {"nitro", 0x4E, 'Z'},      {"drift", 0x56, 'X'},
                        {"rescue", 0x08, 'R'},    {"fire", 0x20, 'Q'},       {"lookBack", 0x42, 'C'},
                        {"pauserace", 0x1B, 0x1B}, {"menuUp", 0x26, 'W'},    {"menuDown", 0x28, 'S'},
                        {"menuLeft", 0x25, 'A'},  {"menuRight", 0x27, 'D'},  {"menuSelect", 0x0D, 'E'},
                        {"menuCancel", 0x08, 'R'}};
    std::string out = "<input version=\"1\">\n";
    for (int k = 0; k < 2; k++)
    {
        out += "<keyboard>\n";
        for (const Key& key : keys)
            out += std::string("    <action name=\"") + key.action + "\" id=\"" +
                   std::to_string(k == 0 ? key.first : key.second) + "\" event=\"1\" character=\"0\" />\n";
        out += "</keyboard>\n";
    }
    return out + "</input>\n";
}

/** The mean colour of every row of the window (red + green + blue), or an empty list. */
std::vector<double> rowMeans(const std::string& display_name, unsigned long window)
{
    std::vector<double> rows;
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return rows;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0)
    {
        if (XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap))
        {
            for (int y = 0; y < attributes.height; y++)
            {
                double sum = 0;
                for (int x = 0; x < attributes.width; x++)
                {
                    const unsigned long p = XGetPixel(image, x, y);
                    sum += double((p >> 16) & 0xff) + double((p >> 8) & 0xff) + double(p & 0xff);
                }
                rows.push_back(sum / attributes.width);
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return rows;
}

/**
 * One step of the road: `keys` are sent (again after a few seconds without result, since a key
 * that arrives while a screen is being built is lost) until the output holds `reached` at least
 * `count` times, or once more than when the step began when `count` is 0. `refused` showing up
 * once more makes the step send `fix` first. With `focus_item` the keys move the focus one at a
 * time until the GUI log reports that item focused. Keys separated by spaces are sent one at a time.
 */
struct Step
{
    const char* what;
    const char* keys;
    const char* reached;
    double deadline;
    size_t count = 0;
    const char* refused = nullptr;
    const char* fix = nullptr;
    const char* focus_item = nullptr;
    /** A picture of the screen taken before the keys are first sent (a few seconds into the step,
     *  once the screen is drawn). */
    const char* picture = nullptr;
};

const char* const FOCUS_REPORT = "[EventHandler] player 0 on ";
const char* const JOINED = "[KartSelectionScreen]  playerJoin() invoked";
} // namespace

TEST(MenuRace, TwoPlayersOnOneKeyboardJoinAndRaceInSplitScreen)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const char* keep = std::getenv("QUAVARO_TEST_SCREENSHOTS");
    const std::string shots = keep ? std::string(keep) : (dirs.configDir() / "shots").string();
    fs::create_directories(shots);
    // A player who is remembered and answered the internet question: the game opens on the main
    // menu. A second keyboard configuration on the letters, as the input options make one.
    fs::create_directories(dirs.configDir());
    {
        std::ofstream config(dirs.configDir() / "config.xml");
        ASSERT_TRUE(config.good()) << "cannot write " << (dirs.configDir() / "config.xml");
        config << "<qvrconfig version=\"8\">\n"
                  "    <default_player value=\"tester\" />\n"
                  "    <AddonAndNews enable_internet=\"2\" />\n"
                  "    <Player name=\"tester\" guest=\"false\" use_frequency=\"0\" unique_id=\"1\" />\n"
                  "    <Player name=\"Guest\" guest=\"true\" use_frequency=\"0\" unique_id=\"2\" />\n"
                  "</qvrconfig>\n";
        std::ofstream input(dirs.configDir() / "input.xml");
        ASSERT_TRUE(input.good()) << "cannot write " << (dirs.configDir() / "input.xml");
        input << twoKeyboards();
    }

    // The first player uses the arrows and Return; the second Q (fire, which joins) and E.
    std::vector<Step> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 180, 1},
        {"the multiplayer entry focused", "Right", "", 60, 0, nullptr, "Right", "item 'multiplayer'"},
        {"multiplayer: kart selection", "Return", "switching to screen karts.qvrgui", 40},
        {"the first player on the kart selection", "", JOINED, 40, 1},
        {"the second keyboard's fire key: a second player", "q", JOINED, 40, 2},
        {"both confirm: the race set-up", "e Return", "[KartSelectionScreen] 2 players :", 40},
        {"the race set-up", "", "switching to screen racesetup.qvrgui", 40, 1},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        {"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60, 0, "Clicked on track locked", "Right"},
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 40},
        {"the race under way", "", "World: Go!", 180},
    };
    road[4].picture = "kart_selection_one_player";
    road[5].picture = "kart_selection_two_players";
    road[7].picture = "race_setup_two_players";
    road[8].picture = "track_list";
    road[9].picture = "track_info";

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--windowed", "--screensize", "640x480", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 600;

    const std::string converter = (fs::path(data).parent_path() / "tools" / "xwd-to-png.py").string();
    const auto picture = [&](const std::string& display, const std::string& name)
    {
        const std::string command = "xwd -silent -root -display " + display + " | python3 " + converter + " " +
                                    shots + "/" + name + ".png >/dev/null 2>&1";
        std::system(command.c_str());
    };

    size_t step = 0, key_index = 0, seen_before = 0, refused_before = 0, reports_before = 0, reports_at_send = 0;
    double step_started = -1.0, last_sent = -1.0, last_any_send = -10.0, raced_at = -1.0;
    std::vector<double> race_rows;
    std::string failure;
    const double resend = 6.0;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (step == road.size())
        {
            // The race is drawn a few seconds after the start, when the start banners are gone.
            if (seconds - raced_at < 4.0)
                return false;
            race_rows = rowMeans(display, window);
            picture(display, "split_screen_race");
            return true;
        }
        const Step& s = road[step];
        if (step_started < 0.0)
        {
            step_started = seconds;
            seen_before = *s.reached ? occurrences(output, s.reached) : 0;
            refused_before = s.refused ? occurrences(output, s.refused) : 0;
            reports_before = occurrences(output, FOCUS_REPORT);
        }
        const size_t reports = occurrences(output, FOCUS_REPORT);
        std::string focus;
        if (reports > reports_before)
        {
            const size_t at = output.rfind(FOCUS_REPORT);
            focus = output.substr(at, output.find('\n', at) - at);
        }
        const size_t seen = *s.reached ? occurrences(output, s.reached) : 0;
        const bool arrived = s.focus_item ? focus.find(s.focus_item) != std::string::npos
                                          : (s.count > 0 ? seen >= s.count : seen > seen_before);
        if (arrived)
        {
            step_started = -1.0;
            last_sent = -1.0;
            key_index = 0;
            if (++step == road.size())
                raced_at = seconds;
            return false;
        }
        if (seconds - step_started > s.deadline)
        {
            failure = "step " + std::to_string(step + 1) + ": no sign of " + s.what + " after " +
                      std::to_string((int)s.deadline) + " s";
            return true;
        }
        if (!*s.keys)
            return false;
        // The menus ignore a key that follows the previous one too closely.
        if (seconds - last_any_send < 1.0)
            return false;
        const std::string id = std::to_string(window);
        const auto send = [&](const std::string& keys)
        {
            last_sent = last_any_send = seconds;
            const std::string command = "DISPLAY=" + display + " xdotool windowfocus --sync " + id +
                                        " key --window " + id + " --delay 400 " + keys + " >/dev/null 2>&1";
            std::system(command.c_str());
        };
        if (s.focus_item)
        {
            if (last_sent >= 0.0 && reports == reports_at_send && seconds - last_sent < resend)
                return false;
            reports_at_send = reports;
            send(s.keys);
            return false;
        }
        if (s.refused && occurrences(output, s.refused) > refused_before)
        {
            refused_before = occurrences(output, s.refused);
            send(s.fix);
            last_sent = seconds - resend + 2.0; // the keys again in two seconds
            return false;
        }
        if (last_sent < 0.0 && s.picture)
        {
            // The screen is drawn (and its panels have slid in) before its picture is taken.
            if (seconds - step_started < 3.0)
                return false;
            picture(display, s.picture);
        }
        // Several keys (of several players) go one at a time, a few seconds apart: on a slow
        // machine the menus' wait after one player's key can swallow the next player's key.
        std::vector<std::string> keys;
        for (size_t at = 0, end = 0; at < std::strlen(s.keys); at = end + 1)
        {
            end = std::string(s.keys).find(' ', at);
            if (end == std::string::npos)
                end = std::strlen(s.keys);
            keys.push_back(std::string(s.keys).substr(at, end - at));
        }
        const double wait = key_index % keys.size() == 0 ? resend : 3.0;
        if (last_sent < 0.0 || seconds - last_sent > wait)
            send(keys[key_index++ % keys.size()]);
        return false;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    std::printf("Screenshots in %s\n", shots.c_str());
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << run.output;
    ASSERT_EQ(road.size(), step) << "the road was not finished; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // Two players joined, each with a keyboard configuration of their own, and both raced.
    EXPECT_EQ(2u, occurrences(run.output, JOINED)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("     Player 0 is tester on Keyboard")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("     Player 1 is Guest on Keyboard")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("m_player_karts.size()=2")) << run.output;

    // Two viewports, one above the other: where they meet in the middle of the window, the
    // bottom of the upper view (the road) turns into the top of the lower one (the sky) from one
    // row to the next. No other change between two rows of the picture is as strong.
    ASSERT_GT(race_rows.size(), 100u) << "no picture of the race";
    const size_t half = race_rows.size() / 2;
    std::vector<double> jumps;
    for (size_t y = 0; y + 1 < race_rows.size(); y++)
        jumps.push_back(std::fabs(race_rows[y + 1] - race_rows[y]));
    const double seam = std::max({jumps[half - 2], jumps[half - 1], jumps[half]});
    std::vector<double> sorted = jumps;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[sorted.size() * 99 / 100];
    EXPECT_GE(seam, p99) << "no seam between two views in the middle of the race picture (seam " << seam
                         << ", 99th percentile of the row changes " << p99 << "); picture in " << shots;
    EXPECT_GT(seam, 20.0) << "the rows in the middle of the race picture hardly change; picture in " << shots;
}
