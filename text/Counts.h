// Counts: the largest byte count a text of the library holds, and the larger and smaller of
// two counts, which String and the length estimate both size blocks by.
#ifndef ZERUVIVA_TEXT_COUNTS_H
#define ZERUVIVA_TEXT_COUNTS_H

#include <cstdint>

namespace zeruviva {

// A block holds the count and its terminator, and count + 1 still fits a signed 32-bit size.
constexpr std::int64_t kLargestCount = INT32_MAX - 1;

constexpr std::int64_t Larger(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
constexpr std::int64_t Smaller(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

}  // namespace zeruviva

#endif  // ZERUVIVA_TEXT_COUNTS_H
