// Checks the test helpers themselves: folders are removed, variables restored.
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TestEnv, TempDirIsRemovedWithItsContent)
{
    std::filesystem::path kept;
    {
        TestEnv::TempDir dir;
        // The path is copied out because dir is gone by the time of the last check.
        kept = dir.path();
        dir.write("a/b/c.txt", "hello");
        EXPECT_EQ("hello", TestEnv::readFile(dir.path() / "a/b/c.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestEnv, ScopedEnvRestoresTheOldValue)
{
    setenv("QUAVARO_TEST_VAR", "old", 1);
    {
        TestEnv::ScopedEnv unset("QUAVARO_TEST_VAR", std::nullopt);
        EXPECT_EQ(nullptr, std::getenv("QUAVARO_TEST_VAR"));
        // Locals are destroyed in reverse order: this one first restores the unset state, then the
        // outer one restores "old".
        TestEnv::ScopedEnv set("QUAVARO_TEST_VAR", "new");
        EXPECT_STREQ("new", std::getenv("QUAVARO_TEST_VAR"));
    }
    EXPECT_STREQ("old", std::getenv("QUAVARO_TEST_VAR"));
    // Later tests in the same process must not see the variable.
    unsetenv("QUAVARO_TEST_VAR");
}
