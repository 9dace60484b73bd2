// A LAN race on the server that loses its client: the race goes on, the players are told that its
// player left, its kart ends the race with no time; and the times the race estimates for the karts
// still driving never become highscores.
#include "network/network_manager.hpp"
#include "network/setup_messages.hpp"
#include "progression/highscore_manager.hpp"
#include "race/race_world_env.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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

TEST_F(LanRaceEnd, TheRaceGoesOnWhenAClientLeavesAndItsKartGetsNoTime)
{
    startWithOwnHighscores("meadow", 3, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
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
    ConnectMessage hello("Cy@lab", {"meadow"}, {"p0", "ai0", "ai1"});
    send(hello);
    ASSERT_TRUE(waitFor([&] { return server->getNumClients() == 1; }, both, "the connect message"));
    server->beginReadySetGoBarrier();
    Message loaded(Message::MSG_WORLD_LOADED);
    loaded.allocate(0);
    send(loaded);
    ASSERT_TRUE(waitFor([&] { return server->getState() == NetworkManager::NET_RACING; }, both,
                        "the race start"));

    // Kart 0 is the client's player, in the lead.
    server->setWorldKartsOfHost(1, {0});
    world->setKartPosition(0, 1);
    world->setKartPosition(1, 2);
    world->setKartPosition(2, 3);

    // The client leaves in the middle of the race; the server's next exchange hears of it.
    enet_peer_disconnect_now(m_client_peer, 0);
    server->receiveUpdates();
    EXPECT_TRUE(server->isClientDropped(1));
    EXPECT_EQ(NetworkManager::NET_RACING, server->getState());
    EXPECT_TRUE(world->hasKartLeft(world->getKart(0)));
    EXPECT_TRUE(world->getKart(0)->isEliminated());
    int told = 0;
    for (const auto& m : world->gui()->messages)
        if (m.text.find("left the race.") != std::string::npos)
        {
            told++;
            EXPECT_GE(m.time, 5.0f) << "too short to read";
        }
    EXPECT_EQ(1, told) << "the players were not told that a player left";
    // It drops to the last place; the karts behind it move up.
    EXPECT_EQ(3, world->getKart(0)->getPosition());
    EXPECT_EQ(world->getKart(0), world->getKartAtPosition(3));

    // The race goes on for the others: the player drives a second more, then crosses the line.
    for (int i = 0; i < 60; i++)
        World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_RACE, world->getPhase()) << "the race ended with the client";
    world->getKart(2)->finishedRace(61.7f);
    ASSERT_TRUE(waitFor([&] { return world->getPhase() == WorldStatus::PHASE_RESULT_DISPLAY; },
                        [&] { World::updateCurrentWorld(DT); }, "the result display"));
    AbstractKart* gone = world->getKart(0);
    EXPECT_FALSE(gone->hasFinishedRace()) << "the kart that left was given a time";
    EXPECT_FALSE(world->hasEstimatedFinish(gone));
    EXPECT_EQ(3, gone->getPosition());
    // The player's time was driven to the line: a highscore; the kart that left is in no table.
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
