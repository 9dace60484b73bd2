// MainHeap: the heap memory that start-up fills, asked from the system in one piece.
#pragma once

#include <cstddef>

namespace MainHeap
{
/** What start-up keeps in the heap at 1024x768: the decoded images, the engine's copies of the
 *  textures and the OpenGL driver's texture storage (about 92 MiB, most of it in a few large
 *  buffers). */
constexpr std::size_t STARTUP_BYTES = std::size_t(96) << 20;

/** Makes `bytes` of the C library's heap ready before start-up fills it: the memory is taken from
 *  the system at once, backed by large pages where the system offers them, and left in the heap
 *  for the allocations that follow. Without it every new 4 KiB page of those buffers stops the
 *  program once when first written, some 20,000 stops during start-up, which cost more than a
 *  third of its time on a virtual machine. Large buffers (up to 32 MiB) are then served from the
 *  heap as well, and freed memory up to about `bytes` stays there for the next ones instead of going
 *  back to the system at every free.
 *  Returns the number of bytes made ready: 0 where the allocator is not the C library's (the
 *  sanitizer builds bring their own), when `bytes` is 0, or when the system gave nothing. */
std::size_t reserve(std::size_t bytes);
} // namespace MainHeap
