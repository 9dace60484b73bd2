// The test build's sanitizers still catch the faults they are there for, whatever the optimisation
// level of that build: a heap overflow, a use after free and a signed overflow each end the
// process with the sanitizer's report, and the leak checker finds a block that nothing points to.
#include "support/sanitizer_build.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#if QUAVARO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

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

// The address of the planted leak, stored inverted: the leak checker's scan cannot read it as a
// pointer, yet the test can free the block again.
volatile std::uintptr_t g_hiddenBlock = 0;
} // namespace

#if QUAVARO_ADDRESS_SANITIZER
TEST(SanitizerDeathTest, TheTestBuildReportsAHeapOverflowAUseAfterFreeAndASignedOverflow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Optimised builds may meet the overflow first in the undefined-behaviour checker's object-size
    // check; either report names the bad read.
    EXPECT_DEATH(std::exit(overflowHeap()), "heap-buffer-overflow|insufficient space for an object");
    EXPECT_DEATH(std::exit(useAfterFree()), "heap-use-after-free");
    EXPECT_DEATH(std::exit(overflowSigned()), "signed integer overflow");
}

TEST(SanitizerTest, TheLeakCheckerFindsABlockThatNothingPointsTo)
{
    // A leak found before the planted one would make the check below prove nothing: run alone
    // the process holds none, but after other tests in one process it may.
    if (__lsan_do_recoverable_leak_check() != 0)
        GTEST_SKIP() << "the process already holds a leak of an earlier test";
    // The block is made in a thread of its own, which has ended before the scan: no register or
    // stack slot of a live thread can still hold its address.
    std::thread([] {
        char* block = new char[48];
        block[0] = static_cast<char>(g_index);
        g_hiddenBlock = ~reinterpret_cast<std::uintptr_t>(block);
    }).join();
    // Prints the leak report and goes on; nonzero when it found a leak.
    const int leaked = __lsan_do_recoverable_leak_check();
    delete[] reinterpret_cast<char*>(~g_hiddenBlock);
    g_hiddenBlock = 0;
    EXPECT_NE(leaked, 0);
}
#endif
