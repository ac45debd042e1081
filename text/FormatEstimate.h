// FormatEstimate: the length estimate behind String::Format and String::EstimateLength.
//
// For formats of one complete conversion per unpaired '%': ordinary characters count
// generously (each adds the number of characters from it to the end of the format), "%s" its
// text's length, "%ls" its units times the most bytes a unit can print as; the rules of each
// conversion are in FormatEstimate.cpp. Saturates at INT32_MAX - 1.
#ifndef ZERUVIVA_TEXT_FORMATESTIMATE_H
#define ZERUVIVA_TEXT_FORMATESTIMATE_H

#include <cstdarg>
#include <cstdint>

namespace zeruviva {

// The estimate of `format` with `args`, read from a copy of them; `reads` (when not null)
// learns whether the format or a pointer argument lies within [begin, end].
std::int32_t EstimatePrintLength(const char* format, va_list args, const char* begin,
                                 const char* end, bool* reads);

}  // namespace zeruviva

#endif  // ZERUVIVA_TEXT_FORMATESTIMATE_H
