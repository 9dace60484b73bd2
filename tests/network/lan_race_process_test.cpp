// Two real game processes race each other over loopback: one serves, one joins, both without
// graphics, and both end the race with the same finishing order.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"
#include "support/udp_port.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** Name and finishing position of every kart in the race report, in world order. */
std::vector<std::pair<std::string, int>> finishingOrder(const std::string& output)
{
    std::vector<std::pair<std::string, int>> order;
    const size_t header = output.find("name,start_position,end_position,time");
    if (header == std::string::npos)
        return order;
    std::istringstream in(output.substr(header));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.find(',') != std::string::npos && line.rfind("min ", 0) != 0)
    {
        std::istringstream fields(line);
        std::string name, start, end;
        std::getline(fields, name, ',');
        std::getline(fields, start, ',');
        std::getline(fields, end, ',');
        // The name column also names the controller, which differs between the machines.
        order.emplace_back(name.substr(0, name.find(' ')), std::stoi(end));
    }
    return order;
}

TestEnv::GameRunOptions headless(const TestEnv::GameDirs& dirs, const std::vector<std::string>& args)
{
    TestEnv::GameRunOptions options;
    options.args = args;
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 900;
    return options;
}
} // namespace

TEST(LanRaceProcesses, AServerAndAClientFinishAOneLapRaceWithTheSameOrder)
{
    const TestEnv::GameDirs server_dirs(repositoryRoot());
    const TestEnv::GameDirs client_dirs(repositoryRoot());
    const int port = TestEnv::freeUdpPort();
    TestEnv::GameRun server, client;
    std::thread server_thread(
        [&]
        {
            server = TestEnv::runGame(
                headless(server_dirs, {"--no-graphics", "--server=" + std::to_string(port),
                                       "--profile-laps=1", "--track", "meadow", "--numkarts", "3"}));
        });
    // The client joins once the server listens (its start-up loads the game first).
    const bool listening = TestEnv::waitForUdpPort(port, 300);
    if (listening)
        client = TestEnv::runGame(
            headless(client_dirs, {"--no-graphics", "--client=127.0.0.1", "--port=" + std::to_string(port),
                                   "--profile-laps=1", "--track", "seaside"}));
    server_thread.join();
    ASSERT_TRUE(listening) << "the server never listened on port " << port << "\n" << server.output;

    EXPECT_EQ(0, server.exit_code) << server.output;
    EXPECT_EQ(0, client.exit_code) << client.output;
    const auto server_order = finishingOrder(server.output);
    const auto client_order = finishingOrder(client.output);
    ASSERT_EQ(3u, server_order.size()) << server.output;
    EXPECT_EQ(server_order, client_order) << "server:\n" << server.output << "\nclient:\n" << client.output;
    EXPECT_NE(std::string::npos, server.output.find("1 client(s) in the race")) << server.output;
    // Both machines' players start with the default kart: the server's player keeps it, the
    // client's is refused it and takes another, so every kart of the race is driven once.
    for (size_t i = 0; i < server_order.size(); i++)
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(server_order[i].first, server_order[j].first) << "two karts of the race are one kart";
    EXPECT_NE(std::string::npos, client.output.find("was refused; player 0 takes")) << client.output;
    EXPECT_EQ(std::string::npos, client.output.find("Running in non-network mode")) << client.output;
    // Every frame's messages were taken: no refused packet, no peer given up.
    for (const TestEnv::GameRun* run : {&server, &client})
    {
        EXPECT_EQ(std::string::npos, run->output.find("Refused")) << run->output;
        EXPECT_EQ(std::string::npos, run->output.find("the race ends")) << run->output;
    }
}
