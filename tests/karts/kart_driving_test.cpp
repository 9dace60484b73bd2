// Driving scenarios of a shipped kart on generated flat and sloped tracks, real physics, fixed
// 1/60 s steps: top speed, braking, reverse, coasting, climbing, turning, nitro, the start boost
// by the race clock, skid bonus, resting with the brake held, and the automatic rescues.
#include "karts/kart.hpp"

#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace KartTestEnv;

namespace
{
const float kDeg = 3.14159265f / 180.0f;

class DrivingTest : public ShippedKartTest
{
protected:
    /** "pim" at the south end of the track heading north (+z), settled for half a second. */
    Kart* startKart(const btQuaternion& rotation = btQuaternion::getIdentity(), float z = -180.0f)
    {
        const float y = z * std::tan(slope()) + 0.5f;
        Kart* kart = shippedKart("pim", at(btVector3(0, y, z), rotation));
        runShipped(0.5f);
        return kart;
    }
    /** Runs with the given controls set before every frame. */
    void drive(Kart* kart, float seconds, float accel, bool brake = false, float steer = 0.0f)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            KartControl& c = kart->getControls();
            c.m_accel = accel;
            c.m_brake = brake;
            c.m_steer = steer;
            runShipped(kStep);
        }
    }
    float cap(const Kart* kart) const
    {
        return kart->getKartProperties()->getMaxSpeed()[RaceManager::DIFFICULTY_HARD];
    }
};

class SlopeTest : public DrivingTest
{
protected:
    float slope() const override { return 10.0f * kDeg; }
};
} // namespace

TEST_F(DrivingTest, ReachesItsTopSpeedAndStaysUnderItOnTheGround)
{
    Kart* kart = startKart();
    float fastest = 0.0f;
    for (int i = 0; i < 12 * 60; i++)
    {
        drive(kart, kStep, 1.0f);
        if (kart->isOnGround())
            fastest = std::max(fastest, kart->getSpeed());
    }
    EXPECT_GT(kart->getSpeed(), 0.95f * cap(kart));
    // The cap is enforced before each physics step, which may add up to a frame's acceleration.
    EXPECT_LE(fastest, cap(kart) + 1.0f);
}

TEST_F(DrivingTest, AnAirborneKartIsNotCapped)
{
    Kart* kart = shippedKart("pim", at(btVector3(0, 20, 0)));
    kart->getBody()->setLinearVelocity(btVector3(0, 0, 40));
    runShipped(0.1f);
    ASSERT_FALSE(kart->isOnGround());
    EXPECT_GT(kart->getSpeed(), 39.0f);
    runShipped(3.0f);
    ASSERT_TRUE(kart->isOnGround());
    EXPECT_LE(kart->getSpeed(), kart->getCurrentMaxSpeed() + 0.3f) << "capped once it touches the ground";
}

TEST_F(DrivingTest, BrakesToRestWithinTheDistanceItsBrakeFactorGives)
{
    Kart* kart = startKart();
    while (kart->getSpeed() < 20.0f)
        drive(kart, kStep, 1.0f);
    const float v = kart->getSpeed();
    const float z0 = kart->getXYZ().getZ();
    int frames = 0;
    while (kart->getSpeed() > 0.0f && frames < 600)
    {
        drive(kart, kStep, 0.0f, true);
        frames++;
    }
    const float distance = kart->getXYZ().getZ() - z0;
    // Each wheel's brake takes at most brake-factor of impulse per physics step.
    const float a =
        4.0f * kart->getKartProperties()->getBrakeFactor() * 60.0f / kart->getKartProperties()->getMass();
    const float shortest = v * v / (2.0f * a);
    std::cout << "braking from " << v << " m/s took " << distance << " m (" << shortest
              << " m at full brake)\n";
    EXPECT_LT(frames, 600);
    // Air drag and the parking brake below 5 m/s make it a little shorter, never longer.
    EXPECT_GT(distance, 0.7f * shortest);
    EXPECT_LT(distance, 1.1f * shortest);
}

TEST_F(DrivingTest, ReversesOnlyUpToItsReverseRatio)
{
    Kart* kart = startKart(btQuaternion::getIdentity(), 100.0f);
    drive(kart, 10.0f, 0.0f, true);
    const float reverse = -kart->getSpeed();
    const float limit = kart->getCurrentMaxSpeed() * kart->getKartProperties()->getMaxSpeedReverseRatio();
    EXPECT_GT(reverse, 0.8f * limit);
    EXPECT_LT(reverse, limit + 0.5f);
    // Accelerating out of the reverse gets five times the engine force: a quarter of a second of
    // full throttle has the kart rolling forwards again (with the plain force it still rolls
    // backwards at more than 5 m/s).
    drive(kart, 0.25f, 1.0f);
    EXPECT_GT(kart->getSpeed(), 1.0f);
}

TEST_F(DrivingTest, CoastsToAStop)
{
    Kart* kart = startKart();
    drive(kart, 3.0f, 1.0f);
    ASSERT_GT(kart->getSpeed(), 10.0f);
    drive(kart, 20.0f, 0.0f);
    const Vec3 stopped = kart->getXYZ();
    drive(kart, 1.0f, 0.0f);
    EXPECT_LT((kart->getXYZ() - stopped).length(), 0.01f);
}

TEST_F(DrivingTest, TurnsWithTheRadiusOfItsTurnTable)
{
    Kart* kart = startKart(btQuaternion::getIdentity(), 0.0f);
    const float target = 8.0f;
    float yaw = 0.0f, speed = 0.0f;
    int samples = 0;
    for (int i = 0; i < 6 * 60; i++)
    {
        drive(kart, kStep, kart->getSpeed() < target ? 1.0f : 0.0f, false, 1.0f);
        if (i >= 4 * 60)
        {
            yaw += std::fabs(kart->getBody()->getAngularVelocity().getY());
            speed += kart->getSpeed();
            samples++;
        }
    }
    speed /= samples;
    yaw /= samples;
    const float measured = speed / yaw;
    // The table gives the turn radius in metres by speed; the kart turns its front wheels to match.
    const float angle = kart->getMaxSteerAngle();
    const float expected = kart->getKartProperties()->getWheelBase() / std::tan(angle);
    std::cout << "at " << speed << " m/s the radius is " << measured << " m (" << expected
              << " m expected)\n";
    EXPECT_NEAR(expected, measured, 0.1f * expected);
}

TEST_F(DrivingTest, NitroMakesItFasterThanItsCap)
{
    Kart* kart = startKart();
    drive(kart, 10.0f, 1.0f);
    const float before = kart->getSpeed();
    kart->setEnergy(10.0f);
    kart->getControls().m_nitro = true;
    drive(kart, 2.0f, 1.0f);
    EXPECT_GT(kart->getSpeed(), before + 2.0f);
    EXPECT_LT(kart->getEnergy(), 10.0f - 3.0f);
    EXPECT_GT(kart->getCurrentMaxSpeed(), cap(kart));
}

TEST_F(DrivingTest, TheFirstAccelerationGetsTheStartBoostOfTheRaceClockAtThatMoment)
{
    // The shipped kart's start window, read from its file: the boost of each entry, and a moment
    // after the last one (a press then, as at the end of the early-start penalty, gets none).
    const KartProperties* props = kart_properties_manager->getKart("pim");
    ASSERT_NE(nullptr, props);
    const std::vector<float>& times = props->getStartupTimes();
    const std::vector<float>& boosts = props->getStartupBoosts();
    ASSERT_FALSE(times.empty());
    ASSERT_EQ(times.size(), boosts.size());
    std::vector<std::pair<float, float>> cases; // race clock at the press, expected boost
    for (size_t i = 0; i < times.size(); i++)
        cases.emplace_back(times[i], boosts[i]);
    cases.emplace_back(times.back() + 0.5f, 0.0f);
    for (const auto& [clock, boost] : cases)
    {
        SCOPED_TRACE("first press at race time " + std::to_string(clock));
        Kart* kart = startKart();
        const float base = cap(kart);
        m_world->setTime(clock);
        drive(kart, kStep, 1.0f);
        drive(kart, kStep, 1.0f);
        EXPECT_TRUE(kart->hasStarted());
        if (boost > 0.0f)
        {
            EXPECT_GT(kart->getSpeed(), 0.8f * boost) << "raised at once";
            EXPECT_GT(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER), 4.9f);
        }
        else
        {
            EXPECT_LT(kart->getSpeed(), 1.0f) << "no boost after the start window";
            EXPECT_LE(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER), 0.0f);
        }
        EXPECT_FLOAT_EQ(base + 0.9f * boost, kart->getCurrentMaxSpeed());
        m_shipped.clear();
        m_world->clearKarts();
    }
}

TEST_F(DrivingTest, ASkidHeldLongEnoughGivesTheBonusSpeed)
{
    Kart* kart = startKart(btQuaternion::getIdentity(), -50.0f);
    drive(kart, 3.0f, 1.0f);
    ASSERT_GT(kart->getSpeed(), kart->getSkidding()->getMinSkidSpeed());
    kart->getControls().m_skid = KartControl::SC_RIGHT;
    drive(kart, 1.5f, 1.0f, false, 0.5f);
    EXPECT_EQ(Skidding::SKID_STATE_CHARGE_RIGHT, kart->getSkidding()->getSkidState());
    EXPECT_TRUE(kart->getSkidding()->getSkidBonusReady());
    kart->getControls().m_skid = KartControl::SC_NONE;
    drive(kart, kStep, 1.0f);
    EXPECT_EQ(Skidding::SKID_STATE_RELEASE_RIGHT, kart->getSkidding()->getSkidState());
    const float bonus = kart->getKartProperties()->getSkiddingProperties()->getSkidBonusSpeed()[0];
    EXPECT_GT(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_SKID_BONUS), 2.5f);
    // The start boost may still fade out.
    const float others = kart->getMaxSpeed()->getSpeedIncrease(MaxSpeed::SPEED_UP_ZIPPER).getSpeedIncrease();
    EXPECT_NEAR(cap(kart) + others + bonus, kart->getCurrentMaxSpeed(), 0.1f);
}

// At rest, holding the brake control reverses; without input the parking brake holds the kart.
TEST_F(DrivingTest, AtRestItStaysPutOnFlatGround)
{
    Kart* kart = startKart(btQuaternion::getIdentity(), 0.0f);
    drive(kart, 1.0f, 0.0f);
    const Vec3 start = kart->getXYZ();
    drive(kart, 10.0f, 0.0f);
    EXPECT_LT((kart->getXYZ() - start).length(), 0.01f);
}

namespace
{
struct RestCase
{
    const char* name;
    float heading;
    float limit;
};
class SlopeRestTest : public SlopeTest, public testing::WithParamInterface<RestCase>
{
protected:
    /** Ten seconds at rest on the slope: how far it moved, the largest step-to-step change of a
     *  wheel's suspension force and the smallest force. */
    void rest(float* moved, float* worst_change, float* smallest)
    {
        Kart* kart = startKart(btQuaternion(btVector3(0, 1, 0), GetParam().heading), 0.0f);
        drive(kart, 1.5f, 0.0f);
        const Vec3 start = kart->getXYZ();
        float previous[4] = {0, 0, 0, 0};
        *worst_change = 0.0f;
        *smallest = 1e9f;
        for (int i = 0; i < 10 * 60; i++)
        {
            drive(kart, kStep, 0.0f);
            for (int w = 0; w < 4; w++)
            {
                const float f = kart->getVehicle()->getWheelInfo(w).m_wheelsSuspensionForce;
                if (i > 0)
                    *worst_change = std::max(*worst_change, std::fabs(f - previous[w]));
                *smallest = std::min(*smallest, f);
                previous[w] = f;
            }
        }
        *moved = (kart->getXYZ() - start).length();
        std::cout << GetParam().name << ": moved " << *moved << " m, suspension force change up to "
                  << *worst_change << " N per step, smallest " << *smallest << " N\n";
    }
};
} // namespace

TEST_P(SlopeRestTest, AtRestItsSuspensionIsSteady)
{
    float moved, worst_change, smallest;
    rest(&moved, &worst_change, &smallest);
    EXPECT_LT(worst_change, 50.0f) << "the loads do not swap from step to step";
    EXPECT_GT(smallest, 100.0f) << "no wheel loses its load";
}

// The wheels act after each step has moved the body, so braking wheels also hold against the
// coming step's pull down the slope; without that a parked kart crept by one step's worth of
// gravity every step (about 4 cm/s facing up or down, 6 cm/s across).
TEST_P(SlopeRestTest, AtRestItStaysPut)
{
    float moved, worst_change, smallest;
    rest(&moved, &worst_change, &smallest);
    EXPECT_LT(moved, GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(Headings, SlopeRestTest,
                         testing::Values(RestCase{"facing up", 0.0f, 0.10f},
                                         RestCase{"facing down", 3.14159265f, 0.10f},
                                         RestCase{"across", 1.5707963f, 0.25f}),
                         [](const testing::TestParamInfo<RestCase>& info)
                         {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

TEST_F(SlopeTest, ClimbsATenDegreeSlope)
{
    Kart* kart = startKart();
    const Vec3 start = kart->getXYZ();
    drive(kart, 8.0f, 1.0f);
    EXPECT_GT(kart->getXYZ().getZ() - start.getZ(), 60.0f);
    EXPECT_GT(kart->getXYZ().getY() - start.getY(), 60.0f * std::tan(10.0f * kDeg));
    EXPECT_GT(kart->getSpeed(), 10.0f);
}

TEST_F(DrivingTest, AKartFallingOffTheWorldIsRescuedOnce)
{
    Kart* kart = shippedKart("pim", at(btVector3(300, 2, 0)));
    bool running = false;
    int rescues = 0;
    for (int i = 0; i < 5 * 60; i++)
    {
        runShipped(kStep);
        AbstractKartAnimation* rescue = kart->getKartAnimation();
        if (rescue && !running)
        {
            rescues++;
            ASSERT_NE(nullptr, dynamic_cast<RescueAnimation*>(rescue));
            EXPECT_FALSE(static_cast<RescueAnimation*>(rescue)->isAutoRescue());
        }
        running = rescue != nullptr;
    }
    EXPECT_EQ(1, rescues);
    EXPECT_EQ(nullptr, kart->getKartAnimation()) << "the rescue is over";
    // Back on the track at the world's rescue position (the origin).
    EXPECT_TRUE(kart->isOnGround());
    EXPECT_LT(kart->getXYZ().length(), 1.0f);
}

TEST_F(DrivingTest, AnUpsideDownKartIsRescued)
{
    Kart* kart = shippedKart("pim", at(btVector3(0, 1.5f, 0), btQuaternion(btVector3(0, 0, 1), 3.14159265f)));
    for (int i = 0; i < 2 * 60 && !kart->getKartAnimation(); i++)
        runShipped(kStep);
    RescueAnimation* rescue = dynamic_cast<RescueAnimation*>(kart->getKartAnimation());
    ASSERT_NE(nullptr, rescue);
    EXPECT_TRUE(rescue->isAutoRescue());
    // Put back on its wheels.
    runShipped(kart->getKartProperties()->getRescueTime() + 1.0f);
    EXPECT_EQ(nullptr, kart->getKartAnimation());
    EXPECT_LT(std::fabs(kart->getRoll()), 0.1f);
    EXPECT_TRUE(kart->isOnGround());
}
