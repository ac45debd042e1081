// EstimateOf: String::EstimateLength for a format and its arguments written out as in a
// call of Format, for tests and fuzzers that compare the estimate with what is printed.
#ifndef ZERUVIVA_TESTS_SUPPORT_ESTIMATEOF_H
#define ZERUVIVA_TESTS_SUPPORT_ESTIMATEOF_H

#include <cstdarg>
#include <cstdint>

#include "text/String.h"

namespace zeruviva {
namespace testkit {

inline std::int32_t EstimateOf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::int32_t estimate = String::EstimateLength(format, args);
    va_end(args);
    return estimate;
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_SUPPORT_ESTIMATEOF_H
