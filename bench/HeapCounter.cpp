// HeapCounter: glibc's allocator entry points, interposed by this program, counting and
// forwarding to glibc's own.
#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>

extern "C" {
// Calling malloc itself from the functions below would come straight back to them; these names
// reach glibc's allocator directly.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {
// Constant-initialised, so they are valid even for allocations made before any constructor runs.
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_bytes{0};

// Runs inside malloc, so it must not allocate.
void Count(std::size_t size) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    // The product feeds only the tally; glibc gets both factors and checks them for overflow
    // itself.
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    // Counts the whole new size: growing 16 bytes to 64 adds one allocation and 64 bytes.
    Count(size);
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

namespace zeruviva {
namespace bench {

void StartCounting() {
    g_allocations = 0;
    g_bytes = 0;
    g_counting = true;
}

HeapCount StopCounting() {
    g_counting = false;
    return {g_allocations.load(), g_bytes.load()};
}

}  // namespace bench
}  // namespace zeruviva
