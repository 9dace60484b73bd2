// Tests of the LAN network manager over loopback: a server and clients in one process, each with
// its own ENet host, through connection, kart selection, the barriers and the per-frame exchange.
#include "config/user_config.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/kart_control_message.hpp"
#include "network/network_manager.hpp"
#include "network/race_info_message.hpp"
#include "network/race_state.hpp"
#include "network/setup_messages.hpp"
#include "race/race_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include "karts/kart_fixture.hpp"
#include "network/net_test_world.hpp"
#include "progression/progress_env.hpp"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** Polls every manager until `done`; fails the test with `what` after the deadline. */
bool pumpUntil(const std::vector<NetworkManager*>& managers, const std::function<bool()>& done,
               const char* what, double seconds = 30.0)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (Clock::now() > deadline)
        {
            ADD_FAILURE() << "waited " << seconds << " s for " << what;
            return false;
        }
        for (NetworkManager* m : managers)
            m->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

KartControl controlFor(int host, int player, int frame)
{
    KartControl c;
    c.m_steer = float(frame % 200) / 100.0f - 1.0f;
    c.m_accel = float(host * 4 + player) / 16.0f;
    c.m_nitro = (frame + player) % 2 == 0;
    c.m_skid = (KartControl::SkidControl)((frame + host) % 4);
    return c;
}

class LanTest : public ProgressEnv::ProgressTest
{
protected:
    void SetUp() override
    {
        ProgressTest::SetUp();
        race_manager = new RaceManager();
        m_saved_port = UserConfigParams::m_server_port;
        m_saved_address = UserConfigParams::m_server_address;
        UserConfigParams::m_server_port = 0; // any free port
        UserConfigParams::m_server_address = std::string("127.0.0.1");
        m_server = std::make_unique<NetworkManager>();
        m_server->becomeServer();
        ASSERT_TRUE(m_server->initialiseConnections());
        ASSERT_NE(0, m_server->getPort());
        UserConfigParams::m_server_port = m_server->getPort();
    }
    void TearDown() override
    {
        delete race_state;
        race_state = nullptr;
        m_clients.clear();
        m_server.reset();
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_server_port = m_saved_port;
        UserConfigParams::m_server_address = m_saved_address;
        ProgressTest::TearDown();
    }

    /** A client connected to the server (the server is polled on a thread meanwhile: the
     *  connection needs both ends, and the client's connect waits). */
    NetworkManager* connectClient()
    {
        auto client = std::make_unique<NetworkManager>();
        client->becomeClient();
        std::atomic<bool> connecting{true};
        std::thread server_poll(
            [&]
            {
                while (connecting)
                {
                    m_server->update(0.0f);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        const bool ok = client->initialiseConnections();
        connecting = false;
        server_poll.join();
        EXPECT_TRUE(ok) << "the client did not connect";
        m_clients.push_back(std::move(client));
        return m_clients.back().get();
    }

    /** Two clients connected, their connect messages counted by the server and every peer in
     *  kart selection; false (with the failed wait reported) when a step did not come. */
    bool twoClientsInKartSelection(NetworkManager** c1, NetworkManager** c2)
    {
        *c1 = connectClient();
        *c2 = connectClient();
        (*c1)->sendConnectMessage();
        (*c2)->sendConnectMessage();
        if (!pumpUntil(all(), [&] { return m_server->getNumClients() == 2; }, "both connect messages"))
            return false;
        (*c1)->initCharacterDataStructures();
        (*c2)->initCharacterDataStructures();
        m_server->initCharacterDataStructures();
        return pumpUntil(
            all(),
            [&]
            {
                return (*c1)->getState() == NetworkManager::NET_KART_SELECTION &&
                       (*c2)->getState() == NetworkManager::NET_KART_SELECTION;
            },
            "the kart lists");
    }

    std::vector<NetworkManager*> all()
    {
        std::vector<NetworkManager*> v{m_server.get()};
        for (auto& c : m_clients)
            v.push_back(c.get());
        return v;
    }

    std::unique_ptr<NetworkManager> m_server;
    std::vector<std::unique_ptr<NetworkManager>> m_clients;
    int m_saved_port = 0;
    std::string m_saved_address;
};

/** A peer played by the test: a bare ENet host that sends the messages the test builds and
 *  keeps what it receives. Either a server (`listen`) or a client (`connectTo`). */
class ScriptedPeer
{
public:
    ScriptedPeer() = default;
    ~ScriptedPeer()
    {
        stopBackground();
        for (ENetPacket* p : m_received)
            enet_packet_destroy(p);
        if (m_host)
            enet_host_destroy(m_host);
    }
    /** Listens on a free port of the loopback interface; returns the port. */
    int listen()
    {
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        m_host = enet_host_create(&address, 4, 0, 0, 0);
        EXPECT_NE(nullptr, m_host);
        return m_host ? (int)m_host->address.port : 0;
    }
    /** Starts connecting to `port` (the connection completes while both ends are serviced). */
    void connectTo(int port)
    {
        m_host = enet_host_create(nullptr, 1, 0, 0, 0);
        ASSERT_NE(nullptr, m_host);
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = (enet_uint16)port;
        ASSERT_NE(nullptr, enet_host_connect(m_host, &address, 2, 0));
        enet_host_flush(m_host);
    }
    /** Handles every pending event without waiting. */
    void service()
    {
        ENetEvent event;
        while (enet_host_service(m_host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                m_peer = event.peer;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                m_received.push_back(event.packet);
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                m_disconnected = true;
                m_disconnect_data = event.data;
            }
        }
    }
    /** Services the host on a thread of its own until stopBackground (while the main thread
     *  drives a manager that waits for this peer's answer). */
    void serviceInBackground()
    {
        m_running = true;
        m_thread = std::thread(
            [this]
            {
                while (m_running)
                {
                    service();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }
    void stopBackground()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    /** Starts a graceful disconnect (ENet resends it until the other end acknowledges it). */
    void leave()
    {
        ASSERT_NE(nullptr, m_peer) << "no connection to leave";
        enet_peer_disconnect(m_peer, 0);
        enet_host_flush(m_host);
    }
    void send(Message& m)
    {
        ASSERT_NE(nullptr, m_peer) << "no connection to send on";
        enet_peer_send(m_peer, 0, m.releasePacket());
        enet_host_flush(m_host);
    }
    /** The packets received so far, in order (this peer owns them). */
    std::vector<ENetPacket*> m_received;
    // Written by the background thread, read by the test.
    std::atomic<ENetPeer*> m_peer{nullptr};
    std::atomic<bool> m_disconnected{false};
    std::atomic<uint32_t> m_disconnect_data{0};

private:
    ENetHost* m_host = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

/** A real client against a server played by the test. */
class ScriptedServerTest : public ProgressEnv::ProgressTest
{
protected:
    void SetUp() override
    {
        ProgressTest::SetUp();
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        race_manager->setLocalKartInfo(0, "kart_a");
        m_saved_port = UserConfigParams::m_server_port;
        m_saved_address = UserConfigParams::m_server_address;
    }
    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        delete race_state;
        race_state = nullptr;
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_server_port = m_saved_port;
        UserConfigParams::m_server_address = m_saved_address;
        ProgressTest::TearDown();
    }
    /** A fresh scripted server and a real client connected to it, the client told host id 1. */
    void connect()
    {
        m_client.reset();
        m_server = std::make_unique<ScriptedPeer>();
        UserConfigParams::m_server_port = m_server->listen();
        UserConfigParams::m_server_address = std::string("127.0.0.1");
        m_client = std::make_unique<NetworkManager>();
        m_client->becomeClient();
        m_server->serviceInBackground();
        ASSERT_TRUE(m_client->initialiseConnections()) << "the client did not connect";
        ASSERT_TRUE(pumpUntil({m_client.get()}, [&] { return m_server->m_peer != nullptr; },
                              "the scripted server's connection event"));
        m_server->stopBackground();
        KartListMessage list(1, {"kart_a", "kart_b"});
        m_server->send(list);
        ASSERT_TRUE(pumpUntil({m_client.get()},
                              [&] { return m_client->getState() == NetworkManager::NET_KART_SELECTION; },
                              "the kart list"));
    }
    std::unique_ptr<ScriptedPeer> m_server;
    std::unique_ptr<NetworkManager> m_client;
    int m_saved_port = 0;
    std::string m_saved_address;
};

/** A race on "alpha" for client host 1's one player and the server's, with `ai` as AI karts. */
RaceInfo raceFor(const std::string& client_kart, int client_local_id, const std::vector<std::string>& ai)
{
    RaceInfo info;
    info.m_num_karts = 2 + (int)ai.size();
    info.m_track = "alpha";
    info.m_num_laps = 1;
    info.m_players = {RemoteKartInfo(0, "kart_b", L"Srv", 0), RemoteKartInfo(client_local_id, client_kart, L"Cli", 1)};
    info.m_players[0].setGlobalPlayerId(0);
    info.m_players[1].setGlobalPlayerId(1);
    info.m_ai_karts = ai;
    return info;
}
} // namespace

TEST_F(ScriptedServerTest, AClientIgnoresTheConfirmationOfAKartItDoesNotHave)
{
    connect();
    m_client->sendCharacterSelected(0);
    ASSERT_EQ(NetworkManager::NET_AWAIT_CONFIRM, m_client->getState());
    // Another machine's kart that this one lacks, then one it has, then this player's own.
    for (const auto& confirm : {std::make_pair("no_such_kart", 2), std::make_pair("kart_b", 2),
                                std::make_pair("kart_a", 1)})
    {
        CharacterConfirmMessage m(confirm.first, confirm.second);
        m_server->send(m);
    }
    ASSERT_TRUE(pumpUntil({m_client.get()},
                          [&] { return m_client->getState() != NetworkManager::NET_AWAIT_CONFIRM; },
                          "the confirmation of the client's own kart"));
    EXPECT_EQ(NetworkManager::NET_KART_CONFIRMED, m_client->getState());
    EXPECT_EQ(NetworkManager::ROLE_CLIENT, m_client->getRole());
    // The confirmations that could be applied were: both karts are taken here.
    for (const char* kart : {"kart_a", "kart_b"})
        EXPECT_FALSE(kart_properties_manager->kartAvailable(kart_properties_manager->getKartId(kart))) << kart;
}

TEST_F(ScriptedServerTest, ARaceThisMachineCannotBuildIsRefusedAtOnceAndTheServerIsTold)
{
    struct Case
    {
        const char* what;
        RaceInfo race;
        const char* named; // what the reason must name
    };
    // Besides the race tracks: an arena, a soccer field and a race track with eggs to hunt.
    for (const auto& [id, attributes] : std::vector<std::pair<std::string, std::string>>{
             {"arena1", "arena=\"Y\""}, {"field1", "soccer=\"Y\""}, {"eggs1", ""}})
        m_dirs.tmp().write("tracks/" + id + "/track.xml",
                           "<track name=\"Track " + id + "\" version=\"6\" " + attributes + "/>");
    m_dirs.tmp().write("tracks/eggs1/easter_eggs.xml",
                       "<EasterEggHunt><easy><easter-egg x=\"0\" y=\"0\" z=\"0\"/></easy></EasterEggHunt>");
    for (const char* id : {"arena1", "field1", "eggs1"})
        ASSERT_TRUE(track_manager->loadTrack(m_dirs.tmp().str() + "tracks/" + id + "/")) << id;
    const auto race = [](int mode, const std::string& track)
    {
        RaceInfo info = raceFor("kart_a", 0, {});
        info.m_minor_mode = mode;
        info.m_track = track;
        return info;
    };

    RaceInfo unknown_track = raceFor("kart_a", 0, {});
    unknown_track.m_track = "no_such_track";
    RaceInfo left_out = raceFor("kart_a", 0, {});
    left_out.m_players[1].setHostId(2);
    RaceInfo one_local_id_twice = raceFor("kart_a", 0, {});
    one_local_id_twice.m_num_karts = 3;
    one_local_id_twice.m_players.push_back(RemoteKartInfo(0, "kart_b", L"Cli2", 1));
    one_local_id_twice.m_players[2].setGlobalPlayerId(2);
    const Case cases[] = {
        {"an AI kart this machine lacks", raceFor("kart_a", 0, {"kart_b", "no_such_kart"}), "no_such_kart"},
        {"a player's kart this machine lacks", raceFor("no_such_kart", 0, {}), "no_such_kart"},
        {"a local id this machine's one player does not have", raceFor("kart_a", 1, {}), "local id 1"},
        {"no player of this machine", left_out, "leaves out"},
        {"two players on this machine's one local id", one_local_id_twice, "local id 0"},
        {"a track this machine lacks", unknown_track, "no_such_track"},
        {"a battle on a race track", race(RaceManager::MINOR_MODE_3_STRIKES, "alpha"), "no arena"},
        {"soccer in an arena", race(RaceManager::MINOR_MODE_SOCCER, "arena1"), "no soccer field"},
        {"an egg hunt on a track without eggs", race(RaceManager::MINOR_MODE_EASTER_EGG, "alpha"), "no eggs"},
        {"an egg hunt on a soccer field", race(RaceManager::MINOR_MODE_EASTER_EGG, "field1"), "no eggs"},
        {"a race in an arena", race(RaceManager::MINOR_MODE_NORMAL_RACE, "arena1"), "arena or a soccer field"},
        {"follow the leader on a soccer field", race(RaceManager::MINOR_MODE_FOLLOW_LEADER, "field1"),
         "arena or a soccer field"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        connect();
        race_manager->setTrack("beta");
        m_client->waitForRaceInformation();
        RaceInfoMessage m(c.race);
        m_server->send(m);
        m_server->serviceInBackground();
        const bool left = pumpUntil({m_client.get()},
                                    [&] { return m_client->getRole() == NetworkManager::ROLE_NONE; },
                                    "the client to leave");
        ASSERT_TRUE(pumpUntil({}, [&] { return m_server->m_disconnected.load(); }, "the server to hear of it"));
        m_server->stopBackground();
        ASSERT_TRUE(left);
        EXPECT_EQ((uint32_t)NetworkManager::DISCONNECT_CANNOT_RACE, m_server->m_disconnect_data.load());
        EXPECT_NE(std::string::npos, m_client->getLeaveReason().find(c.named)) << m_client->getLeaveReason();
        EXPECT_NE(NetworkManager::NET_RACE_INFO_RECEIVED, m_client->getState());
        EXPECT_EQ("beta", race_manager->getTrackName()) << "a refused race changed the race set-up";
    }

    // Races with everything in place, each mode on a track of its kind, are taken.
    const RaceInfo good[] = {raceFor("kart_a", 0, {"kart_b"}), race(RaceManager::MINOR_MODE_3_STRIKES, "arena1"),
                             race(RaceManager::MINOR_MODE_SOCCER, "field1"),
                             race(RaceManager::MINOR_MODE_EASTER_EGG, "eggs1")};
    for (const RaceInfo& r : good)
    {
        SCOPED_TRACE(std::to_string(r.m_minor_mode) + " on " + r.m_track);
        connect();
        m_client->waitForRaceInformation();
        RaceInfoMessage m(r);
        m_server->send(m);
        ASSERT_TRUE(pumpUntil({m_client.get()},
                              [&] { return m_client->getState() == NetworkManager::NET_RACE_INFO_RECEIVED; },
                              "the race information"));
        EXPECT_EQ(r.m_track, race_manager->getTrackName());
        EXPECT_EQ(r.m_minor_mode, (int)race_manager->getMinorMode());
        EXPECT_EQ(NetworkManager::ROLE_CLIENT, m_client->getRole());
    }
}

TEST_F(LanTest, TheServerRefusesARaceTheRaceInformationCannotCarryBeforeAnyoneJoins)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    const struct
    {
        const char* what;
        RaceManager::MinorRaceModeType mode;
        int laps;
        const char* named; // null: the race can be set up
    } cases[] = {
        {"128 laps (-128 in the lap byte)", RaceManager::MINOR_MODE_NORMAL_RACE, 128, "a race of 128 laps"},
        {"200 laps (-56 in the lap byte)", RaceManager::MINOR_MODE_TIME_TRIAL, 200, "a race of 200 laps"},
        {"no lap", RaceManager::MINOR_MODE_NORMAL_RACE, 0, "a race of 0 laps"},
        {"the tutorial", RaceManager::MINOR_MODE_TUTORIAL, 1, "not raced on a LAN"},
        {"a battle on a race track", RaceManager::MINOR_MODE_3_STRIKES, 1, "no arena"},
        {"127 laps", RaceManager::MINOR_MODE_NORMAL_RACE, 127, nullptr},
        {"follow the leader (9999 laps, 15 in the byte)", RaceManager::MINOR_MODE_FOLLOW_LEADER, 1, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        race_manager->setMinorMode(c.mode);
        race_manager->setTrack("alpha");
        race_manager->setNumLaps(c.laps);
        if (!c.named)
        {
            EXPECT_NO_THROW(RaceInfoMessage::checkSendable(RaceInfoMessage::fromRaceManager({})));
            continue;
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_server->runCommandLineSetup());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("This race cannot be raced on a LAN")) << out;
        EXPECT_NE(std::string::npos, out.find(c.named)) << out;
        // Refused at once, not after the wait for clients.
        EXPECT_EQ(std::string::npos, out.find("Waiting for clients")) << out;
    }
}

TEST_F(LanTest, TheServerRefusesAKartThatAClientLacksAndNamesItToNoOtherClient)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    NetworkManager* c1 = connectClient();
    c1->sendConnectMessage();
    ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getNumClients() == 1; }, "client 1's connect message"));
    // Client 2, played by the test, has kart_a only.
    ScriptedPeer c2;
    c2.connectTo(m_server->getPort());
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            c2.service();
            return c2.m_peer != nullptr;
        },
        "client 2's connection"));
    ConnectMessage hello("Dee@lab", {"alpha", "beta"}, {"kart_a"});
    c2.send(hello);
    ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getNumClients() == 2; }, "client 2's connect message"));

    c1->initCharacterDataStructures();
    m_server->initCharacterDataStructures();
    ASSERT_TRUE(pumpUntil(all(), [&] { return c1->getState() == NetworkManager::NET_KART_SELECTION; },
                          "client 1's kart list"));
    // Client 1 asks for kart_b all the same: refused to it alone, as a kart someone else has.
    c1->sendCharacterSelected(RemoteKartInfo(0, "kart_b", L"Bo", 1), 1);
    ASSERT_TRUE(pumpUntil(all(), [&] { return c1->getState() != NetworkManager::NET_AWAIT_CONFIRM; },
                          "the answer to kart_b"));
    EXPECT_EQ(NetworkManager::NET_KART_SELECTION, c1->getState()) << "kart_b was confirmed";
    EXPECT_TRUE(m_server->getKartInfo().empty()) << "the server kept the refused choice";
    c1->sendCharacterSelected(RemoteKartInfo(0, "kart_a", L"Bo", 1), 1);
    ASSERT_TRUE(pumpUntil(all(), [&] { return c1->getState() == NetworkManager::NET_KART_CONFIRMED; },
                          "the confirmation of kart_a"));

    // Client 2 heard of kart_a only: its kart list, then kart_a's confirmation (in order, on one
    // reliable channel).
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            c2.service();
            return c2.m_received.size() >= 2;
        },
        "client 2's kart list and a confirmation"));
    EXPECT_EQ(Message::MSG_KART_SELECTION, c2.m_received[0]->data[0]);
    CharacterConfirmMessage confirm(c2.m_received[1]);
    c2.m_received.erase(c2.m_received.begin() + 1);
    EXPECT_EQ("kart_a", confirm.getKartName());
    EXPECT_EQ(1, confirm.getHostId());
}

TEST_F(LanTest, EveryKartIsTakenOnceTheServersPlayersIncluded)
{
    // The server's player drives kart_a; clients 1 and 2, played by the test, have kart_a, kart_b
    // and kart_c as the server does.
    KartFixture::writeKart(m_dirs.tmp().str() + "karts/kart_c", "", KartFixture::rootAttributes("kart_c"));
    ASSERT_TRUE(kart_properties_manager->loadKart(m_dirs.tmp().str() + "karts/kart_c"));
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    ScriptedPeer c1, c2;
    ScriptedPeer* clients[] = {&c1, &c2};
    for (int h = 1; h <= 2; h++)
    {
        ScriptedPeer& c = *clients[h - 1];
        c.connectTo(m_server->getPort());
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                c.service();
                return c.m_peer != nullptr;
            },
            "a client's connection"));
        ConnectMessage hello("Cy@lab" + std::to_string(h), {"alpha", "beta", "emberhold"},
                             {"kart_a", "kart_b", "kart_c"});
        c.send(hello);
        ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getNumClients() == h; }, "a connect message"));
    }
    // The next packet a client has not read yet, read as a confirmation: (kart, host id). Every
    // client is serviced meanwhile, so that none goes silent for ENet.
    const auto nextConfirmation = [&](ScriptedPeer& c, const char* what) -> std::pair<std::string, int>
    {
        if (!pumpUntil(
                all(),
                [&]
                {
                    c1.service();
                    c2.service();
                    return !c.m_received.empty();
                },
                what))
            return {"(nothing)", -1};
        ENetPacket* packet = c.m_received.front();
        c.m_received.erase(c.m_received.begin());
        CharacterConfirmMessage m(packet);
        return {m.getKartName(), m.getHostId()};
    };
    using Confirmation = std::pair<std::string, int>;

    m_server->initCharacterDataStructures();
    m_server->sendCharacterSelected(0);
    EXPECT_FALSE(kart_properties_manager->kartAvailable(kart_properties_manager->getKartId("kart_a")))
        << "the server's player's kart is free on the server";
    // Every client hears of the server's kart right after its kart list.
    for (ScriptedPeer* c : clients)
    {
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                c1.service();
                c2.service();
                return !c->m_received.empty();
            },
            "a kart list"));
        EXPECT_EQ(Message::MSG_KART_SELECTION, c->m_received[0]->data[0]);
        enet_packet_destroy(c->m_received[0]);
        c->m_received.erase(c->m_received.begin());
        EXPECT_EQ(Confirmation("kart_a", 0), nextConfirmation(*c, "the server's kart"));
    }

    // Client 1 asks for the server's kart: refused, naming the server; nothing is recorded.
    CharacterSelectedMessage want_a(RemoteKartInfo(0, "kart_a", L"Cy", 1), 1);
    c1.send(want_a);
    EXPECT_EQ(Confirmation("kart_a", 0), nextConfirmation(c1, "the answer to kart_a"));
    EXPECT_TRUE(m_server->getKartInfo().empty()) << "the server recorded a kart its own player drives";
    EXPECT_EQ(NetworkManager::NET_KART_SELECTION, m_server->getState());
    // It chooses kart_b: confirmed to every client.
    CharacterSelectedMessage want_b(RemoteKartInfo(0, "kart_b", L"Cy", 1), 1);
    c1.send(want_b);
    EXPECT_EQ(Confirmation("kart_b", 1), nextConfirmation(c1, "client 1's confirmation"));
    EXPECT_EQ(Confirmation("kart_b", 1), nextConfirmation(c2, "client 1's confirmation at client 2"));
    // Client 2 asks for kart_b too: refused to it alone, naming client 1.
    CharacterSelectedMessage also_b(RemoteKartInfo(0, "kart_b", L"Di", 2), 1);
    c2.send(also_b);
    EXPECT_EQ(Confirmation("kart_b", 1), nextConfirmation(c2, "the answer to client 2's kart_b"));
    EXPECT_EQ(NetworkManager::NET_KART_SELECTION, m_server->getState()) << "two players on kart_b";
    CharacterSelectedMessage want_c(RemoteKartInfo(0, "kart_c", L"Di", 2), 1);
    c2.send(want_c);
    EXPECT_EQ(Confirmation("kart_c", 2), nextConfirmation(c2, "client 2's confirmation"));
    ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getState() == NetworkManager::NET_ALL_KARTS_CHOSEN; },
                          "all karts chosen"));
    // Client 1's next packet is kart_c's confirmation: client 2's refused choice went to client 2 alone.
    EXPECT_EQ(Confirmation("kart_c", 2), nextConfirmation(c1, "client 2's confirmation at client 1"));

    // The race seats every player on a kart of its own.
    m_server->sendRaceInformationToClients();
    std::vector<std::pair<std::string, int>> seats;
    for (const RemoteKartInfo& k : m_server->getKartInfo())
        seats.emplace_back(k.getKartName(), k.getHostId());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"kart_a", 0}, {"kart_b", 1}, {"kart_c", 2}}), seats);
}

TEST_F(LanTest, AClientWithoutAKartOrTrackInCommonIsRefusedAndSwitchesNothingOff)
{
    const std::vector<std::string> karts = {"kart_a", "kart_b"};
    const std::vector<std::string> tracks = {"alpha", "beta", "emberhold"};
    ASSERT_EQ(karts, kart_properties_manager->getAllAvailableKarts());
    struct Case
    {
        const char* what;
        std::vector<std::string> tracks, karts;
    };
    const Case cases[] = {
        {"no karts", tracks, {}},
        {"no tracks", {}, karts},
        {"only karts this machine lacks", tracks, {"zz_1", "zz_2"}},
        {"only tracks this machine lacks", {"nowhere"}, karts},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedPeer client;
        client.connectTo(m_server->getPort());
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                client.service();
                return client.m_peer != nullptr;
            },
            "the connection"));
        ConnectMessage hello("Odd@lab", c.tracks, c.karts);
        client.send(hello);
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                client.service();
                return client.m_disconnected.load();
            },
            "the refusal"));
        EXPECT_EQ((uint32_t)NetworkManager::DISCONNECT_REFUSED, client.m_disconnect_data.load());
        EXPECT_EQ(0, m_server->getNumClients());
        EXPECT_EQ(karts, kart_properties_manager->getAllAvailableKarts()) << "a refused client switched karts off";
        for (unsigned int t = 0; t < track_manager->getNumberOfTracks(); t++)
            EXPECT_TRUE(track_manager->isAvailable(t)) << "a refused client switched a track off";
    }

    // A client with something in common is taken, and switches off what it lacks.
    ScriptedPeer partial;
    partial.connectTo(m_server->getPort());
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            partial.service();
            return partial.m_peer != nullptr;
        },
        "the connection"));
    ConnectMessage hello("Dee@lab", {"alpha"}, {"kart_a"});
    partial.send(hello);
    ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getNumClients() == 1; }, "the connect message"));
    EXPECT_EQ(std::vector<std::string>{"kart_a"}, kart_properties_manager->getAllAvailableKarts());
    EXPECT_FALSE(partial.m_disconnected.load());
}

TEST_F(LanTest, AClientThatLeavesSwitchesOnAgainWhatItAloneLacked)
{
    // The server has kart_a, kart_b and the tracks alpha, beta, emberhold. Client 1 lacks kart_b
    // and emberhold, client 2 lacks beta and emberhold: whoever leaves first, emberhold stays off
    // until both are gone. The departure is tried while connections are accepted and during
    // kart selection (where a leaving client is given up rather than uncounted).
    const std::vector<std::string> all_karts = {"kart_a", "kart_b"};
    auto availableTracks = [&]
    {
        std::vector<std::string> tracks;
        for (unsigned int t = 0; t < track_manager->getNumberOfTracks(); t++)
            if (track_manager->isAvailable(t))
                tracks.push_back(track_manager->getTrack(t)->getIdent());
        std::sort(tracks.begin(), tracks.end());
        return tracks;
    };
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    for (const bool in_kart_selection : {false, true})
    {
        SCOPED_TRACE(in_kart_selection ? "leaving during kart selection" : "leaving while accepting");
        if (in_kart_selection)
        {
            // A fresh server: the first one's host ids and counts are spent.
            m_server.reset();
            UserConfigParams::m_server_port = 0;
            m_server = std::make_unique<NetworkManager>();
            m_server->becomeServer();
            ASSERT_TRUE(m_server->initialiseConnections());
        }
        ASSERT_EQ(all_karts, kart_properties_manager->getAllAvailableKarts());
        ASSERT_EQ((std::vector<std::string>{"alpha", "beta", "emberhold"}), availableTracks());

        ScriptedPeer c1, c2;
        auto join = [&](ScriptedPeer& peer, ConnectMessage& hello, int clients, const char* what)
        {
            peer.connectTo(m_server->getPort());
            ASSERT_TRUE(pumpUntil(
                all(),
                [&]
                {
                    peer.service();
                    return peer.m_peer != nullptr;
                },
                what));
            peer.send(hello);
            ASSERT_TRUE(pumpUntil(all(), [&] { return m_server->getNumClients() == clients; }, what));
        };
        ConnectMessage hello1("Ann@lab1", {"alpha", "beta"}, {"kart_a"});
        ConnectMessage hello2("Bo@lab2", {"alpha"}, {"kart_a", "kart_b"});
        join(c1, hello1, 1, "client 1's connect message");
        join(c2, hello2, 2, "client 2's connect message");
        EXPECT_EQ(std::vector<std::string>{"kart_a"}, kart_properties_manager->getAllAvailableKarts());
        EXPECT_EQ(std::vector<std::string>{"alpha"}, availableTracks());
        if (in_kart_selection)
        {
            m_server->initCharacterDataStructures();
            ASSERT_EQ(NetworkManager::NET_KART_SELECTION, m_server->getState());
        }

        // Client 1 leaves: kart_b comes back (only client 1 lacked it); beta and emberhold, which
        // client 2 lacks, stay off.
        c1.leave();
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                c1.service();
                return in_kart_selection ? m_server->isClientDropped(1) : m_server->getNumClients() == 1;
            },
            "client 1's departure"));
        EXPECT_EQ(all_karts, kart_properties_manager->getAllAvailableKarts());
        EXPECT_EQ(std::vector<std::string>{"alpha"}, availableTracks());
        if (in_kart_selection)
        {
            // Client 2 may now drive the kart that only client 1 lacked: after its kart list comes
            // the confirmation of kart_b for it.
            CharacterSelectedMessage want_b(RemoteKartInfo(0, "kart_b", L"Bo", 2), 1);
            c2.send(want_b);
            ASSERT_TRUE(pumpUntil(
                all(),
                [&]
                {
                    c2.service();
                    return c2.m_received.size() >= 2;
                },
                "the answer to client 2's kart_b"));
            CharacterConfirmMessage answer(c2.m_received[1]);
            c2.m_received.erase(c2.m_received.begin() + 1);
            EXPECT_EQ("kart_b", answer.getKartName());
            EXPECT_EQ(2, answer.getHostId()) << "kart_b was refused although every remaining client has it";
        }

        // Client 2 leaves too: everything is on again.
        c2.leave();
        ASSERT_TRUE(pumpUntil(
            all(),
            [&]
            {
                c2.service();
                return in_kart_selection ? m_server->isClientDropped(2) : m_server->getNumClients() == 0;
            },
            "client 2's departure"));
        EXPECT_EQ(all_karts, kart_properties_manager->getAllAvailableKarts());
        EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "emberhold"}), availableTracks());
    }
}

TEST_F(LanTest, AClientThatCannotBuildTheRaceIsDroppedWithoutWaitingForIt)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    race_manager->setTrack("alpha");
    race_manager->setNumLaps(1);
    race_manager->setNumKarts(4);
    NetworkManager* c1 = nullptr;
    NetworkManager* c2 = nullptr;
    ASSERT_TRUE(twoClientsInKartSelection(&c1, &c2));
    // Client 1 announces two players but chooses a kart for one only; the server starts the race
    // all the same, whose information then leaves out a player that client 1 announced.
    c1->sendCharacterSelected(RemoteKartInfo(0, "kart_b", L"Bo", 1), 2);
    ASSERT_TRUE(pumpUntil(all(), [&] { return c1->getState() == NetworkManager::NET_KART_CONFIRMED; },
                          "client 1's confirmation"));
    c2->sendCharacterSelected(RemoteKartInfo(0, "kart_a", L"Cy", 2), 1);
    ASSERT_TRUE(pumpUntil(all(), [&] { return c2->getState() == NetworkManager::NET_KART_CONFIRMED; },
                          "client 2's confirmation"));
    m_server->sendRaceInformationToClients();
    c1->waitForRaceInformation();
    c2->waitForRaceInformation();
    ASSERT_TRUE(pumpUntil(all(), [&] { return c2->getState() == NetworkManager::NET_RACE_INFO_RECEIVED; },
                          "client 2's race information"));
    c2->worldLoaded();
    // Well within the load deadline of the start barrier: client 1 said it cannot race.
    ASSERT_LT(30, NetworkManager::LOAD_TIMEOUT_MS / 1000);
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            return m_server->getState() == NetworkManager::NET_RACING &&
                   c2->getState() == NetworkManager::NET_RACING;
        },
        "the race to start without client 1", 30.0));
    EXPECT_TRUE(m_server->isClientDropped(1));
    EXPECT_FALSE(m_server->isClientDropped(2));
    EXPECT_EQ(NetworkManager::ROLE_NONE, c1->getRole());
    EXPECT_NE(std::string::npos, c1->getLeaveReason().find("leaves out")) << c1->getLeaveReason();
}

TEST_F(LanTest, TwoClientsChooseKartsRaceAThousandFramesAndFinishTogether)
{
    // The server has 2 local players, client 1 one, client 2 three: six karts, one for each.
    for (const char* kart : {"kart_c", "kart_d", "kart_e", "kart_f"})
    {
        KartFixture::writeKart(m_dirs.tmp().str() + "karts/" + kart, "", KartFixture::rootAttributes(kart));
        ASSERT_TRUE(kart_properties_manager->loadKart(m_dirs.tmp().str() + "karts/" + kart));
    }
    race_manager->setNumLocalPlayers(2);
    race_manager->setLocalKartInfo(0, "kart_a");
    race_manager->setLocalKartInfo(1, "kart_b");
    race_manager->setTrack("alpha");
    race_manager->setNumLaps(1);
    race_manager->setNumKarts(6);

    // Connection and kart selection.
    NetworkManager* c1 = nullptr;
    NetworkManager* c2 = nullptr;
    ASSERT_TRUE(twoClientsInKartSelection(&c1, &c2));
    EXPECT_EQ(2, m_server->getNumClients()) << "a connect message counts its client once";
    EXPECT_NE("NOT SET YET", m_server->getClientName(1));
    EXPECT_EQ(1, c1->getMyHostId());
    EXPECT_EQ(2, c2->getMyHostId());

    // The server's players take their karts; an unknown kart is refused and the server goes on.
    m_server->sendCharacterSelected(0);
    m_server->sendCharacterSelected(1);
    c2->sendCharacterSelected(RemoteKartInfo(0, "no_such_kart", L"Cy", 2), 3);
    c1->sendCharacterSelected(RemoteKartInfo(0, "kart_c", L"Bo", 1), 1);
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return c1->getState() == NetworkManager::NET_KART_CONFIRMED; },
        "client 1's confirmation"));
    EXPECT_EQ(NetworkManager::NET_AWAIT_CONFIRM, c2->getState()) << "the unknown kart was confirmed";
    for (int p = 0; p < 3; p++)
    {
        c2->sendCharacterSelected(RemoteKartInfo(p, std::string("kart_") + char('d' + p), L"Cy", 2), 3);
        ASSERT_TRUE(pumpUntil(
            all(), [&] { return c2->getState() == NetworkManager::NET_KART_CONFIRMED; },
            "client 2's confirmation"));
    }
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return m_server->getState() == NetworkManager::NET_ALL_KARTS_CHOSEN; },
        "all karts chosen"));

    // The race information and the numbering: server 0-1, client 1 2, client 2 3-5.
    m_server->sendRaceInformationToClients();
    EXPECT_EQ(std::vector<int>({0, 2, 3}), m_server->getFirstKartIndex());
    ASSERT_EQ(6u, m_server->getKartInfo().size());
    for (int g = 0; g < 6; g++)
    {
        const RemoteKartInfo& k = m_server->getKartInfo()[(size_t)g];
        EXPECT_EQ(g, k.getGlobalPlayerId());
        EXPECT_EQ(g < 2 ? 0 : g < 3 ? 1 : 2, k.getHostId()) << "player " << g;
    }
    EXPECT_EQ(NetworkManager::NET_START_BARRIER, m_server->getState());
    c1->waitForRaceInformation();
    c2->waitForRaceInformation();
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            return c1->getState() == NetworkManager::NET_RACE_INFO_RECEIVED &&
                   c2->getState() == NetworkManager::NET_RACE_INFO_RECEIVED;
        },
        "the race information"));
    EXPECT_EQ("alpha", race_manager->getTrackName());
    EXPECT_EQ(6u, race_manager->getNumPlayers());

    // The world's karts as the race manager orders them (without a world for the mode the race
    // itself does not start; the kart list is made all the same).
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, nullptr);
    race_manager->startNew(false);
    ASSERT_EQ(6u, race_manager->getKartStatus().size());
    NetTest::KartsWorld world(6);
    race_state = new RaceState(6);
    for (unsigned int i = 0; i < 6; i++)
        if (race_manager->getKartType(i) == RaceManager::KT_NETWORK_PLAYER ||
            race_manager->getPlayers()[(size_t)race_manager->getKartGlobalPlayerId(i)].getHostId() != 0)
            world.kart(i)->makeRemote();

    // Ready, set, go: the server waits for both worlds.
    c1->worldLoaded();
    EXPECT_EQ(NetworkManager::NET_START_BARRIER, m_server->getState());
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return c1->getState() == NetworkManager::NET_START_BARRIER; }, "c1 loaded"));
    c2->worldLoaded();
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            return m_server->getState() == NetworkManager::NET_RACING &&
                   c1->getState() == NetworkManager::NET_RACING &&
                   c2->getState() == NetworkManager::NET_RACING;
        },
        "the race start"));

    const std::vector<unsigned int> karts1 = m_server->worldKartsOfHost(1);
    const std::vector<unsigned int> karts2 = m_server->worldKartsOfHost(2);
    ASSERT_EQ(1u, karts1.size());
    ASSERT_EQ(3u, karts2.size());
    for (int frame = 0; frame < 1000; frame++)
    {
        c1->sendControls({controlFor(1, 0, frame)});
        c2->sendControls({controlFor(2, 0, frame), controlFor(2, 1, frame), controlFor(2, 2, frame)});
        m_server->receiveUpdates();
        ASSERT_EQ(controlFor(1, 0, frame), world.kart(karts1[0])->getControls()) << "frame " << frame;
        for (int p = 0; p < 3; p++)
            ASSERT_EQ(controlFor(2, p, frame), world.kart(karts2[(size_t)p])->getControls())
                << "frame " << frame << " player " << p;
        world.kart(0)->setXYZ(Vec3(float(frame), 0.0f, 0.0f));
        m_server->sendUpdates();
        c1->receiveUpdates();
        c2->receiveUpdates();
        ASSERT_FLOAT_EQ(float(frame), world.kart(0)->getXYZ().getX());
    }
    EXPECT_EQ(2000, m_server->getMessagesReceived());
    EXPECT_EQ(1000, c1->getMessagesReceived());
    EXPECT_EQ(1000, c2->getMessagesReceived());

    // The result barrier.
    for (unsigned int i = 0; i < 6; i++)
    {
        world.kart(i)->m_position = int(6 - i);
        world.kart(i)->m_finish_time = 50.0f + float(6 - i);
    }
    m_server->sendRaceResults();
    EXPECT_EQ(NetworkManager::NET_RESULT_BARRIER, m_server->getState());
    for (unsigned int i = 0; i < 6; i++)
        world.kart(i)->m_finished = false;
    c1->sendControls({KartControl()});
    c1->receiveUpdates();
    EXPECT_EQ(NetworkManager::NET_RESULT_BARRIER, c1->getState());
    EXPECT_TRUE(world.kart(3)->m_finished);
    EXPECT_EQ(3, world.kart(3)->m_position);
    EXPECT_FLOAT_EQ(53.0f, world.kart(3)->m_finish_time);
    c2->receiveUpdates();
    ASSERT_TRUE(pumpUntil(
        all(),
        [&]
        {
            return m_server->getState() == NetworkManager::NET_IDLE &&
                   c1->getState() == NetworkManager::NET_RESULT_ACKNOWLEDGED &&
                   c2->getState() == NetworkManager::NET_RESULT_ACKNOWLEDGED;
        },
        "the result barrier"));
}

TEST_F(LanTest, ASilentClientIsGivenUpAndStrangersChangeNothing)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    NetworkManager* client = connectClient();
    client->sendConnectMessage();
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return m_server->getNumClients() == 1; }, "the connect message"));

    NetTest::KartsWorld world(2);
    race_state = new RaceState(2);
    world.kart(1)->makeRemote();
    m_server->setWorldKartsOfHost(1, {1});
    m_server->beginReadySetGoBarrier();
    client->worldLoaded();
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return m_server->getState() == NetworkManager::NET_RACING; }, "the start"));

    // A stranger connects mid-race and sends bytes; plain UDP garbage hits the port too.
    ENetHost* stranger = enet_host_create(nullptr, 1, 0, 0, 0);
    ASSERT_NE(nullptr, stranger);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = (enet_uint16)m_server->getPort();
    ASSERT_NE(nullptr, enet_host_connect(stranger, &address, 2, 0));
    enet_host_flush(stranger);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)m_server->getPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char junk[] = {9, 0xff, 0x13, 0x37, 0, 1, 2, 3, 4, 5, 6};
    sendto(udp, junk, sizeof(junk), 0, (const sockaddr*)&to, sizeof(to));
    close(udp);

    KartControl c;
    c.m_accel = 0.5f;
    for (int frame = 0; frame < 50; frame++)
    {
        enet_host_service(stranger, nullptr, 0);
        client->sendControls({c});
        m_server->receiveUpdates();
        m_server->sendUpdates();
        client->receiveUpdates();
    }
    EXPECT_EQ(1, m_server->getNumClients());
    EXPECT_EQ(NetworkManager::NET_RACING, m_server->getState());
    EXPECT_EQ(c, world.kart(1)->getControls());
    enet_host_destroy(stranger);

    // The client vanishes without a word: the server gives it up and races on without it. Its
    // kart no longer drives by the keys last received, and nothing is drawn over the race.
    NetTest::MessageGUI gui;
    world.showMessagesIn(&gui);
    const WorldStatus::Phase phase = world.getPhase();
    m_clients.clear();
    const auto start = Clock::now();
    m_server->receiveUpdates();
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(waited, 60.0) << "the server waited for the lost client";
    EXPECT_TRUE(m_server->isClientDropped(1));
    EXPECT_TRUE(m_server->isKartOfDroppedClient(1));
    EXPECT_FALSE(m_server->isKartOfDroppedClient(0));
    EXPECT_EQ(KartControl(), world.kart(1)->getControls()) << "the kart drives on by its last controls";
    EXPECT_EQ(phase, world.getPhase()) << "the race did not go on";
    EXPECT_EQ(NetworkManager::NET_RACING, m_server->getState());
    EXPECT_TRUE(gui.messages.empty()) << (gui.messages.empty() ? "" : gui.messages[0]);
    // The next frames' exchange waits for nobody.
    m_server->receiveUpdates();
    m_server->sendUpdates();
    EXPECT_EQ(NetworkManager::NET_RACING, m_server->getState());
    EXPECT_TRUE(gui.messages.empty());
}

TEST_F(LanTest, TheWaitForASilentClientHandlesTheWindowAndEndsWhenItIsClosed)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, "kart_a");
    NetworkManager* client = connectClient();
    client->sendConnectMessage();
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return m_server->getNumClients() == 1; }, "the connect message"));
    NetTest::KartsWorld world(2);
    race_state = new RaceState(2);
    world.kart(1)->makeRemote();
    m_server->setWorldKartsOfHost(1, {1});
    m_server->beginReadySetGoBarrier();
    client->worldLoaded();
    ASSERT_TRUE(pumpUntil(
        all(), [&] { return m_server->getState() == NetworkManager::NET_RACING; }, "the start"));

    // The client stays connected but sends no controls. The window is pumped while the server
    // waits; the player closes it on the second call.
    int pumped = 0;
    m_server->setWaitPump([&] { return ++pumped < 2; });
    m_server->receiveUpdates();
    EXPECT_EQ(2, pumped);
    // The close ended the wait, not the deadline: the client was not given up.
    EXPECT_FALSE(m_server->isClientDropped(1));
    EXPECT_EQ(NetworkManager::NET_RACING, m_server->getState());
    // Once closed, no further wait starts (the main loop ends after this frame).
    m_server->receiveUpdates();
    EXPECT_EQ(2, pumped);
    EXPECT_FALSE(m_server->isClientDropped(1));
}

TEST(LanNoNetwork, RoleNoneDoesNothingAndStillNumbersTheLocalPlayers)
{
    RaceManager* saved = race_manager;
    race_manager = new RaceManager();
    race_manager->setNumLocalPlayers(2);
    race_manager->setLocalKartInfo(0, "a");
    race_manager->setLocalKartInfo(1, "b");
    {
        NetworkManager manager;
        EXPECT_TRUE(manager.initialiseConnections());
        manager.update(0.0f);
        manager.sendUpdates();
        manager.receiveUpdates();
        manager.worldLoaded();
        EXPECT_EQ(NetworkManager::NET_ACCEPTING, manager.getState());
        manager.numberPlayers();
        ASSERT_EQ(2u, race_manager->getNumPlayers());
        EXPECT_EQ(0, race_manager->getPlayerKart(0).getGlobalPlayerId());
        EXPECT_EQ("b", race_manager->getPlayerKart(1).getKartName());
        EXPECT_EQ(1, race_manager->getPlayerKart(1).getGlobalPlayerId());
        // Without clients both barriers pass at once.
        manager.beginReadySetGoBarrier();
        EXPECT_EQ(NetworkManager::NET_RACING, manager.getState());
    }
    {
        NetworkManager server;
        server.becomeServer();
        server.beginRaceResultBarrier();
        EXPECT_EQ(NetworkManager::NET_IDLE, server.getState());
    }
    delete race_manager;
    race_manager = saved;
}
