// The idle menu in a real window under X: the frames it leaves undrawn keep the picture the window
// shows, the same as a drawn frame of the same screen.
#include "guiengine/engine.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/gui_test_support.hpp"
#include "support/game_process.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

using namespace irr;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr float DT = 1.0f / 35.0f;

using GuiTest::QuietStateManager;

unsigned long drawnFrames(int n)
{
    const unsigned long before = GUIEngine::getDrawnFrameCount();
    for (int i = 0; i < n; i++)
        irr_driver->update(DT);
    return GUIEngine::getDrawnFrameCount() - before;
}
} // namespace

TEST(IdleFrameWindowTest, TheWindowKeepsShowingTheMenuWhileNoFrameIsDrawn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    // The window is read back from the X server: on a display of its own no other test's window
    // can cover it.
    TestEnv::OwnDisplay own;
    ASSERT_FALSE(own.name().empty()) << "no X server of the test's own could be started";
    TestEnv::WindowPicture window(WIDTH, HEIGHT);
    ASSERT_TRUE(window.ok());
    QuietStateManager states;
    GUIEngine::init(irr_driver->getDevice(), window.driver(), &states);
    {
        // The help page: its tabs show a square frame, nothing on it moves.
        GUIEngine::Screen screen("help1.qvrgui");
        GUIEngine::setCurrentScreen(&screen);
        screen.addWidgets();
        ASSERT_GT(screen.getWidgets().size(), 0u);

        // Two drawn frames: both buffers hold the menu.
        GUIEngine::requestRedraw();
        EXPECT_EQ(1u, drawnFrames(1));
        GUIEngine::requestRedraw();
        EXPECT_EQ(1u, drawnFrames(1));
        const std::vector<unsigned long> drawn = TestEnv::serverPicture(window.driver(), WIDTH, HEIGHT);
        ASSERT_EQ(size_t(WIDTH) * HEIGHT, drawn.size());
        // The menu, not an empty window: the skin's background, the texts and the icons.
        EXPECT_GT(std::set<unsigned long>(drawn.begin(), drawn.end()).size(), 50u);

        // Idle: nothing is drawn (unless another test's window took the focus), the window still
        // shows the same picture.
        EXPECT_LT(drawnFrames(8), 8u);
        EXPECT_TRUE(TestEnv::serverPicture(window.driver(), WIDTH, HEIGHT) == drawn) << "the idle window lost its picture";

        // A frame drawn again shows the same picture.
        GUIEngine::requestRedraw();
        EXPECT_EQ(1u, drawnFrames(1));
        EXPECT_TRUE(TestEnv::serverPicture(window.driver(), WIDTH, HEIGHT) == drawn);

        GUIEngine::setCurrentScreen(nullptr);
        screen.unload();
    }
    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    GUIEngine::Private::g_state_manager = nullptr;
    irr_driver->getDevice()->setEventReceiver(nullptr);
}
