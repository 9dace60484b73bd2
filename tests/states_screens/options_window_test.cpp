// The options in the real game's window, driven by another X client (xdotool): from the main menu
// to the options, a new resolution applied and left unconfirmed (the old size comes back after the
// countdown), applied again and kept with Escape, back to the main menu: the settings file then
// holds the kept size, which the next start uses.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
bool xdotool(const std::string& display, const std::string& args)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

/** The window's size as "WxH", or "" when it cannot be read (the window may be being replaced). */
std::string windowSize(const std::string& display_name, unsigned long window)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return "";
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes;
    std::string size;
    if (XGetWindowAttributes(display, Window(window), &attributes))
        size = std::to_string(attributes.width) + "x" + std::to_string(attributes.height);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return size;
}

size_t occurrences(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        n++;
    return n;
}

/** One step: keys sent (again every few seconds while the step is not reached: a key that arrives
 *  while a screen is being built is lost) until `reached` says the game got there. */
struct Step
{
    const char* what;
    const char* keys;
    std::function<bool(const std::string& log, const std::string& size)> reached;
    double deadline;
};
} // namespace

TEST(OptionsWindow, ANewResolutionRevertsUnconfirmedAndStaysWhenKept)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());

    auto logged = [](const char* text, size_t times) {
        return [text, times](const std::string& output, const std::string&) { return occurrences(output, text) >= times; };
    };
    auto sized = [](bool want_start_size) {
        return [want_start_size](const std::string&, const std::string& size) {
            return !size.empty() && (size == "800x600") == want_start_size;
        };
    };
    // The resolutions row: the current size, then the next one to its right; then "apply". Escape
    // keeps a new size, as "accept" does.
    const std::vector<Step> road = {
        {"the lobby", "", logged("switching to screen story_mode_lobby.qvrgui", 1), 120},
        // The first start asks about the internet (Escape) before the player is chosen.
        {"the main menu", "Escape Return", logged("switching to screen main.qvrgui", 1), 60},
        {"the video options", "Down Return", logged("switching to screen options_video.qvrgui", 1), 40},
        {"a new size", "Down Right Down Return", sized(false), 40},
        {"the old size after the countdown", "", sized(true), 90},
        {"the new size again", "Down Right Down Return", sized(false), 40},
        {"the confirmation closed", "Escape", logged("[ConfirmResolutionDialog] kept", 1), 40},
        {"back on the main menu", "Escape", logged("switching to screen main.qvrgui", 2), 40},
    };

    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--screensize", "800x600", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.timeout_seconds = 420;
    std::string output; // what the game printed so far
    options.live_output = &output;
    size_t step = 0;
    double step_started = -1.0, last_sent = -1.0;
    std::string failure, kept_size, reverted_from;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds) {
        const std::string& text = output;
        const std::string size = windowSize(display, window);
        if (step_started < 0.0)
            step_started = seconds;
        const Step& s = road[step];
        if (s.reached(text, size))
        {
            if (step == 3)
                reverted_from = size;
            if (step == 5)
                kept_size = size;
            step++;
            step_started = -1.0;
            last_sent = -1.0;
            return step == road.size();
        }
        if (seconds - step_started > s.deadline)
        {
            failure = std::string("no sign of ") + s.what + " after " + std::to_string((int)s.deadline) +
                      " s (window " + size + ")";
            return true;
        }
        // Keys are sent again only while nothing moves: a rebuild of the window can swallow them.
        if (*s.keys && (last_sent < 0.0 || seconds - last_sent > 12.0))
        {
            last_sent = seconds;
            const std::string id = std::to_string(window);
            xdotool(display, "windowfocus --sync " + id);
            xdotool(display, std::string("key --window ") + id + " --delay 400 " + s.keys);
        }
        return false;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_TRUE(failure.empty()) << failure << "\noutput:\n" << run.output;
    EXPECT_EQ(road.size(), step) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE("800x600", reverted_from);
    ASSERT_FALSE(kept_size.empty());
    const std::string config = TestEnv::decodeUtf32(TestEnv::readFile(dirs.configDir() / "config.xml"));
    const std::string w = kept_size.substr(0, kept_size.find('x')), h = kept_size.substr(kept_size.find('x') + 1);
    EXPECT_NE(std::string::npos, config.find("width=\"" + w + "\"")) << config;
    EXPECT_NE(std::string::npos, config.find("height=\"" + h + "\"")) << config;
    EXPECT_NE(std::string::npos, config.find("prev_width=\"800\"")) << config;
}
