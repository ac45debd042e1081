// HeapCounter: counts every heap allocation of the process (malloc, calloc, realloc and so
// operator new) while a benchmark's loop runs, so that the library's blocks and a baseline's
// std::string and std::filesystem blocks are counted the same way.
#ifndef ZERUVIVA_BENCH_HEAPCOUNTER_H
#define ZERUVIVA_BENCH_HEAPCOUNTER_H

#include <cstddef>

namespace zeruviva {
namespace bench {

struct HeapCount {
    std::size_t allocations;
    std::size_t bytes;
};

// Starts counting from zero.
void StartCounting();
// Stops counting and returns what was counted since StartCounting.
HeapCount StopCounting();

}  // namespace bench
}  // namespace zeruviva

#endif  // ZERUVIVA_BENCH_HEAPCOUNTER_H
