// Tests of the fuzz harnesses themselves: no input sees what an earlier one left behind.
#include "config/user_config.hpp"
#include "fuzz/fuzz_target.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
int run(const char* target, const std::string& input)
{
    const FuzzTargets::EntryFunction entry = FuzzTargets::registry().at(target);
    return entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
} // namespace

TEST(FuzzHarness, SettingsTargetStartsEveryInputFromTheDefaults)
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

TEST(FuzzHarness, TargetsWriteBelowTmpdirAndLeaveNothingBehind)
{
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
        // In a child process, whose exit runs the harness's clean-up as libFuzzer's exit does.
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
        {
            setenv("TMPDIR", tmpdir.path().c_str(), 1);
            run(c.target, c.input);
            const bool wrote = !std::filesystem::is_empty(tmpdir.path());
            std::exit(wrote ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(3, WEXITSTATUS(status)) << "the target wrote nothing below TMPDIR";
        EXPECT_TRUE(std::filesystem::is_empty(tmpdir.path()));
    }
}
