// Skin files: elements and colours read into the skin tables, their errors, and the skin's
// look-ups and fall-back to the default skin.
#include "guiengine/skin_config.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_widget_container.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using GUIEngine::BoxRenderParams;

namespace
{
// The skin tables are static and shared by the tests, so they are emptied before and after each
// one. Tests write their skin files into a temporary data directory next to box.png.
class SkinConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SkinConfig::m_render_params.clear();
        SkinConfig::m_colors.clear();
        // A small image that the skin files below name.
        m_dirs.tmp().write("data/data/gui/skins/box.png",
                           TestEnv::readFile(TestEnv::repositoryDataDir() + "/gui/skins/button.png"));
        // Started after box.png is in place, so the image is there when the first skin file names
        // it.
        TestEnv::startFileManager();
    }
    void TearDown() override
    {
        TestEnv::stopFileManager();
        SkinConfig::m_render_params.clear();
        SkinConfig::m_colors.clear();
        // The setting is global too, and creating a Skin can change it, so it goes back to its
        // default for the next test.
        UserConfigParams::m_skin_file.revertToDefaults();
    }
    // Returns the path of the written file, ready for loadFromFile(). Writing a name again
    // replaces the content, which the clamping test uses for its n.qvrskin.
    std::string write(const std::string& name, const std::string& content)
    {
        return m_dirs.tmp().write("data/data/gui/skins/" + name, content);
    }

    TestEnv::GameDirs m_dirs;
};
} // namespace

TEST_F(SkinConfigTest, ReadsElementsWithTheirDefaultsAndAreas)
{
    const std::string path = write("a.qvrskin", R"(<skin>
  <element type="button" image="box.png" left_border="3" right_border="4" top_border="5" bottom_border="6"
           hborder_out_portion="0.25" vborder_out_portion="0" preserve_h_aspect_ratios="true"/>
  <element type="tab" state="down" image="box.png" areas="top bottom"/>
  <element type="corner" image="box.png" areas="left, top"/>
  <element type="word" image="box.png" areas="upright"/>
  <element type="none" image="box.png" areas="nothing at all"/>
  <element type="gone" image="missing.png"/>
  <element image="box.png"/>
  <element type="noimage"/>
  <widget type="x"/>
</skin>)");
    SkinConfig::loadFromFile(path);

    // Table keys are "type::state"; an element without a state attribute is stored as neutral.
    const BoxRenderParams& button = SkinConfig::m_render_params.at("button::neutral");
    EXPECT_EQ(3, button.m_left_border);
    EXPECT_EQ(4, button.m_right_border);
    EXPECT_EQ(5, button.m_top_border);
    EXPECT_EQ(6, button.m_bottom_border);
    EXPECT_FLOAT_EQ(0.25f, button.m_hborder_out_portion);
    EXPECT_FLOAT_EQ(0.0f, button.m_vborder_out_portion);
    EXPECT_TRUE(button.m_preserve_h_aspect_ratios);
    EXPECT_FALSE(button.m_vertical_flip);
    // 31 is binary 11111: without an areas attribute all five area flags are set.
    EXPECT_EQ(31, button.m_areas);
    EXPECT_NE(nullptr, button.m_image);

    // This element gives no borders or portions, so it shows the defaults: border 0, horizontal
    // portion 0.5, vertical portion 1.
    const BoxRenderParams& tab = SkinConfig::m_render_params.at("tab::down");
    EXPECT_EQ(0, tab.m_left_border);
    EXPECT_FLOAT_EQ(0.5f, tab.m_hborder_out_portion);
    EXPECT_FLOAT_EQ(1.0f, tab.m_vborder_out_portion);
    // The area words here are separated by a blank, in the next element by a comma. Both work
    // because words are looked for anywhere in the text.
    EXPECT_EQ(BoxRenderParams::TOP | BoxRenderParams::BOTTOM, tab.m_areas);
    EXPECT_EQ(BoxRenderParams::LEFT | BoxRenderParams::TOP,
              SkinConfig::m_render_params.at("corner::neutral").m_areas);
    // "right" inside a longer word still counts.
    EXPECT_EQ(BoxRenderParams::RIGHT, SkinConfig::m_render_params.at("word::neutral").m_areas);
    // An areas attribute without a known word gives no area at all; it does not fall back to the
    // default of 31.
    EXPECT_EQ(0, SkinConfig::m_render_params.at("none::neutral").m_areas);
    // An element whose image is missing is kept without image; one without type or image is not.
    ASSERT_EQ(1u, SkinConfig::m_render_params.count("gone::neutral"));
    // The entry exists with a null image, so code that takes parameters from the table must be
    // ready for that.
    EXPECT_EQ(nullptr, SkinConfig::m_render_params.at("gone::neutral").m_image);
    EXPECT_EQ(0u, SkinConfig::m_render_params.count("noimage::neutral"));
    // The six are button, tab, corner, word, none and gone. The element without type, the one
    // without image and the unknown <widget> tag add nothing.
    EXPECT_EQ(6u, SkinConfig::m_render_params.size());
}

TEST_F(SkinConfigTest, OutOfRangeNumbersAreClampedWhenReadAndDrawInsideTheBox)
{
    // box.png is 64 x 64. Borders are kept within the image (the second of a pair within what the
    // first leaves), shares of a border within 0..1; the box is then drawn at two sizes.
    const struct
    {
        const char* attributes;
        // Borders expected once the 64 x 64 size is known. Left 40 and right 40 give 40 and 24, as
        // the left one leaves 64 - 40 = 24; top -1 becomes 0, so bottom 70 may use the full 64.
        int left, right, top, bottom;
        // Portions expected after reading: 1e30 is cut to 1 and -1e30 to 0, while "nan" cannot be
        // clamped and gives the default of 0.5.
        float hportion, vportion;
    } cases[] = {
        {R"(left_border="16" right_border="16" top_border="8" bottom_border="8")", 16, 16, 8, 8, 0.5f, 1.0f},
        {R"(left_border="2147483647" right_border="2147483647")", 64, 0, 0, 0, 0.5f, 1.0f},
        {R"(left_border="-2147483647" right_border="-2147483647")", 0, 0, 0, 0, 0.5f, 1.0f},
        {R"(top_border="100000000" bottom_border="100000000")", 0, 0, 64, 0, 0.5f, 1.0f},
        {R"(left_border="40" right_border="40" top_border="-1" bottom_border="70")", 40, 24, 0, 64, 0.5f, 1.0f},
        {R"(left_border="16" hborder_out_portion="1e30" vborder_out_portion="-1e30")", 16, 0, 0, 0, 1.0f, 0.0f},
        {R"(top_border="16" hborder_out_portion="-1e30" vborder_out_portion="1e30")", 0, 0, 16, 0, 0.0f, 1.0f},
        {R"(left_border="8" hborder_out_portion="nan" vborder_out_portion="inf")", 8, 0, 0, 0, 0.5f, 1.0f},
    };
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    // Drawing goes through the engine's global driver, so the window-less one is put there for the
    // length of this test.
    GUIEngine::Private::g_driver = device->getVideoDriver();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Emptied for each case, so the entry looked up below can come from no file but this one.
        SkinConfig::m_render_params.clear();
        SkinConfig::loadFromFile(
            write("n.qvrskin", std::string("<skin><element type=\"box\" image=\"box.png\" ") + c.attributes + "/></skin>"));
        // A changeable reference into the table: the texture and the flip flag are set on the
        // entry itself further down.
        BoxRenderParams& p = SkinConfig::m_render_params.at("box::neutral");
        ASSERT_NE(nullptr, p.m_image);
        // As read (the window-less driver's images have no size): no border below 0 or above
        // the largest image.
        for (int border : {p.m_left_border, p.m_right_border, p.m_top_border, p.m_bottom_border})
        {
            EXPECT_GE(border, 0);
            // The first of two limits. 2147483647 is already cut to at most 65536 on reading,
            // before the size of the image plays a part.
            EXPECT_LE(border, 65536);
        }
        // With the image's real size.
        GuiTest::SizedTexture image64(64, 64);
        // The second limit: setting a texture with a size fits the borders to it and works out the
        // source areas. A left border cut from 2147483647 becomes 64 here, which leaves 0 for the
        // right one.
        p.setTexture(&image64);
        EXPECT_EQ(c.left, p.m_left_border);
        EXPECT_EQ(c.right, p.m_right_border);
        EXPECT_EQ(c.top, p.m_top_border);
        EXPECT_EQ(c.bottom, p.m_bottom_border);
        EXPECT_FLOAT_EQ(c.hportion, p.m_hborder_out_portion);
        EXPECT_FLOAT_EQ(c.vportion, p.m_vborder_out_portion);
        // Every source rectangle lies in the image.
        const irr::core::rect<irr::s32> image(0, 0, 64, 64);
        for (const auto* r : {&p.m_source_area_left, &p.m_source_area_center, &p.m_source_area_right,
                              &p.m_source_area_top, &p.m_source_area_bottom, &p.m_source_area_bottom_right})
        {
            // isPointInside() counts the edges as inside, so a corner at (64, 64) passes, and
            // isValid() accepts an area of zero width. A border of 0 or of the full 64 is
            // therefore fine.
            EXPECT_TRUE(image.isPointInside(r->UpperLeftCorner) && image.isPointInside(r->LowerRightCorner) &&
                        r->isValid())
                << r->UpperLeftCorner.X << "," << r->UpperLeftCorner.Y << " " << r->LowerRightCorner.X << ","
                << r->LowerRightCorner.Y;
        }
        // Drawn small and large (and upside down), every part stays within one image size of the box.
        for (const irr::core::rect<irr::s32>& dest : {irr::core::rect<irr::s32>(100, 100, 300, 132),
                                                      irr::core::rect<irr::s32>(100, 100, 900, 700)})
        {
            // The first box is 200 x 32, lower than the 64 pixel image, so tall borders do not fit
            // at full size; the second is 800 x 600 and has to stretch the image.
            for (bool flip : {false, true})
            {
                // The computed areas are read back from the owner, so a new one is used for each
                // drawing to keep out results of the previous size.
                GUIEngine::SkinWidgetContainer owner;
                p.m_vertical_flip = flip;
                GUIEngine::Skin::drawBoxFromStretchableTexture(&owner, dest, p, false);
                irr::core::rect<irr::s32> around = dest;
                // Part of a border may lie outside the box, so the box alone would be too strict.
                // For the first box the allowed area runs from (36, 36) to (364, 196).
                around.UpperLeftCorner -= irr::core::position2d<irr::s32>(64, 64);
                around.LowerRightCorner += irr::core::position2d<irr::s32>(64, 64);
                for (const auto* d : {&owner.m_skin_dest_area_top_left, &owner.m_skin_dest_area_bottom_right,
                                      &owner.m_skin_dest_area_center})
                {
                    EXPECT_TRUE(around.isPointInside(d->UpperLeftCorner)) << d->UpperLeftCorner.X << ","
                                                                          << d->UpperLeftCorner.Y;
                    EXPECT_TRUE(around.isPointInside(d->LowerRightCorner)) << d->LowerRightCorner.X << ","
                                                                           << d->LowerRightCorner.Y;
                }
            }
        }
    }
    // The driver belongs to the device, so the global pointer is cleared before the device goes.
    GUIEngine::Private::g_driver = nullptr;
    device->drop();
}

TEST_F(SkinConfigTest, ColoursKeepTheLowEightBitsOfEachComponent)
{
    const std::string path = write("c.qvrskin", R"(<skin>
  <color type="plain"/>
  <color type="text" state="focused" r="10" g="20" b="30" a="40"/>
  <color type="wrap" r="-1" g="256" b="511" a="256"/>
  <color r="1"/>
</skin>)");
    SkinConfig::loadFromFile(path);
    // A colour without components is opaque black: alpha defaults to 255, the others to 0.
    EXPECT_EQ(0xFF000000u, SkinConfig::m_colors.at("plain::neutral").color);
    // SColor takes alpha first, so a="40" of the file is the first argument here.
    EXPECT_EQ(irr::video::SColor(40, 10, 20, 30), SkinConfig::m_colors.at("text::focused"));
    // Values wrap and are not clamped: -1 gives 255, 256 gives 0 and 511 gives 255. The alpha of
    // 256 thus ends up as 0, fully transparent.
    EXPECT_EQ(irr::video::SColor(0, 255, 0, 255), SkinConfig::m_colors.at("wrap::neutral"));
    // The fourth colour has no type, hence no key, and is left out.
    EXPECT_EQ(3u, SkinConfig::m_colors.size());
}

TEST_F(SkinConfigTest, LaterEntriesAndFilesOverwriteButNeverEmptyTheTables)
{
    const std::string a = write("a.qvrskin", R"(<skin>
  <color type="only_a" r="1"/>
  <color type="both" r="1"/>
  <color type="both" r="2"/>
  <element type="box" image="box.png" left_border="1"/>
</skin>)");
    const std::string b = write("b.qvrskin", R"(<skin>
  <color type="both" r="3"/>
  <element type="box" image="box.png" left_border="7"/>
</skin>)");
    SkinConfig::loadFromFile(a);
    // The same key occurs twice in the file; the later entry wins.
    EXPECT_EQ(2u, SkinConfig::m_colors.at("both::neutral").getRed());
    SkinConfig::loadFromFile(b);
    EXPECT_EQ(3u, SkinConfig::m_colors.at("both::neutral").getRed());
    // Loading b replaces the keys it names and leaves the rest of a in place. Whoever wants a
    // fresh skin must clear the tables first, as SetUp() does.
    EXPECT_EQ(1u, SkinConfig::m_colors.at("only_a::neutral").getRed());
    EXPECT_EQ(7, SkinConfig::m_render_params.at("box::neutral").m_left_border);

    // A root without children changes nothing.
    SkinConfig::loadFromFile(write("empty_root.qvrskin", "<skin/>"));
    // Still "only_a" and "both": an empty root is valid, so it neither throws nor clears.
    EXPECT_EQ(2u, SkinConfig::m_colors.size());
}

TEST_F(SkinConfigTest, UnreadableFilesThrowAndKeepTheTables)
{
    // A known entry goes in first, so the checks below can tell an untouched table from an emptied
    // one.
    SkinConfig::loadFromFile(write("good.qvrskin", R"(<skin><color type="kept" r="5"/></skin>)"));
    for (const char* name : {"empty.qvrskin", "words.qvrskin"})
    {
        SCOPED_TRACE(name);
        const std::string path = write(name, std::string(name) == "empty.qvrskin" ? "" : "this is not xml");
        try
        {
            SkinConfig::loadFromFile(path);
            // Reached when loadFromFile() returns normally; without it a missing exception would
            // go unnoticed.
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            // The exact message is checked for these two files; for the missing and the truncated
            // one below the exception type is enough.
            EXPECT_STREQ("Invalid skin file", e.what());
        }
    }
    EXPECT_THROW(SkinConfig::loadFromFile(file_manager->getGUIDir() + "skins/missing.qvrskin"),
                 std::runtime_error);
    EXPECT_EQ(1u, SkinConfig::m_colors.size());
    EXPECT_EQ(5u, SkinConfig::m_colors.at("kept::neutral").getRed());

    // A file cut short is not a whole XML document: refused like the others, the tables kept.
    EXPECT_THROW(SkinConfig::loadFromFile(write("truncated.qvrskin",
                                                "<skin><color type=\"x\" r=\"1\"/><element type=")),
                 std::runtime_error);
    // This colour stands complete before the cut and is still not stored. Entries may therefore
    // enter the tables only once the document is known to be whole.
    EXPECT_EQ(0u, SkinConfig::m_colors.count("x::neutral"));
    EXPECT_EQ(5u, SkinConfig::m_colors.at("kept::neutral").getRed());
}

TEST_F(SkinConfigTest, SkinFallsBackToTheDefaultSkinAndLooksUpKeys)
{
    // This is the file name the skin falls back to. Red 9 marks colours that came from it.
    write("Dodid.qvrskin",
          R"(<skin><element type="window" image="box.png"/><color type="text" r="9"/></skin>)");
    // getImage() answers with this picture when a key is absent, so it has to exist in the test's
    // data directory.
    m_dirs.tmp().write("data/data/gui/main_help.png",
                       TestEnv::readFile(TestEnv::repositoryDataDir() + "/gui/main_help.png"));
    // No file of this name is written, so creating the skin has to take the fallback path.
    UserConfigParams::m_skin_file = "Broken.qvrskin";
    irr::gui::IGUISkin* fallback = irr_driver->getGUI()->getSkin();
    GUIEngine::Skin* skin = new GUIEngine::Skin(fallback);
    // The fallback is also written into the user's setting, so the missing file is not asked for
    // again.
    EXPECT_EQ("Dodid.qvrskin", (std::string)UserConfigParams::m_skin_file);
    EXPECT_EQ(9u, GUIEngine::Skin::getColor("text::neutral").getRed());
    // Engine colours: text colours from the skin, whatever is set on the engine's skin.
    skin->setColor(irr::gui::EGDC_BUTTON_TEXT, irr::video::SColor(255, 1, 2, 3));
    // The red of 1 set just before has no effect: for this colour getColor() answers from the skin
    // file's text entry.
    EXPECT_EQ(9u, skin->getColor(irr::gui::EGDC_BUTTON_TEXT).getRed());
    EXPECT_STREQ(L"Quavaro", skin->getDefaultText(irr::gui::EGDT_MSG_BOX_OK));

    // An absent colour reads as 0 and is inserted; an absent image gives the help image, inserting nothing.
    EXPECT_EQ(0u, GUIEngine::Skin::getColor("nothing::here").color);
    // Looking up an absent colour changes the table, so its size or count is no proof of what a
    // file contained.
    EXPECT_EQ(1u, SkinConfig::m_colors.count("nothing::here"));
    EXPECT_EQ(SkinConfig::m_render_params.at("window::neutral").m_image, skin->getImage("window::neutral"));
    irr::video::ITexture* help = skin->getImage("no::such");
    EXPECT_NE(nullptr, help);
    EXPECT_EQ(0u, SkinConfig::m_render_params.count("no::such"));
    // Engine objects are reference-counted: the skin made with new is released by drop(), not
    // delete.
    skin->drop();

    // Without the default skin the error reaches the creator.
    std::filesystem::remove(m_dirs.tmp().path() / "data/data/gui/skins/Dodid.qvrskin");
    // The setting now names the default skin and its file is gone, so there is nothing left to
    // fall back to. When a constructor throws, new frees the memory itself, so no drop() is
    // needed.
    EXPECT_THROW(new GUIEngine::Skin(fallback), std::runtime_error);
}
