// The main menu in a real window under X after idling, with the frames an idle menu leaves
// undrawn: the news line keeps moving and a key still moves the focus halo.
#include "states_screens/main_menu_screen.hpp"

#include "addons/news_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/input_manager.hpp"
#include "main_loop.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "support/game_process.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace irr;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
/** The menus' frame step: the throttled 35 frames a second, the same for every frame. */
constexpr float DT = 1.0f / 35.0f;

/** Where two pictures differ within the rows [top, bottom): how many pixels, and their mean x. */
struct Change
{
    int pixels = 0;
    double mean_x = 0.0;
};

Change changeBetween(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int top, int bottom)
{
    Change c;
    double sum_x = 0.0;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const size_t i = size_t(y) * WIDTH + x;
            if (i < a.size() && i < b.size() && a[i] != b[i])
            {
                c.pixels++;
                sum_x += x;
            }
        }
    if (c.pixels > 0)
        c.mean_x = sum_x / c.pixels;
    return c;
}

/** One menu frame as the main loop runs it: input, the GUI's update, then the drawing. */
void frame()
{
    input_manager->update(DT);
    GUIEngine::update(DT);
    irr_driver->update(DT);
}

/** Where the frames of the next `frames` steps change the rows [top, bottom), picture to picture
 *  every fifth frame: a pulse may show the same halo at two moments, not at all of them. */
Change changeOverFrames(video::IVideoDriver* driver, int frames, int top, int bottom)
{
    Change all;
    double sum_x = 0.0;
    std::vector<unsigned long> last = TestEnv::serverPicture(driver, WIDTH, HEIGHT);
    for (int i = 1; i <= frames; i++)
    {
        frame();
        if (i % 5 != 0)
            continue;
        const std::vector<unsigned long> now = TestEnv::serverPicture(driver, WIDTH, HEIGHT);
        const Change c = changeBetween(last, now, top, bottom);
        all.pixels += c.pixels;
        sum_x += c.mean_x * c.pixels;
        last = now;
    }
    if (all.pixels > 0)
        all.mean_x = sum_x / all.pixels;
    return all;
}

/** How many pixels of two pictures differ, with the first of them for the message. */
struct Difference
{
    int pixels = 0;
    int first_x = -1, first_y = -1;
};

Difference differenceBetween(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    Difference d;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
        {
            const size_t i = size_t(y) * WIDTH + x;
            if (i < a.size() && i < b.size() && a[i] == b[i])
                continue;
            if (d.pixels++ == 0)
                d.first_x = x, d.first_y = y;
        }
    return d;
}

void postKey(EKEY_CODE key, bool down)
{
    SEvent event{};
    event.EventType = EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    irr_driver->getDevice()->postEventFromUser(event);
}
/** The real main menu in a window: the managers it uses, a news message to scroll, the keyboard;
 *  all of it goes at the end of the test. */
class MainMenuIdleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        // The window is read back from the X server: on a display of its own no other test's
        // window can cover it.
        m_display.emplace();
        ASSERT_FALSE(m_display->name().empty()) << "no X server of the test's own could be started";
        m_window.emplace(WIDTH, HEIGHT);
        ASSERT_TRUE(m_window->ok());
        main_loop = new MainLoop();
        unlock_manager = new UnlockManager();
        race_manager = new RaceManager();
        news_manager = new NewsManager();
        news_manager->addNewsMessage(L"A new track in the hills: the meadow loop is open for races");
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        UserConfigParams::m_internet_status = 2;
        GUIEngine::init(irr_driver->getDevice(), m_window->driver(), StateManager::get());
        m_up = true;
    }
    void TearDown() override
    {
        if (!m_up)
            return;
        GUIEngine::ModalDialog::dismiss();
        StateManager::get()->resetActivePlayers();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::EventHandler::deallocate();
        irr_driver->getDevice()->setEventReceiver(nullptr);
        delete input_manager;
        input_manager = nullptr;
        delete news_manager;
        news_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete main_loop;
        main_loop = nullptr;
        UserConfigParams::m_internet_status.revertToDefaults();
    }
    video::IVideoDriver* driver() const { return m_window->driver(); }

    // Declared first, so that it goes after the window.
    std::optional<TestEnv::OwnDisplay> m_display;
    std::optional<TestEnv::WindowPicture> m_window;
    bool m_up = false;
};
} // namespace

TEST_F(MainMenuIdleWindowTest, AfterIdlingTheNewsLineMovesAndAKeyMovesTheFocusHalo)
{
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    auto* top = MainMenuScreen::getInstance()->getWidget<GUIEngine::RibbonWidget>("menu_toprow");
    ASSERT_NE(nullptr, top);
    ASSERT_EQ("new", top->getSelectionIDString(0));

    // Two seconds of idle menu frames.
    for (int i = 0; i < 70; i++)
        frame();

    // The news line at the bottom (the lowest twelfth of the window) still moves.
    const Change news = changeOverFrames(driver(), 20, HEIGHT * 11 / 12, HEIGHT);
    EXPECT_GT(news.pixels, 50) << "the news line stands still after idling";

    // The halo pulses under the first entry of the top row (rows from a fifth to three fifths of
    // the height): the changes centre on the left half.
    const Change before = changeOverFrames(driver(), 35, HEIGHT / 5, HEIGHT * 3 / 5);
    ASSERT_GT(before.pixels, 0) << "the focus halo does not pulse";
    EXPECT_LT(before.mean_x, WIDTH / 2.0);

    // The right arrow: the focus moves to the second entry, and the pulse with it.
    postKey(KEY_RIGHT, true);
    postKey(KEY_RIGHT, false);
    frame();
    EXPECT_EQ("multiplayer", top->getSelectionIDString(0)) << "the key did not move the focus";
    const Change after = changeOverFrames(driver(), 35, HEIGHT / 5, HEIGHT * 3 / 5);
    ASSERT_GT(after.pixels, 0) << "no halo pulses after the key";
    EXPECT_GT(after.mean_x, before.mean_x + WIDTH / 10.0) << "the halo did not follow the focus";
}

TEST_F(MainMenuIdleWindowTest, AFrameDrawnInPartsShowsWhatTheWholeFrameWouldShow)
{
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    for (int i = 0; i < 5; i++)
        frame();

    // Steps of a tenth of a second: the news line moves 7 pixels in each, and the halo, whose
    // steps are as long, is drawn at its new size in each step where its size changes. Each
    // picture of the window is compared with the same moment drawn whole (a redraw asked, no time
    // passing): the parts drawn over the last frame must leave nothing of it where the window
    // changed and change nothing elsewhere.
    constexpr float STEP = 0.1f;
    int in_parts = 0;
    for (int i = 0; i < 12; i++)
    {
        const unsigned long parts_before = GUIEngine::getPartFrameCount();
        input_manager->update(STEP);
        GUIEngine::update(STEP);
        irr_driver->update(STEP);
        if (GUIEngine::getPartFrameCount() == parts_before)
            continue;
        in_parts++;
        const std::vector<unsigned long> in_steps = TestEnv::serverPicture(driver(), WIDTH, HEIGHT);
        GUIEngine::requestRedraw();
        irr_driver->update(0.0f);
        const std::vector<unsigned long> whole = TestEnv::serverPicture(driver(), WIDTH, HEIGHT);
        ASSERT_EQ(size_t(WIDTH) * HEIGHT, whole.size());
        const Difference d = differenceBetween(in_steps, whole);
        EXPECT_EQ(0, d.pixels) << "step " << i << ": the frame drawn in parts differs from the whole frame, first at "
                               << d.first_x << ", " << d.first_y;
    }
    // After each whole frame the next moving news line is drawn in parts.
    EXPECT_GE(in_parts, 10) << "the moving news line did not get frames drawn in parts";
}
