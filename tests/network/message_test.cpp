// Tests of the LAN message encoding: byte layouts, round trips and the refusal of bad packets.
#include "config/qvr_config.hpp"
#include "karts/controllers/kart_control.hpp"
#include "network/kart_control_message.hpp"
#include "network/message.hpp"
#include "network/race_info_message.hpp"
#include "network/race_state.hpp"
#include "network/remote_kart_order.hpp"
#include "network/setup_messages.hpp"

#include "network/net_test_world.hpp"
#include "support/test_env.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const Message& m)
{
    const ENetPacket* p = m.getPacket();
    return Bytes(p->data, p->data + p->dataLength);
}

/** A received packet holding `bytes` (the reader takes it over). */
ENetPacket* packetOf(const Bytes& bytes)
{
    return enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
}

/** A packet of tests/fixtures/lan/: hex bytes, lines starting with '#' are comments. */
Bytes packetFixture(const std::string& name)
{
    std::ifstream in(TestEnv::fixturesDir() + "/lan/" + name);
    EXPECT_TRUE(in) << name;
    Bytes bytes;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream hex(line);
        unsigned int byte = 0;
        while (hex >> std::hex >> byte)
            bytes.push_back((unsigned char)byte);
    }
    return bytes;
}

/** Every prefix of a valid packet is too short for its fields: each is refused, none crashes. */
void expectEveryPrefixRefused(const Bytes& whole, const std::function<void(ENetPacket*)>& read)
{
    for (size_t n = 1; n < whole.size(); n++)
    {
        SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
        const Bytes prefix(whole.begin(), whole.begin() + (long)n);
        EXPECT_THROW(read(packetOf(prefix)), MessageError);
    }
}
} // namespace

TEST(MessageEncoding, ElementaryFieldsAreBigEndian)
{
    Message m(Message::MSG_RACE_START);
    m.allocate(2 + 4 + 4 + 4 + 1 + 3 + 2 + 1);
    m.addShort(0x1234);
    m.addInt(1);
    m.addFloat(1.0f);
    m.addInt(-2);
    m.addString("");
    m.addString("ab");
    m.addStringVector({});
    m.addChar((char)-1);
    const Bytes expected = {5,    0x12, 0x34, 0,    0, 0,   1,   0x3F, 0x80, 0, 0,
                            0xff, 0xff, 0xff, 0xfe, 0, 'a', 'b', 0,    0,    0, 0xff};
    EXPECT_EQ(expected, bytesOf(m));

    // Read back from a received copy.
    Message r(packetOf(expected), Message::MSG_RACE_START);
    EXPECT_EQ(0x1234, r.getShort());
    EXPECT_EQ(1, r.getInt());
    EXPECT_EQ(1.0f, r.getFloat());
    EXPECT_EQ(-2, r.getInt());
    EXPECT_EQ("", r.getString());
    EXPECT_EQ("ab", r.getString());
    EXPECT_TRUE(r.getStringVector().empty());
    EXPECT_EQ(-1, r.getChar());
    EXPECT_EQ(0, r.getRemaining());
}

TEST(MessageEncoding, AMessageWithoutFieldsIsJustItsType)
{
    for (Message::MessageType type : {Message::MSG_RACE_START, Message::MSG_WORLD_LOADED})
    {
        Message m(type);
        m.allocate(0);
        EXPECT_EQ(Bytes({(unsigned char)type}), bytesOf(m));
    }
}

TEST(MessageEncoding, BadPacketsAreRefusedWhole)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        std::function<void(Message&)> read;
    } cases[] = {
        {"string without its end", {5, 'a', 'b'}, [](Message& m) { m.getString(); }},
        {"negative string count", {5, 0x80, 0x00, 0}, [](Message& m) { m.getStringVector(); }},
        {"count larger than the packet", {5, 0x00, 0x05, 0, 0}, [](Message& m) { m.getStringVector(); }},
        {"short past the end", {5, 1}, [](Message& m) { m.getShort(); }},
        {"float past the end", {5, 1, 2, 3}, [](Message& m) { m.getFloat(); }},
        {"control record past the end", {5, 0, 0, 0, 0, 0, 0, 0, 0}, [](Message& m) { m.getKartControl(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Message m(packetOf(c.bytes), Message::MSG_RACE_START);
        EXPECT_THROW(c.read(m), MessageError);
    }
    // A type byte other than the expected one, and an empty packet.
    EXPECT_THROW(Message(packetOf({9, 0}), Message::MSG_KART_CONTROL), MessageError);
    EXPECT_THROW(Message(packetOf({}), Message::MSG_KART_CONTROL), MessageError);
}

TEST(MessageEncoding, ControlRecordButtonsAndRanges)
{
    KartControl c;
    c.m_brake = true;
    c.m_fire = true;
    c.m_skid = KartControl::SC_LEFT;
    c.m_steer = -0.5f;
    c.m_accel = 0.25f;
    KartControlMessage m({c});
    const Bytes bytes = bytesOf(m);
    ASSERT_EQ(10u, bytes.size());
    EXPECT_EQ(73, bytes[9]);

    Message r(packetOf(bytes), Message::MSG_KART_CONTROL);
    const KartControl back = r.getKartControl();
    EXPECT_EQ(c, back);
    EXPECT_FALSE(back.m_nitro || back.m_rescue || back.m_look_back);

    // A peer's steering outside -1..1, or not a number, does not reach the physics.
    Message big(Message::MSG_KART_CONTROL);
    big.allocate(9);
    big.addFloat(std::nanf(""));
    big.addFloat(7.0f);
    big.addChar(0);
    Message rb(packetOf(bytesOf(big)), Message::MSG_KART_CONTROL);
    const KartControl clamped = rb.getKartControl();
    EXPECT_EQ(0.0f, clamped.m_steer);
    EXPECT_EQ(1.0f, clamped.m_accel);
}

TEST(SetupMessages, ConnectLayoutAndRoundTrip)
{
    ConnectMessage empty("Ann@lab3", {}, {});
    const Bytes bytes = bytesOf(empty);
    // Type, the id with its NUL (9 bytes), two empty lists.
    EXPECT_EQ(Bytes({1, 'A', 'n', 'n', '@', 'l', 'a', 'b', '3', 0, 0, 0, 0, 0}), bytes);

    ConnectMessage full("Bo@x", {"emberhold", "seaside"}, {"pim"});
    ConnectMessage read(packetOf(bytesOf(full)));
    EXPECT_EQ("Bo@x", read.getId());
    EXPECT_EQ(std::vector<std::string>({"emberhold", "seaside"}), read.getTracks());
    EXPECT_EQ(std::vector<std::string>({"pim"}), read.getKarts());
    expectEveryPrefixRefused(bytesOf(full), [](ENetPacket* p) { ConnectMessage m(p); });
}

TEST(SetupMessages, KartChoiceConfirmationKartListAndAckRoundTrip)
{
    RemoteKartInfo info(1, "pim", L"Zo\u00e9", 3);
    CharacterSelectedMessage chosen(info, 2);
    // Local id, kart, name (one byte per character), player count.
    EXPECT_EQ(Bytes({2, 1, 'p', 'i', 'm', 0, 'Z', 'o', 0xe9, 0, 2}), bytesOf(chosen));
    CharacterSelectedMessage read(packetOf(bytesOf(chosen)));
    EXPECT_EQ(1, read.getKartInfo().getLocalPlayerId());
    EXPECT_EQ("pim", read.getKartInfo().getKartName());
    EXPECT_EQ(irr::core::stringw(L"Zo\u00e9"), read.getKartInfo().getPlayerName());
    EXPECT_EQ(2, read.getNumLocalPlayers());
    // A local id outside the sender's players is refused.
    EXPECT_THROW(CharacterSelectedMessage(packetOf({2, 5, 'p', 0, 0, 2})), MessageError);

    CharacterConfirmMessage confirm("pim", 2);
    EXPECT_EQ(Bytes({3, 'p', 'i', 'm', 0, 2}), bytesOf(confirm));
    CharacterConfirmMessage confirmed(packetOf(bytesOf(confirm)));
    EXPECT_EQ("pim", confirmed.getKartName());
    EXPECT_EQ(2, confirmed.getHostId());

    KartListMessage list(4, {"a", "bc"});
    KartListMessage listed(packetOf(bytesOf(list)));
    EXPECT_EQ(4, listed.getHostId());
    EXPECT_EQ(std::vector<std::string>({"a", "bc"}), listed.getKarts());
    expectEveryPrefixRefused(bytesOf(list), [](ENetPacket* p) { KartListMessage m(p); });

    ResultAckMessage ack(7);
    EXPECT_EQ(Bytes({11, 7}), bytesOf(ack));
    EXPECT_EQ(7, ResultAckMessage(packetOf(bytesOf(ack))).getValue());
}

TEST(SetupMessages, RaceInformationLayoutChecksAndRoundTrip)
{
    RaceInfo info;
    info.m_major_mode = 1;
    info.m_minor_mode = 1100;
    info.m_difficulty = 1;
    info.m_num_karts = 4;
    info.m_track = "seaside";
    info.m_num_laps = 3;
    info.m_players = {RemoteKartInfo(0, "pim", L"Ann", 0), RemoteKartInfo(0, "kessa", L"Bo", 1)};
    info.m_players[0].setGlobalPlayerId(0);
    info.m_players[1].setGlobalPlayerId(1);
    RaceInfoMessage m(info);
    const Bytes bytes = bytesOf(m);
    // Type, 8 fixed bytes, track + NUL + laps, two players, the empty AI list's count.
    EXPECT_EQ(1u + 8 + (7 + 2) + (3 + 3 + 5) + (5 + 2 + 5) + 2, bytes.size());

    RaceInfoMessage read(packetOf(bytes));
    const RaceInfo& r = read.getInfo();
    EXPECT_EQ(1100, r.m_minor_mode);
    EXPECT_EQ(1, r.m_difficulty);
    EXPECT_EQ("seaside", r.m_track);
    EXPECT_EQ(3, r.m_num_laps);
    ASSERT_EQ(2u, r.m_players.size());
    EXPECT_EQ(1, r.m_players[1].getHostId());
    EXPECT_EQ("kessa", r.m_players[1].getKartName());
    EXPECT_EQ(irr::core::stringw(L"Bo"), r.m_players[1].getPlayerName());
    expectEveryPrefixRefused(bytes, [](ENetPacket* p) { RaceInfoMessage x(p); });

    // Values no race can have are refused: a player count above the karts, an unknown mode,
    // a negative count, a kart count outside 1..the maximum.
    const std::vector<std::pair<size_t, unsigned char>> corruptions = {
        {17, 5},    // 5 players in a race of 4 karts
        {17, 0x80}, // a negative player count
        {2, 0x7f},  // minor mode 0x7f000000+...
        {6, 9},     // difficulty 9
        {7, 0},     // no karts
        {7, 0xff},  // -1 karts
    };
    for (const auto& c : corruptions)
    {
        SCOPED_TRACE("byte " + std::to_string(c.first) + " = " + std::to_string(c.second));
        Bytes bad = bytes;
        bad[c.first] = c.second;
        EXPECT_THROW(RaceInfoMessage x(packetOf(bad)), MessageError);
    }
}

TEST(SetupMessages, GrandPrixInformationCarriesTheIdAndCapsThePlayerCount)
{
    // Without game constants the reader allows the most karts a byte can count.
    QVRConfig* const saved_config = qvr_config;
    qvr_config = nullptr;
    RaceInfo info;
    info.m_major_mode = 0;
    info.m_num_karts = 127;
    info.m_grand_prix = "cup";
    for (int i = 0; i < 130; i++)
    {
        info.m_players.push_back(RemoteKartInfo(i, "k", L"p", 0));
        info.m_players.back().setGlobalPlayerId(i);
    }
    RaceInfoMessage m(info);
    RaceInfoMessage read(packetOf(bytesOf(m)));
    EXPECT_EQ("cup", read.getInfo().m_grand_prix);
    // Over 127 the count would read back negative: the writer stops at 127.
    EXPECT_EQ(127u, read.getInfo().m_players.size());
    qvr_config = saved_config;
}

TEST(SetupMessages, RaceInformationWithLapsOrAModeNoLanRaceHasIsRefused)
{
    // One race on "alpha" for one player in each; the lap byte is signed.
    const struct
    {
        const char* file;
        const char* refusal; // what the refusal names; null: taken, with `laps`
        int laps;
    } cases[] = {
        {"race_info_laps_0.hex", "a race of 0 laps", 0},
        {"race_info_laps_minus_1.hex", "a race of -1 laps", 0},
        {"race_info_laps_minus_128.hex", "a race of -128 laps", 0},
        {"race_info_overworld.hex", "story-mode race kind 1003", 0},
        {"race_info_tutorial.hex", "story-mode race kind 1004", 0},
        {"race_info_cutscene.hex", "story-mode race kind 2002", 0},
        {"race_info_laps_127.hex", nullptr, 127},
        // These modes have no lap count of their own: the byte means nothing.
        {"race_info_follow_the_leader.hex", nullptr, 15},
        {"race_info_battle.hex", nullptr, 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const Bytes bytes = packetFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        if (c.refusal)
        {
            try
            {
                RaceInfoMessage m(packetOf(bytes));
                ADD_FAILURE() << "taken";
            }
            catch (const MessageError& e)
            {
                EXPECT_NE(std::string::npos, std::string(e.what()).find(c.refusal)) << e.what();
            }
        }
        else
        {
            RaceInfoMessage m(packetOf(bytes));
            EXPECT_EQ(c.laps, m.getInfo().m_num_laps);
            EXPECT_EQ("kart_a", m.getInfo().m_players.at(0).getKartName());
        }
    }
}

TEST(SetupMessages, APlayerNameIsWidenedByteByByteWhateverItsLength)
{
    CharacterSelectedMessage high(packetOf(packetFixture("kart_choice_high_bytes.hex")));
    EXPECT_EQ(irr::core::stringw(L"A\x80\xE4\xFF"), high.getKartInfo().getPlayerName());
    EXPECT_EQ("kart_a", high.getKartInfo().getKartName());

    // Any client can send a name of a megabyte. Read one character at a time into the
    // engine's string, a 64 KiB name took minutes: this one would not end within the test's
    // time limit.
    Bytes big = {2, 0, 'k', 0};
    big.insert(big.end(), size_t(1) << 20, 0xE4);
    big.back() = 'z';
    big.push_back(0);
    big.push_back(1);
    CharacterSelectedMessage m(packetOf(big));
    const irr::core::stringw& name = m.getKartInfo().getPlayerName();
    ASSERT_EQ(size_t(1) << 20, (size_t)name.size());
    EXPECT_EQ(wchar_t(0xE4), name[0]);
    EXPECT_EQ(L'z', name[name.size() - 1]);
}

TEST(KartRecords, SortByHostThenLocalIdAndCopyIndependently)
{
    std::vector<RemoteKartInfo> v = {RemoteKartInfo(0, "a", L"", 1), RemoteKartInfo(1, "b", L"", 0),
                                     RemoteKartInfo(0, "c", L"", 0), RemoteKartInfo(0, "d", L"", 2)};
    std::sort(v.begin(), v.end());
    std::vector<std::pair<int, int>> order;
    for (const RemoteKartInfo& k : v)
        order.emplace_back(k.getHostId(), k.getLocalPlayerId());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}), order);

    RemoteKartInfo copy = v[0];
    copy.setPlayerName(L"other");
    EXPECT_EQ(irr::core::stringw(L""), v[0].getPlayerName());
    const RemoteKartInfo none;
    EXPECT_EQ(-1, none.getLocalPlayerId());
    EXPECT_EQ(-1, none.getHostId());
}

// ---- race state and result against a world ----

class RaceStateTest : public ::testing::Test
{
protected:
    NetTest::KartsWorld m_world{6};
};

TEST_F(RaceStateTest, ThreeKartsWithoutEventsIs129Bytes)
{
    NetTest::KartsWorld three(3);
    RaceState state(3);
    state.serialise();
    EXPECT_EQ(129, state.getDataSize());
    EXPECT_EQ(9, state.getPacket()->data[0]);
    EXPECT_EQ(3, state.getPacket()->data[1]);
}

TEST_F(RaceStateTest, RoundTripMovesKartsReplaysCollisionsAndKeepsNothingForTheNextFrame)
{
    RaceState server(6);
    for (unsigned int i = 0; i < 6; i++)
    {
        m_world.kart(i)->setXYZ(Vec3(float(i), 2.0f, -float(i)));
        m_world.kart(i)->setSpeed(10.0f + float(i));
    }
    KartControl c;
    c.m_nitro = true;
    c.m_steer = 0.75f;
    server.recordControls(2, c);
    server.recordCollision(4, -1);
    server.recordCollision(1, 3);
    FlyableInfo flyable(Vec3(1, 2, 3), btQuaternion(0, 0, 0, 1), true);
    server.getFlyables().push_back(flyable);
    server.serialise();
    EXPECT_TRUE(server.getCollisions().empty()) << "collisions are sent once";
    EXPECT_EQ(1 + 5 + 41 * 6 + 29 + 4, server.getDataSize()) << "type byte and fields";
    const Bytes bytes = bytesOf(server);

    // The client's karts stand elsewhere; the state puts them where the server's are.
    for (unsigned int i = 0; i < 6; i++)
    {
        m_world.kart(i)->setXYZ(Vec3(100.0f, 0.0f, 0.0f));
        m_world.kart(i)->setSpeed(0.0f);
    }
    RaceState client(6);
    client.receive(packetOf(bytes));
    for (unsigned int i = 0; i < 6; i++)
    {
        EXPECT_FLOAT_EQ(float(i), m_world.kart(i)->getXYZ().getX());
        EXPECT_FLOAT_EQ(-float(i), m_world.kart(i)->getXYZ().getZ());
        EXPECT_FLOAT_EQ(10.0f + float(i), m_world.kart(i)->getSpeed());
    }
    EXPECT_EQ(c, client.getKartControls()[2]);
    EXPECT_EQ(1, m_world.kart(4)->m_track_crashes);
    EXPECT_FLOAT_EQ(1.0f, m_world.kart(4)->m_last_normal.getY());
    ASSERT_EQ(1u, client.getFlyableCount());
    EXPECT_TRUE(client.getFlyable(0).m_exploded);
    EXPECT_FLOAT_EQ(3.0f, client.getFlyable(0).m_xyz.getZ());
}

TEST_F(RaceStateTest, ABadStateIsRefusedWholeAndMovesNoKart)
{
    RaceState server(6);
    server.recordCollision(1, -1);
    server.getFlyables().push_back(FlyableInfo(Vec3(1, 2, 3), btQuaternion(0, 0, 0, 1), false));
    server.serialise();
    const Bytes good = bytesOf(server);
    m_world.kart(0)->setXYZ(Vec3(55.0f, 0.0f, 0.0f));
    // Kart 0's record starts at byte 2: control (9 bytes), position (12), rotation (16), speed
    // (4). The projectile's record follows the karts, the item count and the projectile count.
    const size_t kart0_rotation = 2 + 9 + 12, kart0_speed = kart0_rotation + 16;
    const size_t projectile = 2 + 41 * 6 + 1 + 2, projectile_rotation = projectile + 12;
    // Four finite parts of 1.7e38 (0x7f000000): the squared length overflows to infinity.
    const auto hugeRotationAt = [](size_t at)
    {
        return [at](Bytes& b)
        {
            for (size_t i = 0; i < 4; i++)
                b[at + 4 * i] = 0x7f, b[at + 4 * i + 1] = 0, b[at + 4 * i + 2] = 0, b[at + 4 * i + 3] = 0;
        };
    };

    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> corrupt;
    };
    const Case cases[] = {
        {"more karts than the world", [](Bytes& b) { b[1] = 7; }},
        {"negative kart count", [](Bytes& b) { b[1] = 0x90; }},
        {"collision naming kart 9", [](Bytes& b) { b[b.size() - 2] = 9; }},
        {"an item event naming kart 6 of 6",
         [](Bytes& b) { b[2 + 41 * 6] = 1, b.insert(b.begin() + 2 + 41 * 6 + 1, {6, 0, 5, 0xff}); }},
        {"collision of a kart with itself", [](Bytes& b) { b[b.size() - 1] = 1; }},
        {"odd collision byte count", [](Bytes& b) { b[b.size() - 3] = 1; }},
        {"an extra byte at the end", [](Bytes& b) { b.push_back(0); }},
        {"a position that is not a number", [](Bytes& b) { b[11] = 0x7f, b[12] = 0xc0; }},
        {"a position of 1.7e38", [](Bytes& b) { b[11] = 0x7f, b[12] = 0, b[13] = 0, b[14] = 0; }},
        {"a kart rotation whose squared length overflows", hugeRotationAt(kart0_rotation)},
        {"a kart rotation of zero length", [&](Bytes& b) { std::fill_n(b.begin() + (long)kart0_rotation, 16, 0); }},
        {"an infinite speed", [&](Bytes& b) { b[kart0_speed] = 0x7f, b[kart0_speed + 1] = 0x80; }},
        {"a speed of 1.7e38", [&](Bytes& b) { b[kart0_speed] = 0x7f, b[kart0_speed + 1] = 0; }},
        {"a projectile rotation whose squared length overflows", hugeRotationAt(projectile_rotation)},
        {"a projectile position that is not a number", [&](Bytes& b) { b[projectile] = 0xff, b[projectile + 1] = 0xc0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.corrupt(bad);
        RaceState client(6);
        EXPECT_THROW(client.receive(packetOf(bad)), MessageError);
        EXPECT_FLOAT_EQ(55.0f, m_world.kart(0)->getXYZ().getX()) << "a refused state moved a kart";
        EXPECT_EQ(0, m_world.kart(1)->m_track_crashes);
    }
    // An event naming an item this machine does not have is skipped; the rest of the frame
    // still applies.
    Bytes unknown_item = good;
    const size_t at = 2 + 41 * 6;
    unknown_item[at] = 1;
    unknown_item.insert(unknown_item.begin() + (long)at + 1, {0, 0, 5, 0xff});
    RaceState client(6);
    client.receive(packetOf(unknown_item));
    EXPECT_FLOAT_EQ(0.0f, m_world.kart(0)->getXYZ().getX());
    EXPECT_EQ(1, m_world.kart(1)->m_track_crashes);

    expectEveryPrefixRefused(good,
                             [](ENetPacket* p)
                             {
                                 RaceState client(6);
                                 client.receive(p);
                             });
}

TEST_F(RaceStateTest, WriterCapsCountsAtWhatOneByteCarries)
{
    RaceState server(6);
    for (int i = 0; i < 100; i++)
    {
        server.recordCollision(0, 1);
        server.recordItemEvent(0, -1);
        server.recordItemEvent(0, -1);
    }
    server.serialise();
    const Bytes bytes = bytesOf(server);
    const size_t items_at = 2 + 41 * 6;
    EXPECT_EQ(127, bytes[items_at]);
    // The collision count is whole collisions below 128 bytes.
    EXPECT_EQ(126, bytes[items_at + 1 + 4 * 127 + 2]);
    EXPECT_EQ(1 + 5 + 41 * 6 + 4 * 127 + 126, server.getDataSize());

    // The world's clear empties the frame's events: nothing is sent twice.
    server.clear();
    EXPECT_TRUE(server.getItemEvents().empty());
    EXPECT_TRUE(server.getCollisions().empty());
}

TEST_F(RaceStateTest, ResultOfFourKartsIs21BytesAndMustMatchTheWorld)
{
    NetTest::KartsWorld four(4);
    RaceResultMessage result;
    EXPECT_EQ(21, result.getDataSize());
    const Bytes bytes = bytesOf(result);
    EXPECT_THROW(RaceResultMessage(packetOf(bytes), 5), MessageError);
    EXPECT_THROW(RaceResultMessage(packetOf(bytes), 3), MessageError);

    // Times and positions round trip, entry i for kart i.
    Message m(Message::MSG_RACE_RESULT);
    m.allocate(10);
    m.addFloat(61.5f);
    m.addChar(2);
    m.addFloat(60.25f);
    m.addChar(1);
    RaceResultMessage read(packetOf(bytesOf(m)), 2);
    ASSERT_EQ(2u, read.getEntries().size());
    EXPECT_EQ(61.5f, read.getEntries()[0].m_time);
    EXPECT_EQ(2, read.getEntries()[0].m_position);
    EXPECT_EQ(1, read.getEntries()[1].m_position);
    // A position outside the race is refused.
    Bytes bad = bytesOf(m);
    bad[5] = 3;
    EXPECT_THROW(RaceResultMessage(packetOf(bad), 2), MessageError);
}

TEST_F(RaceStateTest, ControlsReachOnlyKartsDrivenFromAnotherMachine)
{
    m_world.kart(3)->makeRemote();
    KartControl a, b;
    a.m_accel = 1.0f;
    a.m_brake = true;
    b.m_steer = -1.0f;
    b.m_look_back = true;
    KartControlMessage sent({a, b});
    // The sender's two players drive world karts 3 and 1; only 3 is driven from the network.
    KartControlMessage read(packetOf(bytesOf(sent)), {3, 1});
    EXPECT_EQ(a, m_world.kart(3)->getControls());
    EXPECT_EQ(KartControl(), m_world.kart(1)->getControls());
    // One record too few or too many for the sender's players is refused.
    EXPECT_THROW(KartControlMessage(packetOf(bytesOf(sent)), {3}), MessageError);
    EXPECT_THROW(KartControlMessage(packetOf(bytesOf(sent)), {3, 1, 2}), MessageError);
}

// The hand-made seeds of the LAN message corpus (the "*.bin" files; the others are grown from
// them or copied from tests/fixtures/lan) stand for packets between two copies of this game: each
// kart and track they name in a message that reads whole is one this game ships.
TEST(LanCorpusSeeds, NameOnlyThisGamesKartsAndTracks)
{
    namespace fs = std::filesystem;
    std::vector<std::string> karts;
    for (const auto& e : fs::directory_iterator(fs::path(TestEnv::repositoryDataDir()) / "karts"))
        if (e.is_directory())
            karts.push_back(e.path().filename().string());
    const std::vector<std::string> tracks = TestEnv::shippedTracks();
    ASSERT_FALSE(karts.empty());
    ASSERT_FALSE(tracks.empty());
    const auto known = [](const std::vector<std::string>& list, const std::string& id)
    { return std::find(list.begin(), list.end(), id) != list.end(); };

    std::vector<std::string> read_whole;
    for (const auto& e : fs::directory_iterator(fs::path(TestEnv::fuzzCorpusDir()) / "lan_message"))
    {
        const std::string file = e.path().filename().string();
        if (e.path().extension() != ".bin")
            continue;
        const std::string text = TestEnv::readFile(e.path());
        const Bytes bytes(text.begin(), text.end());
        std::vector<std::string> kart_ids, track_ids;
        try
        {
            switch (bytes.empty() ? 0 : bytes[0])
            {
            case Message::MSG_CONNECT:
            {
                ConnectMessage m(packetOf(bytes));
                kart_ids = m.getKarts();
                track_ids = m.getTracks();
                break;
            }
            case Message::MSG_KART_SELECTION:
                // The kart list of a client, else a player's choice.
                try
                {
                    kart_ids = KartListMessage(packetOf(bytes)).getKarts();
                }
                catch (const MessageError&)
                {
                    kart_ids = {CharacterSelectedMessage(packetOf(bytes)).getKartInfo().getKartName()};
                }
                break;
            case Message::MSG_KART_CONFIRM:
                kart_ids = {CharacterConfirmMessage(packetOf(bytes)).getKartName()};
                break;
            case Message::MSG_RACE_INFO:
            {
                const RaceInfo info = RaceInfoMessage(packetOf(bytes)).getInfo();
                for (const RemoteKartInfo& p : info.m_players)
                    kart_ids.push_back(p.getKartName());
                kart_ids.insert(kart_ids.end(), info.m_ai_karts.begin(), info.m_ai_karts.end());
                if (!info.m_track.empty())
                    track_ids.push_back(info.m_track);
                break;
            }
            default:
                continue;
            }
        }
        catch (const MessageError&)
        {
            continue; // A seed of a refused packet names nothing.
        }
        read_whole.push_back(file);
        for (const std::string& id : kart_ids)
            EXPECT_TRUE(known(karts, id)) << file << " names the kart \"" << id << "\", which this game does not ship";
        for (const std::string& id : track_ids)
            EXPECT_TRUE(known(tracks, id)) << file << " names the track \"" << id << "\", which this game does not ship";
    }
    // The check reads the seeds it is about.
    for (const char* seed : {"kart_list.bin", "race_info.bin", "connect.bin", "kart_choice.bin"})
        EXPECT_TRUE(known(read_whole, seed)) << seed << " does not read whole";
}
