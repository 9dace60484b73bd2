// The real game executable: options that need no display, invalid options, the settings file of a
// first start, and a window closed by the player.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <IrrCompileConfig.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** Runs the game over the repository's data in `dirs`, without a display. */
TestEnv::GameRun runHeadless(const TestEnv::GameDirs& dirs, const std::vector<std::string>& args)
{
    TestEnv::GameRunOptions options;
    options.args = args;
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 240;
    return TestEnv::runGame(options);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(GameRun, HelpPrintsTheUsageWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--help"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "Usage: ")) << run.output;
    EXPECT_TRUE(
        contains(run.output, "  -N,  --no-start-screen  Immediately start race without showing a menu."))
        << run.output;
    EXPECT_TRUE(contains(run.output, "  -h,  --help             Show this help.")) << run.output;
}

TEST(GameRun, VersionPrintsTheGameAndTheEngineItWasBuiltWith)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--version"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, std::string("Quavaro, ") + QUAVARO_VERSION + ".")) << run.output;
    const std::string engine = "Irrlicht version " + std::to_string(IRRLICHT_VERSION_MAJOR) + "." +
                               std::to_string(IRRLICHT_VERSION_MINOR) + "." +
                               std::to_string(IRRLICHT_VERSION_REVISION) + " (" + IRRLICHT_SDK_VERSION + ")";
    EXPECT_TRUE(contains(run.output, engine)) << run.output;
}

TEST(GameRun, ListTracksNamesEveryShippedTrackWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--list-tracks"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "  Available tracks:")) << run.output;
    for (const std::string& track : TestEnv::shippedTracks())
        EXPECT_TRUE(contains(run.output, "] main: " + track)) << track << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "Use --track N to choose track.")) << run.output;
}

TEST(GameRun, ListKartsWorksWithoutADisplay)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--list-karts"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "  Available karts:")) << run.output;
    // The list is all there is: the engine's loading messages stay at debug level, and output
    // that goes to a file has no terminal colour codes.
    EXPECT_FALSE(contains(run.output, "Loaded texture")) << run.output;
    EXPECT_FALSE(contains(run.output, "\x1b[")) << run.output;
}

TEST(GameRun, NumbersTheRaceCannotUseEndTheStartWithAMessage)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--no-graphics", "--numkarts", "0"}, {"--no-graphics", "--laps", "abc"}, {"--screensize", "0x0"}})
    {
        const TestEnv::GameRun run = runHeadless(dirs, args);
        EXPECT_EQ(1, run.exit_code) << args.back() << "\n" << run.output;
        EXPECT_TRUE(contains(run.output, "[error")) << run.output;
        EXPECT_TRUE(contains(run.output, "Invalid")) << run.output;
        EXPECT_FALSE(contains(run.output, "karts will be used")) << run.output;
    }
}

TEST(GameRun, AnInvalidOptionPrintsTheUsageAndFails)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--no-graphics", "--bogus"});
    EXPECT_NE(0, run.exit_code) << run.output;
    EXPECT_TRUE(contains(run.output, "Invalid parameter: --bogus.")) << run.output;
    EXPECT_TRUE(contains(run.output, "Usage: ")) << run.output;
}

TEST(GameRun, AGameStillRunningAtItsTimeOutIsKilledWithTheCallStacksOfItsThreadsInTheOutput)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    TestEnv::GameRunOptions options;
    // A profiling race of a day's race time without graphics: an hour of work even at the many
    // times real time such a race runs.
    options.args = {"--no-graphics", "--profile-time=86400", "--track", "meadow", "--numkarts", "2"};
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 8;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    ASSERT_EQ(-2000, run.exit_code) << run.output;
    EXPECT_EQ("the game to end", run.waited_for);
    ASSERT_TRUE(contains(run.output, "--- call stacks of the game at the time-out")) << run.output;
    EXPECT_TRUE(contains(run.output, "--- end of the call stacks ---")) << run.output;
    // gdb reached the game (a system that forbids attaching to another process says so instead).
    if (std::system("command -v gdb >/dev/null 2>&1") == 0 && !contains(run.output, "ptrace: Operation not permitted"))
    {
        EXPECT_TRUE(contains(run.output, " in main (")) << run.output;
    }
}

namespace
{
/** Runs a shell command line, standard error with standard output, and returns that output and
 *  the exit status. The line carries its own time limit (timeout). */
std::pair<int, std::string> shell(const std::string& line)
{
    std::string output;
    FILE* pipe = popen((line + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, "popen failed"};
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

/** Every option name the command-line parser compares arguments with, read from its source:
 *  is(arg, {"--a", "-b"}), hasPrefix(arg, "--c=", ...) and scanText(arg, "--d=%1023s", ...). */
std::vector<std::string> parserOptions()
{
    const fs::path source = fs::path(repositoryRoot()) / "src" / "utils" / "command_line.cpp";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = text.str();
    std::vector<std::string> options;
    const std::regex call(R"((is|hasPrefix|scanText)\(arg,\s*(\{[^}]*\}|"[^"]*"))");
    const std::regex name(R"re("(-[^"]*)")re");
    for (std::sregex_iterator c(code.begin(), code.end(), call), end; c != end; ++c)
    {
        const std::string names = (*c)[2];
        for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n)
        {
            std::string option = (*n)[1];
            // "--server=" and "--client=%1023s" are listed by their name.
            option = option.substr(0, option.find('='));
            if (std::find(options.begin(), options.end(), option) == options.end())
                options.push_back(option);
        }
    }
    return options;
}
} // namespace

TEST(GameRun, HelpListsEveryOptionTheParserTakes)
{
    const std::vector<std::string> options = parserOptions();
    // The parser is found and read: its best-known options are among the names.
    for (const char* known : {"--help", "--track", "--history", "--server", "--client", "--port"})
        ASSERT_NE(options.end(), std::find(options.begin(), options.end(), known)) << known;

    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::GameRun run = runHeadless(dirs, {"--help"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    // Alternative spellings of listed options.
    const std::vector<std::string> aliases = {"-help", "--gamepad-visualization"};
    for (const std::string& option : options)
    {
        if (std::find(aliases.begin(), aliases.end(), option) != aliases.end())
            continue;
        // The name stands on its own: after a blank or a comma, before a blank, '=', '[' or ','.
        const std::regex listed("[ ,]" + std::regex_replace(option, std::regex("-"), "\\-") + "[ =\\[,\n]");
        EXPECT_TRUE(std::regex_search(run.output, listed)) << option << " is missing from --help";
    }
}

TEST(GameRun, TheGameFindsItsDataFromAnotherFolderAndThroughThePath)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    // No data folder named: the game finds its own from where its program lies.
    const TestEnv::ScopedEnv no_data_dir("QUAVARO_DATADIR", std::nullopt);
    TestEnv::GameRun run = runHeadless(dirs, {"--list-tracks"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_FALSE(contains(run.output, "Cannot find file")) << run.output;
    for (const std::string& track : TestEnv::shippedTracks())
        EXPECT_TRUE(contains(run.output, "] main: " + track)) << track << "\n" << run.output;

    // Started by its bare name through PATH (the program's own path is then no file here).
    const fs::path program(TestEnv::gameBinary());
    const auto [status, output] =
        shell("cd " + quoted(dirs.home().string()) + " && env -u DISPLAY PATH=" +
              quoted(program.parent_path().string()) + ":\"$PATH\" timeout 240 " + program.filename().string() +
              " --list-tracks");
    EXPECT_EQ(0, status) << output;
    EXPECT_TRUE(contains(output, "  Available tracks:")) << output;
    EXPECT_TRUE(contains(output, "] main: meadow")) << output;
}

TEST(GameRun, AnInstalledGameFindsTheDataBesideItsProgram)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const TestEnv::ScopedEnv no_data_dir("QUAVARO_DATADIR", std::nullopt);
    TestEnv::TempDir prefix;
    const auto [installed, install_output] = shell("timeout 240 " + quoted(QUAVARO_CMAKE_COMMAND) + " --install " +
                                                   quoted(QUAVARO_BUILD_DIR) + " --prefix " +
                                                   quoted(prefix.path().string()));
    ASSERT_EQ(0, installed) << install_output;
    const fs::path program = prefix.path() / "bin" / "quavaro";
    ASSERT_TRUE(fs::exists(program)) << install_output;
    ASSERT_TRUE(fs::exists(prefix.path() / "share" / "games" / "quavaro" / "data" / "qvr_config.xml"))
        << install_output;

    const auto [status, output] = shell("cd " + quoted(dirs.home().string()) + " && env -u DISPLAY timeout 240 " +
                                        quoted(program.string()) + " --list-tracks --console");
    EXPECT_EQ(0, status) << output;
    EXPECT_TRUE(contains(output, "] main: meadow")) << output;
    // The data came from the install, not from the source tree the program was built from.
    std::string all = output;
    for (const fs::path& log : {dirs.configDir() / "stdout.log", dirs.home() / "Quavaro" / "stdout.log"})
    {
        std::ifstream in(log);
        std::stringstream logged;
        logged << in.rdbuf();
        all += logged.str();
    }
    EXPECT_TRUE(contains(all, "Data files will be fetched from: '" + program.parent_path().string() +
                                  "/../share/games/quavaro/'"))
        << all;
}
