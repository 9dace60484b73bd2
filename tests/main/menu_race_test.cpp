// The whole road of a new player through the menus, in the real game's window driven by another X
// client (xdotool): main menu, single race, kart selection, race set-up, a track, its dialog, the
// race, the results, the main menu again and a second race.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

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

/** One step of the road: keys are sent (again every `resend` seconds, since a key that arrives
 *  while a screen is still being built is lost) until the game's log shows `reached`. */
struct Step
{
    const char* what;
    const char* keys;
    const char* reached;
    double deadline;
};

/** Counts the times a text appears in the log. */
size_t occurrences(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}
} // namespace

TEST(MenuRace, ANewPlayerRacesTwiceFromTheMainMenu)
{
    const std::string data = TestEnv::repositoryDataDir();
    for (const char* screen : {"main.qvrgui", "race_result.qvrgui"})
    {
        if (!fs::exists(data + "/gui/" + screen))
            GTEST_SKIP() << "the game does not ship " << screen << " yet: the road through the menus is incomplete";
    }
    // The keys of the pause menu and the result screen are not settled yet: the road runs only
    // when asked for, until it has passed once against the real screens.
    if (!std::getenv("QUAVARO_MENU_ROAD"))
        GTEST_SKIP() << "set QUAVARO_MENU_ROAD=1 to drive the whole road through the menus";
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";

    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const fs::path log = dirs.configDir() / "stdout.log";
    // The race is ended early from the pause menu, which places the player and shows the results.
    const std::vector<Step> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 120},
        {"single race: kart selection", "Return", "switching to screen karts.qvrgui", 30},
        {"a kart: the race set-up", "Return", "switching to screen racesetup.qvrgui", 30},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 30},
        {"a track: its dialog", "Return", "[TrackInfoDialog] track '", 30},
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 30},
        {"the race is ended early from the pause menu", "Escape Up Return", "switching to screen race_result.qvrgui",
         120},
        {"back to the main menu", "Return", "switching to screen main.qvrgui", 60},
    };

    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--screensize", "800x600", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.timeout_seconds = 600;

    // Two rounds of the road; the second starts from the main menu the first ended on.
    size_t step = 0;
    int round = 0;
    size_t seen_before = 0;
    double step_started = -1.0, last_sent = -1.0;
    std::string failure;
    bool done = false;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        const std::string text = TestEnv::readFile(log);
        if (step_started < 0.0)
        {
            step_started = seconds;
            // A step without keys waits for what the game shows by itself, perhaps already.
            seen_before = *road[step].keys ? occurrences(text, road[step].reached) : 0;
        }
        const Step& s = road[step];
        if (occurrences(text, s.reached) > seen_before)
        {
            step++;
            if (step == road.size())
            {
                round++;
                step = 1; // the second round starts on the main menu
                if (round == 2)
                {
                    done = true;
                    return true;
                }
            }
            step_started = -1.0;
            last_sent = -1.0;
            return false;
        }
        if (seconds - step_started > s.deadline)
        {
            failure = std::string("round ") + std::to_string(round + 1) + ": no sign of " + s.what + " after " +
                      std::to_string((int)s.deadline) + " s (waited for \"" + s.reached + "\")";
            return true;
        }
        if (*s.keys && (last_sent < 0.0 || seconds - last_sent > 3.0))
        {
            last_sent = seconds;
            const std::string id = std::to_string(window);
            xdotool(display, "windowfocus --sync " + id);
            xdotool(display, std::string("key --window ") + id + " --delay 150 " + s.keys);
        }
        return false;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(failure.empty()) << failure << "\nlog:\n" << TestEnv::readFile(log);
    EXPECT_TRUE(done) << "the road was not finished; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
}
