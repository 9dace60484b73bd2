// Tests of a kart's speed caps: the increase and slowdown categories, their fade-in and fade-out,
// replacing and adding up, and what expires when.
#include "karts/max_speed.hpp"

#include "karts/constants_env.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "tests/support/test_world.hpp"

#include <gtest/gtest.h>

namespace
{
/** A kart whose speed and ground contact the test sets. */
class SpeedKart : public TestDoubles::StillKart
{
public:
    explicit SpeedKart(const KartProperties* p) : StillKart(0, p) {}
    float getSpeed() const override { return speed; }
    bool isOnGround() const override { return on_ground; }
    float speed = 0.0f;
    bool on_ground = true;
};

// Each test starts with a freshly reset MaxSpeed on a standing, grounded kart, and compares the
// cap with B instead of fixed speeds, so the shipped kart defaults can change without breaking the
// tests.
class MaxSpeedTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        loadShipped();
        // The game's kart defaults; the base cap is that of the hard difficulty (no race manager).
        m_kart = std::make_unique<SpeedKart>(qvr_config->getDefaultKartProperties());
        B = qvr_config->getDefaultKartProperties()->getMaxSpeed()[RaceManager::DIFFICULTY_HARD];
        m_max = std::make_unique<MaxSpeed>(m_kart.get());
        m_max->reset();
    }
    void TearDown() override
    {
        // Released in reverse order of construction, because m_max was built on a plain pointer to
        // the kart.
        m_max.reset();
        m_kart.reset();
        ManagersTest::TearDown();
    }
    /** Runs `seconds` in steps of `dt` and returns the cap. */
    float run(float seconds, float dt = 0.1f)
    {
        // Rounded, not truncated: 0.5f - 0.3f divided by 0.1f comes out just below 2, and
        // truncation would lose a step.
        for (int i = 0; i < (int)std::lround(seconds / dt); i++)
            m_max->update(dt);
        return m_max->getCurrentMaxSpeed();
    }

    /** The base cap. */
    float B = 0.0f;
    std::unique_ptr<SpeedKart> m_kart;
    std::unique_ptr<MaxSpeed> m_max;
};
} // namespace

TEST_F(MaxSpeedTest, ResetGivesTheBaseCapWithoutForce)
{
    EXPECT_FLOAT_EQ(B, m_max->getCurrentMaxSpeed());
    EXPECT_FLOAT_EQ(B, run(1.0f));
    EXPECT_EQ(0.0f, m_max->getCurrentAdditionalEngineForce());
    // An expired time keeps counting below zero while the bonus fades, so an unused category has
    // to start far below zero or it would look like one still fading.
    for (unsigned int c = 0; c < MaxSpeed::MS_INCREASE_MAX; c++)
        EXPECT_LT(m_max->getSpeedIncreaseTimeLeft(c), -1000.0f) << "long expired";
}

TEST_F(MaxSpeedTest, AnIncreaseLastsThenFadesOutLinearlyWhileItsForceStopsAtOnce)
{
    // The bonus of 10 fades over 1 s, which is 1.25 per step of 1/8 s. The step reaching 1 s gives
    // 8.75, four more give 3.75, and by 2 s the bonus is held at 0 instead of going negative.
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_NITRO, 10.0f, 300.0f, 1.0f, 1.0f);
    struct Row
    {
        float after;
        float cap;
        float force;
    };
    // Steps of 1/8 s: the time runs out at 1 s (that step already fades), the fade lasts 1 s.
    const Row rows[] = {{0.5f, 10.0f, 300.0f}, {0.875f, 10.0f, 300.0f}, {1.0f, 8.75f, 0.0f},
                        {1.5f, 3.75f, 0.0f},   {2.0f, 0.0f, 0.0f},      {2.125f, 0.0f, 0.0f}};
    float t = 0.0f;
    for (const Row& r : rows)
    {
        // Only the time since the previous row is run, as the state carries over. A step of 1/8 s
        // is exact in binary, so the bonus runs out on exactly the expected step.
        run(r.after - t, 0.125f);
        t = r.after;
        EXPECT_NEAR(B + r.cap, m_max->getCurrentMaxSpeed(), 0.01f) << "after " << r.after << " s";
        EXPECT_FLOAT_EQ(r.force, m_max->getCurrentAdditionalEngineForce()) << "after " << r.after << " s";
    }
}

TEST_F(MaxSpeedTest, SameCategoryReplacesOtherCategoriesAddUp)
{
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_NITRO, 5.0f, 100.0f, 2.0f, 1.0f);
    // Weaker than the first on purpose: keeping the larger bonus would give 5 and adding them 8,
    // so only replacing gives 3.
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_NITRO, 3.0f, 50.0f, 2.0f, 1.0f);
    m_max->update(0.1f);
    EXPECT_FLOAT_EQ(B + 3.0f, m_max->getCurrentMaxSpeed()) << "a second nitro replaces the first";
    EXPECT_FLOAT_EQ(50.0f, m_max->getCurrentAdditionalEngineForce());
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_ZIPPER, 4.0f, 200.0f, 2.0f, 1.0f);
    m_max->update(0.1f);
    EXPECT_FLOAT_EQ(B + 7.0f, m_max->getCurrentMaxSpeed()) << "nitro and zipper add up";
    EXPECT_FLOAT_EQ(250.0f, m_max->getCurrentAdditionalEngineForce());
    // The nitro has seen two updates of 0.1 s since it was set, the zipper only one.
    EXPECT_NEAR(1.8f, m_max->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_NITRO), 1e-5f);
    EXPECT_NEAR(1.9f, m_max->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER), 1e-5f);
}

TEST_F(MaxSpeedTest, ASlowdownFadesInAndRecoversAtOnceWhenItsTimeRunsOut)
{
    // Bubble gum: half speed, fade-in 1 s (from 1 to 0), for 1 s.
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_BUBBLE_GUM, 0.5f, 1.0f, 1.0f);
    struct Row
    {
        float after;
        float cap;
    };
    // The fraction falls by 0.1 per step and stops at 0.5. The rows at 0.9 s and 1.1 s lie on
    // either side of the end at 1 s, where summed 0.1 s steps may round either way.
    const Row rows[] = {{0.1f, 0.9f}, {0.3f, 0.7f}, {0.5f, 0.5f}, {0.9f, 0.5f}, {1.1f, 1.0f}};
    float t = 0.0f;
    for (const Row& r : rows)
    {
        run(r.after - t);
        t = r.after;
        EXPECT_NEAR(B * r.cap, m_max->getCurrentMaxSpeed(), 0.01f) << "after " << r.after << " s";
    }
}

TEST_F(MaxSpeedTest, TheStrongestSlowdownWinsAndAnUnlimitedOneStaysUntilSetAgain)
{
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_TERRAIN, 0.8f, 0.0f);
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_SQUASH, 0.5f, 0.0f, 5.0f);
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 0.9f, 0.0f);
    // The smallest fraction applies alone; multiplying all three would give 0.36.
    EXPECT_FLOAT_EQ(0.5f * B, run(0.1f));
    EXPECT_FLOAT_EQ(0.8f * B, run(5.0f)) << "the squash ran out; the terrain slowdown has no time limit";
    EXPECT_FLOAT_EQ(0.8f * B, run(100.0f, 1.0f));
    // With the terrain cleared, the AI slowdown of 0.9, hidden until now by stronger ones, sets
    // the cap.
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_TERRAIN, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.9f * B, run(0.1f)) << "fraction 1 clears the terrain slowdown at once";
}

TEST_F(MaxSpeedTest, SlowdownAndIncreaseCombine)
{
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_SKID_BONUS, 10.0f, 0.0f, 1.0f, 1.0f);
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_TERRAIN, 0.5f, 0.0f);
    // The increase is added before the slowdown scales the sum, so the bonus is halved too.
    EXPECT_FLOAT_EQ((B + 10.0f) * 0.5f, run(0.1f));
}

TEST_F(MaxSpeedTest, ZeroTimesAndStepsNeverDivideByZero)
{
    m_max->increaseMaxSpeed(MaxSpeed::SPEED_UP_ZIPPER, 10.0f, 100.0f, 0.0f, 0.0f);
    m_max->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 0.5f, 0.0f, 0.0f);
    // A step of zero on top of zero durations and fades is where a 0 / 0 could arise; isfinite
    // catches both NaN and infinity.
    m_max->update(0.0f);
    EXPECT_TRUE(std::isfinite(m_max->getCurrentMaxSpeed()));
    EXPECT_FLOAT_EQ(B, run(0.1f)) << "both expired";
    m_max->increaseMaxSpeed(99, 10.0f, 100.0f, 1.0f, 1.0f);
    m_max->setSlowdown(99, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(B, run(0.1f)) << "unknown categories are ignored";
    // An unknown category reports exactly 0, unlike an expired real one, whose time left is
    // negative.
    EXPECT_EQ(0.0f, m_max->getSpeedIncreaseTimeLeft(99));
}

TEST_F(MaxSpeedTest, TheBaseCapFollowsTheRaceDifficulty)
{
    const KartProperties& p = *qvr_config->getDefaultKartProperties();
    SpeedKart kart(&p);
    MaxSpeed max(&kart);
    RaceManager manager;
    RaceManager* saved = race_manager;
    race_manager = &manager;
    // Guards the indexing below, which reads one cap for each of the four difficulties.
    ASSERT_EQ(4u, p.getMaxSpeed().size());
    for (int d = 0; d < 4; d++)
    {
        manager.setDifficulty((RaceManager::Difficulty)d);
        // The reset follows setDifficulty so that the cap is taken from the difficulty just set.
        max.reset();
        EXPECT_FLOAT_EQ(p.getMaxSpeed()[d], max.getCurrentMaxSpeed()) << "difficulty " << d;
    }
    race_manager = saved;
}
