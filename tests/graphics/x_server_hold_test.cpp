// Tests that making the game's window never leaves its X server without a client: under a server
// that ends at its first reset (which an X server does when its last client leaves) the window
// still opens.
#include "graphics/irr_driver.hpp"
#include "graphics/window_close_watch.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A private Xvfb started with "-terminate": it ends instead of resetting itself, so a moment
 *  without a client shows as a server that is gone. Ends with its owner (also when a failed
 *  start of the window ends the test's process). */
class TerminatingXServer
{
public:
    TerminatingXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            // The server must not hold the test's output open (the runner waits for it).
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-terminate", "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait_fd{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            if (poll(&wait_fd, 1, 200) <= 0)
                continue;
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break; // the server ended without a display
            number.append(buffer, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos)
            m_name = ":" + number.substr(0, number.find('\n'));
    }
    ~TerminatingXServer() { stop(); }

    /** The display name, empty when the server did not start. */
    const std::string& name() const { return m_name; }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }

    /** Whether the server ends within `seconds` (it does at its first reset). */
    bool endsWithin(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !running();
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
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
