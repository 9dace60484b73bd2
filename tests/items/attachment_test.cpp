// Attachments on real karts: the bomb's countdown, explosion and passing, the parachute, the
// anvil, the bubble-gum shield and the swatter (without models: the attachment shows nothing).
#include "items/attachment.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "items/projectile_test_env.hpp"
#include "items/swatter.hpp"
#include "karts/kart_properties.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

using namespace ProjectileTestEnv;

namespace
{
class AttachmentTest : public ProjectileTest
{
protected:
    void TearDown() override
    {
        UserConfigParams::m_graphical_effects = true;
        ProjectileTest::TearDown();
    }
    static Attachment* att(AbstractKart* k) { return k->getAttachment(); }
};
} // namespace

TEST_F(AttachmentTest, EveryKartHasAnEmptyAttachment)
{
    Kart* kart = kartAt(0, 0);
    ASSERT_NE(att(kart), nullptr);
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_FALSE(kart->isShielded());
}

TEST_F(AttachmentTest, ABombCountsDownAndExplodesTheKart)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    att(kart)->set(Attachment::ATTACH_BOMB, 1.0f);
    runFrames(0.9f);
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_BOMB);
    EXPECT_FALSE(exploded(kart));
    EXPECT_NEAR(att(kart)->getTimeLeft(), 0.1f, 0.02f);
    runFrames(0.15f);
    EXPECT_TRUE(exploded(kart));
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);
    // The explosion's effect went to the projectile manager (it may already have ended silently).
    EXPECT_LE(projectile_manager->getHitEffects().size(), 1u);
}

TEST_F(AttachmentTest, ABombIsPassedOnWithTheTimeIncreaseAndNotStraightBackInBiggerRaces)
{
    const float increase = qvr_config->m_bomb_time_increase;
    for (int karts : {2, 3})
    {
        Kart* a = kartAt(0, 0);
        Kart* b = kartAt(5, 0);
        if (karts == 3)
            kartAt(-20, 0);
        att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
        att(a)->handleCollisionWithKart(b);
        EXPECT_EQ(att(a)->getType(), Attachment::ATTACH_NOTHING) << karts;
        ASSERT_EQ(att(b)->getType(), Attachment::ATTACH_BOMB) << karts;
        EXPECT_FLOAT_EQ(att(b)->getTimeLeft(), 20.0f + increase) << karts;
        EXPECT_EQ(att(b)->getPreviousOwner(), a) << karts;

        // Bumped by the previous owner: straight back only in a race of two.
        att(a)->handleCollisionWithKart(b);
        EXPECT_EQ(att(a)->getType() == Attachment::ATTACH_BOMB, karts == 2) << karts;
        att(b)->clear();
        att(a)->clear();
        m_world->clearKarts();
        m_karts.clear();
    }
}

TEST_F(AttachmentTest, ABombPassesToTheKartItDrivesInto)
{
    Kart* a = kartAt(0, -6);
    Kart* b = kartAt(0, 0);
    run(0.3f);
    att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
    for (int i = 0; i < 180 && att(b)->getType() != Attachment::ATTACH_BOMB; i++)
    {
        a->getControls().m_accel = 1.0f;
        frame();
    }
    EXPECT_EQ(att(b)->getType(), Attachment::ATTACH_BOMB);
    EXPECT_EQ(att(a)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(att(b)->getPreviousOwner(), a);
}

TEST_F(AttachmentTest, TwoBombsThatMeetBothExplode)
{
    Kart* a = kartAt(0, 0);
    Kart* b = kartAt(5, 0);
    run(0.2f);
    att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(b)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(a)->handleCollisionWithKart(b);
    frame();
    EXPECT_TRUE(exploded(a));
    EXPECT_TRUE(exploded(b));
    EXPECT_EQ(att(a)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(att(b)->getType(), Attachment::ATTACH_NOTHING);
}

TEST_F(AttachmentTest, AShieldedKartBumpedByABombLosesItsShieldNotTheBomb)
{
    Kart* a = kartAt(0, 0);
    Kart* b = kartAt(5, 0);
    run(0.2f);
    att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(b)->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
    att(a)->handleCollisionWithKart(b);
    EXPECT_EQ(att(a)->getType(), Attachment::ATTACH_BOMB);
    EXPECT_EQ(b->getShieldTime(), 0.0f);
    frame();
    // The shield popped and dropped a bubble gum under the kart.
    EXPECT_EQ(att(b)->getType(), Attachment::ATTACH_NOTHING);
    ASSERT_EQ(ItemManager::get()->getNumberOfItems(), 1u);
    const Item* gum = ItemManager::get()->getItem(0);
    EXPECT_EQ(gum->getType(), Item::ITEM_BUBBLEGUM);
    EXPECT_NEAR(gum->getXYZ().getX(), b->getXYZ().getX(), 0.1f);
    EXPECT_NEAR(gum->getXYZ().getY(), -0.05f, 0.01f);
}

TEST_F(AttachmentTest, AShieldAbsorbsACakeAndPops)
{
    Kart* owner = kartAt(0, -10);
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    att(kart)->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
    EXPECT_TRUE(kart->isShielded());
    Cake cake(owner);
    EXPECT_FALSE(cake.hit(kart, nullptr));
    EXPECT_TRUE(cake.hasHit());
    EXPECT_FALSE(exploded(kart));
    frame();
    EXPECT_FALSE(kart->isShielded());
    EXPECT_EQ(ItemManager::get()->getNumberOfItems(), 1u);
}

TEST_F(AttachmentTest, AParachuteBrakesTheEngineAndFallsOffAtItsDoneFraction)
{
    Kart* free_kart = kartAt(-10, -150);
    Kart* slowed = kartAt(10, -150);
    run(0.3f);
    auto drive = [&](float seconds, bool brake_free)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            slowed->getControls().m_accel = 1.0f;
            free_kart->getControls().m_accel = brake_free ? 0.0f : 1.0f;
            free_kart->getControls().m_brake = brake_free;
            frame();
        }
    };
    drive(1.0f, false);
    const float before = slowed->getSpeed();
    ASSERT_GT(before, 3.0f);
    att(slowed)->set(Attachment::ATTACH_PARACHUTE, 100.0f);
    EXPECT_FLOAT_EQ(att(slowed)->getStartSpeed(), before);
    const float free_before = free_kart->getSpeed();
    drive(1.0f, false);
    // A fifth of the engine force: the parachute kart gains far less speed.
    EXPECT_LT(slowed->getSpeed() - before, 0.5f * (free_kart->getSpeed() - free_before));
    EXPECT_EQ(att(slowed)->getType(), Attachment::ATTACH_PARACHUTE);

    // Braking to the done fraction of the start speed ends it long before its time.
    att(free_kart)->set(Attachment::ATTACH_PARACHUTE, 100.0f);
    const float start = att(free_kart)->getStartSpeed();
    int frames = 0;
    while (att(free_kart)->getType() == Attachment::ATTACH_PARACHUTE && frames < 600)
    {
        drive(kStep, true);
        frames++;
    }
    EXPECT_EQ(att(free_kart)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_LE(free_kart->getSpeed(), start * qvr_config->m_parachute_done_fraction);
    EXPECT_GT(free_kart->getSpeed(), start * qvr_config->m_parachute_done_fraction - 1.0f);

    // Attached at a standstill it counts from 1.5, so it falls off at once.
    Kart* standing = kartAt(30, -150);
    run(0.2f);
    att(standing)->set(Attachment::ATTACH_PARACHUTE, 100.0f);
    EXPECT_FLOAT_EQ(att(standing)->getStartSpeed(), 1.5f);
    frame();
    EXPECT_EQ(att(standing)->getType(), Attachment::ATTACH_NOTHING);
}

TEST_F(AttachmentTest, ABananaOnAParachuteGivesAnAnvilThatWeighsTheKartDown)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    const float mass = 1.0f / kart->getBody()->getInvMass();
    att(kart)->set(Attachment::ATTACH_PARACHUTE, 3.0f);
    att(kart)->hitBanana(nullptr);
    ASSERT_EQ(att(kart)->getType(), Attachment::ATTACH_ANVIL);
    EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), qvr_config->m_anvil_time + 3.0f);
    EXPECT_NEAR(1.0f / kart->getBody()->getInvMass(), mass + qvr_config->m_anvil_weight, 0.01f);
    runFrames(qvr_config->m_anvil_time + 3.1f);
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_NEAR(1.0f / kart->getBody()->getInvMass(), mass, 0.01f);
}

TEST_F(AttachmentTest, ABananaOnABombExplodesAtOnceAndAShieldAbsorbsIt)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    att(kart)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(kart)->hitBanana(nullptr);
    EXPECT_TRUE(exploded(kart));
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);

    Kart* shielded = kartAt(10, 0);
    att(shielded)->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
    att(shielded)->hitBanana(nullptr, 1);
    EXPECT_TRUE(att(shielded)->isShield());
    EXPECT_EQ(att(shielded)->getTimeLeft(), 0.0f);
}

TEST_F(AttachmentTest, ANewAttachmentGrowsFromAThirdOfItsSize)
{
    Kart* kart = kartAt(0, 0);
    att(kart)->set(Attachment::ATTACH_ANVIL, 5.0f);
    EXPECT_FLOAT_EQ(att(kart)->getNodeScale(), 0.3f);
    att(kart)->update(0.2f);
    EXPECT_NEAR(att(kart)->getNodeScale(), 0.6f, 1e-5);
    att(kart)->update(0.5f);
    EXPECT_FLOAT_EQ(att(kart)->getNodeScale(), 1.0f);
}

// ----------------------------------------------------------------------------------------------
TEST_F(AttachmentTest, ASwatterSquashesTheKartInFrontWithinItsReach)
{
    Kart* holder = kartAt(0, 0);
    Kart* near = kartAt(0, 2.0f);
    Kart* far = kartAt(0, 20.0f);
    run(0.3f);
    const float reach2 = holder->getKartProperties()->getSwatterDistance2();
    ASSERT_LT((near->getXYZ() - holder->getXYZ()).length2(), reach2);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    auto* swatter = dynamic_cast<Swatter*>(att(holder)->getPlugin());
    ASSERT_NE(swatter, nullptr);
    frame();
    EXPECT_EQ(swatter->getTarget(), near);
    for (int i = 0; i < 5 && !near->isSquashed(); i++)
        frame();
    EXPECT_TRUE(near->isSquashed());
    EXPECT_FALSE(far->isSquashed());
    EXPECT_FALSE(holder->isSquashed());
    // A squashed kart is not aimed at again.
    frame();
    EXPECT_EQ(swatter->getTarget(), far);
    runFrames(1.0f);
    EXPECT_FALSE(far->isSquashed());
}

TEST_F(AttachmentTest, ASwattedKartWithABombExplodes)
{
    Kart* holder = kartAt(0, 0);
    Kart* victim = kartAt(0, 2.0f);
    run(0.3f);
    att(victim)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    for (int i = 0; i < 5 && !exploded(victim); i++)
        frame();
    EXPECT_TRUE(exploded(victim));
    EXPECT_EQ(att(victim)->getType(), Attachment::ATTACH_NOTHING);
}

TEST_F(AttachmentTest, ASwatterGivenToABombCarrierSwatsTheBombAwayAndEnds)
{
    for (bool effects : {true, false})
    {
        UserConfigParams::m_graphical_effects = effects;
        Kart* kart = kartAt(effects ? 0.0f : 20.0f, 0);
        run(0.2f);
        att(kart)->set(Attachment::ATTACH_BOMB, 20.0f);
        att(kart)->set(Attachment::ATTACH_SWATTER, 10.0f);
        auto* swatter = dynamic_cast<Swatter*>(att(kart)->getPlugin());
        ASSERT_NE(swatter, nullptr);
        EXPECT_TRUE(swatter->isRemovingBomb());
        runFrames(0.5f);
        EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);
        EXPECT_FALSE(exploded(kart));
    }
}

TEST_F(AttachmentTest, ResetAndReplacingDuringASwingLeaveNothingBehind)
{
    Kart* holder = kartAt(0, 0);
    kartAt(0, 2.0f);
    run(0.2f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    frame();
    holder->reset();
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(att(holder)->getPlugin(), nullptr);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    att(holder)->set(Attachment::ATTACH_BOMB, 10.0f);
    EXPECT_EQ(att(holder)->getPlugin(), nullptr);
    // A bomb going off through a direct update also ends cleanly.
    att(holder)->update(10000.0f);
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
}
