// Checks how tests/register_tests.cmake turns a test binary's listing into CTest cases: batches of
// a suite, solo suites one test a case, and the window suites counted as two jobs.
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
/** The properties line CTest gets for the case `name`, or "" when there is none. */
std::string propertiesOf(const std::string& script, const std::string& name)
{
    std::istringstream lines(script);
    const std::string head = "set_tests_properties(\"" + name + "\" ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(head, 0) == 0)
            return line;
    return "";
}
} // namespace

TEST(TestRegistration, WindowSuitesCountAsTwoJobsAndEveryOtherCaseAsOne)
{
    TestEnv::TempDir tmp;
    // A stand-in for the test binary: it lists two suites that start the game in a window or
    // not, and a suite of small tests that run in one batch.
    const std::string binary = tmp.write("list.sh", "#!/bin/sh\n"
                                                    "printf 'Window.\\n  Drives\\n  Races\\n"
                                                    "Solo.\\n  Loads\\n"
                                                    "Small.\\n  One\\n  Two\\n'\n");
    fs::permissions(binary, fs::perms::owner_exec, fs::perm_options::add);
    const fs::path script = fs::path(TestEnv::repositoryDataDir()).parent_path() / "tests" / "register_tests.cmake";
    const std::string cases = tmp.str() + "cases.cmake";
    const std::string command = "cmake -DTEST_EXECUTABLE='" + binary + "' -DCTEST_FILE='" + cases +
                                "' -DWORKING_DIR='" + tmp.str() + "' '-DSOLO_SUITES=Window;Solo' -DWINDOW_SUITES=Window" +
                                " -DBATCH_SIZE=8 -DTEST_ENVIRONMENT=X=1 -P '" + script.string() + "' >/dev/null";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(cases);
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();

    for (const char* name : {"Window.Drives", "Window.Races"})
        EXPECT_NE(std::string::npos, propertiesOf(written, name).find(" PROCESSORS 2")) << name << "\n" << written;
    for (const char* name : {"Solo.Loads", "Small.*"})
    {
        const std::string properties = propertiesOf(written, name);
        ASSERT_FALSE(properties.empty()) << name << "\n" << written;
        EXPECT_EQ(std::string::npos, properties.find("PROCESSORS")) << name << "\n" << written;
    }
}
