// LaunchTrace: what one LaunchPDF decision did, step by step, as it did it, for a caller
// that reports it (launchpdf --explain). The decision fills one only when handed one;
// zeruviva.dll never does, and its objects carry none of the recording (path/StatusTrail.h).
#ifndef ZERUVIVA_LAUNCHER_LAUNCHTRACE_H
#define ZERUVIVA_LAUNCHER_LAUNCHTRACE_H

#include <cstdint>

#include "launcher/LaunchDecision.h"
#include "path/FilePath.h"
#include "path/StatusTrail.h"
#include "text/String.h"

namespace zeruviva {

struct LaunchTrace {
    // 1. The settings lookup, as asked, and its answer.
    const char* section = nullptr;
    const char* key = nullptr;
    const char* fallback = nullptr;
    const char* file = nullptr;
    int areaSize = 0;
    std::uint32_t count = 0;  // what the lookup said it stored
    String value;
    // 2. The directory, when the value is one.
    bool directoryLooked = false;
    String normalised;
    PathForm form = PathForm::kEmpty;
    Resolution resolution = Resolution::kFailed;
    String directory;  // as the call uses it: resolved, or normalised
    // 3. The manual path, and whether it stays inside the directory.
    String manualPath;
    String within;        // the directory it must stay in ("\" for an empty value)
    int inside = -1;      // LiesWithin's answer
    String platformPath;  // the manual path as the platform resolves it
    // 4. The status queries.
    StatusTrail status;
    // 5. The verdict. The request it leads to is PrepareRequest's.
    Verdict verdict = Verdict::kNothing;
};

}  // namespace zeruviva

#endif  // ZERUVIVA_LAUNCHER_LAUNCHTRACE_H
