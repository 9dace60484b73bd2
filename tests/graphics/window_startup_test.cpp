// Smoke tests of the real game binary's window: it opens under Xvfb and closes cleanly, and without any display the game ends with a message.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
struct GameRun
{
    int exit_code;
    std::string output;
};

/** Runs the game over the repository's data in the folders of `dirs`, with `env` before it. */
GameRun runGame(const TestEnv::GameDirs& dirs, const std::string& env)
{
    const std::string home = dirs.home().string();
    const std::string out_file = home + "/output.txt";
    const std::string command =
        "cd '" + home + "' && env " + env + " '" + TestEnv::gameBinary() + "' > '" + out_file + "' 2>&1";
    const int status = std::system(command.c_str());
    return GameRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, TestEnv::readFile(out_file)};
}

std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}
} // namespace

TEST(GameWindow, OpensUnderXAndShutsDownCleanly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Without a race on the command line the game shows its window until it is closed.
    const TestEnv::GameDirs dirs(repositoryRoot());
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.close_window = true;
    options.detect_leaks = false;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(run.window_closed) << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The OpenGL device reports what it can do once it is open.
    EXPECT_TRUE(run.output.find("GLSL supported.") != std::string::npos ||
                run.output.find("Too old GPU") != std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("[fatal"), std::string::npos) << run.output;
}

TEST(GameWindow, WithoutADisplayTheGameEndsWithAMessage)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const GameRun run = runGame(dirs, "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("Couldn't initialise irrlicht device. Quitting."), std::string::npos) << run.output;
    // Ended by the message, not by a crash.
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
}
