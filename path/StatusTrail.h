// StatusTrail: the status queries a FilePath made, as they were asked and answered, for a
// caller that wants to report them (launchpdf --explain). Nothing records into it unless a
// caller hands one over.
#ifndef ZERUVIVA_PATH_STATUSTRAIL_H
#define ZERUVIVA_PATH_STATUSTRAIL_H

#include <cstdint>

#include "text/String.h"

namespace zeruviva {

struct StatusAnswer {
    String name;        // the text the query was asked for
    int result = -1;    // 0 answered, -1 refused
    unsigned mode = 0;  // the mode, when answered
};

struct StatusTrail {
    // The first query and its retry without a trailing separator: two at most.
    StatusAnswer queries[2];
    int count = 0;

    void Add(const char* name, int result, unsigned mode) {
        if (count >= 2) return;
        queries[count].name = String(name);
        queries[count].result = result;
        queries[count].mode = mode;
        ++count;
    }
};

// Whether the decision records what it does: not in zeruviva.dll, whose objects are built
// without (ZERUVIVA_NO_TRACE), so that it carries none of it.
#if defined(ZERUVIVA_NO_TRACE)
constexpr bool kTracing = false;
#else
constexpr bool kTracing = true;
#endif

}  // namespace zeruviva

#endif  // ZERUVIVA_PATH_STATUSTRAIL_H
