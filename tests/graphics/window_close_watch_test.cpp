// The close watch of the game's window against a real X server: close requests from the window
// manager, other clients' messages left in place, and a window destroyed by another client.
#include "graphics/window_close_watch.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
/** A window of its own connection (the game's side) and a second connection (the window
 *  manager's or another client's side). */
class WindowCloseWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        m_game = openDisplay();
        m_other = openDisplay();
        ASSERT_NE(nullptr, m_game) << "no connection to the X server within 20 s";
        ASSERT_NE(nullptr, m_other) << "no connection to the X server within 20 s";
        WindowCloseWatch::installErrorHandlers();
        WindowCloseWatch::reset();
        m_window = XCreateSimpleWindow(m_game, DefaultRootWindow(m_game), 0, 0, 64, 48, 0, 0, 0);
        XSelectInput(m_game, m_window, KeyPressMask);
        XMapWindow(m_game, m_window);
        XSync(m_game, False);
        WindowCloseWatch::setWindow(m_game, m_window);
    }
    void TearDown() override
    {
        WindowCloseWatch::setWindow(nullptr, 0);
        WindowCloseWatch::reset();
        if (m_other)
            XCloseDisplay(m_other);
        if (m_game)
            XCloseDisplay(m_game);
    }

    /** A connection to the test's X server. A busy server now and then refuses a connection
     *  made right after others closed; it is tried again for up to 20 s. */
    static Display* openDisplay()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Display* display = XOpenDisplay(nullptr);
        while (!display && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            display = XOpenDisplay(nullptr);
        }
        return display;
    }

    /** Sends a client message of `type` (with `data0`) to the game's window from the other
     *  connection, and waits until the server has handled it. */
    void sendMessage(const char* type, const char* data0)
    {
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(m_other, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_other, data0, False));
        XSendEvent(m_other, m_window, False, NoEventMask, &event);
        XSync(m_other, False);
    }

    /** Polls until the watch reports a close, for at most `tries` polls of the game's side
     *  (each reads what the server has sent so far; a round trip makes sure all of it came). */
    bool pollUntilClosed(int tries = 50)
    {
        for (int i = 0; i < tries; i++)
        {
            XSync(m_game, False);
            if (WindowCloseWatch::poll())
                return true;
        }
        return false;
    }

    Display* m_game = nullptr;
    Display* m_other = nullptr;
    Window m_window = 0;
};
} // namespace

TEST_F(WindowCloseWatchTest, ACloseRequestIsNoticedAndOtherClientMessagesStayQueuedInOrder)
{
    sendMessage("QUAVARO_TEST_FIRST", "PRIMARY");
    sendMessage("WM_PROTOCOLS", "WM_DELETE_WINDOW");
    sendMessage("QUAVARO_TEST_SECOND", "SECONDARY");
    EXPECT_TRUE(pollUntilClosed());
    EXPECT_FALSE(WindowCloseWatch::windowLost());

    // The engine still gets the other messages, first one first.
    XSync(m_game, False);
    XEvent event;
    ASSERT_TRUE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
    EXPECT_EQ(XInternAtom(m_game, "QUAVARO_TEST_FIRST", False), event.xclient.message_type);
    ASSERT_TRUE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
    EXPECT_EQ(XInternAtom(m_game, "QUAVARO_TEST_SECOND", False), event.xclient.message_type);
    EXPECT_FALSE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
}

TEST_F(WindowCloseWatchTest, ACloseRequestNotYetReadIsNoticedWhetherOrNotOtherEventsWait)
{
    // The game's side reads nothing itself here: the watch must take the request from the
    // connection, with nothing queued before it and behind a message already queued. The
    // server sends it as soon as it has handled it, so a few polls are enough; every poll reads.
    auto poll_until_closed = []
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!WindowCloseWatch::poll())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    EXPECT_FALSE(WindowCloseWatch::poll()); // nothing sent yet
    sendMessage("WM_PROTOCOLS", "WM_DELETE_WINDOW");
    EXPECT_TRUE(poll_until_closed()) << "no close noticed within 10 s with nothing queued";

    WindowCloseWatch::reset();
    sendMessage("QUAVARO_TEST_FIRST", "PRIMARY");
    XSync(m_game, False); // queued on the game's side
    sendMessage("WM_PROTOCOLS", "WM_DELETE_WINDOW");
    EXPECT_TRUE(poll_until_closed()) << "no close noticed within 10 s behind a queued message";
    XEvent event;
    ASSERT_TRUE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
    EXPECT_EQ(XInternAtom(m_game, "QUAVARO_TEST_FIRST", False), event.xclient.message_type);
    EXPECT_FALSE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
}

TEST_F(WindowCloseWatchTest, OtherMessagesAndKeysAreNoCloseAndAreLeftForTheEngine)
{
    // WM_PROTOCOLS with another protocol (a ping) is not a close request either.
    sendMessage("WM_PROTOCOLS", "_NET_WM_PING");
    sendMessage("QUAVARO_TEST_FIRST", "WM_DELETE_WINDOW");
    XSync(m_game, False);
    EXPECT_FALSE(WindowCloseWatch::poll());
    EXPECT_FALSE(WindowCloseWatch::poll());
    XEvent event;
    EXPECT_TRUE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
    EXPECT_TRUE(XCheckTypedWindowEvent(m_game, m_window, ClientMessage, &event));
}

TEST_F(WindowCloseWatchTest, AWindowDestroyedByAnotherClientEndsTheGameInsteadOfTheProcess)
{
    XDestroyWindow(m_other, m_window);
    XSync(m_other, False);
    // The game goes on drawing into the window before it notices: the error reaches the game's
    // handler, which keeps the process alive.
    const int errors = WindowCloseWatch::errorCount();
    XClearWindow(m_game, m_window);
    XSync(m_game, False);
    EXPECT_GT(WindowCloseWatch::errorCount(), errors);
    EXPECT_TRUE(pollUntilClosed());
    EXPECT_TRUE(WindowCloseWatch::windowLost());
}

TEST_F(WindowCloseWatchTest, AnErrorAboutAnotherResourceMakesTheWatchAskWhetherTheWindowStillExists)
{
    // An error on another window (as the OpenGL drawable made for the window would give) only
    // leads to a check: the game's own window is still there.
    const Window other = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 0, 0, 8, 8, 0, 0, 0);
    XSync(m_other, False);
    XDestroyWindow(m_other, other);
    XSync(m_other, False);
    XClearWindow(m_game, other);
    XSync(m_game, False);
    EXPECT_FALSE(WindowCloseWatch::poll());
    EXPECT_FALSE(WindowCloseWatch::windowLost());

    // Once the window is gone too, the next such error and poll tell so, even when its
    // destruction was not reported as an event to the game.
    XSelectInput(m_game, m_window, NoEventMask);
    XSync(m_game, False);
    XDestroyWindow(m_other, m_window);
    XSync(m_other, False);
    XClearWindow(m_game, other);
    XSync(m_game, False);
    EXPECT_TRUE(WindowCloseWatch::poll());
    EXPECT_TRUE(WindowCloseWatch::windowLost());
}
