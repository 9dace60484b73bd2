// Kart animations on a generated track with real physics: the rescue (lift, out of physics, put back
// on the track facing forwards), the explosion (throw, spin, invulnerability, who it spares), the
// cannon flight, and replacing, resetting or eliminating a kart during an animation.
#include "graphics/slip_stream.hpp"
#include "io/xml_node.hpp"
#include "items/attachment.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/cannon_animation.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/rescue_animation.hpp"
#include "physics/bt_kart.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "tracks/ipo.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace KartTestEnv;

namespace
{
bool inPhysics(const AbstractKart* kart)
{
    const btCollisionObjectArray& objects =
        World::m_world->getPhysics()->getDynamicsWorld()->getCollisionObjectArray();
    return objects.findLinearSearch(kart->getBody()) != objects.size();
}

/** Records the timer an animation shows when it announces itself to the kart, as the statistics
 *  kart reads it. */
class AnnouncedKart : public Kart
{
public:
    using Kart::Kart;
    void setKartAnimation(AbstractKartAnimation* animation) override
    {
        if (animation)
        {
            m_announced.push_back(animation->getName());
            m_announced_timer.push_back(animation->getAnimationTimer());
        }
        Kart::setKartAnimation(animation);
    }
    std::vector<std::string> m_announced;
    std::vector<float> m_announced_timer;
};

class AnimationTest : public ShippedKartTest
{
protected:
    Kart* kart(const btTransform& start = at(btVector3(0, 0.5f, 0)))
    {
        m_shipped.emplace_back(new AnnouncedKart("pim", (unsigned int)m_shipped.size(), 1, start));
        Kart* k = m_shipped.back().get();
        m_world->addKart(k);
        k->init(RaceManager::KT_AI);
        return k;
    }
    AnnouncedKart* announced(Kart* k) { return static_cast<AnnouncedKart*>(k); }
    /** Frames until the kart's animation ended (at most `max_seconds`); the number of frames. */
    int runUntilAnimationEnds(Kart* k, float max_seconds)
    {
        int frames = 0;
        while (k->getKartAnimation() && frames < (int)(max_seconds / kStep))
        {
            runShipped(kStep);
            frames++;
        }
        return frames;
    }
    const KartProperties& kp(const Kart* k) { return *k->getKartProperties(); }
};
} // namespace

TEST_F(AnimationTest, RescueLiftsTheKartOutOfPhysicsAndPutsItBackOnTheTrackFacingForwards)
{
    // Rolled onto its side, somewhere off the driveline.
    Kart* k = kart(at(btVector3(30, 0.8f, 20), btQuaternion(btVector3(0, 0, 1), 0.4f)));
    m_world->m_rescue = btVector3(0, 0, 60);
    const Vec3 start = k->getXYZ();
    const float rescue_time = kp(k).getRescueTime(), height = kp(k).getRescueHeight();
    ASSERT_GT(rescue_time, 0.3f);

    new RescueAnimation(k);
    ASSERT_EQ(1u, announced(k)->m_announced.size());
    EXPECT_EQ("RescueAnimation", announced(k)->m_announced[0]);
    EXPECT_FLOAT_EQ(rescue_time, announced(k)->m_announced_timer[0])
        << "the duration is known when announced";
    EXPECT_FALSE(inPhysics(k));

    const int half = (int)std::lround(0.5f * rescue_time / kStep);
    runShipped(half * kStep);
    ASSERT_NE(nullptr, k->getKartAnimation());
    EXPECT_NEAR(start.getY() + height * half * kStep / rescue_time, k->getXYZ().getY(), 0.02f)
        << "rises evenly";
    EXPECT_NEAR(0.2f, std::fabs(k->getRoll()), 0.03f) << "the roll goes linearly to zero";
    // The roll keeps its side while it unwinds.
    EXPECT_LT(0.0f, k->getTrans().getBasis().getColumn(1).getX() * std::sin(-0.4f));
    EXPECT_NEAR(0.0f, k->getHeading(), 1e-3f) << "the heading stays";
    EXPECT_FALSE(inPhysics(k)) << "out of physics for the whole rescue";

    const int frames = half + runUntilAnimationEnds(k, 5.0f);
    EXPECT_EQ(nullptr, k->getKartAnimation());
    EXPECT_NEAR(rescue_time, frames * kStep, 1.5f * kStep);
    EXPECT_TRUE(inPhysics(k));
    // On the rescue position, half the kart's height above the ground, facing along +z.
    EXPECT_NEAR(0.0f, k->getXYZ().getX(), 0.01f);
    EXPECT_NEAR(60.0f, k->getXYZ().getZ(), 0.01f);
    EXPECT_NEAR(0.0f, k->getHeading(), 1e-3f);
    EXPECT_NEAR(0.0f, k->getRoll(), 1e-3f);
    EXPECT_LT(k->getBody()->getLinearVelocity().length(), 0.2f) << "one physics step since the end";
    runShipped(1.0f);
    EXPECT_TRUE(k->isOnGround()) << "drops onto its wheels";
    EXPECT_NEAR(60.0f, k->getXYZ().getZ(), 0.1f);
}

TEST_F(AnimationTest, ExplosionThrowsSpinsAndMakesInvulnerable)
{
    const unsigned int seed = 1;
    std::srand(seed);
    SCOPED_TRACE("rand seed " + std::to_string(seed));
    Kart* k = kart();
    runShipped(0.5f);
    const float y0 = k->getXYZ().getY();
    const float time = kp(k).getExplosionTime();
    ASSERT_GT(time, 0.5f);

    ASSERT_NE(nullptr, ExplosionAnimation::create(k));
    EXPECT_FLOAT_EQ(time, announced(k)->m_announced_timer.back());
    EXPECT_TRUE(k->isInvulnerable());
    EXPECT_FALSE(inPhysics(k));
    // While invulnerable nothing explodes it again.
    const AbstractKartAnimation* first = k->getKartAnimation();
    EXPECT_EQ(nullptr, ExplosionAnimation::create(k));
    EXPECT_EQ(first, k->getKartAnimation());

    // Thrown up with 0.5 × time × g: at the top after half the time, time × time × g / 8 high.
    const int half = (int)std::lround(0.5f * time / kStep);
    float highest = y0;
    bool turned = false;
    for (int i = 0; i < half; i++)
    {
        runShipped(kStep);
        highest = std::max(highest, k->getXYZ().getY());
        turned = turned || std::fabs(k->getHeading()) > 0.3f || std::fabs(k->getRoll()) > 0.3f ||
                 std::fabs(k->getPitch()) > 0.3f;
    }
    EXPECT_NEAR(y0 + time * time * 9.80665f / 8.0f, highest, 0.1f);
    EXPECT_TRUE(turned) << "the kart spins";

    const int frames = half + runUntilAnimationEnds(k, 5.0f);
    EXPECT_NEAR(time, frames * kStep, 2.5f * kStep);
    EXPECT_TRUE(inPhysics(k));
    EXPECT_NEAR(y0, k->getXYZ().getY(), 0.02f) << "lands where it started";
    // Invulnerable for the explosion's invulnerability time from the hit.
    const float left = kp(k).getExplosionInvulnerabilityTime() - frames * kStep;
    if (left > 2 * kStep)
    {
        EXPECT_TRUE(k->isInvulnerable());
        runShipped(left + 2 * kStep);
    }
    EXPECT_FALSE(k->isInvulnerable());
    EXPECT_NE(nullptr, ExplosionAnimation::create(k));
}

TEST_F(AnimationTest, AnIndirectHitLastsHalfAndSparesKartsBeyondTheRadius)
{
    Kart* k = kart();
    const float r = kp(k).getExplosionRadius();
    const Vec3 at_kart = k->getXYZ();
    EXPECT_EQ(nullptr, ExplosionAnimation::create(k, at_kart + Vec3(r * 1.01f, 0, 0), false));
    EXPECT_EQ(nullptr, k->getKartAnimation());
    // Exactly at the radius still explodes.
    ExplosionAnimation* e = ExplosionAnimation::create(k, at_kart + Vec3(0, 0, r), false);
    ASSERT_NE(nullptr, e);
    EXPECT_FLOAT_EQ(0.5f * kp(k).getExplosionTime(), e->getAnimationTimer());
    // A direct hit ignores the radius.
    Kart* far = kart(at(btVector3(20, 0.5f, 0)));
    EXPECT_NE(nullptr, ExplosionAnimation::create(far, Vec3(1000, 0, 0), true));
}

TEST_F(AnimationTest, ReplacingResettingOrEliminatingDuringAnAnimationRestoresPhysicsOnlyAtTheEnd)
{
    Kart* k = kart();
    runShipped(0.3f);
    ASSERT_NE(nullptr, ExplosionAnimation::create(k));
    runShipped(0.2f);
    // A rescue replaces the explosion: the explosion does not put the kart back.
    new RescueAnimation(k);
    EXPECT_EQ("RescueAnimation", k->getKartAnimation()->getName());
    EXPECT_FALSE(inPhysics(k));
    runUntilAnimationEnds(k, 5.0f);
    EXPECT_TRUE(inPhysics(k)) << "the rescue's normal end puts it back";

    // Reset during a rescue: the kart is back at its start, in physics, without animation.
    new RescueAnimation(k);
    runShipped(0.2f);
    k->reset();
    EXPECT_EQ(nullptr, k->getKartAnimation());
    EXPECT_TRUE(inPhysics(k));
    runShipped(0.5f);
    EXPECT_NEAR(0.0f, k->getXYZ().getZ(), 0.05f);

    // Eliminated during an explosion: the animation is gone and the kart stays out of physics.
    ASSERT_NE(nullptr, ExplosionAnimation::create(k));
    k->eliminate();
    EXPECT_EQ(nullptr, k->getKartAnimation());
    World::m_world->getPhysics()->update(kStep);
    EXPECT_FALSE(inPhysics(k));
    EXPECT_TRUE(k->isEliminated());
}

TEST_F(AnimationTest, ACannonCarriesTheKartAlongItsCurveAndLaunchesItAtTheEnd)
{
    Kart* k = kart(at(btVector3(1, 0.5f, 0)));
    runShipped(0.3f);
    // 2 s from (0, 1, 0) to (0, 1, 40) at 20 m/s.
    std::unique_ptr<XMLNode> curve(parse("<curve channel=\"LocXYZ\" interpolation=\"linear\" speed=\"20\"><p "
                                         "c=\"0 1 0\"/><p c=\"0 1 40\"/></curve>"));
    Ipo ipo(*curve);
    ASSERT_NEAR(2.0f, ipo.getEndTime(), 1e-4f);
    const Vec3 offset = k->getXYZ() - Vec3(0, 1, 0);

    new CannonAnimation(k, ipo.clone());
    EXPECT_FLOAT_EQ(2.0f, announced(k)->m_announced_timer.back());
    EXPECT_FALSE(inPhysics(k));
    runShipped(1.0f);
    // Halfway along the curve, keeping its offset from it (the flight heads along +z, so the
    // offset is not turned).
    EXPECT_NEAR(0.0f + offset.getX(), k->getXYZ().getX(), 0.05f);
    EXPECT_NEAR(1.0f + offset.getY(), k->getXYZ().getY(), 0.05f);
    EXPECT_NEAR(20.0f, k->getXYZ().getZ(), 0.05f);

    const int frames = 60 + runUntilAnimationEnds(k, 3.0f);
    EXPECT_NEAR(2.0f, frames * kStep, 1.5f * kStep);
    EXPECT_TRUE(inPhysics(k));
    EXPECT_NEAR(40.0f, k->getXYZ().getZ(), 0.5f) << "at the curve's end";
    const float v = kp(k).getMaxSpeed()[RaceManager::DIFFICULTY_HARD];
    EXPECT_NEAR(v, k->getBody()->getLinearVelocity().getZ(), 0.5f) << "launched at full speed straight ahead";
    EXPECT_NEAR(0.0f, k->getPitch(), 1e-3f);
}

TEST_F(AnimationTest, ACannonFlightCutShortDoesNotLaunchTheKart)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    runShipped(0.3f);
    std::unique_ptr<XMLNode> curve(parse("<curve channel=\"LocXYZ\" interpolation=\"linear\" speed=\"20\"><p "
                                         "c=\"0 1 0\"/><p c=\"0 1 40\"/></curve>"));
    Ipo ipo(*curve);
    new CannonAnimation(k, ipo.clone());
    runShipped(0.5f);
    new RescueAnimation(k);
    EXPECT_LT(k->getBody()->getLinearVelocity().length(), 1.0f);
    runUntilAnimationEnds(k, 5.0f);
    EXPECT_LT(k->getBody()->getLinearVelocity().length(), 1.0f);
}

TEST_F(AnimationTest, AnimationsUnsquashTheKart)
{
    Kart* k = kart();
    k->setSquash(5.0f, 0.5f);
    ASSERT_TRUE(k->isSquashed());
    new RescueAnimation(k);
    EXPECT_FALSE(k->isSquashed());
    EXPECT_FLOAT_EQ(1.0f, k->getNode()->getScale().Y);
}

TEST_F(AnimationTest, RescueAndExplosionTakeTheAttachmentAndEndTheSlipstream)
{
    // Karts that draft even standing still, so that the one behind collects slipstream time.
    const KartProperties* p = properties("<slipstream min-speed=\"-100\"/>");
    for (bool rescue : {true, false})
    {
        SCOPED_TRACE(rescue ? "rescue" : "explosion");
        const float x = rescue ? 0.0f : 20.0f;
        addKart(at(btVector3(x, 0.5f, 0)), p);
        Kart* k = addKart(at(btVector3(x, 0.5f, -3.5f)), p);
        run(0.5f);
        ASSERT_EQ(SlipStream::SS_COLLECT, k->getSlipstream()->getMode());
        ASSERT_GT(k->getSlipstream()->getSlipstreamTime(), 0.3f);
        k->getAttachment()->set(rescue ? Attachment::ATTACH_ANVIL : Attachment::ATTACH_PARACHUTE, 5.0f);

        if (rescue)
            new RescueAnimation(k);
        else
            ASSERT_NE(nullptr, ExplosionAnimation::create(k));
        EXPECT_EQ(Attachment::ATTACH_NOTHING, k->getAttachment()->getType());
        EXPECT_EQ(SlipStream::SS_NONE, k->getSlipstream()->getMode());
        EXPECT_EQ(0.0f, k->getSlipstream()->getSlipstreamTime());
    }
}
