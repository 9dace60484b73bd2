// A LAN race in the real game's window whose client leaves in the middle: the server's player, driven
// round the lap with the arrow keys by another X client (xdotool), races on to the line, and the
// race ends as any race does: the result screen lists every kart with its time, the client's kart
// with the time the race estimates for it.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/key_road.hpp"
#include "support/lane_keeper.hpp"
#include "support/test_env.hpp"
#include "support/udp_port.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TestEnv::KeyStep;

/** The rows of the result table as the screen logged them: name and time text. */
std::vector<std::pair<std::string, std::string>> resultRows(const std::string& output)
{
    std::vector<std::pair<std::string, std::string>> rows;
    static const std::regex row("\\[RaceResultGUI\\] row [0-9]+: '([^']*)' ([^\\n(]+?)( \\(player\\))?\\n");
    for (std::sregex_iterator it(output.begin(), output.end(), row), end; it != end; ++it)
        rows.emplace_back((*it)[1], (*it)[2]);
    return rows;
}
} // namespace

TEST(LanWindow, TheServersRaceGoesOnWhenItsClientLeavesAndEndsWithEveryKartTimed)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1"))
        << "xdotool is missing (tools/install-deps.sh)";
    const std::string root = fs::path(TestEnv::repositoryDataDir()).parent_path().string();
    // The folders set the user folder of the games this process starts: the server's, made last,
    // is the one both games use (the client without graphics writes no settings of its own).
    const TestEnv::GameDirs client_dirs(root);
    const TestEnv::GameDirs server_dirs(root);
    const int port = TestEnv::freeUdpPort();
    TestEnv::LaneKeeper keeper(server_dirs.configDir() / "stdout.log");

    // The client: a game without graphics whose computer driver races for 10 s of its race and
    // then quits, without a word to the server (as a machine that crashed or was switched off).
    TestEnv::GameRun client;
    std::atomic<bool> server_gone{false};
    std::thread client_thread(
        [&]
        {
            if (!TestEnv::waitForUdpPort(port, 300, [&] { return server_gone.load(); }))
                return;
            TestEnv::GameRunOptions options;
            options.args = {
                "--no-graphics", "--client=127.0.0.1", "--port=" + std::to_string(port), "--profile-time=10",
                "--track",       TestEnv::TEST_TRACK};
            for (const std::string& arg : TestEnv::testTrackArgs())
                options.args.push_back(arg);
            options.cwd = client_dirs.home().string();
            options.without_display = true;
            options.timeout_seconds = 900;
            client = TestEnv::runGame(options);
        });

    std::string output;
    const auto drive = [&](const std::string& display, unsigned long window, double seconds, bool arrived)
    { return arrived ? keeper.release(display) : keeper.drive(display, window, seconds); };
    TestEnv::KeyRoad road(
        {
            {"the race under way", "", "World: Go!", 400},
            KeyStep{"the client given up", "", "the race goes on without its players", 600}
                .drivenBy(drive)
                .withShot("lan_client_left", 1.0),
            KeyStep{"the lap driven to the result screen", "", "switching to screen race_result.qvrgui", 900}
                .drivenBy(drive)
                .withShot("lan_race_result", 8.0),
            KeyStep{"the results' buttons (Escape)", "Escape", "[RaceResultGUI] animations over", 60}
                .resentAfter(1.0),
        },
        &output);
    road.setPictureFolder(TestEnv::keptPictureFolder());
    ASSERT_TRUE(server_dirs.writeFirstStartSettings(TestEnv::LOWEST_GRAPHICS));
    TestEnv::GameRunOptions options;
    options.cwd = server_dirs.home().string();
    options.args = {"--server=" + std::to_string(port),
                    "-N",
                    "--track",
                    TestEnv::TEST_TRACK,
                    "--numkarts",
                    "3",
                    "--kart",
                    "kessa",
                    "--laps",
                    "1",
                    "--debug=gui",
                    "--log=0",
                    "--gamepad-debug",
                    "--windowed",
                    "--screensize",
                    "640x480",
                    TestEnv::FIXED_STEP};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.while_open = road.callback();
    options.timeout_seconds = 1050;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    server_gone = true;
    client_thread.join();
    std::printf("road:\n%s", road.journal().c_str());
    const std::string where = "\nroad:\n" + road.journal() +
                              "kart reports: " + std::to_string(keeper.reports()) + "\nserver output:\n" +
                              run.output + "\nclient output:\n" + client.output;
    ASSERT_EQ("", TestEnv::drivenRunProblem(road, run)) << where;
    EXPECT_NE(std::string::npos, run.output.find("1 client(s) in the race")) << where;

    // Three rows, each with a time: the server's player, the computer kart and the client's kart.
    const auto rows = resultRows(run.output);
    ASSERT_EQ(3u, rows.size()) << where;
    for (const auto& [name, time] : rows)
        EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << name << " " << time << where;
}
