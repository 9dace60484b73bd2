// The real game's window driven by another X client (xdotool), as a new player uses it: the first
// start's lobby and main menu, the pause dialog of a command-line race, and the window manager's
// close from each of these, which must end the game normally with the settings saved.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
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
/** The settings file as narrow text (it is written as wide characters). */
std::string settingsText(const TestEnv::GameDirs& dirs)
{
    std::string text = TestEnv::readFile(dirs.configDir() / "config.xml");
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

/** Runs the game with `args` along `steps`; the window is closed once the last step is reached.
 *  The run must end normally after the close; its output is returned. */
std::string driveAndClose(const TestEnv::GameDirs& dirs, std::vector<std::string> args,
                          std::vector<TestEnv::KeyStep> steps)
{
    std::string output;
    TestEnv::KeyRoad road(std::move(steps), &output);
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    args.insert(args.end(), {"--debug=gui", "--log=0", "--windowed", "--screensize", "640x480"});
    options.args = args;
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.while_open = road.callback();
    options.timeout_seconds = 400;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(road.failure().empty()) << road.failure() << "\noutput:\n" << run.output;
    EXPECT_TRUE(road.done()) << "the road was not finished; output:\n" << run.output;
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Aborting")) << run.output;
    return run.output;
}

/** Whether the last report of the lobby's "remember my choice" box says it is ticked. */
bool rememberTicked(const std::string& output)
{
    const std::string mark = "[StoryModeLobby] remember my choice: ";
    const size_t at = output.rfind(mark);
    return at != std::string::npos && output.compare(at + mark.size(), 2, "on") == 0;
}

const char* const MAIN_MENU = "switching to screen main.qvrgui";
} // namespace

TEST(MenuPaths, ANewPlayerClosesTheWindowInTheLobbyAndInTheMainMenu)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());

    // The first start: the internet question over the lobby; the window is closed in the lobby.
    // The number of karts given on the command line is a setting: it is saved at the close.
    {
        SCOPED_TRACE("closed in the lobby");
        driveAndClose(dirs, {"--numkarts", "3"},
                      {
                          {"the internet question", "", "[MessageDialog] opened", 180},
                          // A second Escape in the lobby would end the game: a loaded machine may
                          // take many seconds to act on the first one.
                          TestEnv::KeyStep{"the question closed (Escape)", "Escape", "[MessageDialog] closed", 90}
                              .resentAfter(30.0),
                          {"the lobby's player list focused", "Down", "", 40, "'rememberme'"},
                      });
        const std::string settings = settingsText(dirs);
        EXPECT_NE(std::string::npos, settings.find("<Player")) << settings;
        EXPECT_NE(std::string::npos, settings.find("numkarts=\"3\"")) << settings;
        EXPECT_NE(std::string::npos, settings.find("<default_player value=\"\"")) << settings;
    }
    // The second start: the question again (it was not answered), then the lobby; the player is
    // remembered and chosen, the main menu shows, and the window is closed there.
    {
        SCOPED_TRACE("closed in the main menu");
        driveAndClose(dirs, {"--numkarts", "2"},
                      {
                          {"the internet question", "", "[MessageDialog] opened", 180},
                          TestEnv::KeyStep{"the question closed (Escape)", "Escape", "[MessageDialog] closed", 90}.resentAfter(30.0),
                          {"the box \"remember my choice\"", "Down", "", 40, "'rememberme'"},
                          {"the box ticked", "Return", "[StoryModeLobby] remember my choice: ", 40, "", 1,
                           rememberTicked},
                          {"the player list", "Up", "", 40, "'gameslots'"},
                          {"the player chosen: the main menu", "Return", MAIN_MENU},
                          {"the main menu's focus", "Down", "", 40, "'menu_bottomrow'"},
                      });
        const std::string settings = settingsText(dirs);
        EXPECT_NE(std::string::npos, settings.find("numkarts=\"2\"")) << settings;
        // The first start named the player after the user ("tester", see runGame).
        EXPECT_NE(std::string::npos, settings.find("<default_player value=\"tester\"")) << settings;
    }
}

namespace
{
/** A command-line race of `karts` karts on the window tests' short track, which loads in a
 *  fraction of a shipped track's time. */
std::vector<std::string> commandLineRace(int karts)
{
    std::vector<std::string> race = TestEnv::testTrackArgs();
    race.insert(race.end(), {"-N", "--track", TestEnv::TEST_TRACK, "--laps", "1", "--numkarts", std::to_string(karts)});
    return race;
}
} // namespace

TEST(MenuPaths, ThePauseDialogOfACommandLineRaceResumesAndExitsToTheMainMenu)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());

    // Escape pauses, Escape resumes, the dialog's "exit" leads to the main menu; the window is
    // closed there.
    const std::string output =
        driveAndClose(dirs, commandLineRace(3),
                      {
                          {"the race under way", "", "World: Go!", 240},
                          TestEnv::KeyStep{"the pause dialog", "Escape", "[RacePausedDialog] opened", 90}.resentAfter(30.0),
                          TestEnv::KeyStep{"the race resumed (Escape)", "Escape", "[RacePausedDialog] closed", 90}.resentAfter(30.0),
                          TestEnv::KeyStep{"the pause dialog again", "Escape", "[RacePausedDialog] opened", 90}.resentAfter(30.0),
                          {"the dialog's \"exit\"", "Down", "", 40, "item 'exit'"},
                          {"exit: the main menu", "Return", MAIN_MENU, 60},
                      });
    // The race ended when the main menu came: no kart finished it.
    EXPECT_EQ(std::string::npos, output.find("race_result.qvrgui")) << output;
    EXPECT_NE(std::string::npos, settingsText(dirs).find("numkarts=\"3\""));
}

TEST(MenuPaths, ClosingTheWindowInThePauseDialogOfACommandLineRaceEndsTheGameWithItsSettings)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    // The window is closed while the pause dialog is open.
    driveAndClose(dirs, commandLineRace(2),
                  {
                      {"the race under way", "", "World: Go!", 240},
                      TestEnv::KeyStep{"the pause dialog", "Escape", "[RacePausedDialog] opened", 90}.resentAfter(30.0),
                  });
    EXPECT_NE(std::string::npos, settingsText(dirs).find("numkarts=\"2\""));
}
