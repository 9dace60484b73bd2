// Tests of the logger: line format, colours, level filtering and routing to console and log file.
#include "config/user_config.hpp"
#include "support/test_env.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Drives the logger through its static interface and compares what reaches standard output and the
// log file with exact text. The logger's settings and its open file are global, so the fixture
// saves the settings, sets known ones before a test, and afterwards closes the file and puts the
// settings back. Most checks run a lambda under console() to collect its output, and the file is
// read back once it has been closed or the writing process has exited. Fatal messages end the
// process, so they run in a death test's child process.
const char ESC = 27;

/** Keeps the logger's global state per test and starts from known settings. */
class LogTest : public testing::Test
{
protected:
    // The starting minimum, LL_VERBOSE, drops level 0, so tests that log at level 0 lower it to
    // LL_DEBUG themselves. Colours are off, which lets most expected lines be plain text.
    void SetUp() override
    {
        m_saved_level = Log::m_min_log_level;
        m_saved_colors = Log::m_no_colors;
        m_saved_console = UserConfigParams::m_log_errors_to_console;
        Log::m_min_log_level = Log::LL_VERBOSE;
        Log::m_no_colors = true;
        UserConfigParams::m_log_errors_to_console = true;
    }
    void TearDown() override
    {
        // Closes a file the test may have left open, even after a failed assertion, before m_dir
        // is destroyed along with the fixture. The open file is global and would otherwise receive
        // the next test's lines.
        Log::closeOutputFiles();
        Log::m_min_log_level = m_saved_level;
        Log::m_no_colors = m_saved_colors;
        UserConfigParams::m_log_errors_to_console = m_saved_console;
    }

    // Returns only what f writes to standard output. GoogleTest allows one stdout capture at a
    // time, so calls must not be nested.
    template <typename F> static std::string console(F&& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    std::string logPath() const { return (m_dir.path() / "stdout.log").string(); }
    std::string logFile() const { return TestEnv::readFile(logPath()); }

    TestEnv::TempDir m_dir;

private:
    // SetUp() overwrites these three before the test body runs, so TearDown() restores the real
    // earlier values and not these initial ones.
    int m_saved_level = 1;
    bool m_saved_colors = false;
    bool m_saved_console = true;
};

// Lets the tables pick a logging call by number. Fatal is left out because it ends the process,
// and a number outside 0 to 4 logs nothing. The text goes through "%s", so a percent sign in it is
// not read as a format.
void logAt(int level, const char* component, const char* text)
{
    switch (level)
    {
    case 0:
        Log::debug(component, "%s", text);
        break;
    case 1:
        Log::verbose(component, "%s", text);
        break;
    case 2:
        Log::info(component, "%s", text);
        break;
    case 3:
        Log::warn(component, "%s", text);
        break;
    case 4:
        Log::error(component, "%s", text);
        break;
    }
}
} // namespace

TEST_F(LogTest, EachLevelHasItsPrefix)
{
    // Without this, the fixture's minimum would drop the level 0 row and its output would be
    // empty.
    Log::m_min_log_level = Log::LL_DEBUG;
    struct Case
    {
        int level;
        const char* expected;
    };
    // The lowest level prints as "verbose" and the next one as "debug".
    const Case cases[] = {
        {0, "[verbose] FileManager: hello\n"}, {1, "[debug  ] FileManager: hello\n"},
        {2, "[info   ] FileManager: hello\n"}, {3, "[warn   ] FileManager: hello\n"},
        {4, "[error  ] FileManager: hello\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Level names are padded to seven characters inside the brackets, e.g. "warn" plus three
        // spaces, so the component starts in the same column for each level here.
        EXPECT_EQ(c.expected, console([&] { logAt(c.level, "FileManager", "hello"); }));
    }
}

TEST_F(LogTest, FormatsArguments)
{
    EXPECT_EQ("[info   ] main: 3 karts on 'jungle', 1.50 s\n",
              console([] { Log::info("main", "%d karts on '%s', %.2f s", 3, "jungle", 1.5); }));
    // A format that ends with a newline yields an empty line after the message.
    EXPECT_EQ("[info   ] main: a\n\n", console([] { Log::info("main", "a\n"); }));
    // With an empty component and message, the prefix, the separator and the newline are still
    // written.
    EXPECT_EQ("[warn   ] : \n", console([] { Log::warn("", "%s", ""); }));
}

TEST_F(LogTest, MinimumLevelDropsLowerLevels)
{
    struct Case
    {
        int min_level;
        int level;
        bool written;
    };
    // The minimum is inclusive: minimum 3 drops level 2 but writes level 3. Minimum 5 drops even
    // level 4, the error level.
    const Case cases[] = {
        {1, 0, false}, {1, 1, true}, {0, 0, true}, {3, 2, false}, {3, 3, true}, {5, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "min " << c.min_level << " level " << c.level);
        Log::m_min_log_level = c.min_level;
        EXPECT_EQ(c.written, !console([&] { logAt(c.level, "T", "x"); }).empty());
    }
}

TEST_F(LogTest, ColouredLinesUseTheLevelsSequence)
{
    Log::m_no_colors = false;
    Log::m_min_log_level = Log::LL_DEBUG;
    // The reset sequence carries the line's newline after it, so the expected text below adds
    // none. Level 3 gives ESC, "[2;31m[warn   ] C: m", ESC, "[0;;m" and then the newline.
    const std::string reset = std::string(1, ESC) + "[0;;m\n";
    struct Case
    {
        int level;
        std::string start;
    };
    const Case cases[] = {
        {0, std::string(1, ESC) + "[2;37m[verbose]"}, {1, std::string(1, ESC) + "[2;37m[debug  ]"},
        {2, std::string(1, ESC) + "[0m[info   ]"},    {3, std::string(1, ESC) + "[2;31m[warn   ]"},
        {4, std::string(1, ESC) + "[1;31m[error  ]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(c.start + " C: m" + reset, console([&] { logAt(c.level, "C", "m"); }));
    }
}

TEST_F(LogTest, NoEscapeByteWhenColoursAreOff)
{
    Log::m_min_log_level = Log::LL_DEBUG;
    const std::string out = console(
        []
        {
            for (int level = 0; level <= 4; level++)
                logAt(level, "C", "message");
            Log::setTerminalColor(Log::LL_ERROR);
            Log::resetTerminalColor();
        });
    EXPECT_EQ(std::string::npos, out.find(ESC)) << out;
    // Five newlines come from the five messages and the sixth from resetTerminalColor(), which
    // still ends the line when colours are off. setTerminalColor() adds nothing.
    EXPECT_EQ(6, std::count(out.begin(), out.end(), '\n'));
}

TEST_F(LogTest, TerminalColourSequences)
{
    Log::m_no_colors = false;
    EXPECT_EQ(std::string(1, ESC) + "[1;31m", console([] { Log::setTerminalColor(Log::LL_FATAL); }));
    EXPECT_EQ(std::string(1, ESC) + "[0m", console([] { Log::setTerminalColor(Log::LL_INFO); }));
    // The value 6 is made by a cast and gets a sequence of its own, unlike LL_FATAL above, which
    // shares the one for errors.
    EXPECT_EQ(std::string(1, ESC) + "[1;29m", console([] { Log::setTerminalColor(Log::LogLevel(6)); }));
    EXPECT_EQ(std::string(1, ESC) + "[0;;m\n", console([] { Log::resetTerminalColor(); }));
    Log::m_no_colors = true;
    EXPECT_EQ("", console([] { Log::setTerminalColor(Log::LL_WARN); }));
    EXPECT_EQ("\n", console([] { Log::resetTerminalColor(); }));
}

TEST_F(LogTest, RoutingBetweenConsoleAndFile)
{
    struct Case
    {
        bool file_open;
        bool log_errors;
        int level;
        bool on_console;
        bool in_file;
    };
    // Without a file, lines go to the console whatever log_errors says. With a file open the file
    // gets the line too, and log_errors decides only about the low levels: when it is false,
    // levels 1 and 2 leave the console while 3 and 4 stay on it.
    const Case cases[] = {
        {false, true, 2, true, false}, {false, false, 2, true, false}, {false, false, 3, true, false},
        {true, true, 1, true, true},   {true, true, 2, true, true},    {true, true, 3, true, true},
        {true, false, 1, false, true}, {true, false, 2, false, true},  {true, false, 3, true, true},
        {true, false, 4, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "file " << c.file_open << " log_errors " << c.log_errors << " level " << c.level);
        if (c.file_open)
            Log::openOutputFiles(logPath());
        UserConfigParams::m_log_errors_to_console = c.log_errors;
        const std::string out = console([&] { logAt(c.level, "Route", "line"); });
        // Closing ends the writing before logFile() reads, and makes sure a following row without
        // a file starts with none open.
        Log::closeOutputFiles();

        const std::string line =
            c.level == 1
                ? "[debug  ] Route: line\n"
                : (c.level == 2 ? "[info   ] Route: line\n"
                                : (c.level == 3 ? "[warn   ] Route: line\n" : "[error  ] Route: line\n"));
        EXPECT_EQ(c.on_console ? line : "", out);
        if (c.file_open)
        {
            EXPECT_EQ(c.in_file ? line : "", logFile());
        }
    }
}

TEST_F(LogTest, FileNeverHoldsEscapesAndOnlyLinesAfterOpening)
{
    // Colours are on, so the console lines carry escapes; the file must still get the plain
    // prefix.
    Log::m_no_colors = false;
    console(
        [&]
        {
            Log::info("main", "before");
            Log::openOutputFiles(logPath());
            Log::warn("main", "during %d", 1);
            Log::closeOutputFiles();
            Log::info("main", "after");
        });
    EXPECT_EQ("[warn   ] main: during 1\n", logFile());
}

TEST_F(LogTest, ReopeningTruncatesTheFile)
{
    Log::openOutputFiles(logPath());
    console([] { Log::info("main", "first run"); });
    // Opened again without a close in between: the new opening must replace the old file, leaving
    // only the second line.
    Log::openOutputFiles(logPath());
    console([] { Log::info("main", "second run"); });
    Log::closeOutputFiles();
    EXPECT_EQ("[info   ] main: second run\n", logFile());
}

TEST_F(LogTest, UnopenableLogFileKeepsTheConsole)
{
    const std::string bad = (m_dir.path() / "missing-folder" / "stdout.log").string();
    // With this off, an info line would skip the console if a file counted as open. Its appearance
    // below shows that the failed opening left the logger in console mode.
    UserConfigParams::m_log_errors_to_console = false;
    const std::string out = console(
        [&]
        {
            // Opened inside the capture because the error message it prints is part of the
            // expected output.
            Log::openOutputFiles(bad);
            Log::info("main", "still here");
        });
    EXPECT_EQ(nullptr, Log::m_file_stdout);
    EXPECT_EQ("[error  ] main: Can not open log file '" + bad + "'. Writing to stdout instead.\n" +
                  "[info   ] main: still here\n",
              out);
}

TEST_F(LogTest, ClosingTwiceOrNeverOpenedDoesNothing)
{
    Log::closeOutputFiles();
    EXPECT_EQ(nullptr, Log::m_file_stdout);
    Log::openOutputFiles(logPath());
    ASSERT_NE(nullptr, Log::m_file_stdout);
    Log::closeOutputFiles();
    Log::closeOutputFiles();
    EXPECT_EQ(nullptr, Log::m_file_stdout);
    EXPECT_EQ("[info   ] main: console only\n", console([] { Log::info("main", "console only"); }));
}

TEST_F(LogTest, LongMessageWithManyArgumentsReachesBothOutputs)
{
    const std::string long_text(5000, 'k');
    Log::openOutputFiles(logPath());
    const std::string out = console(
        [&]
        {
            // The short arguments after the long string show that the later ones are still read
            // correctly. 2.25 lies exactly halfway, so "%5.1f" rounds it to the even digit, 2.2,
            // and pads it to five characters.
            Log::warn("Kart", "%s|%d|%u|%ld|%c|%5.1f|%x|%s|%d|%s|%d|%s", long_text.c_str(), -7, 8u,
                      1234567890123L, 'q', 2.25, 255, "mid", 42, long_text.c_str(), 0, "end");
        });
    Log::closeOutputFiles();
    const std::string expected =
        "[warn   ] Kart: " + long_text + "|-7|8|1234567890123|q|  2.2|ff|mid|42|" + long_text + "|0|end\n";
    EXPECT_EQ(expected, out);
    EXPECT_EQ(expected, logFile());
}

TEST_F(LogTest, MessagesAroundTheFormatBufferSizeKeepEveryCharacter)
{
    // Messages are formatted into a 512-byte buffer first; the lengths around its size must come
    // out whole, with the last character in place (not cut or replaced by a NUL).
    for (size_t length : {511u, 512u, 513u})
    {
        SCOPED_TRACE(length);
        // One character short, as the 'Z' below completes the length. 511 characters and the
        // terminating NUL fill 512 bytes exactly; 512 characters are the first that do not fit.
        std::string text(length - 1, 'm');
        text += 'Z'; // a distinct last character shows any cut at the end
        Log::openOutputFiles(logPath());
        const std::string out = console([&] { Log::warn("Buf", "%s", text.c_str()); });
        Log::closeOutputFiles();
        const std::string line = "[warn   ] Buf: " + text + "\n";
        EXPECT_EQ(line, out);
        EXPECT_EQ(line, logFile());
        EXPECT_EQ(std::string::npos, out.find('\0'));
    }
}

TEST_F(LogTest, ConsoleLinesGoToStandardOutputOnly)
{
    // Standard error has its own capture, so it can stay active while console() captures standard
    // output.
    testing::internal::CaptureStderr();
    const std::string out = console([] { Log::error("main", "to stdout"); });
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("[error  ] main: to stdout\n", out);
}

using LogDeathTest = LogTest;

// GoogleTest runs suites whose names end in DeathTest before the others. EXPECT_EXIT runs its
// block in a child process, so the parent's logger settings stay as they were and the message is
// checked through the file the child leaves.
TEST_F(LogDeathTest, FatalWritesItsLineAndExitsWithOne)
{
    const std::string path = logPath();
    EXPECT_EXIT(
        {
            Log::openOutputFiles(path);
            Log::fatal("QVRConfig", "Missing default value for '%s'.", "max-speed");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ("[fatal  ] QVRConfig: Missing default value for 'max-speed'.\n", logFile());
}

TEST_F(LogDeathTest, FatalStillWritesAtTheHighestMinimumLevel)
{
    const std::string path = logPath();
    EXPECT_EXIT(
        {
            Log::m_min_log_level = Log::LL_FATAL;
            Log::openOutputFiles(path);
            Log::error("main", "dropped");
            Log::fatal("main", "stop");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ("[fatal  ] main: stop\n", logFile());
}

// Uses no fixture, because LogTest's SetUp() would replace the defaults. When other tests ran
// earlier in the same process, it relies on their TearDown() having restored the settings.
TEST(LogDefaults, VerboseMinimumColoursOnNoFile)
{
    // What the game starts with before the command line and the file manager change anything.
    EXPECT_EQ(Log::LL_VERBOSE, Log::m_min_log_level);
    EXPECT_FALSE(Log::m_no_colors);
    EXPECT_EQ(nullptr, Log::m_file_stdout);
    EXPECT_TRUE(UserConfigParams::m_log_errors_to_console);
}
