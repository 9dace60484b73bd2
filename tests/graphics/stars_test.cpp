// Tests of Stars: the ring of stars over a hit kart grows in, circles, shrinks away and hides on time.
#include "graphics/material_test_env.hpp"
#include "graphics/stars.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class StarsTest : public MaterialTestEnv::MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        writeTexture("starparticle.png");
        m_parent = irr_driver->addEmptySceneNode();
    }
    void TearDown() override
    {
        m_stars.reset();
        irr_driver->removeNode(m_parent);
        MaterialTest::TearDown();
    }
    Stars& stars()
    {
        if (!m_stars)
            m_stars = std::make_unique<Stars>(m_parent, irr::core::vector3df(0.0f, 1.0f, 0.0f));
        return *m_stars;
    }
    bool allVisible(bool visible)
    {
        for (auto* n : stars().getNodes())
            if (n->isVisible() != visible)
                return false;
        return true;
    }
    float size() { return stars().getNodes()[0]->getSize().Width; }
    /** The horizontal distance of star `i` from the centre. */
    float radiusOf(int i)
    {
        const irr::core::vector3df p = stars().getNodes()[i]->getPosition();
        return std::sqrt(p.X * p.X + p.Z * p.Z);
    }

    irr::scene::ISceneNode* m_parent = nullptr;
    std::unique_ptr<Stars> m_stars;
};

TEST_F(StarsTest, SevenHiddenTexturedStarsUnderTheParent)
{
    ASSERT_EQ(stars().getNodes().size(), 7u);
    EXPECT_TRUE(allVisible(false));
    EXPECT_FALSE(stars().isEnabled());
    for (auto* n : stars().getNodes())
    {
        EXPECT_EQ(n->getParent(), m_parent);
        EXPECT_NE(n->getMaterial(0).getTexture(0), nullptr);
    }
    // Updates before showFor change nothing.
    stars().update(1.0f);
    EXPECT_TRUE(allVisible(false));
}

TEST_F(StarsTest, GrowInCircleShrinkAndHideOnTime)
{
    stars().showFor(3.0f);
    EXPECT_TRUE(allVisible(true));
    EXPECT_NEAR(size(), Stars::MIN_SIZE, 1e-6f);

    // remaining time after each 0.5 s step, the expected size and radius.
    struct Step
    {
        float remaining, size, radius;
    };
    // A size of 0 shows as the smallest size (the engine would draw a zero-sized billboard at 1).
    const float none = Stars::MIN_SIZE;
    const Step steps[] = {{2.5f, none, 0.0f}, {2.0f, 0.2f, 0.35f}, {1.5f, 0.2f, 0.7f},
                          {1.0f, 0.2f, 0.7f}, {0.5f, 0.2f, 0.35f}, {0.0f, none, 0.0f}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.remaining);
        stars().update(0.5f);
        EXPECT_TRUE(stars().isEnabled());
        EXPECT_TRUE(allVisible(true));
        EXPECT_NEAR(stars().getRemainingTime(), s.remaining, 1e-5f);
        EXPECT_NEAR(size(), s.size, 1e-5f);
        EXPECT_NEAR(stars().getRadius(), s.radius, 1e-5f);
        for (int i = 0; i < 7; i++)
            EXPECT_NEAR(radiusOf(i), s.radius, 1e-4f);
    }
    stars().update(0.5f);
    EXPECT_FALSE(stars().isEnabled());
    EXPECT_TRUE(allVisible(false));
}

TEST_F(StarsTest, StarsAreEvenlySpacedAroundTheCentreAndBob)
{
    stars().showFor(5.0f);
    stars().update(1.3f); // the grow-in's last step
    stars().update(0.1f); // full radius
    const irr::core::vector3df c(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 7; i++)
    {
        const irr::core::vector3df a = stars().getNodes()[i]->getPosition() - c;
        const irr::core::vector3df b = stars().getNodes()[(i + 1) % 7]->getPosition() - c;
        const float angle = std::acos((a.X * b.X + a.Z * b.Z) / (0.7f * 0.7f));
        EXPECT_NEAR(angle, 2.0f * irr::core::PI / 7.0f, 1e-3f) << i;
        EXPECT_LE(std::fabs(a.Y), 0.25f * 0.7f + 1e-5f);
    }
    // The circle turns once in 4 s of remaining time.
    const irr::core::vector3df before = stars().getNodes()[0]->getPosition();
    stars().update(1.0f);
    const irr::core::vector3df after = stars().getNodes()[0]->getPosition();
    const float turned =
        std::atan2(before.Z - c.Z, before.X - c.X) - std::atan2(after.Z - c.Z, after.X - c.X);
    EXPECT_NEAR(std::fabs(std::remainder(turned, 2.0f * irr::core::PI)), irr::core::PI / 2.0f, 1e-3f);
}

TEST_F(StarsTest, ResetHidesAtTheNextUpdateAndShowForRestarts)
{
    stars().showFor(3.0f);
    stars().update(1.5f);
    stars().reset();
    EXPECT_TRUE(allVisible(true));
    stars().update(0.0f);
    EXPECT_FALSE(stars().isEnabled());
    EXPECT_TRUE(allVisible(false));

    stars().showFor(2.0f);
    stars().update(0.5f); // the grow-in starts again
    EXPECT_NEAR(size(), Stars::MIN_SIZE, 1e-6f);
    stars().update(0.5f);
    EXPECT_NEAR(size(), 0.2f, 1e-5f);
}
} // namespace
