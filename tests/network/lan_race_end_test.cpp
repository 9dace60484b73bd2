// A LAN race on the server that loses its client: the race goes on and ends when the players still
// in it finish; and the times the race estimates for the karts still driving never become
// highscores.
#include "network/network_manager.hpp"
#include "network/setup_messages.hpp"
#include "progression/highscore_manager.hpp"
#include "race/race_world_env.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using RaceWorldEnv::ShippedRace;
using RaceWorldEnv::TestRace;

namespace
{
const float DT = 1.0f / 60.0f;

/** Runs `step` until `done`; a failure names what was waited for once 30 s have passed. */
bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, const char* what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "waited 30 s for " << what;
            return false;
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LanRaceEnd : public ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        m_saved_port = UserConfigParams::m_server_port;
        UserConfigParams::m_server_port = 0; // any free port
    }
    void TearDown() override
    {
        if (m_client)
            enet_host_destroy(m_client);
        delete network_manager;
        network_manager = nullptr;
        delete highscore_manager;
        highscore_manager = nullptr;
        UserConfigParams::m_server_port = m_saved_port;
        ShippedRace::TearDown();
    }
    /** One service of the test's client host: the events it gets are not needed. */
    void serviceClient()
    {
        ENetEvent event;
        while (enet_host_service(m_client, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                m_client_peer = event.peer;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    /** A race of this machine's player (host 0) and a client's (host 1) with a computer driver,
     *  straight into the race, with highscores kept in a folder of this test's own. */
    void startLanRaceWithOwnHighscores()
    {
        m_scores = std::make_unique<TestEnv::TempDir>();
        m_scores_env = std::make_unique<TestEnv::ScopedEnv>("QUAVARO_HIGHSCOREDIR", m_scores->path().string());
        UserConfigParams::m_race_now = true;
        highscore_manager = new HighscoreManager();
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(2);
        for (int host = 0; host < 2; host++)
        {
            RemoteKartInfo player(0, "p" + std::to_string(host), L"Ann", host);
            player.setGlobalPlayerId(host);
            race_manager->setPlayerKart((unsigned int)host, player);
        }
        race_manager->setNumKarts(3);
        race_manager->setAIKartList({"ai0"});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        UserConfigParams::m_race_now = false;
    }
    void send(Message& m)
    {
        enet_peer_send(m_client_peer, 0, m.releasePacket());
        enet_host_flush(m_client);
    }

    ENetHost* m_client = nullptr;
    ENetPeer* m_client_peer = nullptr;
    int m_saved_port = 0;
};
} // namespace

TEST_F(LanRaceEnd, TheRaceGoesOnWhenAClientLeavesAndEndsWhenThePlayersStillInItFinish)
{
    startLanRaceWithOwnHighscores();
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    // The karts: the computer driver, the client's player, this machine's player.
    ASSERT_EQ(RaceManager::KT_NETWORK_PLAYER, race_manager->getKartType(1));
    ASSERT_EQ(RaceManager::KT_PLAYER, race_manager->getKartType(2));
    World::updateCurrentWorld(DT);
    ASSERT_EQ(WorldStatus::PHASE_RACE, world->getPhase());

    // This machine serves the race; a client (a bare ENet host) joins and loads it.
    network_manager = new NetworkManager();
    NetworkManager* server = network_manager;
    server->becomeServer();
    ASSERT_TRUE(server->initialiseConnections());
    m_client = enet_host_create(nullptr, 1, 0, 0, 0);
    ASSERT_NE(nullptr, m_client);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = (enet_uint16)server->getPort();
    ASSERT_NE(nullptr, enet_host_connect(m_client, &address, 2, 0));
    const auto both = [&]
    {
        server->update(0.0f);
        serviceClient();
    };
    ASSERT_TRUE(waitFor([&] { return m_client_peer != nullptr; }, both, "the client's connection"));
    ConnectMessage hello("Cy@lab", {"meadow"}, {"p0", "p1", "ai0"});
    send(hello);
    ASSERT_TRUE(waitFor([&] { return server->getNumClients() == 1; }, both, "the connect message"));
    server->beginReadySetGoBarrier();
    Message loaded(Message::MSG_WORLD_LOADED);
    loaded.allocate(0);
    send(loaded);
    ASSERT_TRUE(waitFor([&] { return server->getState() == NetworkManager::NET_RACING; }, both,
                        "the race start"));
    ASSERT_EQ(std::vector<unsigned int>{1}, server->worldKartsOfHost(1));

    // The client leaves in the middle of the race (its goodbye is sent again until the server has
    // it: the server's waits service the client meanwhile); the server's next exchange hears of it.
    world->setKartPosition(1, 1);
    world->setKartPosition(2, 2);
    world->setKartPosition(0, 3);
    enet_peer_disconnect(m_client_peer, 0);
    enet_host_flush(m_client);
    server->setWaitPump(
        [&]
        {
            serviceClient();
            return true;
        });
    const size_t shown = world->gui()->messages.size();
    testing::internal::CaptureStderr();
    server->receiveUpdates();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("Disconnect while in race - close your eyes and hope for the best.\n"))
        << reported;
    EXPECT_TRUE(server->isClientDropped(1));
    EXPECT_TRUE(server->isKartOfDroppedClient(1));
    EXPECT_FALSE(server->isKartOfDroppedClient(2));
    EXPECT_EQ(NetworkManager::NET_RACING, server->getState());
    // Only the standard error says so: nothing is drawn over the race, and the kart keeps its place.
    EXPECT_EQ(shown, world->gui()->messages.size());
    EXPECT_FALSE(world->getKart(1)->isEliminated());
    EXPECT_EQ(1, world->getKart(1)->getPosition());

    // The race goes on for the others: the player drives a second more, then crosses the line,
    // which ends the race (the kart whose machine was given up is not waited for).
    for (int i = 0; i < 60; i++)
        World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_RACE, world->getPhase()) << "the race ended with the client";
    world->getKart(2)->finishedRace(61.7f);
    ASSERT_TRUE(waitFor([&] { return world->getPhase() == WorldStatus::PHASE_RESULT_DISPLAY; },
                        [&] { World::updateCurrentWorld(DT); }, "the result display"));
    // The client's kart ends the race as every kart still driving does: with an estimated time.
    EXPECT_TRUE(world->getKart(1)->hasFinishedRace());
    EXPECT_TRUE(world->hasEstimatedFinish(world->getKart(1)));
    // The player's time was driven to the line: a highscore, the only one.
    EXPECT_EQ(1, world->getHighscoreRank());
    delete highscore_manager;
    highscore_manager = new HighscoreManager();
    Highscores* table = highscore_manager->getHighscores("HST_STANDARD", 3, 2, "meadow", 1, false);
    ASSERT_EQ(1, table->getNumberEntries());
}

TEST_F(LanRaceEnd, AnEstimatedTimeIsNeverAHighscore)
{
    startWithOwnHighscores("meadow", 3, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    World::updateCurrentWorld(DT);
    // The race is cut short (as on a client that lost the server): the player's kart is estimated.
    world->enterRaceOverState();
    ASSERT_TRUE(waitFor([&] { return world->getPhase() == WorldStatus::PHASE_RESULT_DISPLAY; },
                        [&] { World::updateCurrentWorld(DT); }, "the result display"));
    AbstractKart* player = world->getKart(2);
    ASSERT_EQ("p0", race_manager->getKartIdent(2));
    EXPECT_TRUE(player->hasFinishedRace());
    EXPECT_TRUE(world->hasEstimatedFinish(player));
    EXPECT_EQ(-1, world->getHighscoreRank()) << "an estimated time ranked as a highscore";
    delete highscore_manager;
    highscore_manager = new HighscoreManager();
    Highscores* table = highscore_manager->getHighscores("HST_STANDARD", 3, 2, "meadow", 1, false);
    EXPECT_EQ(0, table->getNumberEntries());
}

TEST_F(LanRaceEnd, ATimeDrivenToTheLineIsStillAHighscoreWhenOtherKartsAreEstimated)
{
    startWithOwnHighscores("meadow", 3, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    World::updateCurrentWorld(DT);
    world->setKartPosition(2, 1);
    world->getKart(2)->finishedRace(61.7f);
    ASSERT_TRUE(waitFor([&] { return world->getPhase() == WorldStatus::PHASE_RESULT_DISPLAY; },
                        [&] { World::updateCurrentWorld(DT); }, "the result display"));
    EXPECT_FALSE(world->hasEstimatedFinish(world->getKart(2)));
    EXPECT_TRUE(world->hasEstimatedFinish(world->getKart(0))) << "the computer karts were estimated";
    EXPECT_EQ(1, world->getHighscoreRank());
    EXPECT_EQ(61, world->getHighscoreTime());
}
