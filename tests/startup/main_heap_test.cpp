// The start-up heap: memory reserved before loading is handed out without a page fault per page.
#include "main_heap.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <sys/resource.h>

namespace
{
constexpr std::size_t MIB = std::size_t(1) << 20;

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/** Page faults taken while a fresh heap buffer of `bytes` is written page by page, as a decoded
 *  image or a texture copy is. */
long faultsWriting(std::size_t bytes)
{
    volatile char* buffer = static_cast<char*>(std::malloc(bytes));
    EXPECT_NE(buffer, nullptr);
    if (!buffer)
        return -1;
    const long before = minorFaults();
    for (std::size_t i = 0; i < bytes; i += 4096)
        buffer[i] = 1;
    const long faults = minorFaults() - before;
    std::free(const_cast<char*>(buffer));
    return faults;
}

bool ownAllocator()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
} // namespace

TEST(MainHeap, NothingIsReservedForZeroBytes)
{
    EXPECT_EQ(MainHeap::reserve(0), 0u);
}

TEST(MainHeap, ReservedMemoryServesTheLargeBuffersThatFollow)
{
    if (ownAllocator())
    {
        // The sanitizers' allocator is not the C library's: nothing is reserved, and allocations
        // go on as before.
        EXPECT_EQ(MainHeap::reserve(32 * MIB), 0u);
        EXPECT_GE(faultsWriting(8 * MIB), 0);
        GTEST_SKIP() << "the sanitizer build has its own allocator; the release build reserves";
    }
    // Without the reserve an 8 MiB buffer comes from a fresh mapping: one fault per 4 KiB page.
    const std::size_t ready = MainHeap::reserve(32 * MIB);
    ASSERT_GE(ready, 24 * MIB) << "the system populated too little of the reserve";
    // Two buffers one after the other (an image, then its texture copy), and one allocated again
    // after a free: all from the reserve, with (almost) no fault.
    EXPECT_LT(faultsWriting(8 * MIB), 64);
    EXPECT_LT(faultsWriting(12 * MIB), 64);
    EXPECT_LT(faultsWriting(8 * MIB), 64);
}
