// The ghost kart that drives along replay data, and the kart that counts its race statistics.
#include "kart_test_env.hpp"

#include "items/item.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/ghost_kart.hpp"
#include "karts/kart_with_stats.hpp"
#include "karts/skidding.hpp"
#include "karts/skidding_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using KartTestEnv::ShippedKartTest;

namespace
{
class GhostKartTest : public ShippedKartTest
{
protected:
    void TearDown() override
    {
        if (m_world)
            m_world->clearKarts();
        m_ghost.reset();
        ShippedKartTest::TearDown();
    }
    GhostKart* makeGhost()
    {
        m_ghost = std::make_unique<GhostKart>("pim");
        m_ghost->init(RaceManager::KT_GHOST);
        return m_ghost.get();
    }
    /** The race clock stands at `t`; the ghost follows it. */
    void at(float t)
    {
        m_world->setClockMode(WorldStatus::CLOCK_STOPWATCH, t);
        m_ghost->update(1.0f / 60.0f);
    }
    std::unique_ptr<GhostKart> m_ghost;
};

btTransform transform(const btVector3& origin, float yaw)
{
    return btTransform(btQuaternion(btVector3(0, 1, 0), yaw), origin);
}
} // namespace

TEST_F(GhostKartTest, FollowsTheRecordingExactlyAndInterpolatesBetween)
{
    GhostKart* ghost = makeGhost();
    EXPECT_EQ(nullptr, ghost->getBody()) << "a ghost has no physics";
    EXPECT_EQ(nullptr, ghost->getVehicle());
    EXPECT_EQ(99999u, ghost->getWorldKartId());
    EXPECT_FALSE(ghost->getController() && ghost->getController()->isPlayerController());

    ghost->addTransform(1.0f, transform(btVector3(0, 0, 0), 0.0f));
    ghost->addTransform(1.0f, transform(btVector3(50, 0, 0), 1.0f)); // same time: ignored
    ghost->addTransform(2.0f, transform(btVector3(10, 0, 0), 1.0f));
    ghost->addTransform(4.0f, transform(btVector3(10, 4, 20), 1.0f));
    EXPECT_EQ(3u, ghost->getNumTransforms());
    ghost->reset();

    // Between two records: linear position, spherical rotation.
    at(1.5f);
    EXPECT_NEAR(5.0f, ghost->getXYZ().getX(), 1e-4f);
    EXPECT_NEAR(0.5f, ghost->getTrans().getRotation().getAngle(), 1e-4f);
    // At a recorded time the ghost stands exactly at that transform.
    at(2.0f);
    EXPECT_NEAR(10.0f, ghost->getXYZ().getX(), 1e-5f);
    EXPECT_NEAR(0.0f, ghost->getXYZ().getZ(), 1e-5f);
    EXPECT_NEAR(1.0f, ghost->getTrans().getRotation().getAngle(), 1e-5f);
    at(3.0f);
    EXPECT_NEAR(2.0f, ghost->getXYZ().getY(), 1e-4f);
    EXPECT_NEAR(10.0f, ghost->getXYZ().getZ(), 1e-4f);
    ASSERT_NE(nullptr, ghost->getNode());
    EXPECT_TRUE(ghost->getNode()->isVisible());
    // Past its last record the ghost is hidden.
    at(4.5f);
    EXPECT_FALSE(ghost->getNode()->isVisible());
    // A new race (its clock at 0) shows it again from its first record.
    m_world->setClockMode(WorldStatus::CLOCK_STOPWATCH, 0.0f);
    ghost->reset();
    EXPECT_TRUE(ghost->getNode()->isVisible());
    at(1.25f);
    EXPECT_NEAR(2.5f, ghost->getXYZ().getX(), 1e-4f);
}

TEST_F(GhostKartTest, AGhostWithLessThanTwoRecordsIsHiddenAtItsFirstUpdate)
{
    GhostKart* ghost = makeGhost();
    ghost->addTransform(1.0f, transform(btVector3(3, 0, 0), 0.0f));
    ghost->reset();
    at(0.5f);
    ASSERT_NE(nullptr, ghost->getNode());
    EXPECT_FALSE(ghost->getNode()->isVisible());
}

TEST_F(GhostKartTest, EventsAreHandledWhenTheirTimeHasCome)
{
    GhostKart* ghost = makeGhost();
    ghost->addTransform(0.0f, transform(btVector3(0, 0, 0), 0.0f));
    ghost->addTransform(10.0f, transform(btVector3(10, 0, 0), 0.0f));
    for (float t : {1.0f, 2.0f, 2.0f, 5.0f})
    {
        ReplayBase::KartReplayEvent event;
        event.m_time = t;
        ghost->addReplayEvent(event);
    }
    ghost->reset();
    at(1.5f);
    EXPECT_EQ(1u, ghost->getNextEvent());
    at(2.0f);
    EXPECT_EQ(3u, ghost->getNextEvent());
    at(9.0f);
    EXPECT_EQ(4u, ghost->getNextEvent());
}

TEST_F(ShippedKartTest, AStatisticsKartCountsSpeedBrakingSkiddingAndItems)
{
    auto kart = std::make_unique<KartWithStats>("pim", 0, 1, at(btVector3(0, 1, 0)));
    m_world->addKart(kart.get());
    kart->init(RaceManager::KT_AI);
    kart->reset();
    kart->getControls().m_accel = 1.0f;
    for (int i = 0; i < 180; i++)
    {
        kart->update(KartTestEnv::kStep);
        m_world->getPhysics()->update(KartTestEnv::kStep);
    }
    EXPECT_GT(kart->getTopSpeed(), 5.0f);
    EXPECT_GE(kart->getTopSpeed(), kart->getSpeed());
    EXPECT_EQ(0, kart->getBrakeCount());
    kart->getControls().m_accel = 0.0f;
    kart->getControls().m_brake = true;
    kart->getControls().m_skid = KartControl::SC_LEFT;
    for (int i = 0; i < 30; i++)
    {
        kart->update(KartTestEnv::kStep);
        m_world->getPhysics()->update(KartTestEnv::kStep);
    }
    EXPECT_EQ(30, kart->getBrakeCount());
    EXPECT_NEAR(0.5f, kart->getSkiddingTime(), 1e-4f);

    const Vec3 here = kart->getXYZ(), up(0, 1, 0);
    for (Item::ItemType type :
         {Item::ITEM_BONUS_BOX, Item::ITEM_BONUS_BOX, Item::ITEM_BANANA, Item::ITEM_NITRO_BIG,
          Item::ITEM_NITRO_SMALL, Item::ITEM_BUBBLEGUM, Item::ITEM_EASTER_EGG})
    {
        Item item(type, here, up, nullptr, nullptr);
        kart->collectedItem(&item, 0);
    }
    EXPECT_EQ(2, kart->getBonusCount());
    EXPECT_EQ(1, kart->getBananaCount());
    EXPECT_EQ(1, kart->getLargeNitroCount());
    EXPECT_EQ(1, kart->getSmallNitroCount());
    EXPECT_EQ(1, kart->getBubblegumCount());

    // An explosion the kart is protected from does not count; one that hits it books its real
    // duration. The kart owns its animations.
    kart->setInvulnerableTime(1.0f);
    new AbstractKartAnimation(kart.get(), "ExplosionAnimation", 3.0f);
    EXPECT_EQ(0, kart->getExplosionCount());
    kart->setInvulnerableTime(0.0f);
    // This one replaces the first.
    new AbstractKartAnimation(kart.get(), "ExplosionAnimation", 2.0f);
    EXPECT_EQ(1, kart->getExplosionCount());
    EXPECT_FLOAT_EQ(2.0f, kart->getExplosionTime());
    // Rescues add their durations too; other animations count nothing.
    kart->countAnimation("RescueAnimation", 1.5f);
    kart->countAnimation("CannonAnimation", 4.0f);
    EXPECT_EQ(1, kart->getExplosionCount());
    EXPECT_EQ(1, kart->getRescueCount());
    EXPECT_FLOAT_EQ(1.5f, kart->getRescueTime());

    // A new race starts from zero.
    kart->reset();
    EXPECT_EQ(0.0f, kart->getTopSpeed());
    EXPECT_EQ(0, kart->getBrakeCount());
    EXPECT_EQ(0, kart->getBonusCount());
    EXPECT_EQ(0, kart->getExplosionCount());
    m_world->clearKarts();
}

// A skid bonus counts once, in the frame the kart lets go of a skid held past the first bonus
// level; a skid let go too early and the frames of holding count nothing, and a new race starts
// from zero.
TEST_F(ShippedKartTest, AStatisticsKartCountsTheSkidBonusesPaidOnRelease)
{
    auto kart = std::make_unique<KartWithStats>("pim", 0, 1, at(btVector3(0, 1, 0)));
    m_world->addKart(kart.get());
    kart->init(RaceManager::KT_AI);
    kart->reset();
    const SkiddingProperties* skid = kart->getKartProperties()->getSkiddingProperties();
    ASSERT_FALSE(skid->getSkidTimeTillBonus().empty());
    const float first_level = skid->getSkidTimeTillBonus()[0];
    auto drive = [&](float seconds, KartControl::SkidControl control) {
        kart->getControls().m_skid = control;
        kart->getControls().m_steer = control == KartControl::SC_NONE ? 0.0f : 1.0f;
        for (int i = 0; i < (int)std::lround(seconds / KartTestEnv::kStep); i++)
        {
            kart->update(KartTestEnv::kStep);
            m_world->getPhysics()->update(KartTestEnv::kStep);
        }
    };
    kart->getControls().m_accel = 1.0f;
    drive(4.0f, KartControl::SC_NONE);
    ASSERT_GE(kart->getSpeed(), skid->getMinSkidSpeed());

    drive(first_level + 0.3f, KartControl::SC_RIGHT);
    ASSERT_TRUE(kart->getSkidding()->isCharging());
    EXPECT_EQ(0, kart->getSkidBonusCount()) << "counted while the skid is still held";
    drive(KartTestEnv::kStep, KartControl::SC_NONE);
    EXPECT_EQ(1, kart->getSkidBonusCount());
    drive(2.0f, KartControl::SC_NONE);
    EXPECT_EQ(1, kart->getSkidBonusCount()) << "counted again after the release";

    // Too short for a bonus.
    drive(0.5f * first_level, KartControl::SC_LEFT);
    ASSERT_TRUE(kart->getSkidding()->isCharging());
    drive(1.0f, KartControl::SC_NONE);
    EXPECT_EQ(1, kart->getSkidBonusCount());

    kart->reset();
    EXPECT_EQ(0, kart->getSkidBonusCount());
    m_world->clearKarts();
}
