// LaunchRequest: what a LaunchPDF call asks of the platform once its verdict is in: the
// shell's "open" of the manual, one of the two boxes with its text, or nothing.
#ifndef ZERUVIVA_LAUNCHER_LAUNCHREQUEST_H
#define ZERUVIVA_LAUNCHER_LAUNCHREQUEST_H

#include "launcher/LaunchDecision.h"
#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {

// The missing-file message for the manual path's full text; lost when the heap could not
// hold it.
String MissingFileMessage(const String& fullText);

// What a verdict asks of the platform: the shell's "open" of the manual, a box, or nothing.
enum class RequestKind { kNothing, kShell, kBox };

struct LaunchRequest {
    RequestKind kind = RequestKind::kNothing;
    // The shell request (owner none, parameters none).
    const char* verb = nullptr;
    const char* file = nullptr;
    const char* directory = nullptr;
    int show = 0;
    // The box (owner none).
    const char* text = nullptr;
    const char* caption = nullptr;
    unsigned style = 0;
    // The copies the texts may point into.
    String message;
    String captionCopy;
};

// Fills `request` with what `verdict` leads to, for the `manualPath` DecideLaunch made. The
// export makes exactly these calls; --explain reports them. The texts point into
// `manualPath` and `request`, and last as long as both.
void PrepareRequest(Verdict verdict, const FilePath& manualPath, LaunchRequest& request);

}  // namespace zeruviva

#endif  // ZERUVIVA_LAUNCHER_LAUNCHREQUEST_H
