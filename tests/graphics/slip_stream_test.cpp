// Tests of SlipStream: collecting behind another kart, the zipper and speed increase on leaving,
// the reset when leaving early, and the karts and speeds that give no slipstream.
#include "graphics/slip_stream.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/max_speed.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** Two karts on a flat track heading +z: one in front, one behind it. Nothing but the slipstreams
 *  and the speed caps run: positions and speeds are set by the tests. Collect time 2 s, minimum
 *  speed 10, slipstream length 10 (the shipped defaults). */
class SlipStreamTest : public KartTestEnv::KartTest
{
protected:
    static constexpr float kDt = 0.1f;
    void SetUp() override
    {
        KartTest::SetUp();
        writeTexture("slipstream.png");
        makeTrack();
        m_front = addKart(at(btVector3(0, 0.5f, 20)));
        m_back = addKart(at(btVector3(0, 0.5f, 15.5f)));
        m_front->setSpeed(20.0f);
        m_back->setSpeed(20.0f);
    }
    /** One frame of the slipstreams (front first, as the world updates) and the speed caps. */
    void frame()
    {
        m_front->getSlipstream()->update(kDt);
        m_back->getSlipstream()->update(kDt);
        m_back->getMaxSpeed()->update(kDt);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    /** Seconds left of the back kart's increases (0 when none runs). */
    float zipperLeft() const
    {
        return std::max(0.0f, m_back->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER));
    }
    float slipstreamLeft() const
    {
        return std::max(0.0f, m_back->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_SLIPSTREAM));
    }
    SlipStream& back() { return *m_back->getSlipstream(); }

    Kart* m_front = nullptr;
    Kart* m_back = nullptr;
};

TEST_F(SlipStreamTest, CollectingLongEnoughThenPullingOutGivesOneZipperAndTheSpeedIncrease)
{
    frames(19);
    EXPECT_EQ(back().getMode(), SlipStream::SS_COLLECT);
    EXPECT_NEAR(back().getSlipstreamTime(), 1.9f, 1e-4f);
    EXPECT_FALSE(back().isSlipstreamReady());
    EXPECT_EQ(back().getSlipstreamTarget(), m_front);
    EXPECT_TRUE(back().getNode()->isVisible()); // the funnel to the kart in front
    frames(2);
    EXPECT_TRUE(back().isSlipstreamReady());
    EXPECT_EQ(zipperLeft(), 0.0f);
    // The kart in front collects nothing.
    EXPECT_EQ(m_front->getSlipstream()->getMode(), SlipStream::SS_NONE);

    // Pulling out: one zipper, the time set back to the collect time.
    m_back->setXYZ(Vec3(5, 0.5f, 15.5f));
    frame();
    EXPECT_EQ(back().getMode(), SlipStream::SS_USE);
    EXPECT_NEAR(back().getSlipstreamTime(), 2.0f, 1e-4f);
    const float zipper = zipperLeft();
    EXPECT_GT(zipper, 0.0f);

    // The use phase renews the speed increase each frame while the time runs out (twice as fast).
    int use_frames = 0;
    while (back().getMode() == SlipStream::SS_USE && use_frames < 100)
    {
        frame();
        use_frames++;
        EXPECT_FALSE(back().getNode()->isVisible());
        if (back().getMode() == SlipStream::SS_USE)
        {
            EXPECT_GT(slipstreamLeft(), m_back->getKartProperties()->getSlipstreamDuration() - 2.0f * kDt);
        }
    }
    // 2 s falling by 0.2 s per frame.
    EXPECT_GE(use_frames, 10);
    EXPECT_LE(use_frames, 11);
    EXPECT_EQ(back().getMode(), SlipStream::SS_NONE);
    // No second zipper: the first one only ran down.
    EXPECT_LT(zipperLeft(), zipper);
}

TEST_F(SlipStreamTest, LeavingBeforeTheCollectTimeGivesNothingAndTheTimeRunsOut)
{
    frames(10);
    EXPECT_NEAR(back().getSlipstreamTime(), 1.0f, 1e-4f);
    m_back->setXYZ(Vec3(5, 0.5f, 15.5f));
    frames(11);
    EXPECT_LT(back().getSlipstreamTime(), 0.0f);
    EXPECT_EQ(back().getMode(), SlipStream::SS_NONE);
    EXPECT_EQ(zipperLeft(), 0.0f);
    EXPECT_EQ(slipstreamLeft(), 0.0f);
    // Back in the cone the collection starts from nothing.
    m_back->setXYZ(Vec3(0, 0.5f, 15.5f));
    frame();
    EXPECT_NEAR(back().getSlipstreamTime(), kDt, 1e-5f);
}

TEST_F(SlipStreamTest, TooSlowTooHighOrTooFarGivesNoSlipstream)
{
    struct Case
    {
        const char* name;
        Vec3 back_position;
        float back_speed, front_speed;
    };
    const Case cases[] = {
        {"behind but slow", Vec3(0, 0.5f, 15.5f), 5.0f, 20.0f},
        {"in front of a slow kart", Vec3(0, 0.5f, 15.5f), 20.0f, 5.0f},
        {"seven metres lower", Vec3(0, -6.6f, 15.5f), 20.0f, 20.0f},
        {"beyond the slipstream", Vec3(0, 0.5f, 8.0f), 20.0f, 20.0f},
        {"beside it", Vec3(2, 0.5f, 19.0f), 20.0f, 20.0f},
        {"in front of it", Vec3(0, 0.5f, 24.0f), 20.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_back->reset();
        m_front->reset();
        m_front->setXYZ(Vec3(0, 0.5f, 20));
        m_back->setXYZ(c.back_position);
        m_back->setSpeed(c.back_speed);
        m_front->setSpeed(c.front_speed);
        frames(30);
        EXPECT_EQ(back().getMode(), SlipStream::SS_NONE);
        EXPECT_LE(back().getSlipstreamTime(), 0.0f);
        EXPECT_EQ(zipperLeft(), 0.0f);
    }
}

TEST_F(SlipStreamTest, ASlowKartKeepsItsTimeAndResetClearsEverything)
{
    frames(15);
    m_back->setSpeed(5.0f);
    frames(5);
    EXPECT_NEAR(back().getSlipstreamTime(), 1.5f, 1e-4f); // unchanged below the minimum speed
    EXPECT_EQ(back().getMode(), SlipStream::SS_NONE);

    m_back->setSpeed(20.0f);
    frames(25);
    m_back->setXYZ(Vec3(5, 0.5f, 15.5f));
    frames(2);
    ASSERT_GT(slipstreamLeft(), 0.0f);
    back().reset();
    EXPECT_EQ(back().getMode(), SlipStream::SS_NONE);
    EXPECT_EQ(back().getSlipstreamTime(), 0.0f);
    EXPECT_EQ(slipstreamLeft(), 0.0f);
}

TEST_F(SlipStreamTest, FunnelMeshHasThreeRingsOpenOnOneSide)
{
    irr::scene::IMeshBuffer* mb = back().getMesh()->getMeshBuffer(0);
    EXPECT_EQ(mb->getVertexCount(), 45u);
    EXPECT_EQ(mb->getIndexCount(), 168u);
    EXPECT_EQ(mb->getMaterial().MaterialType, irr::video::EMT_TRANSPARENT_ADD_COLOR);
    // Brightness follows the intensity on the middle ring only.
    back().setIntensity(0.5f, m_front);
    const auto* v = (const irr::video::S3DVertex*)mb->getVertices();
    EXPECT_EQ(v[0].Color.getRed(), 0u);
    EXPECT_EQ(v[15].Color.getRed(), 127u);
    EXPECT_EQ(v[15].Color.getAlpha(), 255u);
    // The funnel points from the kart to the target and reaches it.
    const irr::core::vector3df scale = back().getNode()->getScale();
    EXPECT_NEAR(scale.Z, 4.5f / 8.0f, 1e-3f);
    EXPECT_NEAR(back().getNode()->getRotation().Y, 0.0f, 1e-3f);
}
} // namespace
