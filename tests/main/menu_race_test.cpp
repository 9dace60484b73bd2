// The whole road of a new player through the menus, in the real game's window driven by another X
// client (xdotool): the internet question, the player lobby, the main menu, single race, kart
// selection, race set-up, a track, its dialog, the race, the pause menu's "End race", the results,
// the main menu again and a second race.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(MenuRace, ANewPlayerRacesTwiceFromTheMainMenu)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    // A new player: no player in the settings (only the graphics level), so the game asks about the
    // internet over the player lobby.
    ASSERT_TRUE(dirs.writeFirstStartSettings(TestEnv::LOWEST_GRAPHICS));
    const std::vector<TestEnv::KeyStep> first_start = {
        {"the internet question", "", "[MessageDialog] opened", 180},
        // A second Escape (after the question closed) would leave the lobby and end the game, and
        // one in the race would close the pause menu again: a loaded machine may take many seconds
        // to act on the first one, so these go again only after a long silence.
        TestEnv::KeyStep{"the question closed (Escape)", "Escape", "[MessageDialog] closed", 90}.resentAfter(30.0),
        {"the lobby's player chosen: the main menu", "Return", "switching to screen main.qvrgui", 40},
    };
    // From the main menu to the main menu again. The track screen opens on the first track of the
    // list, the test track; were it locked, choosing it would only play the lock sound, and the
    // focus moves on to the next one. The race is ended early from the pause menu, which places
    // the player and shows the results.
    const std::vector<TestEnv::KeyStep> round = {
        {"single race: kart selection", "Return", "switching to screen karts.qvrgui", 40},
        {"a kart: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        TestEnv::KeyStep{"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60}.refusing(
            "Clicked on track locked", "Right"),
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 40},
        {"the race under way", "", "World: Go!", 180},
        TestEnv::KeyStep{"the pause menu", "Escape", "[RacePausedDialog] opened", 90}.resentAfter(30.0),
        TestEnv::KeyStep{"the pause menu's \"End race\"", "Right", "", 60, "item 'endrace'"}.outsideRibbons("Down"),
        {"end race: the results", "Return", "switching to screen race_result.qvrgui", 60},
        // Escape ends the results' animation (and does nothing after it): no waiting for its
        // frames before Return presses the focused "back to the menu".
        TestEnv::KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}.resentAfter(
            1.0),
        {"back to the main menu", "Return", "switching to screen main.qvrgui", 90},
    };
    std::vector<TestEnv::KeyStep> road = first_start;
    for (int i = 0; i < 2; i++)
        road.insert(road.end(), round.begin(), round.end());

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--screensize", "640x480", "--log=0", TestEnv::FIXED_STEP};
    // The window tests' short track comes first in the track list: a race there loads in a fraction
    // of a shipped track's time.
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 900;

    TestEnv::KeyRoad driver(road, &output);
    options.while_open = driver.callback();
    const TestEnv::GameRun run = TestEnv::runGame(options);
    // When each step was reached: where a slow run spent its time.
    std::printf("road:\n%s", driver.journal().c_str());
    EXPECT_TRUE(driver.failure().empty()) << driver.failure() << "\noutput:\n" << run.output;
    EXPECT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << "; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    // Each race had the three computer karts of the race set-up's default besides the player.
    EXPECT_EQ(2u, TestEnv::occurrences(run.output, "AI karts count = 3 for m_num_karts=4 ")) << run.output;
    // Closing the window saved the settings: the track raced is remembered (the file is wide text).
    std::string settings = TestEnv::readFile(dirs.configDir() / "config.xml");
    settings.erase(std::remove(settings.begin(), settings.end(), '\0'), settings.end());
    const std::string mark = "starting a race on '";
    const size_t at = run.output.rfind(mark);
    ASSERT_NE(std::string::npos, at) << run.output;
    const std::string track = run.output.substr(at + mark.size(), run.output.find('\'', at + mark.size()) - at - mark.size());
    EXPECT_EQ(TestEnv::TEST_TRACK, track);
    EXPECT_NE(std::string::npos, settings.find("<last_track value=\"" + track + "\"")) << track;
}
