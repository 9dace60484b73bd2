// The real game executable: options that need no display, invalid options, the settings file of a
// first start, and a window closed by the player.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <IrrCompileConfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** Runs the game over the repository's data in `dirs`, without a display. */
TestEnv::GameRun runHeadless(const TestEnv::GameDirs& dirs, const std::vector<std::string>& args)
{
    TestEnv::GameRunOptions options;
    options.args = args;
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 240;
    return TestEnv::runGame(options);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(GameRun, HelpPrintsTheUsageWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--help"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "Usage: ")) << run.output;
    EXPECT_TRUE(
        contains(run.output, "  -N,  --no-start-screen  Immediately start race without showing a menu."))
        << run.output;
    EXPECT_TRUE(contains(run.output, "  -h,  --help             Show this help.")) << run.output;
}

TEST(GameRun, VersionPrintsTheGameAndTheEngineItWasBuiltWith)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--version"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, std::string("Quavaro, ") + QUAVARO_VERSION + ".")) << run.output;
    const std::string engine = "Irrlicht version " + std::to_string(IRRLICHT_VERSION_MAJOR) + "." +
                               std::to_string(IRRLICHT_VERSION_MINOR) + "." +
                               std::to_string(IRRLICHT_VERSION_REVISION) + " (" + IRRLICHT_SDK_VERSION + ")";
    EXPECT_TRUE(contains(run.output, engine)) << run.output;
}

TEST(GameRun, ListTracksNamesEveryShippedTrackWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--list-tracks"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "  Available tracks:")) << run.output;
    for (const std::string& track : TestEnv::shippedTracks())
        EXPECT_TRUE(contains(run.output, "] main: " + track)) << track << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "Use --track N to choose track.")) << run.output;
}

TEST(GameRun, ListKartsWorksWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--list-karts"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "  Available karts:")) << run.output;
    // The list is all there is: the engine's loading messages stay at debug level, and output
    // that goes to a file has no terminal colour codes.
    EXPECT_FALSE(contains(run.output, "Loaded texture")) << run.output;
    EXPECT_FALSE(contains(run.output, "\x1b[")) << run.output;
}

TEST(GameRun, NumbersTheRaceCannotUseEndTheStartWithAMessage)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--no-graphics", "--numkarts", "0"}, {"--no-graphics", "--laps", "abc"}, {"--screensize", "0x0"}})
    {
        const TestEnv::GameRun run = runHeadless(dirs, args);
        EXPECT_EQ(1, run.exit_code) << args.back() << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, "[error")) << run.output;
        EXPECT_TRUE(contains(run.output, "Invalid")) << run.output;
        EXPECT_FALSE(contains(run.output, "karts will be used")) << run.output;
    }
}

TEST(GameRun, AnInvalidOptionPrintsTheUsageAndFails)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--no-graphics", "--bogus"});
    EXPECT_NE(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "Invalid parameter: --bogus.")) << run.output;
    EXPECT_TRUE(contains(run.output, "Usage: ")) << run.output;
}

TEST(GameRun, AGameStillRunningAtItsTimeOutIsKilledWithTheCallStacksOfItsThreadsInTheOutput)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    TestEnv::GameRunOptions options;
    // A profiling race of a day's race time without graphics: an hour of work even at the many
    // times real time such a race runs.
    options.args = {"--no-graphics", "--profile-time=86400", "--track", "meadow", "--numkarts", "2"};
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 8;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_EQ(-2000, run.exit_code) << run.output;
    EXPECT_EQ("the game to end", run.waited_for);
    ASSERT_TRUE(contains(run.output, "--- call stacks of the game at the time-out")) << run.output;
    EXPECT_TRUE(contains(run.output, "--- end of the call stacks ---")) << run.output;
    // gdb reached the game (a system that forbids attaching to another process says so instead).
    if (std::system("command -v gdb >/dev/null 2>&1") == 0 && !contains(run.output, "ptrace: Operation not permitted"))
        EXPECT_TRUE(contains(run.output, " in main (")) << run.output;
}
