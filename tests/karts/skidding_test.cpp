// Tests of a kart's skidding: the state machine step by step, the bonus levels, the steering map
// and its inverse, the hop, and the old scheme.
#include "karts/skidding.hpp"

#include "karts/kart_test_env.hpp"
#include "karts/max_speed.hpp"
#include "physics/bt_kart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace KartTestEnv;

namespace
{
// An eighth is exact in binary, so steps add up without rounding drift: 8 of them are exactly 1 s,
// where the first bonus level starts.
const float kDt = 0.125f;

class SkiddingTest : public ShippedKartTest
{
protected:
    void SetUp() override
    {
        ShippedKartTest::SetUp();
        kart = shippedKart("pim", at(btVector3(0, 0.5f, 0)));
    }
    /** Skid properties: visual-time 1, reduce-turn 0.2 .. 0.6, min-speed 5, bonus levels at 1 s
     *  and 2 s; `extra` overrides attributes. */
    std::unique_ptr<Skidding> skidding(const std::string& extra = "")
    {
        // Frees the properties of an earlier call, so a Skidding made before must not be updated
        // afterwards. The old-scheme test makes its second object only once it is done with the
        // first.
        m_props = std::make_unique<SkiddingProperties>();
        // The kart's values come first, so whatever the tag below leaves out keeps them. `extra`
        // stands last in the tag, after any fixture attribute it repeats.
        m_props->copyFrom(kart->getKartProperties()->getSkiddingProperties());
        const std::unique_ptr<XMLNode> node =
            parse("<skid visual-time=\"1\" revert-visual-time=\"0.5\" reduce-turn-min=\"0.2\" "
                  "reduce-turn-max=\"0.6\" "
                  "visual=\"2\" min-speed=\"5\" graphical-jump-time=\"0.25\" physical-jump-time=\"0\" "
                  "time-till-bonus=\"1 2\" bonus-speed=\"3 6\" bonus-time=\"2 4\" bonus-force=\"100 200\" "
                  "increase=\"1\" decrease=\"0.5\" max=\"2\" time-till-max=\"1\" " +
                  extra + "/>");
        m_props->load(node.get());
        return std::make_unique<Skidding>(kart, m_props.get());
    }
    Kart* kart = nullptr;
    std::unique_ptr<SkiddingProperties> m_props;
};
} // namespace

// The rows share one Skidding, so each starts in the state the row before it left. Moving or
// dropping a row changes what the later ones test.
TEST_F(SkiddingTest, EveryTransitionOfTheStateMachine)
{
    auto s = skidding();
    using S = Skidding;
    using C = KartControl;
    struct Row
    {
        float speed;
        C::SkidControl control;
        float steps;
        S::SkidState state;
        const char* why;
    };
    const Row rows[] = {
        {4.0f, C::SC_RIGHT, 1, S::SKID_STATE_IDLE, "too slow to start"},
        {10.0f, C::SC_NO_DIRECTION, 1, S::SKID_STATE_IDLE, "no direction yet"},
        {10.0f, C::SC_RIGHT, 1, S::SKID_STATE_CHARGE_RIGHT, "starts to the right"},
        {10.0f, C::SC_RIGHT, 4, S::SKID_STATE_CHARGE_RIGHT, "held"},
        {10.0f, C::SC_NONE, 1, S::SKID_STATE_RELEASE_RIGHT, "released"},
        {10.0f, C::SC_LEFT, 1, S::SKID_STATE_RELEASE_RIGHT, "still unwinding"},
        {10.0f, C::SC_NONE, 8, S::SKID_STATE_IDLE, "unwound"},
        {10.0f, C::SC_LEFT, 1, S::SKID_STATE_CHARGE_LEFT, "starts to the left"},
        {10.0f, C::SC_LEFT, 4, S::SKID_STATE_CHARGE_LEFT, "held long enough to lean well into it"},
        {0.0f, C::SC_LEFT, 1, S::SKID_STATE_ABORT, "stopped while charging"},
        {0.0f, C::SC_LEFT, 20, S::SKID_STATE_IDLE, "the rotation wound down"},
    };
    for (const Row& r : rows)
    {
        kart->setSpeed(r.speed);
        for (int i = 0; i < r.steps; i++)
            s->update(kDt, true, r.control == C::SC_LEFT ? -1.0f : 1.0f, r.control);
        EXPECT_EQ(r.state, s->getSkidState()) << r.why;
    }
}

// The levels start at 1 s and 2 s of skidding. A hold of 0.75 s becomes 0.875 s with the release
// frame and still earns nothing, 1.25 s reaches the first level, and 9 s gives no more than the
// second.
TEST_F(SkiddingTest, BonusLevelsByHowLongTheSkidLasted)
{
    auto s = skidding();
    struct Row
    {
        float held;
        unsigned int level;
        float speed, time, force;
    };
    // The release frame still counts, so each time lies a step away from a level's start.
    const Row rows[] = {{0.5f, 0, 0.0f, 0.0f, 0.0f},
                        {0.75f, 0, 0.0f, 0.0f, 0.0f},
                        {1.25f, 1, 3.0f, 2.0f, 100.0f},
                        {2.5f, 2, 6.0f, 4.0f, 200.0f},
                        {9.0f, 2, 6.0f, 4.0f, 200.0f}};
    for (const Row& r : rows)
    {
        // Both need clearing: the skid would carry over from the row before, and MaxSpeed could
        // still hold that row's bonus.
        s->reset();
        kart->getMaxSpeed()->reset();
        kart->setSpeed(10.0f);
        s->update(kDt, true, 1.0f, KartControl::SC_RIGHT); // starts: skid time 0
        for (int i = 0; i < (int)std::lround(r.held / kDt); i++)
            s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
        float t, speed, force;
        // Asked while still charging, before the release that pays the bonus out. `speed` is
        // compared further down only for a level above 0.
        EXPECT_EQ(r.level, s->getSkidBonus(&t, &speed, &force)) << "held " << r.held;
        EXPECT_EQ(r.level > 0, s->getSkidBonusReady()) << "held " << r.held;
        s->update(kDt, true, 1.0f, KartControl::SC_NONE);
        if (r.level > 0)
        {
            EXPECT_GT(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_SKID_BONUS), 0.0f)
                << "held " << r.held;
            EXPECT_FLOAT_EQ(
                speed, kart->getMaxSpeed()->getSpeedIncrease(MaxSpeed::SPEED_UP_SKID_BONUS).m_max_add_speed);
            EXPECT_FLOAT_EQ(r.speed, speed);
            // The bonus lasts its level's time and pushes with its level's force.
            const MaxSpeed::SpeedIncrease& bonus = kart->getMaxSpeed()->getSpeedIncrease(MaxSpeed::SPEED_UP_SKID_BONUS);
            EXPECT_NEAR(r.time, bonus.getTimeLeft(), kDt + 1e-4f) << "held " << r.held;
            EXPECT_FLOAT_EQ(r.force, bonus.getEngineForce()) << "held " << r.held;
            EXPECT_GT(kart->getVehicle()->getTimedRotationTimeLeft(), 0.0f) << "the heading catches up";
        }
        else
            EXPECT_LT(kart->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_SKID_BONUS), 0.0f)
                << "held " << r.held;
    }
}

// Steering from -1 to 1 is mapped onto the reduce-turn range of 0.2 to 0.6, with the sign of the
// skid. To the left, steer 0 lies halfway, -(0.2 + 0.6) / 2 = -0.4, and full right still leaves
// -0.2. The inverse must lead from -0.4 back to 0.
TEST_F(SkiddingTest, SteeringWhileChargingStaysOnTheSkidsSideAndTheInverseMapsBack)
{
    auto s = skidding();
    kart->setSpeed(10.0f);
    s->update(kDt, true, -1.0f, KartControl::SC_LEFT);
    ASSERT_EQ(Skidding::SKID_STATE_CHARGE_LEFT, s->getSkidState());
    const struct
    {
        float steer, fraction;
    } rows[] = {{-1.0f, -0.6f}, {0.0f, -0.4f}, {1.0f, -0.2f}};
    for (const auto& r : rows)
    {
        s->updateSteering(r.steer, kDt);
        EXPECT_NEAR(r.fraction, s->getSteeringFraction(), 1e-5f) << "steer " << r.steer;
        EXPECT_NEAR(r.steer, s->getSteeringWhenSkidding(r.fraction), 1e-5f);
    }
    s->reset();
    s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
    s->updateSteering(-1.0f, kDt);
    EXPECT_NEAR(0.2f, s->getSteeringFraction(), 1e-5f) << "full left while skidding right still turns right";
    EXPECT_NEAR(-1.0f, s->getSteeringWhenSkidding(0.2f), 1e-5f);
}

TEST_F(SkiddingTest, TheHopBlocksANewSkidUntilItLands)
{
    // The hop has to outlast the unwinding. Three steps after the start the state is idle again
    // and 0.375 s of the hop are gone; the fixture's 0.25 s would be over by then.
    auto s = skidding("graphical-jump-time=\"0.5\"");
    kart->setSpeed(10.0f);
    s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
    s->update(kDt, true, 1.0f, KartControl::SC_NONE);
    EXPECT_GT(s->getGraphicalJumpOffset(), 0.0f);
    // Back to idle quickly (short skid), but the hop still runs.
    for (int i = 0; i < 2; i++)
        s->update(kDt, true, 1.0f, KartControl::SC_NONE);
    ASSERT_EQ(Skidding::SKID_STATE_IDLE, s->getSkidState());
    // A quarter step brings the hop to about 0.41 s; a whole one would reach 0.5 s, where it ends.
    s->update(kDt / 4, true, 1.0f, KartControl::SC_RIGHT);
    EXPECT_EQ(Skidding::SKID_STATE_IDLE, s->getSkidState()) << "no new skid while hopping";
    for (int i = 0; i < 4; i++)
        s->update(kDt, true, 1.0f, KartControl::SC_NONE);
    EXPECT_EQ(0.0f, s->getGraphicalJumpOffset());
    s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
    EXPECT_EQ(Skidding::SKID_STATE_CHARGE_RIGHT, s->getSkidState());
}

TEST_F(SkiddingTest, TheOldSchemeScalesSteeringByTheSkidFactorAndZeroStepsAreHarmless)
{
    // A visual-time of 0 selects the old scheme, which has a single state. Four steps add 4 x 1 x
    // 0.125 / 1 = 0.5 to the starting factor of 1, and steering 0.5 x 1.5 gives 0.75.
    auto s = skidding("visual-time=\"0\"");
    ASSERT_EQ(Skidding::SKID_STATE_CLASSIC, s->getSkidState());
    kart->setSpeed(10.0f);
    for (int i = 0; i < 4; i++)
        s->update(kDt, true, 0.5f, KartControl::SC_RIGHT);
    EXPECT_EQ(Skidding::SKID_STATE_CLASSIC, s->getSkidState());
    EXPECT_FLOAT_EQ(1.5f, s->getSkidFactor()) << "grows by increase x dt / time-till-max";
    EXPECT_FLOAT_EQ(0.75f, s->getSteeringFraction());
    kart->setSpeed(4.0f);
    s->update(kDt, true, 0.5f, KartControl::SC_RIGHT);
    EXPECT_FLOAT_EQ(1.0f, s->getSkidFactor()) << "below min-speed it shrinks (to at least 1)";

    // A step of 0 and a skid released at once divide by nothing.
    auto t = skidding("revert-visual-time=\"0\"");
    kart->setSpeed(10.0f);
    // Starts, releases and unwinds with no time passing and a revert time of 0. Dividing by either
    // would leave a NaN or an infinity for the checks below.
    t->update(0.0f, true, 1.0f, KartControl::SC_RIGHT);
    t->update(0.0f, true, 1.0f, KartControl::SC_NONE);
    t->update(0.0f, true, 1.0f, KartControl::SC_NONE);
    EXPECT_TRUE(std::isfinite(t->getVisualSkidRotation()));
    EXPECT_TRUE(std::isfinite(t->getSteeringFraction()));
}

// Letting go of a skid turns the vehicle by the rotation shown on the body (times
// "post-skid-rotate-factor"), spread over the revert time: the heading catches up with the body
// and no more, however long the skid was held.
TEST_F(SkiddingTest, OnReleaseTheHeadingTurnsByTheShownRotation)
{
    // Heading about the vertical axis: 0 when facing +z, pi/2 when facing +x. It jumps between pi
    // and -pi, which is why the difference further down is wrapped.
    auto yaw = [&] {
        const btVector3 forward = kart->getBody()->getWorldTransform().getBasis() * btVector3(0, 0, 1);
        return std::atan2(forward.getX(), forward.getZ());
    };
    struct Row
    {
        float factor;
        float held;
    };
    // The first two rows differ only in the factor, the first and third only in the hold, so each
    // influence shows by itself.
    for (const Row& r : {Row{1.0f, 1.5f}, Row{0.5f, 1.5f}, Row{1.0f, 0.25f}})
    {
        SCOPED_TRACE("factor " + std::to_string(r.factor) + ", held " + std::to_string(r.held) + " s");
        auto s = skidding("post-skid-rotate-factor=\"" + std::to_string(r.factor) + "\"");
        kart->setSpeed(10.0f);
        s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
        for (int i = 0; i < (int)std::lround(r.held / kDt); i++)
            s->update(kDt, true, 1.0f, KartControl::SC_RIGHT);
        // Has to be read before the release update, which starts the unwinding and the turn.
        const float shown = s->getVisualSkidRotation();
        ASSERT_GT(std::fabs(shown), 0.1f);
        const float before = yaw();
        s->update(kDt, true, 1.0f, KartControl::SC_NONE);
        ASSERT_GT(kart->getVehicle()->getTimedRotationTimeLeft(), 0.0f);
        // The revert time is 0.5 s at most; the vehicle steps at its own pace until it is done.
        for (int i = 0; i < 60 && kart->getVehicle()->getTimedRotationTimeLeft() > 0.0f; i++)
            m_world->getPhysics()->update(1.0f / 60.0f);
        EXPECT_EQ(0.0f, kart->getVehicle()->getTimedRotationTimeLeft()) << "still turning after 1 s";
        // Going from 3.1 to -3.1 gives a plain difference of -6.2, which remainder() turns into
        // the real turn of about 0.08.
        const float turned = std::remainder(yaw() - before, 2.0f * float(M_PI));
        // Compares the size of the turn, not its side. With 0.4 shown and a factor of 0.5 it must
        // be 0.2, give or take 0.04.
        EXPECT_NEAR(r.factor * std::fabs(shown), std::fabs(turned), 0.1f * std::fabs(shown))
            << "shown " << shown;
    }
}
