// Test helper: runs the real game executable and closes its window through the X server.
#include "support/game_process.hpp"

#include "support/test_env.hpp"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestEnv
{
namespace
{
/** The top-level window named `name` below `window`, or 0. */
Window findWindow(Display* display, Window window, const char* name)
{
    char* window_name = nullptr;
    if (XFetchName(display, window, &window_name) && window_name)
    {
        const bool match = std::strcmp(window_name, name) == 0;
        XFree(window_name);
        if (match)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; i++)
        found = findWindow(display, children[i], name);
    if (children)
        XFree(children);
    return found;
}

/** Sends the window manager's close request (WM_DELETE_WINDOW) to the game's window. */
bool requestClose(Display* display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", True);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    // The window may go away between finding it and asking it: that is not the test's fault.
    return 0;
}
} // namespace

/** A private X server for one run: the windows of games that other tests run at the same time
 *  on the shared display would otherwise be found (and closed) too. */
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // The server must not hold the test's own output open: the test runner waits for it to
            // close, so a server left behind would make the test hang until its timeout.
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {0};
        const ssize_t n = read(fds[0], buffer, sizeof(buffer) - 1);
        close(fds[0]);
        if (n > 0)
            m_name = ":" + std::string(buffer, size_t(n)).substr(0, std::string(buffer).find('\n'));
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

GameRun runGame(const GameRunOptions& options)
{
    GameRun result;
    TempDir out_dir;
    std::unique_ptr<PrivateDisplay> private_display;
    // A server that does not answer (display numbers taken by servers starting at the same time)
    // is replaced by a new one.
    const bool watch_window = options.close_window || options.while_open;
    for (int attempt = 0; watch_window && attempt < 5; attempt++)
    {
        private_display = std::make_unique<PrivateDisplay>();
        Display* probe =
            private_display->name().empty() ? nullptr : XOpenDisplay(private_display->name().c_str());
        if (probe)
        {
            XCloseDisplay(probe);
            break;
        }
        private_display.reset();
    }
    const std::string out_file = (out_dir.path() / "output.txt").string();

    std::vector<std::string> args = {QUAVARO_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        if (options.without_display)
            unsetenv("DISPLAY");
        else if (private_display && !private_display->name().empty())
            setenv("DISPLAY", private_display->name().c_str(), 1);
        unsetenv("USERNAME");
        unsetenv("LOGNAME");
        setenv("USER", "tester", 1);
        if (!options.detect_leaks)
        {
            const char* lsan = getenv("LSAN_OPTIONS");
            const std::string value = std::string(lsan ? lsan : "") + (lsan ? ":" : "") + "detect_leaks=0";
            setenv("LSAN_OPTIONS", value.c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }

    Display* display = nullptr;
    XErrorHandler old_handler = nullptr;
    if (watch_window)
    {
        display = XOpenDisplay(private_display ? private_display->name().c_str() : nullptr);
        old_handler = XSetErrorHandler(ignoreXErrors);
    }
    Window window = 0;
    double close_at = -1.0;
    bool output_seen = false;
    int status = 0;
    while (true)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == pid)
            break;
        if (elapsed > options.timeout_seconds)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.exit_code = -2000;
            result.output = readFile(out_file);
            if (display)
            {
                XCloseDisplay(display);
                XSetErrorHandler(old_handler);
            }
            return result;
        }
        if (display && !result.window_closed)
        {
            if (!window)
            {
                window = findWindow(display, DefaultRootWindow(display), "Quavaro");
                if (window)
                {
                    result.window_seconds = elapsed;
                    close_at = elapsed + options.close_after_seconds;
                }
            }
            if (window && !options.close_after_output.empty() && !output_seen)
            {
                // The wait starts once the game has said what the test waits for.
                if (readFile(out_file).find(options.close_after_output) != std::string::npos)
                {
                    output_seen = true;
                    close_at = elapsed + options.close_after_seconds;
                }
                else
                    close_at = options.timeout_seconds + 1.0;
            }
            if (window && options.while_open)
            {
                if (options.live_output)
                    *options.live_output = readFile(out_file);
                if (options.while_open(private_display ? private_display->name() : std::string(), window,
                                       elapsed))
                    result.window_closed = requestClose(display, window);
            }
            else if (window && elapsed >= close_at)
                result.window_closed = requestClose(display, window);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (display)
    {
        // Closing flushes the connection: an error about a window that went away after the
        // close request (a game that ended on its own) arrives here and must still be ignored,
        // so the handler is put back only afterwards.
        XCloseDisplay(display);
        XSetErrorHandler(old_handler);
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exit_code = -1000 - WTERMSIG(status);
    result.output = readFile(out_file);
    return result;
}
} // namespace TestEnv
