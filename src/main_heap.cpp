// MainHeap: the heap memory that start-up fills, asked from the system in one piece.
#include "main_heap.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUAVARO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUAVARO_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(QUAVARO_OWN_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#define QUAVARO_GLIBC_HEAP 1
#endif

namespace
{
#ifdef QUAVARO_GLIBC_HEAP
// Not in every C library's headers: fills a range with written pages in one call (Linux 5.14).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

constexpr std::size_t BLOCK = std::size_t(8) << 20;
constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t PAGE = 4096;
// The largest buffer kept in the heap: a 2048x2048 texture's image (16 MiB) with room to spare.
constexpr int HEAP_BUFFER_LIMIT = 32 << 20;

/** Readies [begin, end): large pages where the range holds whole ones, then every page written in
 *  one call. Returns the bytes made ready (0 when the system cannot populate a range). */
std::size_t prepare(std::uintptr_t begin, std::uintptr_t end)
{
    const std::uintptr_t large_begin = (begin + LARGE_PAGE - 1) & ~std::uintptr_t(LARGE_PAGE - 1);
    const std::uintptr_t large_end = end & ~std::uintptr_t(LARGE_PAGE - 1);
    // Advice only: without large pages the range is still populated below.
    if (large_end > large_begin)
        madvise(reinterpret_cast<void*>(large_begin), large_end - large_begin, MADV_HUGEPAGE);
    const std::uintptr_t page_begin = (begin + PAGE - 1) & ~std::uintptr_t(PAGE - 1);
    const std::uintptr_t page_end = end & ~std::uintptr_t(PAGE - 1);
    if (page_end <= page_begin)
        return 0;
    if (madvise(reinterpret_cast<void*>(page_begin), page_end - page_begin, MADV_POPULATE_WRITE) != 0)
        return 0;
    return page_end - page_begin;
}
#endif
} // namespace

std::size_t MainHeap::reserve(std::size_t bytes)
{
#ifdef QUAVARO_GLIBC_HEAP
    if (bytes == 0)
        return 0;
    // Fixed limits also stop the C library from moving them as it goes (it would otherwise serve
    // the first large buffers from fresh mappings and give them back at each free).
    mallopt(M_MMAP_THRESHOLD, HEAP_BUFFER_LIMIT);
    // The heap's free top is given back only beyond the reserve and one large buffer.
    const std::size_t keep = bytes + HEAP_BUFFER_LIMIT;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keep < (std::size_t(1) << 30) ? keep : std::size_t(1) << 30));

    // Blocks below the mapping limit come from the heap, one after the other.
    std::vector<void*> blocks;
    blocks.reserve(bytes / BLOCK + 1);
    for (std::size_t taken = 0; taken < bytes; taken += BLOCK)
    {
        void* block = std::malloc(BLOCK);
        if (!block)
            break;
        blocks.push_back(block);
    }

    // Neighbouring blocks form one range, so that large pages may span their seams.
    std::size_t ready = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < blocks.size(); i++)
    {
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(blocks[i]) + BLOCK;
        const bool joined = i + 1 < blocks.size() && reinterpret_cast<std::uintptr_t>(blocks[i + 1]) >= end &&
                            reinterpret_cast<std::uintptr_t>(blocks[i + 1]) - end <= 64;
        if (joined)
            continue;
        ready += prepare(reinterpret_cast<std::uintptr_t>(blocks[first]), end);
        first = i + 1;
    }

    // Back into the heap, which keeps them (below the trim limit) for what start-up allocates.
    for (std::size_t i = blocks.size(); i-- > 0;)
        std::free(blocks[i]);
    return ready;
#else
    (void)bytes;
    return 0;
#endif
}
