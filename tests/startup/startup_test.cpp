// Smoke tests of the game's start-up and shut-down: the real executable over the repository's data
// with a temporary user folder.
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
struct RunResult
{
    int exit_code;
    std::string output;
};

/** Runs the game in the folders of `dirs` (their variables are set in this process and
 *  inherited), as a user without a login name; once it has started whole (a close during
 *  loading stops the loading), its window is closed as the player would close it. */
RunResult runGame(const TestEnv::GameDirs& dirs)
{
    TestEnv::GameRunOptions options;
    options.args = {"--console"};
    options.cwd = dirs.home().string();
    options.close_window = true;
    options.close_after_output = "Start-up finished.";
    options.detect_leaks = false;
    options.timeout_seconds = 240;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    return RunResult{run.exit_code, run.output};
}

std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** Encodes an ASCII text as the XML writer writes its files: UTF-32LE after a byte-order mark. */
std::string encodeUtf32(const std::string& text)
{
    std::string bytes("\xFF\xFE\0\0", 4);
    for (char c : text)
    {
        bytes += c;
        bytes.append(3, '\0');
    }
    return bytes;
}
} // namespace

TEST(Startup, FirstStartCreatesTheSettingsAndTheLogAndShutsDownCleanly)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const RunResult run = runGame(dirs);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Aborting")) << run.output;
    // A first start has nothing to report as an error: no settings file and no highscore file
    // yet are normal. Its output goes to a file, without terminal colour codes.
    EXPECT_EQ(std::string::npos, run.output.find("[error")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("[fatal")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find('\x1b')) << run.output;
    EXPECT_TRUE(fs::is_regular_file(dirs.configDir() / "highscore.xml"));
    EXPECT_TRUE(fs::is_regular_file(dirs.configDir() / "config.xml"));
    EXPECT_TRUE(fs::is_regular_file(dirs.configDir() / "stdout.log"));
    // The input manager read the bindings and, finding none, wrote the defaults.
    EXPECT_TRUE(fs::is_regular_file(dirs.configDir() / "input.xml"));
}

TEST(Startup, ShutDownSavesTheSettingsWithTheCrashFlagCleared)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const RunResult first = runGame(dirs);
    ASSERT_EQ(0, first.exit_code) << first.output;
    const fs::path config = dirs.configDir() / "config.xml";
    std::string text = TestEnv::decodeUtf32(TestEnv::readFile(config));
    const std::string cleared = "<crashed value=\"false\"";
    const size_t pos = text.find(cleared);
    ASSERT_NE(std::string::npos, pos) << text;

    // As if the last run had crashed.
    text.replace(pos, cleared.size(), "<crashed value=\"true\"");
    {
        std::ofstream(config, std::ios::binary | std::ios::trunc) << encodeUtf32(text);
    }
    const RunResult run = runGame(dirs);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, TestEnv::decodeUtf32(TestEnv::readFile(config)).find(cleared));
}

namespace
{
/** Fills `root` with a data root whose "data/" links to every entry of the repository's data
 *  folder except `replaced`, which the caller writes itself. */
void linkDataExcept(const TestEnv::TempDir& root, const std::string& replaced)
{
    fs::create_directories(root.path() / "data");
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir()))
    {
        if (entry.path().filename() != replaced)
            fs::create_directory_symlink(entry.path(), root.path() / "data" / entry.path().filename());
    }
}
} // namespace

TEST(Startup, LoadsTheGameConstantsBeforeAnythingElse)
{
    // A data root whose constants lack a mandatory value; everything else is the repository's.
    TestEnv::TempDir root;
    linkDataExcept(root, "qvr_config.xml");
    std::string constants = TestEnv::readFile(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    const std::string anvil = "speed-factor=\"";
    const size_t pos = constants.find(anvil);
    ASSERT_NE(std::string::npos, pos);
    constants.erase(pos, constants.find('"', pos + anvil.size()) + 1 - pos);
    root.write("data/qvr_config.xml", constants);

    const TestEnv::GameDirs dirs(root.path().string());
    const RunResult run = runGame(dirs);
    EXPECT_EQ(1, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Missing default value for 'anvil-speed-factor' in '" +
                                                 root.str() + "data/qvr_config.xml'."))
        << run.output;
}

TEST(Startup, AFailedStartEndsWithANonZeroExitStatus)
{
    // A sound list with an element the sound manager does not know makes its constructor throw
    // during start-up; the sounds themselves stay the repository's.
    TestEnv::TempDir root;
    linkDataExcept(root, "sfx");
    fs::create_directories(root.path() / "data" / "sfx");
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir() + "/sfx"))
    {
        if (entry.path().filename() != "sfx.xml")
            fs::create_symlink(entry.path(), root.path() / "data" / "sfx" / entry.path().filename());
    }
    root.write("data/sfx/sfx.xml", "<?xml version=\"1.0\"?>\n<sfx-config>\n  <noise/>\n</sfx-config>\n");

    const TestEnv::GameDirs dirs(root.path().string());
    const RunResult run = runGame(dirs);
    EXPECT_NE(std::string::npos, run.output.find("Aborting Quavaro.")) << run.output;
    EXPECT_EQ(1, run.exit_code) << run.output;
    // The usual shut-down still ran: the settings were saved.
    EXPECT_TRUE(fs::is_regular_file(dirs.configDir() / "config.xml"));
}

TEST(Startup, AMissingLockBadgeOrGoldCupEndsTheStart)
{
    // The menus of every start need both pictures: without either the game ends with its name,
    // instead of showing locked tracks and won cups as nothing.
    for (const std::string missing : {"gui_lock.png", "cup_gold.png"})
    {
        SCOPED_TRACE(missing);
        TestEnv::TempDir root;
        linkDataExcept(root, "textures");
        fs::create_directories(root.path() / "data" / "textures");
        for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir() + "/textures"))
        {
            if (entry.path().filename() != missing)
                fs::create_symlink(entry.path(), root.path() / "data" / "textures" / entry.path().filename());
        }
        const TestEnv::GameDirs dirs(root.path().string());
        const RunResult run = runGame(dirs);
        EXPECT_EQ(1, run.exit_code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Can not find " + missing + ", aborting.")) << run.output;
    }
}

TEST(Startup, TheFirstStartWritesADefaultPlayerBeforeTheWindowOpens)
{
    // Without a display the start ends when the window cannot open: the settings with the default
    // player were written before that.
    const TestEnv::GameDirs dirs(repositoryRoot());
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.without_display = true;
    options.timeout_seconds = 240;
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_NE(0, run.exit_code) << run.output;
    const std::string text = TestEnv::decodeUtf32(TestEnv::readFile(dirs.configDir() / "config.xml"));
    EXPECT_NE(std::string::npos, text.find("<Player")) << text;
    EXPECT_NE(std::string::npos, text.find("tester")) << text;
}

TEST(Startup, ATruncatedSettingsFileIsKeptAsABackup)
{
    const TestEnv::GameDirs dirs(repositoryRoot());
    const RunResult first = runGame(dirs);
    ASSERT_EQ(0, first.exit_code) << first.output;
    const fs::path config = dirs.configDir() / "config.xml";
    const std::string whole = TestEnv::readFile(config);
    // Cut inside the root element's name: nothing of it can be read.
    ASSERT_GT(whole.size(), 120u);
    const std::string truncated = whole.substr(0, 120);
    {
        std::ofstream(config, std::ios::binary | std::ios::trunc) << truncated;
    }
    const RunResult run = runGame(dirs);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(truncated == TestEnv::readFile(dirs.configDir() / "config.xml.bak"));
    // A new, readable file with a player took its place.
    const std::string text = TestEnv::decodeUtf32(TestEnv::readFile(config));
    EXPECT_NE(std::string::npos, text.find("<Player")) << text;
}
