// Tests that making the game's window never leaves its X server without a client: under a server
// that ends at its first reset (which an X server does when its last client leaves) the window
// still opens.
#include "graphics/irr_driver.hpp"
#include "graphics/window_close_watch.hpp"
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
/** A private Xvfb started with "-terminate": it ends instead of resetting itself, so a moment
 *  without a client shows as a server that is gone. */
class TerminatingXServer : public TestEnv::PrivateDisplay
{
public:
    TerminatingXServer() : TestEnv::PrivateDisplay({"-terminate"}) {}
};

/** Opens and closes a connection of its own, as the engine's video-mode query does. */
bool connectOnce()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
} // namespace

TEST(XServerHold, AHeldConnectionKeepsTheServerWhenAnotherClientLeaves)
{
    TerminatingXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    TestEnv::ScopedEnv display("DISPLAY", server.name());
    {
        WindowCloseWatch::ServerHold hold;
        ASSERT_TRUE(hold.connected());
        ASSERT_TRUE(connectOnce());
        // The screen size comes through the held connection.
        int width = 0, height = 0;
        EXPECT_TRUE(WindowCloseWatch::screenSize(&width, &height));
        EXPECT_EQ(1280, width);
        EXPECT_EQ(1024, height);
        // The server saw the other client leave while the hold was there: it is still serving.
        EXPECT_TRUE(connectOnce());
        EXPECT_TRUE(server.running());
    }
    // Without the hold, the last client leaving ends this server: what the hold prevented.
    EXPECT_TRUE(server.endsWithin(60)) << "the server did not end at its reset";
}

TEST(XServerHold, WithoutADisplayNothingIsHeld)
{
    TestEnv::ScopedEnv display("DISPLAY", std::nullopt);
    WindowCloseWatch::ServerHold hold;
    EXPECT_FALSE(hold.connected());
    int width = 0, height = 0;
    EXPECT_FALSE(WindowCloseWatch::screenSize(&width, &height));
}

TEST(XServerHoldDeath, TheWindowOpensOnAServerThatEndsAtItsFirstReset)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window is made in a process of its own: without the hold the engine cannot open the
    // window on the ended server, and the game ends there.
    EXPECT_EXIT(
        {
            TerminatingXServer server;
            if (server.name().empty())
                std::_Exit(3);
            setenv("DISPLAY", server.name().c_str(), 1);
            TestEnv::LeakCheckOff mesa;
            TestEnv::startFileManager(/*with_file_manager*/ false);
            irr_driver->initDevice();
            const bool window = irr_driver->getVideoDriver()->getDriverType() == irr::video::EDT_OPENGL;
            // The window's own connection keeps the server now.
            const bool kept = server.running() && connectOnce() && server.running();
            server.stop();
            std::_Exit(window && kept ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
