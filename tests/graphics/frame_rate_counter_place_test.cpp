// The frame-rate counter in the menus of a real window: at the three window sizes its text lies
// over no button, tab row, spinner, check box, list or kart view of any screen.
#include "data/shipped_gui.hpp"
#include "graphics/frame_rate_counter.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;
using ShippedGuiEnv::Case;

namespace
{
/** The shipped screens (the dialogs lie over a screen and move the counter only where the screen
 *  lets them). */
const char* const SCREENS[] = {"addons_screen.qvrgui",   "arenas.qvrgui",        "credits.qvrgui",
                               "feature_unlocked.qvrgui", "grand_prix_lose.qvrgui", "grand_prix_win.qvrgui",
                               "help1.qvrgui",           "help2.qvrgui",         "help3.qvrgui",
                               "help4.qvrgui",           "karts.qvrgui",         "main.qvrgui",
                               "options_audio.qvrgui",   "options_device.qvrgui", "options_input.qvrgui",
                               "options_players.qvrgui", "options_ui.qvrgui",    "options_video.qvrgui",
                               "race_result.qvrgui",     "racesetup.qvrgui",     "soccer_setup.qvrgui",
                               "story_mode_lobby.qvrgui", "tracks.qvrgui"};

// Climbs through the parents, because an element whose own flag says visible is still off the
// screen when a parent is hidden. A null element gives true, so the caller has to test the pointer
// first.
bool shown(gui::IGUIElement* e)
{
    for (; e; e = e->getParent())
        if (!e->isVisible())
            return false;
    return true;
}

/** The widgets a player acts on, with where they stand. */
void controls(PtrVector<GUIEngine::Widget>& widgets, std::vector<std::pair<std::string, core::recti>>& out)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        GUIEngine::Widget* w = widgets.get(i);
        gui::IGUIElement* e = w->getIrrlichtElement();
        const GUIEngine::WidgetType t = w->getType();
        // Divs and labels are left out, so the counter may lie over them. A widget with an empty
        // ID is listed as "type " and its number, so that a failure can still name it.
        if (e && shown(e) && t != GUIEngine::WT_DIV && t != GUIEngine::WT_LABEL && t != GUIEngine::WT_NONE)
            out.push_back({w->getID().empty() ? "type " + std::to_string(int(t)) : w->getID(),
                           e->getAbsolutePosition()});
        // The children are visited even when the widget itself was skipped: a div is not listed,
        // but the buttons inside it are.
        controls(w->m_children, out);
    }
}

class FrameRateCounterPlace : public ShippedGuiEnv::ShippedGui, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override
    {
        UserConfigParams::m_display_fps = false;
        // The counter is shared through frameRateCounter(), so a fresh one is put back and the
        // next test does not start from these measurements.
        frameRateCounter() = FrameRateCounter();
        ShippedGui::TearDown();
    }
};
} // namespace

TEST_P(FrameRateCounterPlace, TheCounterCoversNoWidgetOfAnyScreen)
{
    const Case& c = GetParam();
    const core::dimension2du granted = irr_driver->getVideoDriver()->getScreenSize();
    // The layout is checked against the size asked for, so a smaller window from the display would
    // make the comparison meaningless.
    if (int(granted.Width) != c.w || int(granted.Height) != c.h)
        GTEST_SKIP() << "the display granted a window of " << granted.Width << "x" << granted.Height << " only";
    UserConfigParams::m_display_fps = true;
    // A measured text, as wide as the counter's usual one.
    FrameRateCounter& counter = frameRateCounter();
    counter = FrameRateCounter();
    // Frames 8 ms apart are 1000 / 8 = 125 a second, and 123000 primitives are 123 KTris. The loop
    // feeds 751 frames, well past the 200 the counter waits for.
    for (unsigned int ms = 0; ms <= 6000; ms += 8)
        counter.countFrame(false, ms, 123000, false);
    ASSERT_EQ("FPS: 125/125/125 - 123 KTris", counter.getText());

    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    for (const char* file : SCREENS)
    {
        SCOPED_TRACE(std::string(file) + " " + size);
        GUIEngine::Screen screen(file);
        screen.loadFromFile();
        ASSERT_TRUE(screen.isLoaded());
        // The screen becomes the current one before its widgets are added, and the counter's area
        // is asked for only after both.
        GUIEngine::setCurrentScreen(&screen);
        screen.addWidgets();
        const core::recti text = frameRateCounterArea();
        EXPECT_GT(text.getWidth(), 100);
        // A collision alone would also accept a text that sticks out of the window, so each edge
        // is compared as well.
        EXPECT_TRUE(core::recti(0, 0, c.w, c.h).isRectCollided(text) &&
                    text.UpperLeftCorner.X >= 0 && text.UpperLeftCorner.Y >= 0 && text.LowerRightCorner.X <= c.w &&
                    text.LowerRightCorner.Y <= c.h)
            << "the counter leaves the window";
        std::vector<std::pair<std::string, core::recti>> taken;
        controls(screen.getWidgets(), taken);
        for (const auto& [id, area] : taken)
        {
            core::recti overlap = text;
            // Clipping leaves the part both rectangles share. Rectangles that are apart or only
            // touch leave an area of 0.
            overlap.clipAgainst(area);
            EXPECT_EQ(0, overlap.getArea()) << "the counter lies over " << id;
        }
        // The widgets and the current-screen pointer are let go before the local screen is
        // unloaded and ends with this pass of the loop.
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
        screen.unload();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameRateCounterPlace,
                         testing::Values(Case{"en", 640, 480}, Case{"en", 1024, 768}, Case{"en", 1920, 1080}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });
