// Attachments on real karts: the bomb's countdown, explosion and passing, the parachute, the
// anvil, the bubble-gum shield, the banana rules and the swatter; first without models (the
// attachment shows nothing), then with the shipped models animated as the scene does.
#include "items/attachment.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "items/item.hpp"
#include "items/projectile_test_env.hpp"
#include "items/swatter.hpp"
#include "karts/kart_properties.hpp"
#include "karts/rescue_animation.hpp"
#include "race/race_manager.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

using namespace ProjectileTestEnv;

namespace
{
// Fixture for karts without models. It adds shorthands to the projectile fixture and puts back the
// globals that its tests change, so a test may switch the effects off or create a race manager
// without tidying up itself.
class AttachmentTest : public ProjectileTest
{
protected:
    // The race manager outlives the base teardown and is deleted after it. In tests that never
    // create one the pointer is expected to be null, for which delete does nothing. The effects
    // flag is set back to true because some tests leave it off.
    void TearDown() override
    {
        UserConfigParams::m_graphical_effects = true;
        ProjectileTest::TearDown();
        delete race_manager;
        race_manager = nullptr;
    }
    static Attachment* att(AbstractKart* k) { return k->getAttachment(); }
    /** A banana on the ground at the kart, collected by it as the item manager does. */
    Item* bananaUnder(AbstractKart* kart, float return_time = 5.0f)
    {
        // The banana is created at the kart's own position and collected by a direct call, so the
        // test does not depend on a frame noticing the contact. The caller still has to pass it to
        // hitBanana, which decides what the kart gets.
        Item* banana = ItemManager::get()->newItem(Item::ITEM_BANANA, kart->getXYZ(), Vec3(0, 1, 0));
        banana->collected(kart, return_time);
        return banana;
    }
    /** Drives the karts with full throttle (the others stand) for `seconds`. */
    void drive(std::initializer_list<Kart*> karts, float seconds)
    {
        // Rounding to the nearest count keeps an inexact float quotient from dropping a frame. A
        // call with kStep seconds therefore runs exactly one frame, which other tests rely on.
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            for (Kart* k : karts)
                k->getControls().m_accel = 1.0f;
            frame();
        }
    }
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
    // The times bracket the end of the countdown: 0.9 s leaves about 0.1 s on the bomb, and the
    // next 0.15 s carries it past zero.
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
        // The collision handler is called directly while the karts stand 5 units apart, so no
        // physical contact can add a second pass.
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
        // Emptying both the world's list and the fixture's gives the second round exactly three
        // karts; with the two of the first round left over it would be a race of five.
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
    // The loop stops as soon as the bomb changes hands. With only two karts in the race a further
    // bump could pass it straight back, and the checks below would then see the wrong owner. The
    // limit of 180 frames ends the test if the karts never meet.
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
    // The outcome is looked at only after a frame has passed since the collision.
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
    // The bump uses up the shield's time at once, but the shield itself is still attached until
    // the next update, which the frame below brings. The order of the checks follows these two
    // stages.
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
    // The hit is made by a direct call without any flight. It returns false because the kart was
    // not harmed, while hasHit is true because the cake is spent all the same.
    EXPECT_FALSE(cake.hit(kart, nullptr));
    EXPECT_TRUE(cake.hasHit());
    EXPECT_FALSE(exploded(kart));
    frame();
    EXPECT_FALSE(kart->isShielded());
    // The single item in the world is what the popped shield dropped.
    EXPECT_EQ(ItemManager::get()->getNumberOfItems(), 1u);
}

TEST_F(AttachmentTest, AParachuteBrakesTheEngineAndFallsOffAtItsDoneFraction)
{
    Kart* free_kart = kartAt(-10, -150);
    Kart* slowed = kartAt(10, -150);
    run(0.3f);
    // This local function hides the fixture's drive. The parachute kart keeps full throttle
    // throughout, while the other one can be switched from throttle to brake.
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
    // Both karts first gain speed under equal conditions, so the gains compared afterwards differ
    // only through the parachute. The speed at this point is also what the parachute must record
    // as its start speed.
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
        // One frame at a time, so that the speed is read right after the parachute has fallen off.
        // The limit of 600 frames is only a guard against a parachute that never ends.
        drive(kStep, true);
        frames++;
    }
    EXPECT_EQ(att(free_kart)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_LE(free_kart->getSpeed(), start * qvr_config->m_parachute_done_fraction);
    // The lower bound shows that the parachute ended close to the threshold and not some time
    // after it: the speed must lie within 1 below the start speed times the done fraction.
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
    // Bullet keeps the inverse of the mass, so the weight is read as its reciprocal here and in
    // the checks below.
    const float mass = 1.0f / kart->getBody()->getInvMass();
    att(kart)->set(Attachment::ATTACH_PARACHUTE, 3.0f);
    att(kart)->hitBanana(nullptr);
    ASSERT_EQ(att(kart)->getType(), Attachment::ATTACH_ANVIL);
    // The three seconds still left on the parachute are added to the anvil's own time.
    EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), qvr_config->m_anvil_time + 3.0f);
    EXPECT_NEAR(1.0f / kart->getBody()->getInvMass(), mass + qvr_config->m_anvil_weight, 0.01f);
    // Running 0.1 s beyond the combined time lets the anvil expire, and the added weight has to go
    // with it.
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
    // Choice 1 would give a bomb to a kart with empty hands. The shield swallows the banana
    // instead: its time drops to zero, yet it still counts as a shield because no update has run
    // since.
    att(shielded)->hitBanana(nullptr, 1);
    EXPECT_TRUE(att(shielded)->isShield());
    EXPECT_EQ(att(shielded)->getTimeLeft(), 0.0f);
}

TEST_F(AttachmentTest, ANewAttachmentGrowsFromAThirdOfItsSize)
{
    Kart* kart = kartAt(0, 0);
    att(kart)->set(Attachment::ATTACH_ANVIL, 5.0f);
    EXPECT_FLOAT_EQ(att(kart)->getNodeScale(), 0.3f);
    // From 0.3 to 0.6 in 0.2 s is a growth of 1.5 per second. At that rate the next 0.5 s would
    // lead to 1.35, so the last check shows that the scale stops at 1.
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
    // Squared lengths are compared because the kart's properties give the reach as a square. The
    // check makes sure that a miss further down cannot come from the near kart standing too far
    // away.
    ASSERT_LT((near->getXYZ() - holder->getXYZ()).length2(), reach2);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    auto* swatter = dynamic_cast<Swatter*>(att(holder)->getPlugin());
    ASSERT_NE(swatter, nullptr);
    frame();
    EXPECT_EQ(swatter->getTarget(), near);
    // Without a model there is no swing animation to wait for, so the blow has to land within a
    // few frames.
    for (int i = 0; i < 5 && !near->isSquashed(); i++)
        frame();
    EXPECT_TRUE(near->isSquashed());
    EXPECT_FALSE(far->isSquashed());
    EXPECT_FALSE(holder->isSquashed());
    // A squashed kart is not aimed at again.
    frame();
    // The aim moves on to the far kart although it is 20 units away. Being the target does not
    // mean being hit, as the following second without a squash shows.
    EXPECT_EQ(swatter->getTarget(), far);
    runFrames(1.0f);
    EXPECT_FALSE(far->isSquashed());
}

TEST_F(AttachmentTest, ASwattedKartWithABombExplodes)
{
    Kart* holder = kartAt(0, 0);
    Kart* victim = kartAt(0, 2.0f);
    run(0.3f);
    // The victim's bomb has 20 s left, so an explosion within the next five frames can only come
    // from the blow.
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
        // The kart of the first round stays in the world, so the second one is placed 20 units to
        // the side.
        Kart* kart = kartAt(effects ? 0.0f : 20.0f, 0);
        run(0.2f);
        att(kart)->set(Attachment::ATTACH_BOMB, 20.0f);
        // Setting a swatter on a kart that carries a bomb does not simply replace the bomb. The
        // swatter starts in its bomb-removing mode, and the attachment ends when that is done,
        // long before its 10 s are over.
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
    // A kart in front gives the swatter something to aim at, so the reset comes while it is busy.
    kartAt(0, 2.0f);
    run(0.2f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    frame();
    holder->reset();
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(att(holder)->getPlugin(), nullptr);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    // The bomb takes the place of the swatter without a clear in between, and the swatter plugin
    // has to go with it.
    att(holder)->set(Attachment::ATTACH_BOMB, 10.0f);
    EXPECT_EQ(att(holder)->getPlugin(), nullptr);
    // A bomb going off through a direct update also ends cleanly.
    att(holder)->update(10000.0f);
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
}

// ----------------------------------------------------------------------------------------------
TEST_F(AttachmentTest, ABananaGivesWhatTheRulesSayForWhatTheKartCarries)
{
    const QVRConfig& c = *qvr_config;
    using A = Attachment;
    // Each row gives the attachment and time before the banana, the choice handed to hitBanana,
    // and the attachment and time expected after it. With empty hands the choice decides: 0 is the
    // parachute, 1 the bomb, 2 the anvil. When the kart carries a parachute, anvil, shield or
    // bomb, the carried item decides and the choice is ignored.
    const struct
    {
        const char* what;
        A::AttachmentType before;
        float time_before;
        int choice;
        A::AttachmentType after;
        float time_after;
    } cases[] = {
        {"nothing, parachute chosen", A::ATTACH_NOTHING, 0, 0, A::ATTACH_PARACHUTE, c.m_parachute_time},
        {"nothing, bomb chosen", A::ATTACH_NOTHING, 0, 1, A::ATTACH_BOMB, c.m_bomb_time},
        {"nothing, anvil chosen", A::ATTACH_NOTHING, 0, 2, A::ATTACH_ANVIL, c.m_anvil_time},
        {"nothing, an unknown choice", A::ATTACH_NOTHING, 0, 7, A::ATTACH_NOTHING, 0},
        {"a swatter is replaced", A::ATTACH_SWATTER, 5, 1, A::ATTACH_BOMB, c.m_bomb_time},
        {"parachute: an anvil on top of its time", A::ATTACH_PARACHUTE, 3, 1, A::ATTACH_ANVIL,
         c.m_anvil_time + 3},
        {"anvil: a longer anvil", A::ATTACH_ANVIL, 1, 0, A::ATTACH_ANVIL, c.m_anvil_time + 1},
        {"shield: absorbed, pops at its next update", A::ATTACH_BUBBLEGUM_SHIELD, 5, 1,
         A::ATTACH_BUBBLEGUM_SHIELD, 0},
        {"bomb: explodes, nothing new", A::ATTACH_BOMB, 20, 0, A::ATTACH_NOTHING, 0},
    };
    float x = -40;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Every row gets a fresh kart, 10 units beside the last one and starting at x = -30, so no
        // row inherits an attachment or a speed.
        Kart* kart = kartAt(x += 10, 0);
        run(0.1f);
        // A known speed of 10 makes the anvil's slowing measurable. It is set before the first
        // attachment, so the row that starts with an anvil also shows that the speed factor is
        // applied once and not twice.
        kart->getBody()->setLinearVelocity(btVector3(0, 0, 10));
        if (k.before != A::ATTACH_NOTHING)
            att(kart)->set(k.before, k.time_before);
        att(kart)->hitBanana(bananaUnder(kart), k.choice);
        EXPECT_EQ(att(kart)->getType(), k.after);
        EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), k.time_after);
        EXPECT_EQ(exploded(kart), k.before == A::ATTACH_BOMB);
        // Only a new anvil slows the kart.
        const float speed = kart->getBody()->getLinearVelocity().length();
        if (k.after == A::ATTACH_ANVIL)
        {
            EXPECT_NEAR(speed, 10.0f * c.m_anvil_speed_factor, 0.01f);
        }
        else if (k.before != A::ATTACH_BOMB)
        {
            // The bomb row is left out because an exploding kart no longer moves at the speed it
            // was given.
            EXPECT_NEAR(speed, 10.0f, 0.01f);
        }
    }
}

TEST_F(AttachmentTest, ABananaThatExplodesABombStaysAwayUntilTheKartHasLanded)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    // The kart's explosion time plus 2 s is the shortest absence expected of a banana that set off
    // a bomb.
    const float away = m_kart_type->getExplosionTime() + 2.0f;
    att(kart)->set(Attachment::ATTACH_BOMB, 20.0f);
    // The banana is first collected with 1 s, less than that minimum, so hitBanana has to raise
    // its return time.
    Item* banana = bananaUnder(kart, 1.0f);
    att(kart)->hitBanana(banana, -1);
    EXPECT_FLOAT_EQ(banana->getReturnTime(), away);
    EXPECT_EQ(att(kart)->getType(), Attachment::ATTACH_NOTHING);

    // A banana that stays away longer anyway keeps its time.
    Kart* other = kartAt(20, 0);
    att(other)->set(Attachment::ATTACH_BOMB, 20.0f);
    // Here the banana already has 5 s more than the minimum. The longer of the two times wins, so
    // it must stay unchanged.
    Item* long_gone = bananaUnder(other, away + 5.0f);
    att(other)->hitBanana(long_gone, -1);
    EXPECT_FLOAT_EQ(long_gone->getReturnTime(), away + 5.0f);
    // A banana the server reports without the item itself still explodes the bomb.
    Kart* third = kartAt(40, 0);
    att(third)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(third)->hitBanana(nullptr, 2);
    EXPECT_TRUE(exploded(third));
    EXPECT_EQ(att(third)->getType(), Attachment::ATTACH_NOTHING);
}

TEST_F(AttachmentTest, ABananaOfNobodysChoiceDrawsEachOfTheThreeAttachments)
{
    const unsigned int seed = 20261215;
    // A fixed seed makes the sequence of std::rand the same in each run on one platform, and the
    // trace prints it with a failure.
    std::srand(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Kart* kart = kartAt(0, 0);
    run(0.1f);
    int seen[3] = {0, 0, 0};
    // If the three outcomes are equally likely, the chance that 30 draws miss one of them is about
    // 3 * (2/3)^30, or 1.6 in 100000.
    for (int i = 0; i < 30; i++)
    {
        // Without the clear, the next banana would meet the attachment of the last one and follow
        // other rules: a parachute would turn into an anvil and a bomb would explode.
        att(kart)->clear();
        att(kart)->hitBanana(nullptr, -1);
        switch (att(kart)->getType())
        {
        case Attachment::ATTACH_PARACHUTE:
            EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), qvr_config->m_parachute_time);
            seen[0]++;
            break;
        case Attachment::ATTACH_BOMB:
            EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), qvr_config->m_bomb_time);
            seen[1]++;
            break;
        case Attachment::ATTACH_ANVIL:
            EXPECT_FLOAT_EQ(att(kart)->getTimeLeft(), qvr_config->m_anvil_time);
            seen[2]++;
            break;
        default:
            ADD_FAILURE() << "attachment " << att(kart)->getType();
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(AttachmentTest, InABattleABananaCostsALifeAndExplodesTheKartWhateverItCarries)
{
    // The mode is set before any kart is created. The fixture's TearDown deletes the manager and
    // resets the pointer, so later tests do not run as a battle.
    race_manager = new RaceManager();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    using A = Attachment;
    const A::AttachmentType carried[] = {A::ATTACH_NOTHING, A::ATTACH_BOMB, A::ATTACH_PARACHUTE,
                                         A::ATTACH_SWATTER, A::ATTACH_BUBBLEGUM_SHIELD};
    float x = -30;
    for (A::AttachmentType type : carried)
    {
        SCOPED_TRACE("carrying " + std::to_string(type));
        Kart* kart = kartAt(x += 12, 0);
        run(0.1f);
        if (type != A::ATTACH_NOTHING)
            att(kart)->set(type, 20.0f);
        // The hits recorded for earlier karts are dropped, so that exactly one entry below means
        // one life lost by this kart.
        m_world->m_hits.clear();
        att(kart)->hitBanana(bananaUnder(kart), 1);
        if (type == A::ATTACH_BUBBLEGUM_SHIELD)
        {
            // The shield still absorbs it.
            EXPECT_EQ(att(kart)->getType(), type);
            EXPECT_TRUE(m_world->m_hits.empty());
            EXPECT_FALSE(exploded(kart));
            EXPECT_EQ(att(kart)->getTimeLeft(), 0.0f);
            // The shielded kart loses no life and does not explode, so the checks below do not
            // apply to it.
            continue;
        }
        ASSERT_EQ(m_world->m_hits.size(), 1u);
        EXPECT_EQ(m_world->m_hits[0], kart->getWorldKartId());
        EXPECT_TRUE(exploded(kart));
        // The explosion takes what the kart carried, and the banana attaches nothing new (the
        // chosen bomb is not given).
        EXPECT_EQ(att(kart)->getType(), A::ATTACH_NOTHING);
        EXPECT_EQ(att(kart)->getTimeLeft(), 0.0f);
    }
}

// ----------------------------------------------------------------------------------------------
TEST_F(AttachmentTest, AnAnchorHoldsTheKartBackForItsTime)
{
    Kart* free_kart = kartAt(-5, -150);
    Kart* held = kartAt(5, -150);
    run(0.3f);
    // Both karts get up to the same speed first, and the two assertions make sure of it. Otherwise
    // a later gap could stem from the start and not from the anvil.
    drive({free_kart, held}, 1.5f);
    const float before = held->getSpeed();
    ASSERT_GT(before, 5.0f);
    ASSERT_NEAR(free_kart->getSpeed(), before, 0.5f);
    // Distances are measured from these positions, so a small lead from the common start does not
    // count.
    const float z_free = free_kart->getXYZ().getZ(), z_held = held->getXYZ().getZ();

    att(held)->hitBanana(nullptr, 2);
    ASSERT_EQ(att(held)->getType(), Attachment::ATTACH_ANVIL);
    // A single frame is enough to see the sudden loss of speed. The extra 1.0 in the bound leaves
    // room for what the throttle adds in that frame.
    drive({free_kart, held}, kStep);
    EXPECT_LT(held->getSpeed(), before * qvr_config->m_anvil_speed_factor + 1.0f);
    // Stops just under 0.2 s before the anvil's time is up, so it must still be attached below.
    // The later 0.4 s then carries the kart across the end.
    drive({free_kart, held}, qvr_config->m_anvil_time - 0.2f);
    // Slowed and heavier, it falls behind the other kart with the same throttle.
    EXPECT_LT(held->getSpeed(), free_kart->getSpeed() - 1.0f);
    EXPECT_LT(held->getXYZ().getZ() - z_held, free_kart->getXYZ().getZ() - z_free - 2.0f);
    EXPECT_EQ(att(held)->getType(), Attachment::ATTACH_ANVIL);

    // Once its time is over it is gone, and the kart weighs what it did.
    drive({free_kart, held}, 0.4f);
    EXPECT_EQ(att(held)->getType(), Attachment::ATTACH_NOTHING);
    // The free kart serves as the reference weight, since both are of the same type and it never
    // carried anything.
    EXPECT_NEAR(1.0f / held->getBody()->getInvMass(), 1.0f / free_kart->getBody()->getInvMass(), 0.01f);
}

TEST_F(AttachmentTest, ABombDrivenIntoAnotherKartIsNotBumpedStraightBackInARaceOfThree)
{
    for (int karts : {2, 3})
    {
        SCOPED_TRACE(std::to_string(karts) + " karts");
        Kart* a = kartAt(0, -6);
        Kart* b = kartAt(0, 0);
        // The third kart stands 30 units aside and takes no part; it is there only to make this a
        // race of three.
        if (karts == 3)
            kartAt(-30, 0);
        run(0.3f);
        att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
        int frames = 0;
        for (; frames < 180 && att(b)->getType() != Attachment::ATTACH_BOMB; frames++)
            drive({a}, kStep);
        ASSERT_EQ(att(b)->getType(), Attachment::ATTACH_BOMB);
        EXPECT_EQ(att(b)->getPreviousOwner(), a);
        // A keeps pushing into B: in a race of three the bomb never comes straight back; in a
        // race of two the karts bump it to and fro.
        int passes_back = 0;
        for (int i = 0; i < 90; i++)
        {
            // A pass back is a frame that A enters without the bomb and leaves with it. Comparing
            // the states before and after each frame counts every return once, however long A then
            // keeps the bomb.
            const bool a_had = att(a)->getType() == Attachment::ATTACH_BOMB;
            drive({a}, kStep);
            if (!a_had && att(a)->getType() == Attachment::ATTACH_BOMB)
                passes_back++;
        }
        if (karts == 3)
        {
            EXPECT_EQ(passes_back, 0);
            EXPECT_EQ(att(b)->getType(), Attachment::ATTACH_BOMB);
        }
        else
            EXPECT_GT(passes_back, 0);
        att(a)->clear();
        att(b)->clear();
        m_world->clearKarts();
        m_karts.clear();
    }
}

// ----------------------------------------------------------------------------------------------
// With the shipped attachment models: the nodes exist, and the scene animates them as a frame does.
namespace
{
/** A model-free kart with a scene node of its own for the attachment to hang on. */
class NodeKart : public ModelFreeKart
{
public:
    // The empty node has nothing to draw but gives the attachment's node a parent, as a loaded
    // kart model would. The flag marks the node as the kart's own.
    NodeKart(const KartProperties* properties, const btTransform& start, unsigned int id)
        : ModelFreeKart(properties, start, id)
    {
        m_node = irr_driver->getSceneManager()->addEmptySceneNode();
        m_owns_node = true;
    }
};

// Fixture with the shipped models. Its kartAt hides the inherited one, so the same call yields
// karts with scene nodes. The swing and the bomb's countdown model need the scene's animation
// step, so tests must use the animated functions when they wait for these; plain frames advance
// only the game.
class AttachmentModelTest : public AttachmentTest
{
protected:
    /** A kart with a scene node at (x, 0.5, z), as `ProjectileTest::kartAt` places one. */
    Kart* kartAt(float x, float z, float heading = 0.0f)
    {
        m_karts.emplace_back(
            new NodeKart(m_kart_type, at(btVector3(x, 0.5f, z), btQuaternion(btVector3(0, 1, 0), heading)),
                         (unsigned int)m_karts.size()));
        Kart* kart = m_karts.back().get();
        m_world->addKart(kart);
        kart->init(RaceManager::KT_AI);
        EXPECT_EQ(att(kart)->getNode()->getParent(), kart->getNode());
        return kart;
    }

    // The search path has to be in place before the models are loaded, and both come before the
    // tests create their karts. The final loop checks that every attachment type has a mesh, so a
    // missing model fails here and not in the middle of a test.
    void SetUp() override
    {
        AttachmentTest::SetUp();
        file_manager->pushModelSearchPath(TestEnv::repositoryDataDir() + "/models/");
        attachment_manager = new AttachmentManager();
        attachment_manager->loadModels();
        for (int t = 0; t < Attachment::ATTACH_MAX; t++)
            ASSERT_NE(attachment_manager->getMesh((Attachment::AttachmentType)t), nullptr) << t;
    }
    // The base teardown comes last because it takes down what the steps before it still use. The
    // manager's pointer is cleared so that nothing afterwards finds the deleted one.
    void TearDown() override
    {
        // The karts' attachment nodes go before the meshes they show.
        m_karts.clear();
        if (m_world)
            m_world->clearKarts();
        delete attachment_manager;
        attachment_manager = nullptr;
        AttachmentTest::TearDown();
    }
    /** A frame, then the scene's animation step (what drawing the frame does). */
    void animatedFrame()
    {
        frame();
        // Irrlicht counts time in whole milliseconds, so the step is rounded. Animation time can
        // therefore drift slightly from game time, and the tests leave a margin for it.
        m_clock_ms += (irr::u32)std::lround(kStep * 1000.0f);
        irr_driver->getSceneManager()->getRootSceneNode()->OnAnimate(m_clock_ms);
    }
    void animatedRun(float seconds)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
            animatedFrame();
    }
    /** Frames until `done` holds, at most `seconds`; whether it came true. */
    template <typename F> bool animateUntil(F done, float seconds)
    {
        // The condition is tested before each frame and once more after the last one, so a
        // condition that already holds costs no frame. Since it is called ahead of every frame, it
        // may also set the controls of a kart.
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            if (done())
                return true;
            animatedFrame();
        }
        return done();
    }
    // Gives null both when there is no plugin and when the plugin is something other than a
    // swatter.
    static Swatter* swatterOf(AbstractKart* k) { return dynamic_cast<Swatter*>(att(k)->getPlugin()); }

    irr::u32 m_clock_ms = 1000;
};
} // namespace

TEST_F(AttachmentModelTest, TheSwatterSwingsDownSquashesAndAimsAgainWhenItsAnimationEnds)
{
    // Away from the origin, so that a head position left at the origin would miss.
    Kart* holder = kartAt(60, 40);
    Kart* victim = kartAt(60, 42.0f);
    run(0.3f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    Swatter* swatter = swatterOf(holder);
    ASSERT_NE(swatter, nullptr);
    ASSERT_NE(att(holder)->getNode(), nullptr);
    // With a model the blow is not immediate. The swatter first goes into its downward phase, in
    // which the victim must still be unharmed, and squashes only when the head arrives.
    ASSERT_TRUE(animateUntil([&] { return swatter->getPhase() == Swatter::SWAT_DOWN; }, 0.2f));
    EXPECT_FALSE(victim->isSquashed());
    ASSERT_TRUE(animateUntil([&] { return victim->isSquashed(); }, 1.0f));
    EXPECT_EQ(swatter->getPhase(), Swatter::SWAT_UP);
    // The end of the swing's animation hands it back to aiming.
    EXPECT_TRUE(animateUntil([&] { return swatter->getPhase() == Swatter::SWAT_AIMING; }, 1.0f));
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_SWATTER);
}

TEST_F(AttachmentModelTest, ARescueDuringASwingTakesTheSwatterBeforeItComesDown)
{
    // Away from the origin, so that a head position left at the origin would miss.
    Kart* holder = kartAt(60, 40);
    Kart* victim = kartAt(60, 42.0f);
    run(0.3f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    Swatter* swatter = swatterOf(holder);
    ASSERT_NE(swatter, nullptr);
    // The rescue has to start while the swatter is on its way down, the moment when a blow is
    // already pending.
    ASSERT_TRUE(animateUntil([&] { return swatter->getPhase() == Swatter::SWAT_DOWN; }, 0.2f));
    new RescueAnimation(holder); // owned by the kart
    // What the rescue does to the attachment when it starts.
    att(holder)->clear();
    EXPECT_EQ(att(holder)->getPlugin(), nullptr);
    // The node's swing animation runs to its end after the swatter is gone.
    ASSERT_TRUE(animateUntil([&] { return holder->getKartAnimation() == nullptr; }, 5.0f));
    EXPECT_FALSE(victim->isSquashed());
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_FALSE(att(holder)->getNode()->isVisible());
}

TEST_F(AttachmentModelTest, AResetMidSwingLeavesANodeThatSwingsAgainLater)
{
    // Away from the origin, so that a head position left at the origin would miss.
    Kart* holder = kartAt(60, 40);
    Kart* victim = kartAt(60, 42.0f);
    run(0.3f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    ASSERT_TRUE(animateUntil([&] { return swatterOf(holder)->getPhase() == Swatter::SWAT_DOWN; }, 0.2f));
    holder->reset();
    EXPECT_EQ(att(holder)->getType(), Attachment::ATTACH_NOTHING);
    // One second is long enough for a swing to land, as the same limit further down shows, so the
    // cancelled blow would have been seen by now.
    animatedRun(1.0f);
    EXPECT_FALSE(victim->isSquashed());

    // The same node and its animation end serve the next swatter.
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    EXPECT_TRUE(animateUntil([&] { return victim->isSquashed(); }, 1.0f));
    EXPECT_TRUE(animateUntil([&] { return swatterOf(holder)->getPhase() == Swatter::SWAT_AIMING; }, 1.0f));
}

TEST_F(AttachmentModelTest, ASwatterSwatsTheBombAwayThenEnds)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    att(kart)->set(Attachment::ATTACH_BOMB, 20.0f);
    // The node is remembered because it changes hands: the swatter takes over the node showing the
    // bomb, and the attachment continues with a different one.
    irr::scene::ISceneNode* bomb_node = att(kart)->getNode();
    att(kart)->set(Attachment::ATTACH_SWATTER, 10.0f);
    Swatter* swatter = swatterOf(kart);
    ASSERT_NE(swatter, nullptr);
    EXPECT_EQ(swatter->getBombNode(), bomb_node);
    EXPECT_NE(att(kart)->getNode(), bomb_node);
    // The bomb node goes at frame 35 (25 frames per second), the swatter at the animation's end.
    animatedRun(34.0f / 25.0f);
    EXPECT_NE(swatter->getBombNode(), nullptr);
    animatedRun(2.0f / 25.0f);
    EXPECT_EQ(swatter->getBombNode(), nullptr);
    EXPECT_TRUE(animateUntil([&] { return att(kart)->getType() == Attachment::ATTACH_NOTHING; }, 5.0f));
    EXPECT_FALSE(exploded(kart));
}

TEST_F(AttachmentModelTest, TwoBombCarriersDrivingIntoEachOtherBothExplode)
{
    Kart* a = kartAt(0, -6);
    Kart* b = kartAt(0, 0);
    // The idle third kart makes this a race of more than two.
    kartAt(-30, 0);
    run(0.3f);
    // Both bombs have far more time than the 3 s allowed for the drive, so only the meeting can
    // set them off.
    att(a)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(b)->set(Attachment::ATTACH_BOMB, 25.0f);
    ASSERT_TRUE(animateUntil(
        [&]
        {
            // The condition also steers: it runs before each frame and renews the throttle there.
            a->getControls().m_accel = 1.0f;
            return exploded(a);
        },
        3.0f));
    EXPECT_TRUE(exploded(b));
    EXPECT_EQ(att(a)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(att(b)->getType(), Attachment::ATTACH_NOTHING);
    // Each bomb left its explosion effect.
    EXPECT_GE(projectile_manager->getHitEffects().size(), 2u);
    // The effects are not permanent; 2.5 s of frames must be enough for the projectile manager to
    // drop them all.
    animatedRun(2.5f);
    EXPECT_TRUE(projectile_manager->getHitEffects().empty());
}

TEST_F(AttachmentModelTest, TheBombCountsDownOnItsModelOverItsLastSeconds)
{
    Kart* kart = kartAt(0, 0);
    run(0.2f);
    att(kart)->set(Attachment::ATTACH_BOMB, 4.0f);
    irr::scene::IAnimatedMeshSceneNode* node = att(kart)->getNode();
    // The highest frame number the countdown is measured against. A bomb with t seconds left shows
    // frame m - t, so the model needs at least four frames for the 4 s set here.
    const float m = (float)(node->getEndFrame() - node->getStartFrame() - 1);
    ASSERT_GE(m, 4.0f);
    // After 1 s about 3 s are left, which puts the model near frame m - 3; two seconds later it is
    // near m - 1.
    animatedRun(1.0f);
    // The scene moves it on by the part of a frame drawn since the update.
    EXPECT_NEAR(node->getFrameNr(), m - att(kart)->getTimeLeft(), 0.5f);
    animatedRun(2.0f);
    // The scene moves it on by the part of a frame drawn since the update.
    EXPECT_NEAR(node->getFrameNr(), m - att(kart)->getTimeLeft(), 0.5f);
    // This brings the total to 4.1 s, just past the bomb's 4 s.
    animatedRun(1.1f);
    EXPECT_TRUE(exploded(kart));
    EXPECT_FALSE(node->isVisible());
}

TEST_F(AttachmentModelTest, WithoutGraphicalEffectsTheModelsStandStillAndEverythingStillWorks)
{
    UserConfigParams::m_graphical_effects = false;
    Kart* parachute = kartAt(-20, 0);
    Kart* bomb = kartAt(-10, 0);
    Kart* shield = kartAt(10, 0);
    Kart* holder = kartAt(20, 0);
    Kart* victim = kartAt(20, 2.0f);
    Kart* swats_bomb = kartAt(40, 0);
    run(0.3f);
    // The parachute needs a start speed. On a standing kart it would fall off at the first update.
    parachute->getBody()->setLinearVelocity(btVector3(0, 0, 10));
    att(parachute)->set(Attachment::ATTACH_PARACHUTE, 10.0f);
    att(bomb)->set(Attachment::ATTACH_BOMB, 1.0f);
    att(shield)->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 0.5f);
    att(holder)->set(Attachment::ATTACH_SWATTER, 10.0f);
    att(swats_bomb)->set(Attachment::ATTACH_BOMB, 20.0f);
    att(swats_bomb)->set(Attachment::ATTACH_SWATTER, 10.0f);
    EXPECT_EQ(att(parachute)->getNode()->getAnimationSpeed(), 0.0f);
    EXPECT_EQ(att(shield)->getNode()->getAnimationSpeed(), 0.0f);
    // Long enough for the shield's 0.5 s and the bomb's 1 s to run out and for the swatter to
    // strike, but not for the 20 s bomb to go off by itself.
    animatedRun(1.2f);
    EXPECT_TRUE(exploded(bomb));
    EXPECT_EQ(att(shield)->getType(), Attachment::ATTACH_NOTHING);
    EXPECT_EQ(ItemManager::get()->getNumberOfItems(), 1u) << "the popped shield's gum";
    EXPECT_TRUE(victim->isSquashed());
    EXPECT_TRUE(animateUntil([&] { return att(swats_bomb)->getType() == Attachment::ATTACH_NOTHING; }, 5.0f));
    EXPECT_FALSE(exploded(swats_bomb));

    // With the effects on, the parachute's canopy moves.
    UserConfigParams::m_graphical_effects = true;
    // The attachment is set again before the check, now with the flag on, and its node must get a
    // running animation in place of the speed of 0 seen above.
    att(parachute)->set(Attachment::ATTACH_PARACHUTE, 10.0f);
    EXPECT_EQ(att(parachute)->getNode()->getAnimationSpeed(), 50.0f);
}
