// Stretchable boxes: the nine source rectangles, the destination areas for the sizes the skin
// draws at, the parts drawn, tinting, flipping and the per-owner cache.
#include "guiengine/box_render_params.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_widget_container.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

using namespace irr;
using core::rect;
using GUIEngine::BoxRenderParams;
using GUIEngine::SkinWidgetContainer;

namespace
{
/** Draws boxes through a skin-less drawing path: the box operation needs only the driver. */
class BoxRenderTest : public ::testing::Test
{
protected:
    // Runs before each test, so the recorded image list starts empty and no device state carries
    // over from one test to the next. The null driver opens no window, which lets these tests run
    // without a display.
    void SetUp() override
    {
        m_device = createDevice(video::EDT_NULL);
        m_driver = new GuiTest::ImageRecordingDriver(m_device->getVideoDriver());
        // Drawing takes its driver from this global, not from an argument, so it must point at the
        // recorder before the first draw.
        GUIEngine::Private::g_driver = m_driver;
    }
    void TearDown() override
    {
        // Cleared before the drop, so the global never points at a released driver. The device
        // goes last because the recorder was built on the device's own video driver.
        GUIEngine::Private::g_driver = nullptr;
        m_driver->drop();
        m_device->drop();
    }
    /** The box operation, without loading a skin file. */
    void draw(SkinWidgetContainer& c, const rect<s32>& dest, BoxRenderParams& p, bool deactivated = false)
    {
        GUIEngine::Skin::drawBoxFromStretchableTexture(&c, dest, p, deactivated);
    }

    // Both pointers hold a reference from SetUp that TearDown gives back with drop().
    IrrlichtDevice* m_device = nullptr;
    GuiTest::ImageRecordingDriver* m_driver = nullptr;
};

// Builds parameters with the same border on all four sides. The texture is set last because
// setTexture() cuts the source rectangles from the borders as they are at that moment.
BoxRenderParams params(video::ITexture* t, int border, bool preserve = false)
{
    BoxRenderParams p;
    p.m_left_border = p.m_right_border = p.m_top_border = p.m_bottom_border = border;
    p.m_preserve_h_aspect_ratios = preserve;
    p.setTexture(t);
    return p;
}
} // namespace

// Four different borders make a swapped side show up. In the 64 × 48 image the middle column runs
// from 10 to 64 - 12 = 52 and the middle row from 6 to 48 - 8 = 40; the other eight parts take the
// strips and corners around that.
TEST(BoxRenderParamsTest, SourceRectanglesCutTheImageIntoNineParts)
{
    GuiTest::SizedTexture t(64, 48);
    BoxRenderParams p;
    p.m_left_border = 10;
    p.m_right_border = 12;
    p.m_top_border = 6;
    p.m_bottom_border = 8;
    p.setTexture(&t);
    EXPECT_EQ(rect<s32>(0, 6, 10, 40), p.m_source_area_left);
    EXPECT_EQ(rect<s32>(10, 6, 52, 40), p.m_source_area_center);
    EXPECT_EQ(rect<s32>(52, 6, 64, 40), p.m_source_area_right);
    EXPECT_EQ(rect<s32>(10, 0, 52, 6), p.m_source_area_top);
    EXPECT_EQ(rect<s32>(10, 40, 52, 48), p.m_source_area_bottom);
    EXPECT_EQ(rect<s32>(0, 0, 10, 6), p.m_source_area_top_left);
    EXPECT_EQ(rect<s32>(52, 0, 64, 6), p.m_source_area_top_right);
    EXPECT_EQ(rect<s32>(0, 40, 10, 48), p.m_source_area_bottom_left);
    EXPECT_EQ(rect<s32>(52, 40, 64, 48), p.m_source_area_bottom_right);

    p.calculateYFlipIfNeeded();
    EXPECT_TRUE(p.m_y_flip_set);
    // The flipped rectangle has its upper and lower Y exchanged (6 down to 0), which is how a draw
    // is told to turn the rows upside down.
    EXPECT_EQ(6, p.m_source_area_top_yflip.UpperLeftCorner.Y);
    EXPECT_EQ(0, p.m_source_area_top_yflip.LowerRightCorner.Y);

    // A missing image keeps what was there.
    p.setTexture(nullptr);
    EXPECT_EQ(&t, p.m_image);
    EXPECT_EQ(rect<s32>(10, 6, 52, 40), p.m_source_area_center);
}

// Borders scale with box height over image height: 32 / 64 halves 16 to 8. At 128 / 64 the factor
// is 2, but top and bottom stay at 16, and left and right grow to 32 when proportions are
// preserved. Half of a side border lies outside the box, so a 16 border on the edge at 100 covers
// 92 to 108, and a 32 border covers 84 to 116.
TEST_F(BoxRenderTest, DestinationAreasFollowTheHeightTheBoxIsDrawnAt)
{
    GuiTest::SizedTexture t(64, 64);
    struct Case
    {
        const char* what;
        rect<s32> dest;
        bool preserve;
        rect<s32> top_left, center, bottom_right;
    } cases[] = {
        // Full height: borders of 16, top and bottom outside, left and right half outside.
        {"64 high",
         {100, 100, 300, 164},
         false,
         {92, 84, 108, 100},
         {108, 100, 292, 164},
         {292, 164, 308, 180}},
        // Half height: every border shrinks to 8.
        {"32 high",
         {100, 100, 300, 132},
         false,
         {96, 92, 104, 100},
         {104, 100, 296, 132},
         {296, 132, 304, 140}},
        // Twice the height: borders stay 16 ...
        {"128 high",
         {100, 100, 300, 228},
         false,
         {92, 84, 108, 100},
         {108, 100, 292, 228},
         {292, 228, 308, 244}},
        // ... unless left and right keep the corners' proportions: then they grow to 32.
        {"128 high, proportions",
         {100, 100, 300, 228},
         true,
         {84, 84, 116, 100},
         {116, 100, 284, 228},
         {284, 228, 316, 244}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh owner per case is needed: the last two cases share one rectangle, so a reused
        // owner would hand the fourth case the cached areas of the third.
        SkinWidgetContainer owner;
        BoxRenderParams p = params(&t, 16, c.preserve);
        m_driver->m_images.clear();
        draw(owner, c.dest, p);
        EXPECT_EQ(c.top_left, owner.m_skin_dest_area_top_left);
        EXPECT_EQ(c.center, owner.m_skin_dest_area_center);
        EXPECT_EQ(c.bottom_right, owner.m_skin_dest_area_bottom_right);
        // An assertion that stops the test, since the checks below index up to image 8.
        ASSERT_EQ(9u, m_driver->m_images.size());
        // Borders and body first, corners last; the image's own colours, its alpha used.
        EXPECT_EQ(owner.m_skin_dest_area_left, m_driver->m_images[0].dest);
        EXPECT_EQ(p.m_source_area_center, m_driver->m_images[1].source);
        EXPECT_EQ(owner.m_skin_dest_area_bottom_right, m_driver->m_images[8].dest);
        EXPECT_FALSE(m_driver->m_images[0].has_colors);
        EXPECT_TRUE(m_driver->m_images[0].alpha);
    }
}

// A corner is drawn when both borders that meet there are chosen. TOP with BOTTOM share no corner,
// which gives 2 parts; LEFT with TOP add the top left one, which gives 3. The value 31 sets all
// five area bits: four borders, the body and four corners make 9.
TEST_F(BoxRenderTest, AreasChooseThePartsAndCorners)
{
    GuiTest::SizedTexture t(64, 64);
    struct Case
    {
        int areas;
        size_t parts;
    } cases[] = {
        {BoxRenderParams::TOP | BoxRenderParams::BOTTOM, 2},
        {BoxRenderParams::LEFT | BoxRenderParams::TOP, 3},
        {BoxRenderParams::BODY, 1},
        {0, 0},
        {31, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.areas);
        SkinWidgetContainer owner;
        BoxRenderParams p = params(&t, 16);
        p.m_areas = c.areas;
        m_driver->m_images.clear();
        draw(owner, rect<s32>(0, 0, 200, 64), p);
        EXPECT_EQ(c.parts, m_driver->m_images.size());
    }
}

// Both draws use the same owner and rectangle, so the areas may come from the cache while the
// colour still has to follow the deactivated flag and the owner's tint. Deactivated means white at
// alpha 100; a tint is drawn at alpha 255.
TEST_F(BoxRenderTest, DeactivatedBoxesAreHalfTransparentAndTintsColourThem)
{
    GuiTest::SizedTexture t(64, 64);
    BoxRenderParams p = params(&t, 16);
    SkinWidgetContainer owner;
    draw(owner, rect<s32>(0, 0, 200, 64), p, true);
    ASSERT_FALSE(m_driver->m_images.empty());
    EXPECT_TRUE(m_driver->m_images[0].has_colors);
    EXPECT_EQ(video::SColor(100, 255, 255, 255), m_driver->m_images[0].color);

    // Without this, index 0 would still be the first image of the deactivated draw.
    m_driver->m_images.clear();
    owner.m_skin_r = 10;
    owner.m_skin_g = 20;
    owner.m_skin_b = 30;
    draw(owner, rect<s32>(0, 0, 200, 64), p);
    EXPECT_EQ(video::SColor(255, 10, 20, 30), m_driver->m_images[0].color);
}

// The cached areas are keyed by the destination rectangle alone. A caller that changes the borders
// or the texture but keeps the rectangle goes on using the old areas.
TEST_F(BoxRenderTest, TheCacheFollowsTheRectangleNotTheElement)
{
    GuiTest::SizedTexture t(64, 64);
    BoxRenderParams wide = params(&t, 16);
    BoxRenderParams thin = params(&t, 4);
    SkinWidgetContainer owner;
    draw(owner, rect<s32>(100, 100, 300, 164), wide);
    // A copy, not a reference, because the owner's field is overwritten when the areas are
    // computed again.
    const rect<s32> first = owner.m_skin_dest_area_top_left;
    // Same rectangle, other borders: the areas of the first element are kept.
    draw(owner, rect<s32>(100, 100, 300, 164), thin);
    EXPECT_EQ(first, owner.m_skin_dest_area_top_left);
    // Another rectangle: computed anew.
    draw(owner, rect<s32>(100, 100, 300, 165), thin);
    // With a border of 4, half of it (2) lies left of 100, giving 98 to 102, and the whole of it
    // lies above, giving 96 to 100. The border of 16 gave 92, 84, 108, 100.
    EXPECT_EQ(rect<s32>(98, 96, 102, 100), owner.m_skin_dest_area_top_left);
}

TEST_F(BoxRenderTest, AFlippedBoxDrawsItsTopBorderAtTheBottom)
{
    GuiTest::SizedTexture t(64, 64);
    BoxRenderParams p = params(&t, 16);
    // Keeps the top and bottom borders inside the box, so the top row takes 100 to 116 before the
    // flip.
    p.m_vborder_out_portion = 0.0f;
    p.m_vertical_flip = true;
    SkinWidgetContainer owner;
    draw(owner, rect<s32>(0, 100, 200, 164), p);
    // Nothing in this test calls calculateYFlipIfNeeded(), so the draw itself has to prepare the
    // flipped source rectangles.
    EXPECT_TRUE(p.m_y_flip_set);
    // The top row (100..116 unflipped) is drawn at 148..164, from the flipped source rectangle.
    EXPECT_EQ(rect<s32>(8, 148, 192, 164), owner.m_skin_dest_area_top_yflip);
    ASSERT_EQ(9u, m_driver->m_images.size());
    // Index 3 is the top border's place in the drawing order; the flip changes where it lands, not
    // when it is drawn.
    EXPECT_EQ(owner.m_skin_dest_area_top_yflip, m_driver->m_images[3].dest);
    EXPECT_EQ(p.m_source_area_top_yflip, m_driver->m_images[3].source);
}

// Covers parameters that never got a texture, an image of size zero and one with width but no
// height. The last matters because border sizes depend on box height divided by image height.
TEST_F(BoxRenderTest, BoxesWithoutAUsableImageDrawNothing)
{
    GuiTest::SizedTexture empty(0, 0);
    GuiTest::SizedTexture flat(64, 0);
    BoxRenderParams none;
    BoxRenderParams zero = params(&empty, 16);
    BoxRenderParams no_height = params(&flat, 16);
    for (BoxRenderParams* p : {&none, &zero, &no_height})
    {
        SkinWidgetContainer owner;
        draw(owner, rect<s32>(0, 0, 100, 50), *p);
    }
    EXPECT_TRUE(m_driver->m_images.empty());
}
