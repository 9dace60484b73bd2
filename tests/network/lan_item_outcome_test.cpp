// What an item gives a kart in a LAN race is decided once, by the server: its race state carries
// the banana's attachment and the bonus box's powerup, and a client gives its copy of the kart the
// same, whatever its own random numbers would have drawn. A client also keeps the speed the race
// state set instead of recomputing it from a body that its physics do not move.
#include "items/attachment.hpp"
#include "items/powerup.hpp"
#include "items/powerup_manager.hpp"
#include "items/projectile_test_env.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "race/race_manager.hpp"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ProjectileTestEnv;

namespace
{
class LanItemOutcome : public ProjectileTest
{
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // Every kind of single powerup and of three is drawn as often (the weights alone: the
        // test needs no models).
        powerup_manager = new PowerupManager();
        std::string text = "<powerup>";
        for (const char* c : {"first", "top33", "mid33", "end33", "last", "battle", "tuto"})
            text += std::string("<") + c + " w=\"1 1 1 1 1 1 1 1 1 1\" w-multi=\"0 1 1 0 0 0 0 0 0 0\"/>";
        const auto root = TestEnv::parseXmlText(text + "</powerup>", "powerup.xml");
        powerup_manager->loadPowerups(*root, "powerup.xml");
        powerup_manager->updateWeightsForRace(2);
        network_manager = new NetworkManager();
    }
    void TearDown() override
    {
        delete race_manager;
        race_manager = nullptr;
        delete race_state;
        race_state = nullptr;
        delete network_manager;
        network_manager = nullptr;
        delete powerup_manager;
        powerup_manager = nullptr;
        ProjectileTest::TearDown();
    }

    struct Outcome
    {
        Attachment::AttachmentType attachment;
        PowerupManager::PowerupType powerup;
        int count;
        bool operator==(const Outcome& o) const
        {
            return attachment == o.attachment && powerup == o.powerup && count == o.count;
        }
    };
    static Outcome outcomeOf(AbstractKart* kart)
    {
        return {kart->getAttachment()->getType(), kart->getPowerup()->getType(), kart->getPowerup()->getNum()};
    }
    static void emptyHanded(AbstractKart* kart)
    {
        kart->getAttachment()->clear();
        kart->getPowerup()->set(PowerupManager::POWERUP_NOTHING, 0);
    }
};
} // namespace

TEST_F(LanItemOutcome, TheSameKartHoldsTheSameAttachmentAndPowerupOnTheServerAndTheClient)
{
    Kart* kart = kartAt(0, 0);
    kartAt(8, 0);
    run(0.2f);
    std::vector<Attachment::AttachmentType> attachments;
    // Each round the server and the client draw from different random numbers: a client that
    // drew for itself would differ in some round.
    for (int round = 0; round < 12; round++)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        delete race_state;
        race_state = new RaceState(m_world->getNumKarts());

        // The server: the kart drives over a banana and a bonus box lying where it stands.
        network_manager->setMode(NetworkManager::ROLE_SERVER);
        std::srand(1000u + (unsigned int)round);
        emptyHanded(kart);
        ItemManager::get()->newItem(Item::ITEM_BANANA, kart->getXYZ(), Vec3(0, 1, 0));
        ItemManager::get()->newItem(Item::ITEM_BONUS_BOX, kart->getXYZ(), Vec3(0, 1, 0));
        ItemManager::get()->checkItemHit(kart);
        const Outcome server = outcomeOf(kart);
        ASSERT_NE(Attachment::ATTACH_NOTHING, server.attachment) << "the banana was not collected";
        ASSERT_NE(PowerupManager::POWERUP_NOTHING, server.powerup) << "the bonus box was not collected";
        attachments.push_back(server.attachment);
        // One event per item, each with the outcome drawn (no event without one).
        ASSERT_EQ(2u, race_state->getItemEvents().size());
        for (const ItemInfo& e : race_state->getItemEvents())
            EXPECT_NE(-1, e.m_extra) << "item " << e.m_item_id << " was sent without its outcome";
        race_state->serialise();
        const ENetPacket* sent = race_state->getPacket();
        const std::vector<unsigned char> bytes(sent->data, sent->data + sent->dataLength);

        // The client: its copy of the kart has not collected anything yet.
        network_manager->setMode(NetworkManager::ROLE_CLIENT);
        std::srand(50000u + 7u * (unsigned int)round);
        emptyHanded(kart);
        RaceState client(m_world->getNumKarts());
        client.receive(enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        EXPECT_TRUE(server == outcomeOf(kart))
            << "server: attachment " << server.attachment << ", powerup " << server.powerup << " x" << server.count
            << "; client: attachment " << outcomeOf(kart).attachment << ", powerup " << outcomeOf(kart).powerup
            << " x" << outcomeOf(kart).count;
    }
    // The rounds did draw different attachments: the comparison above was not of one fixed result.
    EXPECT_NE(std::count(attachments.begin(), attachments.end(), attachments[0]), (long)attachments.size());
}

TEST_F(LanItemOutcome, ABonusBoxOutcomeSurvivesItsByteAndABadByteGivesNothing)
{
    for (int type = PowerupManager::POWERUP_NOTHING + 1; type < PowerupManager::POWERUP_MAX; type++)
        for (unsigned int n : {1u, 3u, 7u})
        {
            const int extra = Powerup::encodeBoxOutcome((PowerupManager::PowerupType)type, n);
            ASSERT_GT(extra, 0);
            ASSERT_LE(extra, 127) << "does not fit the race state's signed byte";
            PowerupManager::PowerupType t;
            unsigned int count;
            ASSERT_TRUE(Powerup::decodeBoxOutcome(extra, &t, &count));
            EXPECT_EQ(type, t);
            EXPECT_EQ(n, count);
        }
    // A server's byte that is no outcome (an unknown kind, no count) gives the kart nothing.
    Kart* kart = kartAt(0, 0);
    network_manager->setMode(NetworkManager::ROLE_CLIENT);
    const Item box(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), Vec3(0, 1, 0), nullptr, nullptr);
    for (int bad : {0, 0x0f, 0x1f, 0x04, 0x7f})
    {
        SCOPED_TRACE(bad);
        emptyHanded(kart);
        kart->getPowerup()->hitBonusBox(box, bad);
        EXPECT_EQ(PowerupManager::POWERUP_NOTHING, kart->getPowerup()->getType());
    }
}

TEST_F(LanItemOutcome, AClientKeepsTheSpeedTheRaceStateSet)
{
    Kart* kart = kartAt(0, 0);
    run(0.3f);
    ASSERT_LT(std::fabs(kart->getSpeed()), 0.2f) << "the kart stands";
    // The race state set the server's speed; the client's body stands still (its physics do not
    // run), and the kart's own update must not put the speed back to the body's.
    network_manager->setMode(NetworkManager::ROLE_CLIENT);
    kart->setSpeed(12.5f);
    kart->update(kStep);
    EXPECT_FLOAT_EQ(12.5f, kart->getSpeed());
    // The server (and a game without network) reads the speed from the body.
    network_manager->setMode(NetworkManager::ROLE_SERVER);
    kart->setSpeed(12.5f);
    kart->update(kStep);
    EXPECT_LT(std::fabs(kart->getSpeed()), 0.2f);
}

TEST_F(LanItemOutcome, ABananaTakenByAShieldOrInABattleReachesTheClientsAsACollection)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    for (const bool battle : {false, true})
    {
        SCOPED_TRACE(battle ? "a banana in a battle" : "a banana on a shielded kart");
        delete race_manager;
        race_manager = new RaceManager();
        if (battle)
            race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
        delete race_state;
        race_state = new RaceState(m_world->getNumKarts());
        // Both copies of the kart carry a shield (or, in the battle, nothing).
        auto arm = [&] {
            emptyHanded(kart);
            if (!battle)
                kart->getAttachment()->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
            m_world->m_hits.clear();
        };

        // The server: the banana pops the shield, or costs a life in the battle; it gives no attachment.
        network_manager->setMode(NetworkManager::ROLE_SERVER);
        arm();
        const Item* banana = ItemManager::get()->newItem(Item::ITEM_BANANA, kart->getXYZ(), Vec3(0, 1, 0));
        ItemManager::get()->checkItemHit(kart);
        if (battle)
            ASSERT_EQ(1u, m_world->m_hits.size()) << "the banana was not collected";
        else
            ASSERT_EQ(0.0f, kart->getAttachment()->getTimeLeft()) << "the shield did not take the banana";
        ASSERT_EQ(1u, race_state->getItemEvents().size()) << "the clients do not hear of the banana";
        const ItemInfo& event = race_state->getItemEvents()[0];
        EXPECT_EQ(kart->getWorldKartId(), event.m_kart_id);
        EXPECT_EQ((short)banana->getIndex(), event.m_item_id);
        EXPECT_EQ(-1, event.m_extra) << "no attachment comes of it";
        race_state->serialise();
        const ENetPacket* sent = race_state->getPacket();
        const std::vector<unsigned char> bytes(sent->data, sent->data + sent->dataLength);

        // The client's copy of the kart loses its shield, or its life, as well.
        network_manager->setMode(NetworkManager::ROLE_CLIENT);
        arm();
        RaceState client(m_world->getNumKarts());
        client.receive(enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        if (battle)
            EXPECT_EQ(std::vector<unsigned int>{kart->getWorldKartId()}, m_world->m_hits);
        else
            EXPECT_EQ(0.0f, kart->getAttachment()->getTimeLeft()) << "the client's kart kept its shield";
        EXPECT_EQ(battle ? Attachment::ATTACH_NOTHING : Attachment::ATTACH_BUBBLEGUM_SHIELD,
                  kart->getAttachment()->getType())
            << "the client gave its kart an attachment of its own";
    }
}
