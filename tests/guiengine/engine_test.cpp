// The GUI engine on the window-less device: set-up with the shipped skin and fonts, the loading
// frames with their icon rows, the menu messages, the font scale table and the tear-down.
#include "guiengine/engine.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_config.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace irr;

namespace
{
using GuiTest::QuietStateManager;

/** The image driver with a window of a chosen size. */
class SizedDriver : public GuiTest::ImageRecordingDriver
{
public:
    SizedDriver(video::IVideoDriver* inner, u32 w, u32 h) : ImageRecordingDriver(inner), m_size(w, h) {}
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override { return m_size; }
    const core::dimension2d<u32>& getScreenSize() const override { return m_size; }
    int m_begun = 0;
    int m_ended = 0;
    video::SColor m_clear;
    bool beginScene(bool back, bool z, video::SColor color, const video::SExposedVideoData& data,
                    core::rect<s32>* source) override
    {
        m_begun++;
        m_clear = color;
        return ImageRecordingDriver::beginScene(back, z, color, data, source);
    }
    bool endScene() override
    {
        m_ended++;
        return ImageRecordingDriver::endScene();
    }

private:
    core::dimension2d<u32> m_size;
};

/** The engine set up over the shipped data on the window-less device, with a 1024 x 768 window. */
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        m_driver = std::make_unique<SizedDriver>(irr_driver->getVideoDriver(), 1024, 768);
        GUIEngine::gui_messages.clear();
        GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
    }
    void TearDown() override
    {
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_device = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::gui_messages.clear();
        GUIEngine::g_loading_icons.clear();
        irr_driver->getDevice()->setEventReceiver(nullptr);
        TestEnv::stopFileManager();
    }

    /** The images of the recorded frame that show `texture`. */
    std::vector<GuiTest::ImageRecordingDriver::Image> imagesOf(const video::ITexture* texture) const
    {
        std::vector<GuiTest::ImageRecordingDriver::Image> out;
        for (const auto& image : m_driver->m_images)
            if (image.texture == texture)
                out.push_back(image);
        return out;
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    TestEnv::GameDirs m_dirs{std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()};
    QuietStateManager m_states;
    std::unique_ptr<SizedDriver> m_driver;
};

gui::ScalableFont* scalable(gui::IGUIFont* font)
{
    return dynamic_cast<gui::ScalableFont*>(font);
}
} // namespace

TEST(GUIEngineFontScaleTest, FollowsTheWindowSize)
{
    struct Case
    {
        unsigned int w, h;
        float normal, title;
    };
    const Case cases[] = {
        {640, 480, 0.7f, 0.2f},    // the smallest window
        {320, 240, 0.7f, 0.2f},    // smaller still: no smaller font
        {1204, 900, 0.9f, 0.4f},   // r = 1
        {1024, 600, 0.75f, 0.25f}, // low window: capped
        {1024, 768, 0.7f + 0.2f * 384 / 564, 0.2f + 0.2f * 384 / 564},
        {700, 600, 0.7f + 0.2f * 60 / 564, 0.2f + 0.2f * 60 / 564}, // low but r <= 0.25: no cap
        {1920, 1080, 0.7f + 0.2f * 1280 / 564, 0.2f + 0.2f * 1280 / 564},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        float normal = 0, title = 0;
        GUIEngine::getFontScales(c.w, c.h, &normal, &title);
        EXPECT_NEAR(c.normal, normal, 1e-5);
        EXPECT_NEAR(c.title, title, 1e-5);
    }
}

TEST_F(EngineTest, InitInstallsTheSkinAndTheFiveFontsAndDrawsALoadingFrame)
{
    ASSERT_NE(nullptr, GUIEngine::getSkin());
    EXPECT_EQ(GUIEngine::getSkin(), irr_driver->getGUI()->getSkin());
    EXPECT_EQ(irr_driver->getGUI(), GUIEngine::getGUIEnv());
    EXPECT_EQ(&m_states, GUIEngine::getStateManager());
    EXPECT_EQ(GUIEngine::EventHandler::get(), irr_driver->getDevice()->getEventReceiver());
    // The engine's built-in skin now hands out the normal font.
    EXPECT_EQ(GUIEngine::getFont(), GUIEngine::getSkin()->m_fallback_skin->getFont());

    gui::ScalableFont* normal = scalable(GUIEngine::getFont());
    gui::ScalableFont* large = scalable(GUIEngine::getLargeFont());
    gui::ScalableFont* small = scalable(GUIEngine::getSmallFont());
    gui::ScalableFont* title = scalable(GUIEngine::getTitleFont());
    gui::ScalableFont* digit = scalable(GUIEngine::getDigitFont());
    ASSERT_TRUE(normal && large && small && title && digit);
    const float r = 384.0f / 564.0f;
    EXPECT_NEAR(0.7f + 0.2f * r, normal->getScale(), 1e-5);
    EXPECT_NEAR(1.4f * normal->getScale(), large->getScale(), 1e-5);
    EXPECT_NEAR(0.8f * normal->getScale(), small->getScale(), 1e-5);
    EXPECT_NEAR(0.2f + 0.2f * r, title->getScale(), 1e-5);
    EXPECT_FLOAT_EQ(1.0f, digit->getScale());
    // The large and small fonts share the normal font's glyphs.
    EXPECT_TRUE(large->isHollowCopy());
    EXPECT_TRUE(small->isHollowCopy());
    EXPECT_EQ(normal->getSpriteBank(), large->getSpriteBank());
    EXPECT_EQ(-5, normal->getKerningHeight());
    EXPECT_EQ(-5, large->getKerningHeight());
    EXPECT_EQ(-5, small->getKerningHeight());

    // Heights of "X", each measured in its own font.
    EXPECT_GT(GUIEngine::getFontHeight(), 0);
    EXPECT_EQ((int)normal->getDimension(L"X").Height, GUIEngine::getFontHeight());
    EXPECT_EQ((int)large->getDimension(L"X").Height, GUIEngine::getLargeFontHeight());
    EXPECT_EQ((int)small->getDimension(L"X").Height, GUIEngine::getSmallFontHeight());
    EXPECT_EQ((int)title->getDimension(L"X").Height, GUIEngine::getTitleFontHeight());
    EXPECT_GT(GUIEngine::getLargeFontHeight(), GUIEngine::getFontHeight());
    EXPECT_LT(GUIEngine::getSmallFontHeight(), GUIEngine::getFontHeight());

    // One loading frame, cleared to the loading colour, showing "loading.png".
    EXPECT_EQ(1, m_driver->m_begun);
    EXPECT_EQ(1, m_driver->m_ended);
    EXPECT_EQ(video::SColor(GUIEngine::LOADING_CLEAR_COLOR), m_driver->m_clear);
    bool loading_drawn = false;
    for (const auto& image : m_driver->m_images)
        loading_drawn |= std::string(image.texture->getName().getPath().c_str()).find("gui/loading.png") !=
                         std::string::npos;
    EXPECT_TRUE(loading_drawn);
}

TEST_F(EngineTest, CleanUpReleasesTheFontsAndTheSkinAndInitBuildsThemAgain)
{
    GUIEngine::cleanUp();
    EXPECT_EQ(nullptr, GUIEngine::getSkin());
    EXPECT_EQ(nullptr, GUIEngine::getFont());
    EXPECT_EQ(nullptr, GUIEngine::getTitleFont());
    EXPECT_EQ(nullptr, GUIEngine::getSmallFont());
    EXPECT_EQ(nullptr, GUIEngine::getLargeFont());
    EXPECT_EQ(nullptr, GUIEngine::getDigitFont());
    // Without a skin a frame draws nothing.
    m_driver->m_images.clear();
    GUIEngine::showMessage(L"pending", 5.0f);
    GUIEngine::render(0.1f);
    EXPECT_TRUE(m_driver->m_rects.empty());
    EXPECT_FLOAT_EQ(5.0f, GUIEngine::gui_messages[0].m_time);

    // A new window: everything again, sized for it.
    SizedDriver small(irr_driver->getVideoDriver(), 640, 480);
    GUIEngine::init(irr_driver->getDevice(), &small, &m_states);
    ASSERT_NE(nullptr, GUIEngine::getSkin());
    ASSERT_NE(nullptr, scalable(GUIEngine::getFont()));
    EXPECT_NEAR(0.7f, scalable(GUIEngine::getFont())->getScale(), 1e-5);
    EXPECT_NEAR(0.2f, scalable(GUIEngine::getTitleFont())->getScale(), 1e-5);
    GUIEngine::cleanUp();
    GUIEngine::Private::g_driver = m_driver.get();
}

TEST_F(EngineTest, CleanUpLeavesNothingOfTheClosedWindowBehind)
{
    // The skin's images are textures of the window's driver, which goes with the window.
    ASSERT_NE(nullptr, GUIEngine::Skin::getImage("right_arrow::neutral"));
    ASSERT_EQ(1u, SkinConfig::m_colors.count("text::neutral"));
    GUIEngine::cleanUp();
    EXPECT_EQ(nullptr, GUIEngine::getDevice());
    EXPECT_EQ(nullptr, GUIEngine::getDriver());
    EXPECT_EQ(nullptr, GUIEngine::getGUIEnv());
    EXPECT_EQ(0u, SkinConfig::m_render_params.count("right_arrow::neutral"));
    // Nor its colours: a later list without a skin shows its rows in the plain colours.
    EXPECT_EQ(0u, SkinConfig::m_colors.count("text::neutral"));
    // A second clean-up (shut-down after the menus emptied their stack) touches nothing freed.
    GUIEngine::cleanUp();
    // The next window's skin has images of its own.
    GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
    EXPECT_NE(nullptr, GUIEngine::Skin::getImage("right_arrow::neutral"));
    EXPECT_EQ(1u, SkinConfig::m_colors.count("text::neutral"));
}

TEST_F(EngineTest, InputIsAcceptedFromTheSecondUpdateOn)
{
    GUIEngine::EventHandler* handler = GUIEngine::EventHandler::get();
    EXPECT_FALSE(handler->acceptsEvents());
    GUIEngine::update(0.01f);
    EXPECT_FALSE(handler->acceptsEvents());
    GUIEngine::update(0.01f);
    EXPECT_TRUE(handler->acceptsEvents());
    GUIEngine::update(0.01f);
    EXPECT_TRUE(handler->acceptsEvents());
}

TEST_F(EngineTest, LoadingIconsFillRowsFromTheBottomLeftUpwards)
{
    GuiTest::SizedTexture icon(32, 16);
    std::vector<video::ITexture*> added;
    for (int i = 0; i < 15; i++)
    {
        m_driver->m_images.clear();
        GUIEngine::addLoadingIcon(&icon);
    }
    // Each icon draws a whole frame; the last shows all fifteen.
    EXPECT_EQ(16, m_driver->m_begun);
    EXPECT_EQ(16, m_driver->m_ended);
    ASSERT_EQ(15u, GUIEngine::g_loading_icons.size());
    const auto icons = imagesOf(&icon);
    ASSERT_EQ(15u, icons.size());
    // A sixteenth of 1024: 64-pixel squares, 6 pixels apart, scaled from the whole texture.
    const s32 h = 768;
    for (int i = 0; i < 14; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(core::rect<s32>(6 + i * 70, h - 64 - 6, 6 + i * 70 + 64, h - 6), icons[i].dest);
        EXPECT_EQ(core::rect<s32>(0, 0, 32, 16), icons[i].source);
        EXPECT_TRUE(icons[i].alpha);
    }
    // 986 + 64 + 2 >= 1024: the fifteenth starts the row above.
    EXPECT_EQ(core::rect<s32>(6, h - 64 - 6 - 70, 70, h - 6 - 70), icons[14].dest);

    // A null icon is reported and ignored; a frame that clears the icons starts over.
    m_driver->m_images.clear();
    GUIEngine::addLoadingIcon(nullptr);
    EXPECT_EQ(15u, GUIEngine::g_loading_icons.size());
    EXPECT_EQ(16, m_driver->m_begun);
    GUIEngine::renderLoading(true);
    EXPECT_TRUE(GUIEngine::g_loading_icons.empty());
    EXPECT_TRUE(imagesOf(&icon).empty());
}

TEST_F(EngineTest, TheLoadingPictureIsCentredUnscaled)
{
    GuiTest::SizedTexture icon(8, 8);
    m_driver->m_images.clear();
    GUIEngine::addLoadingIcon(&icon);
    const video::ITexture* loading = nullptr;
    core::rect<s32> dest;
    for (const auto& image : m_driver->m_images)
    {
        if (std::string(image.texture->getName().getPath().c_str()).find("gui/loading.png") !=
            std::string::npos)
        {
            loading = image.texture;
            dest = image.dest;
        }
    }
    ASSERT_NE(nullptr, loading);
    const s32 tw = (s32)loading->getSize().Width, th = (s32)loading->getSize().Height;
    EXPECT_EQ(core::rect<s32>(512 - tw / 2, 384 - th / 2, 512 + tw / 2, 384 + th / 2), dest);
}

TEST_F(EngineTest, MessagesStackUpwardsAgeAndMoveDownWhenTheLowerOneExpires)
{
    const s32 band = GUIEngine::getFontHeight() + 20;
    const s32 y0 = 768 - band;
    const video::SColor band_colour(0xFFFCF8E6);
    auto bands = [&]()
    {
        std::vector<core::rect<s32>> out;
        for (const auto& r : m_driver->m_rects)
            if (r.color == band_colour)
                out.push_back(r.pos);
        return out;
    };

    GUIEngine::showMessage(L"older", 0.3f);
    GUIEngine::showMessage(L"newer", 5.0f);
    m_driver->m_rects.clear();
    GUIEngine::render(0.5f);
    auto drawn = bands();
    ASSERT_EQ(2u, drawn.size());
    EXPECT_EQ(core::rect<s32>(0, y0, 1024, y0 + band), drawn[0]);
    EXPECT_EQ(core::rect<s32>(0, y0 - band, 1024, y0), drawn[1]);
    // Shown on the frame its time runs out, gone on the next.
    ASSERT_EQ(2u, GUIEngine::gui_messages.size());
    EXPECT_FLOAT_EQ(-0.2f, GUIEngine::gui_messages[0].m_time);
    EXPECT_FLOAT_EQ(4.5f, GUIEngine::gui_messages[1].m_time);

    m_driver->m_rects.clear();
    GUIEngine::render(0.5f);
    drawn = bands();
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(core::rect<s32>(0, y0, 1024, y0 + band), drawn[0]);
    ASSERT_EQ(1u, GUIEngine::gui_messages.size());
    EXPECT_EQ(core::stringw(L"newer"), GUIEngine::gui_messages[0].m_message);
    EXPECT_FLOAT_EQ(4.0f, GUIEngine::gui_messages[0].m_time);

    // A race neither draws nor ages them; the menus pick them up again.
    m_states.setGameState(GUIEngine::GAME);
    m_driver->m_rects.clear();
    GUIEngine::render(1.0f);
    EXPECT_TRUE(bands().empty());
    EXPECT_FLOAT_EQ(4.0f, GUIEngine::gui_messages[0].m_time);
    m_states.setGameState(GUIEngine::INGAME_MENU);
    GUIEngine::render(1.0f);
    EXPECT_FLOAT_EQ(3.0f, GUIEngine::gui_messages[0].m_time);

    // A race start drops them.
    GUIEngine::cleanForGame();
    EXPECT_TRUE(GUIEngine::gui_messages.empty());
}

TEST_F(EngineTest, AnUnreadableConfiguredSkinFallsBackToTheDefaultWithAMessage)
{
    GUIEngine::cleanUp();
    UserConfigParams::m_skin_file = "nowhere.qvrskin";
    testing::internal::CaptureStderr();
    GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              err.find("ERROR, cannot load skin specified in user config. Falling back to defaults.\n"))
        << err;
    EXPECT_NE(nullptr, GUIEngine::getSkin());
    EXPECT_EQ(UserConfigParams::m_skin_file.getDefaultValue(), (std::string)UserConfigParams::m_skin_file);
    UserConfigParams::m_skin_file.revertToDefaults();
}
