// The tests' XTest keyboard: a connection to a server that has gone (the test's private server
// stops with the game) is closed without ending the test process; the private server repeats no keys.
#include "support/fake_keyboard.hpp"

#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
// After the test framework: Xlib's macros (None, Bool, Status) would change its names.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

TEST(FakeKeyboard, AKeyboardThatOutlivesItsServerClosesWithoutEndingTheTest)
{
    const TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    std::unique_ptr<TestEnv::FakeKeyboard> keyboard;
    bool sent = false;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--windowed", "--screensize", "640x480"};
    options.timeout_seconds = 300;
    options.detect_leaks = false; // a run whose window is closed
    options.while_open = [&](const std::string& display, unsigned long, double)
    {
        if (!keyboard)
        {
            keyboard = std::make_unique<TestEnv::FakeKeyboard>(display);
            sent = keyboard->key("Shift_L", true) && keyboard->key("Shift_L", false);
        }
        return true; // then close the window
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_EQ(0, run.exit_code) << run.output;
    ASSERT_TRUE(keyboard) << "the window never showed\n" << run.output;
    EXPECT_TRUE(keyboard->ok());
    EXPECT_TRUE(sent) << "XTest key events to the test's server";
    EXPECT_FALSE(keyboard->key("NoSuchKeyName", true));
    // The server has stopped with the game: closing must not be Xlib's fatal I/O error.
    keyboard->close();
    EXPECT_FALSE(keyboard->ok());
    EXPECT_FALSE(keyboard->key("Shift_L", true));
}

TEST(OwnDisplay, ThePrivateServerDoesNotRepeatHeldKeys)
{
    // A tap stalled between its press and release must not turn into a held, repeating key.
    const TestEnv::OwnDisplay own;
    ASSERT_FALSE(own.name().empty()) << "no private X server could be started";
    Display* display = XOpenDisplay(own.name().c_str());
    ASSERT_NE(nullptr, display) << "cannot reach " << own.name();
    XKeyboardState state{};
    XGetKeyboardControl(display, &state);
    XCloseDisplay(display);
    EXPECT_EQ(AutoRepeatModeOff, state.global_auto_repeat);
}
