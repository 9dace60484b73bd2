// Smoke tests of the game's start-up and shut-down: the real executable over the repository's data
// with a temporary user folder.
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
struct RunResult
{
    int exit_code;
    std::string output;
};

/** Runs the game with a data root, the user folder `home`/save and `home` as PWD. */
RunResult runGame(const TestEnv::TempDir& home, const std::string& data_root)
{
    fs::create_directories(home.path() / "Quavaro");
    const std::string out_file = home.str() + "output.txt";
    const std::string command = "cd '" + home.str() + "' && env -u USERNAME -u LOGNAME USER=tester PWD='" +
                                home.str() + "' QUAVARO_SAVEDIR='" + home.str() + "save' QUAVARO_DATADIR='" +
                                data_root + "' '" + QUAVARO_BINARY + "' > '" + out_file + "' 2>&1";
    const int status = std::system(command.c_str());
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = TestEnv::readFile(out_file);
    return result;
}

std::string repositoryRoot()
{
    return fs::path(TestEnv::repositoryDataDir()).parent_path().string();
}

/** The settings file is UTF-32LE after a byte-order mark; its markup is plain ASCII. */
std::string decodeUtf32(const std::string& bytes)
{
    std::string text;
    for (size_t i = 4; i + 3 < bytes.size(); i += 4)
        text += bytes[i];
    return text;
}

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
    TestEnv::TempDir home;
    const RunResult run = runGame(home, repositoryRoot());
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Aborting")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("[error")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("[fatal")) << run.output;
    EXPECT_TRUE(fs::is_regular_file(home.path() / "save" / "config.xml"));
    EXPECT_TRUE(fs::is_regular_file(home.path() / "save" / "stdout.log"));
}

TEST(Startup, ShutDownSavesTheSettingsWithTheCrashFlagCleared)
{
    TestEnv::TempDir home;
    ASSERT_EQ(0, runGame(home, repositoryRoot()).exit_code);
    const fs::path config = home.path() / "save" / "config.xml";
    std::string text = decodeUtf32(TestEnv::readFile(config));
    const std::string cleared = "<crashed value=\"false\"";
    const size_t pos = text.find(cleared);
    ASSERT_NE(std::string::npos, pos) << text;

    // As if the last run had crashed.
    text.replace(pos, cleared.size(), "<crashed value=\"true\"");
    {
        std::ofstream(config, std::ios::binary | std::ios::trunc) << encodeUtf32(text);
    }
    const RunResult run = runGame(home, repositoryRoot());
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, decodeUtf32(TestEnv::readFile(config)).find(cleared));
}

TEST(Startup, LoadsTheGameConstantsBeforeAnythingElse)
{
    // A data root whose constants lack a mandatory value; everything else is the repository's.
    TestEnv::TempDir home;
    TestEnv::TempDir root;
    fs::create_directories(root.path() / "data");
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir()))
    {
        if (entry.path().filename() != "qvr_config.xml")
            fs::create_directory_symlink(entry.path(), root.path() / "data" / entry.path().filename());
    }
    std::string constants = TestEnv::readFile(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    const std::string anvil = "speed-factor=\"";
    const size_t pos = constants.find(anvil);
    ASSERT_NE(std::string::npos, pos);
    constants.erase(pos, constants.find('"', pos + anvil.size()) + 1 - pos);
    root.write("data/qvr_config.xml", constants);

    const RunResult run = runGame(home, root.path().string());
    EXPECT_EQ(1, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Missing default value for 'anvil-speed-factor' in '" +
                                                 root.str() + "data/qvr_config.xml'."))
        << run.output;
}
