// The sprite bank: sprites drawn scaled (singly) or unscaled (batches), scaled rectangles, frames.
#include "guiengine/qvr_modified_sprite_bank.hpp"

#include "guiengine/gui_test_support.hpp"

#include <gtest/gtest.h>

using namespace irr;
using core::rect;
using gui::QVRModifiedSpriteBank;

namespace
{
/** A bank of the null device's environment that draws through the recording driver. */
class SpriteBankTest : public ::testing::Test
{
protected:
    // The recording driver wraps the device's own driver, so the device has to exist first. The
    // environment is only borrowed from the device and is not dropped separately.
    void SetUp() override
    {
        m_device = createDevice(video::EDT_NULL);
        m_driver = new GuiTest::ImageRecordingDriver(m_device->getVideoDriver());
        m_env = m_device->getGUIEnvironment();
    }
    void TearDown() override
    {
        // The recording driver goes before the device whose driver it wraps. Tests drop their bank
        // themselves, so it is gone before both and before the textures on the test's stack.
        m_driver->drop();
        m_device->drop();
    }
    IrrlichtDevice* m_device = nullptr;
    GuiTest::ImageRecordingDriver* m_driver = nullptr;
    gui::IGUIEnvironment* m_env = nullptr;
};
} // namespace

TEST_F(SpriteBankTest, SingleSpritesAreDrawnScaledAndCentred)
{
    GuiTest::SizedTexture t(64, 32);
    QVRModifiedSpriteBank* bank = new QVRModifiedSpriteBank(m_env, m_driver);
    ASSERT_EQ(0, bank->addTextureAsSprite(&t));
    bank->setScale(0.5f);
    bank->draw2DSprite(0, core::position2di(100, 100), nullptr, video::SColor(255, 1, 2, 3), 0, 0, false,
                       true);
    bank->draw2DSprite(0, core::position2di(10, 20));
    ASSERT_EQ(2u, m_driver->m_images.size());
    // 64 x 32 at scale 0.5 is 32 x 16; centred on (100, 100) it reaches 16 to either side and 8 up
    // and down, which gives (84, 92) to (116, 108).
    EXPECT_EQ(rect<s32>(84, 92, 116, 108), m_driver->m_images[0].dest);
    // The scale affects only the destination; the source remains the whole texture.
    EXPECT_EQ(rect<s32>(0, 0, 64, 32), m_driver->m_images[0].source);
    EXPECT_FALSE(m_driver->m_images[0].has_colors); // the colour argument is not used
    // Without centring the position is the upper left corner: 10 + 32 = 42 and 20 + 16 = 36.
    EXPECT_EQ(rect<s32>(10, 20, 42, 36), m_driver->m_images[1].dest);
    // Out of range: nothing.
    bank->draw2DSprite(5, core::position2di(0, 0));
    EXPECT_EQ(2u, m_driver->m_images.size());
    bank->drop();
}

TEST_F(SpriteBankTest, PositionsAreScaledAndNullTexturesAddNothing)
{
    GuiTest::SizedTexture a(10, 32), b(10, 48), c(10, 64);
    QVRModifiedSpriteBank* bank = new QVRModifiedSpriteBank(m_env, m_driver);
    // A null texture gives -1 and takes no slot, so the indices of later sprites are not shifted.
    EXPECT_EQ(-1, bank->addTextureAsSprite(nullptr));
    EXPECT_EQ(0u, bank->getTextureCount());
    for (video::ITexture* t : {(video::ITexture*)&a, (video::ITexture*)&b, (video::ITexture*)&c})
        bank->addTextureAsSprite(t);
    bank->setScale(1.5f);
    const core::array<rect<s32>>& rects = bank->getPositions();
    ASSERT_EQ(3u, rects.size());
    // The heights are the texture heights times 1.5: 32 gives 48, 48 gives 72 and 64 gives 96.
    EXPECT_EQ(48, rects[0].getHeight());
    EXPECT_EQ(72, rects[1].getHeight());
    EXPECT_EQ(96, rects[2].getHeight());
    EXPECT_EQ(3u, bank->getSprites().size());

    // A sprite whose texture slot is emptied draws nothing.
    bank->setTexture(1, nullptr);
    // Sprite 1 still exists, so the index is in range; it is the empty texture slot that stops the
    // drawing.
    bank->draw2DSprite(1, core::position2di(0, 0));
    EXPECT_TRUE(m_driver->m_images.empty());
    // setTexture beyond the end grows the list.
    bank->setTexture(5, &a);
    // Three slots existed, and writing to index 5 extends the list to 5 + 1 = 6.
    EXPECT_EQ(6u, bank->getTextureCount());
    EXPECT_EQ(&a, bank->getTexture(5));
    bank->clear();
    EXPECT_EQ(0u, bank->getTextureCount());
    EXPECT_TRUE(bank->getSprites().empty());
    bank->drop();
}

TEST(SpriteBankFrames, LoopingAndStoppedAnimations)
{
    gui::SGUISprite sprite;
    sprite.frameTime = 100;
    for (int i = 0; i < 4; i++)
        sprite.Frames.push_back(gui::SGUISpriteFrame{0, 0});
    // The arguments after the sprite are start time, current time and looping. 1050 / 100 gives 10
    // elapsed frames; looping wraps that to 10 % 4 = 2, while a stopped animation stays on its
    // last frame, 3.
    EXPECT_EQ(2u, QVRModifiedSpriteBank::frameAt(sprite, 0, 1050, true));
    EXPECT_EQ(3u, QVRModifiedSpriteBank::frameAt(sprite, 0, 1050, false));
    // Time counts from the start: (1150 - 1000) / 100 = 1.
    EXPECT_EQ(1u, QVRModifiedSpriteBank::frameAt(sprite, 1000, 1150, false));
    sprite.frameTime = 0;
    // A frame time of zero must not be used as a divisor; the first frame is shown instead.
    EXPECT_EQ(0u, QVRModifiedSpriteBank::frameAt(sprite, 0, 1050, true));
}

TEST_F(SpriteBankTest, BatchesIgnoreTheScale)
{
    GuiTest::SizedTexture t(64, 32);
    QVRModifiedSpriteBank* bank = new QVRModifiedSpriteBank(m_env, m_driver);
    bank->addTextureAsSprite(&t);
    bank->setScale(0.5f);
    core::array<u32> indices;
    indices.push_back(0);
    indices.push_back(7); // skipped
    core::array<core::position2di> pos;
    pos.push_back(core::position2di(5, 5));
    // Indices and positions are paired by place, so (9, 9) belongs to the skipped index 7 and must
    // not show up in the drawing.
    pos.push_back(core::position2di(9, 9));
    // One batch call per texture, the sprites at their positions in their own size.
    bank->draw2DSpriteBatch(indices, pos);
    ASSERT_EQ(1u, m_driver->m_images.size());
    // Full size despite the scale of 0.5: 5 + 64 = 69 and 5 + 32 = 37.
    EXPECT_EQ(rect<s32>(5, 5, 69, 37), m_driver->m_images[0].dest);
    bank->drop();
}
