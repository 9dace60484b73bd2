// Test helper: runs the real game executable and closes its window through the X server.
#include "support/game_process.hpp"

#include "support/test_env.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestEnv
{
namespace
{
/** The call stacks of every thread of the running process `pid`, written by gdb (when installed)
 *  into `file` and returned with a heading; gdb is given two minutes. */
std::string gameStacks(pid_t pid, const std::filesystem::path& file)
{
    if (std::system("command -v gdb >/dev/null 2>&1") != 0)
        return "\n(no call stacks of the game: gdb is not installed)\n";
    const std::string command = "timeout 120 gdb -nx -batch -p " + std::to_string(pid) +
                                " -ex 'thread apply all bt' >'" + file.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return "\n--- call stacks of the game at the time-out (gdb status " + std::to_string(status) + ") ---\n" +
           readFile(file.string()) + "--- end of the call stacks ---\n";
}

/** The process id the window's owner wrote into _NET_WM_PID, or 0. */
long windowPid(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

/** The top-level window named `name` below `window`, or 0. A window that names its process
 *  (_NET_WM_PID) must name `pid`: another game's window on the same display is not this one's. */
Window findWindow(Display* display, Window window, const char* name, pid_t pid)
{
    char* window_name = nullptr;
    if (XFetchName(display, window, &window_name) && window_name)
    {
        const bool match = std::strcmp(window_name, name) == 0;
        XFree(window_name);
        if (match)
        {
            const long owner = windowPid(display, window);
            if (owner == 0 || owner == long(pid))
                return window;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; i++)
        found = findWindow(display, children[i], name, pid);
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

PrivateDisplay::PrivateDisplay(const std::vector<std::string>& extra_options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp",
                                      // No auto-repeat. A key that a test taps with xdotool stays
                                      // one press even when the loaded machine stalls xdotool
                                      // between the press and the release for longer than the
                                      // repeat delay (the menus would move on by a repeated key
                                      // the test never sent).
                                      "-r"};
    words.insert(words.end(), extra_options.begin(), extra_options.end());
    m_pid = fork();
    if (m_pid == 0)
    {
        // The server ends with the process that started it, also when that process ends
        // without the destructor (a failed test, a death test's child).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The server must not hold the test's own output open: the test runner waits for it to
        // close, so a server left behind would make the test hang until its timeout.
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it listens; a server that does not start
    // within the deadline is given up (the caller tries another).
    std::string number;
    pollfd wait_fd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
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

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

bool PrivateDisplay::running()
{
    if (m_pid <= 0)
        return false;
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
    {
        m_pid = -1;
        return false;
    }
    return true;
}

bool PrivateDisplay::endsWithin(int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !running();
}

void PrivateDisplay::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

OwnDisplay::OwnDisplay()
{
    if (const char* display = std::getenv("DISPLAY"))
    {
        m_had_display = true;
        m_saved = display;
    }
    // Servers starting at the same time may race for a display number: the loser ends, and a
    // new one is started.
    for (int attempt = 0; attempt < 3 && m_name.empty(); attempt++)
    {
        m_server = std::make_unique<PrivateDisplay>();
        if (!m_server->name().empty() && m_server->running())
            m_name = m_server->name();
    }
    if (!m_name.empty())
        setenv("DISPLAY", m_name.c_str(), 1);
}

OwnDisplay::~OwnDisplay()
{
    if (m_had_display)
        setenv("DISPLAY", m_saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string testTrackDir()
{
    return (std::filesystem::path(fixturesDir()) / "tracks" / TEST_TRACK).string() + "/";
}

std::vector<std::string> testTrackArgs()
{
    return {"--trackdir", testTrackDir()};
}

bool setKeyRepeat(const std::string& display, bool on)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XKeyboardControl control;
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(connection, KBAutoRepeatMode, &control);
    // The request is done once the server answered one sent after it.
    XSync(connection, False);
    XCloseDisplay(connection);
    return true;
}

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
            if (private_display->running())
                break;
        }
        private_display.reset();
    }
    const std::string out_file = (out_dir.path() / "output.txt").string();

    std::vector<std::string> args = {TestEnv::gameBinary()};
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
    const std::string display_name = private_display ? private_display->name() : std::string();
    // The game's current window: looked for again until it shows and after it closed or was
    // replaced (a change of video mode opens a new one).
    Window window = 0;
    double next_window_search = 0.0;
    double close_at = -1.0;
    bool close_wanted = false;
    double next_close_request = 0.0;
    bool output_seen = false;
    // The game's output so far, read a piece at a time: the window tests poll every 20 ms, and a
    // race with the kart's reports writes hundreds of kilobytes, which read whole on every poll
    // took the loaded machine's time from the game.
    std::string own_output;
    std::string& output = options.live_output ? *options.live_output : own_output;
    output.clear();
    std::ifstream output_file;
    const auto readMore = [&]()
    {
        if (!output_file.is_open())
        {
            output_file.open(out_file, std::ios::binary);
            if (!output_file.is_open())
                return;
        }
        output_file.clear(); // past the end of what was there last time
        char buffer[65536];
        while (output_file.read(buffer, sizeof(buffer)) || output_file.gcount() > 0)
            output.append(buffer, size_t(output_file.gcount()));
    };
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
            // Where every thread of the game stood when the test gave up: a game that hangs
            // shows where, one that was only slow shows a frame being drawn.
            const std::string stacks = gameStacks(pid, out_dir.path() / "stacks.txt");
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.exit_code = -2000;
            result.output = readFile(out_file) + stacks;
            if (!watch_window)
                result.waited_for = "the game to end";
            else if (!display)
                result.waited_for = "a connection to the test's X server";
            else if (!window && result.windows_seen == 0)
                result.waited_for = "the game's window to show";
            else if (!close_wanted && !options.close_after_output.empty() && !output_seen)
                result.waited_for = "the output \"" + options.close_after_output + "\"";
            else if (!close_wanted)
                result.waited_for = "the test to ask for the close";
            else
                result.waited_for = "the game to end after " + std::to_string(result.close_requests) +
                                    " close requests";
            if (display)
            {
                XCloseDisplay(display);
                XSetErrorHandler(old_handler);
            }
            return result;
        }
        if (display && elapsed >= next_window_search)
        {
            // Cheap enough to repeat: a walk over a handful of windows on a private server.
            const Window found = findWindow(display, DefaultRootWindow(display), "Quavaro", pid);
            next_window_search = elapsed + (found ? 0.25 : 0.02);
            if (found && found != window)
            {
                if (result.windows_seen == 0)
                {
                    result.window_seconds = elapsed;
                    close_at = elapsed + options.close_after_seconds;
                }
                result.windows_seen++;
                // A new window has not been asked yet.
                next_close_request = elapsed;
            }
            window = found;
        }
        if (display && window && !close_wanted)
        {
            if (!options.close_after_output.empty() && !output_seen)
            {
                // The wait starts once the game has said what the test waits for.
                readMore();
                if (output.find(options.close_after_output) != std::string::npos)
                {
                    output_seen = true;
                    close_at = elapsed + options.close_after_seconds;
                }
            }
            if (options.while_open)
            {
                if (options.live_output)
                    readMore();
                close_wanted = options.while_open(display_name, window, elapsed);
            }
            else if (options.close_window && (options.close_after_output.empty() || output_seen))
                close_wanted = elapsed >= close_at;
        }
        // A close request can be lost (sent before the game watched its window, or to a window
        // that was being replaced): it is sent again every second until the game has ended.
        if (display && window && close_wanted && elapsed >= next_close_request)
        {
            if (requestClose(display, window))
            {
                result.window_closed = true;
                result.close_requests++;
            }
            next_close_request = elapsed + 1.0;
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
