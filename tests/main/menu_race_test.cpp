// The whole road of a new player through the menus, in the real game's window driven by another X
// client (xdotool): the internet question, the player lobby, the main menu, single race, kart
// selection, race set-up, a track, its dialog, the race, the pause menu's "End race", the results,
// the main menu again and a second race.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
bool xdotool(const std::string& display, const std::string& args)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/** Counts the times a text appears in the output. */
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

/** The start of the GUI log's report of where a menu key left player 0's focus. */
const char* const FOCUS_REPORT = "[EventHandler] player 0 on ";

/** The last focus report, or "". */
std::string lastFocusLine(const std::string& text)
{
    const std::string mark = FOCUS_REPORT;
    const size_t at = text.rfind(mark);
    if (at == std::string::npos)
        return "";
    return text.substr(at, text.find('\n', at) - at);
}

/**
 * One step of the road. `keys` are sent (again after `resend` seconds without result: a key that
 * arrives while a screen is still being built is lost) until the output shows `reached` once more
 * than when the step began. A step without keys waits for what the game shows by itself.
 * When `refused` shows up once more (the key chose something that cannot be chosen), `fix` is sent
 * before the keys are tried again. With `focus_item`, the step instead moves the focus with `keys`
 * one key at a time, each after the game reported where the previous one left the focus, until the
 * report names that item (`fix` first while the focus is outside any ribbon).
 */
struct Step
{
    const char* what;
    const char* keys;
    const char* reached;
    double deadline;
    const char* refused = nullptr;
    const char* fix = nullptr;
    const char* focus_item = nullptr;
};
} // namespace

TEST(MenuRace, ANewPlayerRacesTwiceFromTheMainMenu)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());

    // A new player: no settings, so the game asks about the internet over the player lobby.
    const std::vector<Step> first_start = {
        {"the internet question", "", "[MessageDialog] opened", 180},
        {"the question closed (Escape)", "Escape", "[MessageDialog] closed", 40},
        {"the lobby's player chosen: the main menu", "Return", "switching to screen main.qvrgui", 40},
    };
    // From the main menu to the main menu again. The first track of the list is locked for a new
    // player: choosing it only plays the lock sound, and the focus moves on to the next one. The
    // race is ended early from the pause menu, which places the player and shows the results.
    const std::vector<Step> round = {
        {"single race: kart selection", "Return", "switching to screen karts.qvrgui", 40},
        {"a kart: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        {"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60, "Clicked on track locked", "Right"},
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 40},
        {"the race under way", "", "World: Go!", 180},
        {"the pause menu", "Escape", "[RacePausedDialog] opened", 40},
        {"the pause menu's \"End race\"", "Right", "", 60, nullptr, "Down", "item 'endrace'"},
        {"end race: the results", "Return", "switching to screen race_result.qvrgui", 60},
        {"back to the main menu", "Return", "switching to screen main.qvrgui", 90},
    };
    std::vector<Step> road = first_start;
    for (int i = 0; i < 2; i++)
        road.insert(road.end(), round.begin(), round.end());

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--screensize", "640x480", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 900;

    size_t step = 0;
    size_t seen_before = 0, refused_before = 0;
    size_t reports_before = 0, reports_at_send = 0;
    double step_started = -1.0, last_sent = -1.0, last_any_send = -10.0;
    std::string failure;
    bool done = false;
    const double resend = 6.0;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        const Step& s = road[step];
        if (step_started < 0.0)
        {
            step_started = seconds;
            // What the game said before the step does not count; only the first step may have
            // been shown before the window was found.
            seen_before = step > 0 && *s.reached ? occurrences(output, s.reached) : 0;
            refused_before = s.refused ? occurrences(output, s.refused) : 0;
            reports_before = occurrences(output, FOCUS_REPORT);
        }
        // Only the reports of this step's keys count.
        const size_t reports = occurrences(output, FOCUS_REPORT);
        const std::string focus = reports > reports_before ? lastFocusLine(output) : "";
        const bool arrived = s.focus_item ? focus.find(s.focus_item) != std::string::npos
                                          : occurrences(output, s.reached) > seen_before;
        if (arrived)
        {
            if (++step == road.size())
            {
                done = true;
                return true;
            }
            step_started = -1.0;
            last_sent = -1.0;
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
        // The menus ignore a key that follows the previous one within a quarter of a second.
        if (seconds - last_any_send < 1.0)
            return false;
        const std::string id = std::to_string(window);
        const auto send = [&](const std::string& keys)
        {
            last_sent = last_any_send = seconds;
            xdotool(display, "windowfocus --sync " + id);
            xdotool(display, "key --window " + id + " " + keys);
        };
        if (s.focus_item)
        {
            // One key per report of the focus: a new report answers the key sent, silence for
            // `resend` seconds means it was lost.
            if (last_sent >= 0.0 && reports == reports_at_send && seconds - last_sent < resend)
                return false;
            reports_at_send = reports;
            const bool in_ribbon = !focus.empty() && focus.find("item ''") == std::string::npos;
            send(in_ribbon ? s.keys : s.fix);
            return false;
        }
        if (s.refused && occurrences(output, s.refused) > refused_before)
        {
            refused_before = occurrences(output, s.refused);
            send(s.fix);
            last_sent = seconds - resend + 2.0; // the keys again in two seconds
            return false;
        }
        if (last_sent < 0.0 || seconds - last_sent > resend)
            send(s.keys);
        return false;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(failure.empty()) << failure << "\noutput:\n" << run.output;
    EXPECT_TRUE(done) << "the road was not finished; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    // Each race had the three computer karts of the race set-up's default besides the player.
    EXPECT_EQ(2u, occurrences(run.output, "AI karts count = 3 for m_num_karts=4 ")) << run.output;
    // Closing the window saved the settings: the track raced is remembered (the file is wide text).
    std::string settings = TestEnv::readFile(dirs.configDir() / "config.xml");
    settings.erase(std::remove(settings.begin(), settings.end(), '\0'), settings.end());
    const std::string mark = "starting a race on '";
    const size_t at = run.output.rfind(mark);
    ASSERT_NE(std::string::npos, at) << run.output;
    const std::string track = run.output.substr(at + mark.size(), run.output.find('\'', at + mark.size()) - at - mark.size());
    EXPECT_NE(std::string::npos, settings.find("<last_track value=\"" + track + "\"")) << track;
}
