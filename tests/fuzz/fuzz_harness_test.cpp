// Tests of the fuzz harnesses themselves: no input sees what an earlier one left behind.
#include "config/user_config.hpp"
#include "fuzz/fuzz_target.hpp"
#include "fuzz/fuzz_target_managers.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
/** The targets run with the managers they made for themselves, which the other tests of the
 *  process never see (see FuzzTargetManagers). */
class FuzzHarness : public FuzzTargetManagers::Fixture
{
};

int run(const char* target, const std::string& input)
{
    const FuzzTargets::EntryFunction entry = FuzzTargets::registry().at(target);
    return entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
} // namespace

TEST_F(FuzzHarness, SettingsTargetStartsEveryInputFromTheDefaults)
{
    const std::string changed = "<qvrconfig version=\"8\">\n<Video width=\"640\" fullscreen=\"true\"/>\n"
                                "<Audio music_volume=\"0.25\"/>\n</qvrconfig>\n";
    const std::string silent = "<qvrconfig version=\"8\">\n<Audio sfx_on=\"false\"/>\n</qvrconfig>\n";
    ASSERT_EQ(0, run("user_config", changed));
    ASSERT_EQ(640, int(UserConfigParams::m_width));
    ASSERT_TRUE(bool(UserConfigParams::m_fullscreen));

    // The second input names none of those: they are back at their defaults, whatever came first.
    ASSERT_EQ(0, run("user_config", silent));
    EXPECT_EQ(1024, int(UserConfigParams::m_width));
    EXPECT_FALSE(bool(UserConfigParams::m_fullscreen));
    EXPECT_FLOAT_EQ(0.7f, float(UserConfigParams::m_music_volume));
    EXPECT_FALSE(bool(UserConfigParams::m_sfx));
}

// Set in the fresh process that TargetsWriteBelowTmpdirAndLeaveNothingBehind starts for each target.
constexpr const char* CHILD_TARGET = "QUAVARO_FUZZ_HARNESS_TARGET";
constexpr const char* CHILD_INPUT = "QUAVARO_FUZZ_HARNESS_INPUT";

TEST_F(FuzzHarness, TargetsWriteBelowTmpdirAndLeaveNothingBehind)
{
    if (const char* target = std::getenv(CHILD_TARGET))
    {
        // The fresh process: the target sets up its folders here for the first time, below this
        // process's TMPDIR, and exit() runs the harness's clean-up as libFuzzer's exit does.
        const char* input = std::getenv(CHILD_INPUT);
        run(target, input != nullptr ? input : "");
        const bool wrote = !std::filesystem::is_empty(std::getenv("TMPDIR"));
        std::exit(wrote ? 0 : 3);
    }

    const struct
    {
        const char* target;
        std::string input;
    } cases[] = {
        {"track_xml", "<track name=\"T\"/>"},
        {"kart_file", "<kart name=\"K\"/>"},
        {"user_config", "<qvrconfig version=\"8\"/>"},
        {"scene", "<scene><track model=\"main.b3d\"/></scene>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        const TestEnv::TempDir tmpdir;
        // A fresh run of this test binary, not a fork of this process: the harness keeps its
        // set-up for the life of a process, and this one may have run the targets already.
        std::vector<std::string> env_strings = {std::string("TMPDIR=") + tmpdir.path().string(),
                                                std::string(CHILD_TARGET) + "=" + c.target,
                                                std::string(CHILD_INPUT) + "=" + c.input};
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry = *e;
            if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind(CHILD_TARGET, 0) != 0 &&
                entry.rfind(CHILD_INPUT, 0) != 0)
                env_strings.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=FuzzHarness.TargetsWriteBelowTmpdirAndLeaveNothingBehind";
        char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
        {
            std::freopen("/dev/null", "w", stdout);
            execve(self.c_str(), argv, envp.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_NE(127, WEXITSTATUS(status)) << "the test binary could not be started again";
        EXPECT_NE(3, WEXITSTATUS(status)) << "the target wrote nothing below TMPDIR";
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_TRUE(std::filesystem::is_empty(tmpdir.path()));
    }
}

TEST_F(FuzzHarness, AForkedChildThatExitsLeavesTheFoldersOfItsParent)
{
    // The parent's folders exist once a target ran here; a child forked afterwards inherits the
    // harness's folder objects and must not remove them when it exits.
    ASSERT_EQ(0, run("user_config", "<qvrconfig version=\"8\"/>"));
    ASSERT_EQ(0, run("track_xml", "<track name=\"T\"/>"));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
        std::exit(0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The targets still find their folders: the settings target saves and loads back, which it
    // cannot do in a removed folder.
    EXPECT_EQ(0, run("user_config", "<qvrconfig version=\"8\"><Video width=\"800\"/></qvrconfig>"));
    EXPECT_EQ(800, int(UserConfigParams::m_width));
    EXPECT_EQ(0, run("track_xml", "<track name=\"T\"/>"));
}
