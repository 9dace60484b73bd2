// A race started from the command line in a window: the player's kart and three computer drivers
// race on the window tests' short track; closing the window ends the game normally with the settings saved.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(CommandLineRace, StartsInAWindowReachesGoAndTheComputerDriversDrive)
{
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::GameRunOptions options;
    options.args = {"--console", "-N", "--track",      TestEnv::TEST_TRACK, "--numkarts", "4",
                    "--laps",    "1",  "--screensize", "320x240",           "--windowed", TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.cwd = dirs.home().string();
    options.close_window = true;
    // A few seconds of driving after "go" (the start phases take a while under the sanitizers and
    // software rendering).
    options.close_after_output = "World: Go!";
    options.close_after_seconds = 30.0;
    // The game process checks for leaks: the race left running is deleted on the way out.
    options.timeout_seconds = 300.0;
    const auto started = std::chrono::steady_clock::now();
    const TestEnv::GameRun run = TestEnv::runGame(options);
    std::printf("command-line race: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ASSERT_TRUE(run.window_closed) << "exit status " << run.exit_code << ", windows seen " << run.windows_seen
                                   << (run.waited_for.empty() ? "" : ", still waiting for " + run.waited_for)
                                   << "\n"
                                   << run.output;
    // A leak found at exit would end the game with the sanitizer's status instead.
    EXPECT_EQ(0, run.exit_code) << run.output;

    // Where the race stood when the window closed: at least at "go".
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(run.output, match, std::regex("Race left in phase (\\d+) after ([0-9.]+) s")))
        << run.output;
    EXPECT_GE(std::stoi(match[1]), 4) << run.output; // PHASE_GO or later
    // The computer's karts (world ids 0 to 2; the player's kart starts last) drove off.
    for (int kart = 0; kart < 3; kart++)
    {
        const std::regex line("Kart " + std::to_string(kart) +
                              " '[a-z_]+' \\([^)]*\\): ([0-9.]+) m from its start");
        ASSERT_TRUE(std::regex_search(run.output, match, line)) << kart << "\n" << run.output;
        EXPECT_GT(std::stof(match[1]), 1.0f) << "kart " << kart << " stood still\n" << run.output;
    }
    ASSERT_TRUE(std::regex_search(run.output, match, std::regex("Kart 3 '[a-z_]+'"))) << run.output;

    // The settings were saved on the way out, with the number of karts of the command line.
    const std::string settings = TestEnv::decodeUtf32(TestEnv::readFile(dirs.configDir() / "config.xml"));
    EXPECT_NE(std::string::npos, settings.find("numkarts=\"4\"")) << settings;
}
