/*
 * Replaces the global operator new and delete, so that a test can make any single allocation above
 * a set size throw std::bad_alloc; below the cap, new is plain malloc.
 */
#include "alloc_limit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// SIZE_MAX means no cap, since no size_t request can exceed it.
std::atomic<std::size_t> g_largest{SIZE_MAX};
}

namespace alloc_limit {
void set(std::size_t largest) { g_largest = largest; }
void lift() { g_largest = SIZE_MAX; }
}  // namespace alloc_limit

void* operator new(std::size_t size) {
    if (size > g_largest.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // malloc(0) may return null, so a zero-byte new asks for one byte and does not throw.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
