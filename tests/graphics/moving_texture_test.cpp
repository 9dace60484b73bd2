// Tests of the scrolling texture: continuous and stepwise motion, wrap-around, reset and reading the XML form.
#include "graphics/moving_texture.hpp"

#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

namespace
{
irr::core::matrix4 withTranslation(float x, float y)
{
    irr::core::matrix4 m;
    m[12] = x;
    m[13] = y;
    return m;
}
} // namespace

TEST(MovingTextureTest, ContinuousMotionWrapsAboveOne)
{
    irr::core::matrix4 matrix;
    MovingTexture texture(&matrix, 0.6f, 0.25f);
    texture.update(1.0f);
    texture.update(1.0f);
    EXPECT_NEAR(0.2f, texture.getX(), 1e-6); // fmod(1.2, 1)
    EXPECT_NEAR(0.5f, texture.getY(), 1e-6);
    EXPECT_NEAR(0.2f, matrix[8], 1e-6);
    EXPECT_NEAR(0.5f, matrix[9], 1e-6);
}

TEST(MovingTextureTest, NegativeMotionIsNotWrapped)
{
    irr::core::matrix4 matrix;
    MovingTexture texture(&matrix, -0.75f, 0.0f);
    texture.update(2.0f);
    EXPECT_FLOAT_EQ(-1.5f, texture.getX());
    EXPECT_FLOAT_EQ(-1.5f, matrix[8]);
}

TEST(MovingTextureTest, StepModeMakesOneStepPerInterval)
{
    TestEnv::GameDirs dirs; // the XML reader goes through the file manager
    TestEnv::startFileManager();
    const std::string path = dirs.tmp().write("t.xml", "<texture dx=\"0.25\" dy=\"0.5\" dt=\"0.5\" animByStep=\"Y\"/>");
    XMLNode node(path);
    irr::core::matrix4 matrix = withTranslation(0.1f, 0.2f);
    MovingTexture texture(&matrix, node);
    EXPECT_TRUE(texture.isAnimatedByStep());
    EXPECT_FLOAT_EQ(0.1f, texture.getX()); // starts at the matrix's translation
    texture.update(0.3f);
    EXPECT_FLOAT_EQ(0.1f, texture.getX());
    EXPECT_FLOAT_EQ(0.0f, matrix[8]); // no step: the matrix is not touched
    texture.update(0.3f);
    EXPECT_FLOAT_EQ(0.35f, texture.getX());
    EXPECT_FLOAT_EQ(0.7f, texture.getY());
    texture.update(0.3f); // count 0.1 + 0.3 = 0.4: no step
    EXPECT_FLOAT_EQ(0.35f, texture.getX());
    // A long frame makes a single step.
    texture.update(5.0f);
    EXPECT_FLOAT_EQ(0.6f, texture.getX());
    EXPECT_NEAR(0.2f, texture.getY(), 1e-6); // 1.2 wraps
    EXPECT_NEAR(0.2f, matrix[9], 1e-6);
}

TEST(MovingTextureTest, ResetReturnsToZero)
{
    irr::core::matrix4 matrix;
    MovingTexture texture(&matrix, 0.3f, 0.3f);
    texture.update(1.0f);
    texture.reset();
    EXPECT_EQ(0.0f, texture.getX());
    EXPECT_EQ(0.0f, matrix[8]);
    EXPECT_EQ(0.0f, matrix[9]);
    texture.update(1.0f);
    EXPECT_FLOAT_EQ(0.3f, matrix[8]);

    // Without a matrix the offsets still move.
    MovingTexture loose(0.5f, 0.0f);
    loose.update(1.0f);
    loose.reset();
    EXPECT_EQ(0.0f, loose.getX());
}
