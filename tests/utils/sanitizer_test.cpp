// The test build's sanitizers still catch the faults they are there for, whatever the optimisation
// level of that build: a heap overflow, a use after free and a signed overflow each end the
// process with the sanitizer's report.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Values the optimiser cannot see through, so that the faults stay in the code it emits.
volatile int g_index = 8;
volatile int g_big = INT_MAX;

int overflowHeap()
{
    char* buffer = static_cast<char*>(std::malloc(8));
    std::memset(buffer, 1, 8);
    const int value = buffer[g_index];
    std::free(buffer);
    return value;
}

int useAfterFree()
{
    int* value = new int(3);
    int* volatile dangling = value;
    delete value;
    return *dangling;
}

int overflowSigned()
{
    int big = g_big;
    big += g_index;
    return big;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
TEST(SanitizerDeathTest, TheTestBuildReportsAHeapOverflowAUseAfterFreeAndASignedOverflow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Optimised builds may meet the overflow first in the undefined-behaviour checker's object-size
    // check; either report names the bad read.
    EXPECT_DEATH(std::exit(overflowHeap()), "heap-buffer-overflow|insufficient space for an object");
    EXPECT_DEATH(std::exit(useAfterFree()), "heap-use-after-free");
    EXPECT_DEATH(std::exit(overflowSigned()), "signed integer overflow");
}
#endif
