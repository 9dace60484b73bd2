// The end of a LAN race on the server: it ends when the players of every machine drove to the
// line, and each machine then has their times; it goes on when it loses its client and ends when
// the players still in it finish; and the times the race estimates for the karts still driving
// never become highscores.
#include "network/network_manager.hpp"
#include "network/setup_messages.hpp"
#include "progression/highscore_manager.hpp"
#include "race/race_world_env.hpp"

#include "network/net_test_world.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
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
        m_saved_address = UserConfigParams::m_server_address;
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
        UserConfigParams::m_server_address = m_saved_address;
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
    std::string m_saved_address;
};

/** Which player of the LAN race crosses the line first: the client's or this machine's. */
struct FinishOrder
{
    const char* name;
    bool client_first;
};
void PrintTo(const FinishOrder& order, std::ostream* out)
{
    *out << order.name;
}

/** The race of LanRaceEnd served to a real client of this process: a client manager over loopback
 *  with a world of its own, whose karts take what the server sends (the machine of the client's
 *  player, kart 1). */
class LanRaceFinish : public LanRaceEnd, public testing::WithParamInterface<FinishOrder>
{
protected:
    void TearDown() override
    {
        m_client.reset();
        m_client_world.reset();
        LanRaceEnd::TearDown();
    }
    /** This machine serves the running race; the client connects (the server is polled on a
     *  thread meanwhile: the client's connect waits for its answer), is counted and loads the
     *  race, and both machines pass the ready-set-go barrier. */
    void serveRaceToAClient()
    {
        network_manager = new NetworkManager();
        NetworkManager* server = network_manager;
        server->becomeServer();
        ASSERT_TRUE(server->initialiseConnections());
        UserConfigParams::m_server_address = std::string("127.0.0.1");
        UserConfigParams::m_server_port = server->getPort();
        m_client = std::make_unique<NetworkManager>();
        m_client->becomeClient();
        std::atomic<bool> connecting{true};
        std::thread server_poll(
            [&]
            {
                while (connecting)
                {
                    server->update(0.0f);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        const bool connected = m_client->initialiseConnections();
        connecting = false;
        server_poll.join();
        ASSERT_TRUE(connected) << "the client did not connect";

        World* server_world = World::m_world;
        m_client_world = std::make_unique<NetTest::KartsWorld>(3);
        World::m_world = server_world;

        const auto both = [&]
        {
            server->update(0.0f);
            asClient([&] { m_client->update(0.0f); });
        };
        m_client->sendConnectMessage();
        ASSERT_TRUE(
            waitFor([&] { return server->getNumClients() == 1; }, both, "the client's connect message"));
        server->beginReadySetGoBarrier();
        asClient([&] { m_client->worldLoaded(); });
        ASSERT_TRUE(waitFor(
            [&]
            {
                return server->getState() == NetworkManager::NET_RACING &&
                       m_client->getState() == NetworkManager::NET_RACING;
            },
            both, "the race start on both machines"));
    }
    /** Runs `f` as the client's machine: its world is the running world meanwhile. */
    void asClient(const std::function<void()>& f)
    {
        World* server_world = World::m_world;
        World::m_world = m_client_world.get();
        f();
        World::m_world = server_world;
    }
    /** One frame of both machines in the main loop's order: each sends, then takes what the other
     *  sent (the client its player's controls and the server's state or result, the server the
     *  controls), and the server's world steps by a fixed time. */
    void frame()
    {
        asClient(
            [&]
            {
                if (m_client->getState() == NetworkManager::NET_RACING)
                    m_client->sendControls({m_client_world->kart(1)->getControls()});
            });
        network_manager->sendUpdates();
        network_manager->receiveUpdates();
        asClient([&] { m_client->receiveUpdates(); });
        World::updateCurrentWorld(DT);
    }
    /** Kart `kart` of the server's race crosses the line in position `position` now (as the world
     *  finishes a kart on its last lap: with the race clock); returns that time. */
    float crossTheLine(unsigned int kart, unsigned int position)
    {
        TestRace* world = race();
        world->setKartPosition(kart, position);
        const float time = world->getTime();
        world->getKart(kart)->finishedRace(time);
        return time;
    }

    std::unique_ptr<NetworkManager> m_client;
    std::unique_ptr<NetTest::KartsWorld> m_client_world;
};
} // namespace

TEST_P(LanRaceFinish, TheServerEndsTheRaceWhenEveryMachinesPlayerFinishedAndBothHaveTheirTimes)
{
    startLanRaceWithOwnHighscores();
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    // The karts: the computer driver, the client's player, this machine's player.
    const unsigned int client_player = 1;
    const unsigned int server_player = 2;
    ASSERT_EQ(RaceManager::KT_NETWORK_PLAYER, race_manager->getKartType(client_player));
    ASSERT_EQ(RaceManager::KT_PLAYER, race_manager->getKartType(server_player));
    World::updateCurrentWorld(DT);
    ASSERT_EQ(WorldStatus::PHASE_RACE, world->getPhase());
    ASSERT_NO_FATAL_FAILURE(serveRaceToAClient());
    NetworkManager* server = network_manager;
    ASSERT_EQ(std::vector<unsigned int>{client_player}, server->worldKartsOfHost(1));
    for (int i = 0; i < 30; i++)
        frame();

    const unsigned int first = GetParam().client_first ? client_player : server_player;
    const unsigned int second = GetParam().client_first ? server_player : client_player;
    const float first_time = crossTheLine(first, 1);
    // A player still drives: the race goes on, longer than the delay after the last finish.
    for (int i = 0; i < 60; i++)
        frame();
    EXPECT_EQ(WorldStatus::PHASE_RACE, world->getPhase()) << "the race ended with a player still driving";
    EXPECT_EQ(NetworkManager::NET_RACING, m_client->getState());
    const float second_time = crossTheLine(second, 2);
    ASSERT_LT(first_time, second_time);
    ASSERT_TRUE(waitFor([&] { return m_client->getState() != NetworkManager::NET_RACING; }, [&] { frame(); },
                        "the race result on the client"));

    // The server ended the race; both players keep the times they drove to the line.
    EXPECT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase());
    for (const auto& [kart, time] : {std::make_pair(first, first_time), std::make_pair(second, second_time)})
    {
        EXPECT_FLOAT_EQ(time, world->getKart(kart)->getFinishTime()) << "kart " << kart;
        EXPECT_FALSE(world->hasEstimatedFinish(world->getKart(kart))) << "kart " << kart;
    }
    // The client ended its race with the server's result: every kart finished with the server's
    // time and position (the computer driver's as the server estimated it), its player's as driven.
    EXPECT_EQ(WorldStatus::PHASE_DELAY_FINISH, m_client_world->getPhase());
    for (unsigned int i = 0; i < 3; i++)
    {
        const NetTest::RecordingKart* mirror = m_client_world->kart(i);
        EXPECT_TRUE(mirror->m_finished) << "kart " << i;
        EXPECT_FLOAT_EQ(world->getKart(i)->getFinishTime(), mirror->m_finish_time) << "kart " << i;
        EXPECT_EQ(world->getKart(i)->getPosition(), mirror->m_position) << "kart " << i;
    }
    EXPECT_FLOAT_EQ(GetParam().client_first ? first_time : second_time,
                    m_client_world->kart(client_player)->m_finish_time);
    EXPECT_EQ(GetParam().client_first ? 1 : 2, m_client_world->kart(client_player)->m_position);
    // Both machines pass the result barrier.
    ASSERT_TRUE(waitFor(
        [&]
        {
            return server->getState() == NetworkManager::NET_IDLE &&
                   m_client->getState() == NetworkManager::NET_RESULT_ACKNOWLEDGED;
        },
        [&]
        {
            server->update(0.0f);
            asClient([&] { m_client->update(0.0f); });
        },
        "the result barrier"));
}

INSTANTIATE_TEST_SUITE_P(FinishOrders, LanRaceFinish,
                         testing::Values(FinishOrder{"ClientsPlayerFirst", true},
                                         FinishOrder{"ServersPlayerFirst", false}),
                         [](const testing::TestParamInfo<FinishOrder>& info)
                         { return std::string(info.param.name); });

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
