// The plunger and its rubber band on real karts: the band anchored on a wall pulls its owner,
// caught on a kart it pulls both, it breaks beyond its maximum length, a band crossed by a kart
// catches it; a shield only loses its strength; fired backwards the plunger blocks a face.
#include "items/plunger.hpp"

#include "items/attachment.hpp"
#include "items/projectile_test_env.hpp"
#include "items/rubber_band.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

using namespace ProjectileTestEnv;

namespace
{
class PlungerTest : public RaceProjectileTest
{
protected:
    /** The owner's plunger: the manager's only projectile. */
    Plunger* fire(Kart* owner)
    {
        Flyable* f = projectile_manager->newProjectile(owner, PowerupManager::POWERUP_PLUNGER);
        EXPECT_NE(f, nullptr);
        return static_cast<Plunger*>(f);
    }
    /** The karts drive at full throttle for a second, then coast. */
    void cruise(const std::vector<Kart*>& karts)
    {
        for (Kart* k : karts)
            k->getControls().m_accel = 1.0f;
        raceUntil(1.0f, [] { return false; });
        for (Kart* k : karts)
        {
            k->getControls().m_accel = 0.0f;
            EXPECT_GT(velocityZ(k), 7.0f);
        }
    }
    bool plungerGone() const { return projectile_manager->getProjectiles().empty(); }
    static float velocityZ(const Kart* kart) { return kart->getBody()->getLinearVelocity().getZ(); }
    static float bandTimeLeft(const Kart* kart)
    {
        return kart->getMaxSpeed()->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_RUBBER_BAND);
    }
    /** How many messages contain `part`. */
    int messagesWith(const std::string& part) const
    {
        int n = 0;
        for (const std::string& m : messages())
            n += m.find(part) != std::string::npos;
        return n;
    }
    /** One of the band's catch messages, with the names filled in. */
    int bandMessages() const
    {
        return messagesWith("bites") + messagesWith("latches onto") + messagesWith("tractor beam");
    }
};

/** A wall across the whole ground at `z`. */
TrackQuad wallAt(float z)
{
    return {Vec3(-200, -0.3f, z), Vec3(200, -0.3f, z), Vec3(200, 10, z), Vec3(-200, 10, z)};
}
} // namespace

TEST_F(PlungerTest, ABandOnTheWallPullsTheOwnerUntilItsTimeIsUp)
{
    startRace({wallAt(-100.0f)});
    Kart* owner = placeKart(Vec3(0, -0.3f, -150));
    settle();
    // Driving, then coasting (a kart that stands or crawls holds itself with its brakes).
    cruise({owner});
    const float fired_at = owner->getXYZ().getZ();
    Plunger* plunger = fire(owner);
    ASSERT_NE(plunger->getRubberBand(), nullptr);
    RubberBand* band = plunger->getRubberBand();
    // It flies straight at the wall; the band catches on it when the plunger reaches it.
    ASSERT_TRUE(raceUntil(2.0f, [&] { return band->getState() != RubberBand::BAND_ON_PLUNGER; }));
    EXPECT_EQ(band->getState(), RubberBand::BAND_ON_TRACK);
    EXPECT_NEAR(band->getEndPosition().getZ(), -100.0f, 1.5f);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(plunger->getNode() && plunger->getNode()->isVisible());

    // The pull speeds the coasting kart up towards the anchor, with the band's speed increase.
    const float caught_speed = velocityZ(owner);
    raceUntil(0.4f, [] { return false; });
    EXPECT_GT(velocityZ(owner), caught_speed + 1.0f) << "fired at z " << fired_at;
    EXPECT_GT(bandTimeLeft(owner), 0.0f);
    // It pulls for the band's duration only.
    EXPECT_TRUE(raceUntil(m_kart_type->getRubberBandDuration(), [&] { return plungerGone(); }));
}

TEST_F(PlungerTest, ABandOnAKartPullsBothAndBreaksWhenStretchedTooFar)
{
    startRace({});
    Kart* owner = placeKart(Vec3(0, -0.3f, -150));
    Kart* caught = placeKart(Vec3(0, -0.3f, -130));
    settle();
    cruise({owner, caught});
    Plunger* plunger = fire(owner);
    RubberBand* band = plunger->getRubberBand();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(raceUntil(1.5f, [&] { return band->getState() != RubberBand::BAND_ON_PLUNGER; }));
    EXPECT_EQ(band->getState(), RubberBand::BAND_ON_KART);
    EXPECT_EQ(band->getHitKart(), caught);
    EXPECT_EQ(bandMessages(), 1);
    EXPECT_FALSE(exploded(caught));

    // The owner is pulled forwards, the caught kart backwards (coasting alone slows both by about
    // 3 m/s in a second).
    const float owner_speed = velocityZ(owner), caught_speed = velocityZ(caught);
    raceUntil(0.4f, [] { return false; });
    EXPECT_GT(velocityZ(owner), owner_speed + 1.0f);
    EXPECT_LT(velocityZ(caught), caught_speed - 2.0f);
    EXPECT_GT(bandTimeLeft(owner), 0.0f);
    ASSERT_FALSE(plungerGone());

    // The caught kart is taken far away (a rescue): the band breaks at its next update, long
    // before its duration is over.
    const float max = m_kart_type->getRubberBandMaxLength();
    m_race->moveKartTo(caught, at(owner->getXYZ() + btVector3(0, 0, max + 10.0f)));
    EXPECT_TRUE(raceUntil(3 * kStep, [&] { return plungerGone(); }));
}

TEST_F(PlungerTest, AFreeBandBreaksAtItsMaximumLength)
{
    startRace({});
    Kart* owner = placeKart(Vec3(0, -0.3f, -150));
    settle();
    Plunger* plunger = fire(owner);
    ASSERT_NE(plunger->getRubberBand(), nullptr);
    const float max = m_kart_type->getRubberBandMaxLength();
    const float frame_flight = 2.0f * plunger->getSpeed() * kStep;
    float last_length = 0.0f;
    ASSERT_TRUE(raceUntil(3.0f,
                          [&]
                          {
                              if (plungerGone())
                                  return true;
                              last_length = (plunger->getXYZ() - owner->getXYZ()).length();
                              return false;
                          }));
    // It went at the first update beyond the length (one frame's flight past it at most).
    EXPECT_GT(last_length, max);
    EXPECT_LT(last_length, max + frame_flight);
}

TEST_F(PlungerTest, AKartCrossingTheBandIsCaughtAndThePlungerStops)
{
    startRace({});
    Kart* owner = placeKart(Vec3(0, -0.3f, -150));
    // Out of the aiming cone: the shot goes straight ahead.
    Kart* other = placeKart(Vec3(40, -0.3f, -150));
    settle();
    Plunger* plunger = fire(owner);
    RubberBand* band = plunger->getRubberBand();
    ASSERT_NE(band, nullptr);
    raceUntil(0.5f, [] { return false; });
    ASSERT_EQ(band->getState(), RubberBand::BAND_ON_PLUNGER);

    // The other kart drives into the band between the owner and the plunger.
    m_race->moveKartTo(other, at(owner->getXYZ() + btVector3(0, 0, 8)));
    raceFrame();
    EXPECT_EQ(band->getState(), RubberBand::BAND_ON_KART);
    EXPECT_EQ(band->getHitKart(), other);
    EXPECT_EQ(bandMessages(), 1);
    // The plunger stops and hides, and the band pulls for its duration only.
    raceFrame();
    const Vec3 held = plunger->getXYZ();
    raceFrame();
    EXPECT_LT((plunger->getXYZ() - held).length(), 0.01f);
    EXPECT_FALSE(plunger->getNode() && plunger->getNode()->isVisible());
    EXPECT_TRUE(raceUntil(m_kart_type->getRubberBandDuration() + 0.1f, [&] { return plungerGone(); }));
}

TEST_F(PlungerTest, AShieldedKartOnlyLosesItsShield)
{
    startRace({});
    Kart* owner = placeKart(Vec3(0, -0.3f, 0));
    Kart* caught = placeKart(Vec3(0, -0.3f, 15));
    settle();
    caught->getAttachment()->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
    ASSERT_TRUE(caught->isShielded());
    fire(owner);
    ASSERT_TRUE(raceUntil(1.5f, [&] { return !caught->isShielded(); }));
    EXPECT_TRUE(raceUntil(2 * kStep, [&] { return plungerGone(); }));
    EXPECT_EQ(bandMessages(), 0);
    EXPECT_LE(bandTimeLeft(owner), 0.0f);
    EXPECT_EQ(caught->getBlockedByPlungerTime(), 0.0f);
}

TEST_F(PlungerTest, FiredBackwardsItHasNoBandAndBlocksTheViewOfTheKartItHits)
{
    startRace({});
    Kart* owner = placeKart(Vec3(0, -0.3f, 0));
    Kart* victim = placeKart(Vec3(0, -0.3f, -15));
    settle();
    owner->getControls().m_look_back = true;
    Plunger* plunger = fire(owner);
    EXPECT_TRUE(plunger->isFiredBackwards());
    EXPECT_EQ(plunger->getRubberBand(), nullptr);
    ASSERT_TRUE(raceUntil(1.5f, [&] { return victim->getBlockedByPlungerTime() > 0.0f; }));
    const std::vector<float>& in_face = m_kart_type->getPlungerInFaceTime();
    ASSERT_FALSE(in_face.empty());
    EXPECT_NEAR(victim->getBlockedByPlungerTime(), in_face[0], 2 * kStep);
    EXPECT_EQ(messagesWith("fancy mask") + messagesWith("face with a plunger"), 1);
    EXPECT_TRUE(raceUntil(2 * kStep, [&] { return plungerGone(); }));
    EXPECT_EQ(owner->getBlockedByPlungerTime(), 0.0f);
    EXPECT_FALSE(exploded(victim));

    // The view clears after its time.
    EXPECT_FALSE(raceUntil(in_face[0] - 0.2f, [&] { return victim->getBlockedByPlungerTime() <= 0.0f; }));
    EXPECT_TRUE(raceUntil(0.3f, [&] { return victim->getBlockedByPlungerTime() <= 0.0f; }));
}
