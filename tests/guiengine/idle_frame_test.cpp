// The idle menu on the window-less device: a static screen with nothing happening keeps its picture
// (no frame drawn after the first until the redraw time is up, its update still running every
// frame), while input, a changed widget, a resized window and every moving or unknown screen are
// drawn again.
#include "guiengine/engine.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/gui_test_support.hpp"
#include "support/recording_video_driver.hpp"
#include "support/game_dirs.hpp"
#include "support/process_state.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace
{
/** The menus' frame step: the throttled 35 frames a second. */
constexpr float DT = 1.0f / 35.0f;

using GuiTest::QuietStateManager;

/** The window-less driver with a window size the test can change; it keeps where the images of
 *  one texture were drawn. */
class ResizableDriver : public QuavaroTest::RecordingVideoDriver
{
public:
    ResizableDriver(video::IVideoDriver* inner, u32 w, u32 h) : RecordingVideoDriver(inner), m_size(w, h) {}
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override { return m_size; }
    const core::dimension2d<u32>& getScreenSize() const override { return m_size; }
    void draw2DImage(const video::ITexture* texture, const core::rect<s32>& dest, const core::rect<s32>& source,
                     const core::rect<s32>* clip, const video::SColor* const colors, bool alpha) override
    {
        if (texture && texture == m_watched)
            m_watched_at.push_back(dest);
        RecordingVideoDriver::draw2DImage(texture, dest, source, clip, colors, alpha);
    }
    core::dimension2d<u32> m_size;
    const video::ITexture* m_watched = nullptr;
    std::vector<core::rect<s32>> m_watched_at;
};

/** A screen read from a shipped screen file that counts its per-frame updates and may act in them. */
class CountingScreen : public GUIEngine::Screen
{
public:
    explicit CountingScreen(const char* file) : Screen(file) {}
    void onUpdate(float) override
    {
        m_updates++;
        if (m_on_update)
            m_on_update(*this);
    }
    int m_updates = 0;
    std::function<void(CountingScreen&)> m_on_update;
};

GUIEngine::Widget* findWidgetOfType(PtrVector<GUIEngine::Widget>& widgets, GUIEngine::WidgetType type)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        if (widgets[i]->getType() == type)
            return widgets.get(i);
        if (GUIEngine::Widget* w = findWidgetOfType(widgets[i]->m_children, type))
            return w;
    }
    return nullptr;
}

/** The engine over the shipped data on the window-less device, a 1024 x 768 window, and a screen
 *  shown the way the state manager shows one; frames run through IrrDriver::update as in the game. */
class IdleFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        m_driver = std::make_unique<ResizableDriver>(irr_driver->getVideoDriver(), 1024, 768);
        GUIEngine::gui_messages.clear();
        GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
    }
    void TearDown() override
    {
        UserConfigParams::m_display_fps = false;
        GUIEngine::setFocusInTextBox(false);
        GUIEngine::needsUpdate.clearWithoutDeleting();
        GUIEngine::setCurrentScreen(nullptr);
        if (m_screen)
            m_screen->unload();
        m_screen.reset();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_device = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::gui_messages.clear();
        irr_driver->getDevice()->setEventReceiver(nullptr);
        TestEnv::stopFileManager();
    }

    CountingScreen& show(const char* file)
    {
        m_screen = std::make_unique<CountingScreen>(file);
        GUIEngine::setCurrentScreen(m_screen.get());
        m_screen->addWidgets();
        EXPECT_GT(m_screen->getWidgets().size(), 0u) << file << " did not load";
        return *m_screen;
    }

    /** Runs `n` frames and returns how many of them the GUI drew. */
    unsigned long frames(int n)
    {
        const unsigned long before = GUIEngine::getDrawnFrameCount();
        for (int i = 0; i < n; i++)
            irr_driver->update(DT);
        return GUIEngine::getDrawnFrameCount() - before;
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    TestEnv::GameDirs m_dirs{std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()};
    QuietStateManager m_states;
    std::unique_ptr<ResizableDriver> m_driver;
    std::unique_ptr<CountingScreen> m_screen;
};

// The help page focuses its tabs, which show a square frame and no glow: nothing moves on it.
const char* const STATIC_SCREEN = "help1.qvrgui";

TEST_F(IdleFrameTest, AnIdleStaticScreenDrawsItsFirstFrameThenOnlyWhenTheRedrawTimeIsUp)
{
    CountingScreen& screen = show(STATIC_SCREEN);
    EXPECT_EQ(1u, frames(1));
    // 10 frames are 0.29 s: below the longest time without a drawn frame.
    EXPECT_EQ(0u, frames(10));
    // The screen's own update still runs in every frame, drawn or not.
    EXPECT_EQ(11, screen.m_updates);
    // Half a second after the last drawn frame, one frame is drawn: the 18th frame (0.514 s), not
    // the 17th (0.486 s). Then the menu is idle again.
    const int half_a_second = int(std::ceil(0.5f / DT));
    EXPECT_EQ(0u, frames(half_a_second - 1 - 10));
    EXPECT_EQ(1u, frames(1));
    EXPECT_EQ(0u, frames(5));
}

TEST_F(IdleFrameTest, AnInputEventDrawsTheNextFrame)
{
    show(STATIC_SCREEN);
    frames(3);
    ASSERT_EQ(0u, frames(3));
    SEvent event{};
    event.EventType = EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = EMIE_MOUSE_MOVED;
    event.MouseInput.X = 3;
    event.MouseInput.Y = 4;
    irr_driver->getDevice()->postEventFromUser(event);
    EXPECT_EQ(1u, frames(1));
    EXPECT_EQ(0u, frames(3));
}

TEST_F(IdleFrameTest, AnUpdateThatChangesAWidgetIsDrawnInTheSameFrameAndUpdatesOnce)
{
    CountingScreen& screen = show(STATIC_SCREEN);
    frames(3);
    GUIEngine::Widget* label = findWidgetOfType(screen.getWidgets(), GUIEngine::WT_LABEL);
    ASSERT_NE(nullptr, label);
    const int updates = screen.m_updates;
    screen.m_on_update = [label](CountingScreen&) { static_cast<GUIEngine::LabelWidget*>(label)->setText(L"news", false); };
    EXPECT_EQ(1u, frames(1));
    EXPECT_EQ(updates + 1, screen.m_updates);
    // The same text again changes nothing.
    EXPECT_EQ(0u, frames(3));

    // A line that moves every frame (a news ticker) is drawn every frame.
    int x = 0;
    screen.m_on_update = [label, &x](CountingScreen&) {
        label->getIrrlichtElement()->setRelativePosition(core::position2di(++x, 0));
    };
    EXPECT_EQ(4u, frames(4));
}

TEST_F(IdleFrameTest, AWidgetThatTheUpdateChangesAfterTheDrawingIsDrawnByTheNextFrame)
{
    // The main menu's first frame is drawn before its update takes the loading badge off the
    // add-ons button: the picture still shows the badge, so the next frame must draw the change
    // (it was left undrawn, and the news line's small redraws kept the badge on screen for good).
    CountingScreen& screen = show(STATIC_SCREEN);
    frames(3);
    ASSERT_EQ(0u, frames(2));
    GUIEngine::Widget* widget = findWidgetOfType(screen.getWidgets(), GUIEngine::WT_RIBBON);
    ASSERT_NE(nullptr, widget);
    bool changed = false;
    screen.m_on_update = [widget, &changed](CountingScreen&) {
        if (!changed)
            widget->m_badges = GUIEngine::BADGE_HOURGLASS;
        changed = true;
    };
    // Input asks for a whole frame: it is drawn, then the screen's update runs and changes the badge.
    GUIEngine::requestRedraw();
    ASSERT_EQ(1u, frames(1));
    ASSERT_TRUE(changed);
    std::vector<core::recti> parts;
    EXPECT_EQ(GUIEngine::MenuFrame::WHOLE, GUIEngine::menuFrameToDraw(DT, parts));
    GUIEngine::render(DT);
    // Drawn once, the menu is idle again.
    EXPECT_EQ(GUIEngine::MenuFrame::NONE, GUIEngine::menuFrameToDraw(DT, parts));
}

TEST_F(IdleFrameTest, AMovingPlainTextAsksForItsAreaAloneAndAnyOtherChangeForTheWholeWindow)
{
    CountingScreen& screen = show(STATIC_SCREEN);
    GUIEngine::Widget* label = findWidgetOfType(screen.getWidgets(), GUIEngine::WT_LABEL);
    GUIEngine::Widget* ribbon = findWidgetOfType(screen.getWidgets(), GUIEngine::WT_RIBBON);
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, ribbon);
    auto* text = static_cast<gui::IGUIStaticText*>(label->getIrrlichtElement());
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, ribbon->getIrrlichtElement());
    text->setWordWrap(false); // one line: a plain text
    frames(3);

    const s32 window_area = 1024 * 768;
    std::vector<core::recti> parts;
    EXPECT_EQ(GUIEngine::MenuFrame::NONE, GUIEngine::menuFrameToDraw(DT, parts));
    EXPECT_TRUE(parts.empty());

    // The text moves left as the news line does, here by more than the few pixels of margin kept
    // around its glyphs (an area around its old place alone would miss the new one): a band
    // around its old and new places.
    const core::recti before = text->getAbsolutePosition();
    text->setRelativePosition(text->getRelativePosition().UpperLeftCorner + core::vector2di(-16, 0));
    const core::recti after = text->getAbsolutePosition();
    ASSERT_NE(before, after);
    ASSERT_EQ(GUIEngine::MenuFrame::PARTS, GUIEngine::menuFrameToDraw(DT, parts));
    ASSERT_EQ(1u, parts.size());
    for (const core::recti& r : {before, after})
    {
        EXPECT_TRUE(parts[0].isPointInside(r.UpperLeftCorner)) << "the part misses where the text was or is";
        EXPECT_TRUE(parts[0].isPointInside(r.LowerRightCorner - core::vector2di(1, 1)));
    }
    EXPECT_LT(parts[0].getArea(), window_area / 2) << "a moving text redraws most of the window";
    GUIEngine::render(DT);

    // Another text in the same place: the same kind of part.
    text->setText(L"Another line of text");
    EXPECT_EQ(GUIEngine::MenuFrame::PARTS, GUIEngine::menuFrameToDraw(DT, parts));
    EXPECT_EQ(1u, parts.size());
    GUIEngine::render(DT);
    EXPECT_EQ(GUIEngine::MenuFrame::NONE, GUIEngine::menuFrameToDraw(DT, parts));

    // Anything else that changes needs the whole window: a text that gets a border (it would draw
    // beyond its line), a moved widget, input.
    text->setDrawBorder(true);
    EXPECT_EQ(GUIEngine::MenuFrame::WHOLE, GUIEngine::menuFrameToDraw(DT, parts));
    EXPECT_TRUE(parts.empty());
    GUIEngine::render(DT);
    gui::IGUIElement* moved = ribbon->getIrrlichtElement();
    moved->setRelativePosition(moved->getRelativePosition().UpperLeftCorner + core::vector2di(0, 2));
    EXPECT_EQ(GUIEngine::MenuFrame::WHOLE, GUIEngine::menuFrameToDraw(DT, parts));
    GUIEngine::render(DT);
    GUIEngine::requestRedraw();
    EXPECT_EQ(GUIEngine::MenuFrame::WHOLE, GUIEngine::menuFrameToDraw(DT, parts));
}

TEST_F(IdleFrameTest, AResizedWindowIsDrawnAgain)
{
    show(STATIC_SCREEN);
    frames(3);
    ASSERT_EQ(0u, frames(2));
    m_driver->m_size = core::dimension2d<u32>(800, 600);
    EXPECT_EQ(1u, frames(1));
    EXPECT_EQ(0u, frames(2));
}

TEST_F(IdleFrameTest, APulsingFocusHaloIsDrawnInSteadyStepsAndKeepsItsPace)
{
    // The main menu focuses its top row, whose halo pulses (a full pulse takes 2.1 s).
    show("main.qvrgui");
    m_driver->m_watched = SkinConfig::m_render_params["focusHalo::neutral"].m_image;
    ASSERT_NE(nullptr, m_driver->m_watched);
    frames(2);

    // The halo of every frame, each drawn as if no frame had been left undrawn.
    std::vector<core::rect<s32>> every_frame;
    for (int i = 0; i < 80; i++)
    {
        m_driver->m_watched_at.clear();
        GUIEngine::requestRedraw();
        ASSERT_EQ(1u, frames(1));
        ASSERT_EQ(1u, m_driver->m_watched_at.size());
        every_frame.push_back(m_driver->m_watched_at[0]);
    }
    // The same frames again with idle frames left undrawn. The halo's phase goes on from where the
    // first run left it, so the second run is compared with itself: a drawn frame comes at least
    // the halo's step after the one before it and shows another halo (or comes after the longest
    // time without one), and the halo pulses about as far as in the first run.
    const int step_frames = int(std::ceil(GUIEngine::HALO_STEP_SECONDS / DT));
    int drawn = 0, undrawn_in_a_row = 0;
    core::rect<s32> last = every_frame.back();
    std::vector<core::rect<s32>> shown;
    for (int i = 0; i < 80; i++)
    {
        m_driver->m_watched_at.clear();
        if (frames(1) == 0)
        {
            EXPECT_TRUE(m_driver->m_watched_at.empty());
            undrawn_in_a_row++;
            continue;
        }
        drawn++;
        ASSERT_EQ(1u, m_driver->m_watched_at.size());
        const core::rect<s32> halo = m_driver->m_watched_at[0];
        if (i > 0)
        {
            EXPECT_GE(undrawn_in_a_row + 1, step_frames) << "frame " << i << " came too soon after the last";
        }
        if (undrawn_in_a_row + 1 < int(GUIEngine::MAX_UNDRAWN_SECONDS / DT))
        {
            EXPECT_NE(last, halo) << "frame " << i << " was drawn with the same halo";
        }
        last = halo;
        shown.push_back(halo);
        undrawn_in_a_row = 0;
    }
    // One frame in each step at most, and a step whenever the size changed (it changes in most).
    EXPECT_LE(drawn, 80 / step_frames + 1);
    EXPECT_GE(drawn, 80 / step_frames / 2);
    auto widest = [](const std::vector<core::rect<s32>>& rects) {
        s32 w = 0;
        for (const core::rect<s32>& r : rects)
            w = std::max(w, r.getWidth());
        return w;
    };
    auto narrowest = [](const std::vector<core::rect<s32>>& rects) {
        s32 w = 1 << 30;
        for (const core::rect<s32>& r : rects)
            w = std::min(w, r.getWidth());
        return w;
    };
    // Steps of a tenth of a second miss the very top and bottom of the pulse by a few pixels.
    EXPECT_NEAR(widest(every_frame), widest(shown), 6);
    EXPECT_NEAR(narrowest(every_frame), narrowest(shown), 6);
    EXPECT_GT(widest(shown) - narrowest(shown), 20) << "the halo hardly pulses";
}

TEST_F(IdleFrameTest, WhatMovesOrIsNotKnownToBeStaticIsDrawnEveryFrame)
{
    struct Case
    {
        const char* what;
        const char* screen;
        std::function<void(CountingScreen&)> set_up;
    };
    const Case cases[] = {
        {"a static screen", STATIC_SCREEN, nullptr}, // the control: idle after its first frame
        {"a menu message", STATIC_SCREEN, [](CountingScreen&) { GUIEngine::gui_messages.push_back({L"hello", 60.0f}); }},
        {"a widget updated every frame", STATIC_SCREEN,
         [](CountingScreen& s) { GUIEngine::needsUpdate.push_back(s.getWidgets().get(0)); }},
        {"the frame-rate counter", STATIC_SCREEN, [](CountingScreen&) { UserConfigParams::m_display_fps = true; }},
        {"a text box with the focus", STATIC_SCREEN, [](CountingScreen&) { GUIEngine::setFocusInTextBox(true); }},
        {"a screen that may draw by itself", "credits.qvrgui", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CountingScreen& screen = show(c.screen);
        if (c.set_up)
            c.set_up(screen);
        frames(2);
        EXPECT_EQ(c.set_up || c.screen != STATIC_SCREEN ? 6u : 0u, frames(6));
        TearDown();
        SetUp();
    }
}

TEST_F(IdleFrameTest, AMessageThatAnEarlierTestQueuedWithoutMenusIsGoneBeforeTheNextTest)
{
    // A race that could not start in an earlier test of the process queued its message while no
    // menu showed it; what runs between two tests drops it, so the next test's menu goes idle.
    GUIEngine::showMessage(L"Track 'nosuchtrack' not found.");
    TestEnv::resetProcessState();
    show(STATIC_SCREEN);
    frames(2);
    EXPECT_EQ(0u, frames(6)) << "the menu draws every frame for the message of an earlier test";
}
} // namespace
