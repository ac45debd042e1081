// LaunchRecord: one LaunchPDF decision, as the decision itself works on it: what it looked
// up and got, the directory and how it was resolved, the manual path and the platform's
// path, the confinement judgement and why, each status query and its answer, the verdict.
//
// The export and launchpdf --explain read the same record. Its descriptive texts (the
// normalised directory, the queries' names) are kept only where kRecording holds: not in
// zeruviva.dll, built with ZERUVIVA_NO_RECORD, which pays for none of them.
#ifndef ZERUVIVA_LAUNCHER_LAUNCHRECORD_H
#define ZERUVIVA_LAUNCHER_LAUNCHRECORD_H

#include <cstdint>
#include <type_traits>

#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {

#if defined(ZERUVIVA_NO_RECORD)
constexpr bool kRecording = false;
#else
constexpr bool kRecording = true;
#endif

enum class Verdict {
    kOpen,             // the manual path names a regular file: the shell opens it
    kMissingSetting,   // no setting, or exactly "none": the missing-setting box
    kMissingFile,      // nothing, or no regular file, at the manual path: the missing-file box
    kLeavesDirectory,  // the name leads out of the manuals' directory: no manual, so the
                       // missing-file box, and the path is neither queried nor opened
    kShellExpands,     // the shell would read %NAME% in the path as a variable's value, and
                       // so open another file than the one checked: the missing-file box
    kNoManual,         // the path is none the shell opens as checked, or names the manuals'
                       // directory itself (the confinement says which): the missing-file box,
                       // and the path is neither queried nor opened
    kNothing,          // the heap ran dry on the way: no text can be trusted, nothing is shown
};

// The confinement judgement, with its reason.
enum class Confinement {
    kNotJudged,           // the decision ended before it
    kInside,              // the manual path stays inside the directory
    kLeaves,              // its resolved path lies elsewhere
    kLeavesByLetterCase,  // it comes back into the directory in another letter case
    kBeyondPathLimit,     // too long for the platform to resolve it
    kUnresolvable,        // the platform resolves no path for it
    kNotText,             // the value or the name is no text of the code page: the platform
                          // would read another than the one checked
    kBeyondShellLimit,    // longer than the shell opens: it would answer "file not found"
    kTheDirectory,        // it names the manuals' directory itself, which is no manual
};

// How the shell reads the manual path it is handed.
enum class ShellReading {
    kNotRead,    // the decision ended before it
    kAsWritten,  // as it is written
    kExpanded,   // with a %NAME% in it replaced, or the platform could not say how
    kLost,       // the heap could not hold the expansion
};

// A text of the record that only its readers need: a String where kRecording holds, and
// where it does not a stand-in that keeps nothing and costs nothing.
struct Unrecorded {
    void Assign(const String&) {}
};
using Recorded = std::conditional_t<kRecording, String, Unrecorded>;

// One status query: the text asked for (kept where kRecording holds) and the answer.
struct StatusAnswer {
    Recorded name;
    int result = -1;    // 0 answered, -1 refused
    unsigned mode = 0;  // the mode, when answered
};

struct LaunchRecord {
    // 1. The settings lookup's answer.
    std::uint32_t count = 0;  // what the lookup said it stored
    String value;
    // 2. The directory, when the value is one. `manualPath` is the decision's own path:
    // the directory's, then the manual's, as opened or reported.
    bool directoryLooked = false;
    Recorded normalised;
    PathForm form = PathForm::kEmpty;
    Resolution resolution = Resolution::kFailed;
    Recorded directory;  // as the call uses it: resolved, or normalised
    FilePath manualPath;
    // 3. Whether the shell reads the manual path as written, or would expand a %NAME% in
    // it; then the confinement: the manual path and the directory it must stay in, both as
    // the platform resolves them, and the judgement.
    ShellReading reading = ShellReading::kNotRead;
    Recorded platformPath;
    Recorded within;
    Confinement confinement = Confinement::kNotJudged;
    // 4. The status queries: the first, and its retry without a trailing separator.
    StatusAnswer queries[2];
    int queryCount = 0;
    // 5. The verdict.
    Verdict verdict = Verdict::kNothing;
};

#if !defined(ZERUVIVA_NO_RECORD)
// For the record's readers.
// What the last status query found, in the library's words: "regular file", "directory",
// "something else" or "nothing there"; null when none was made.
inline const char* StatusFound(const LaunchRecord& record) {
    if (record.queryCount == 0) return nullptr;
    const StatusAnswer& last = record.queries[record.queryCount - 1];
    if (last.result != 0) return "nothing there";
    if ((last.mode & host::kModeRegular) != 0) return "regular file";
    if ((last.mode & host::kModeDirectory) != 0) return "directory";
    return "something else";
}

// Whether a status query was refused because its text is beyond the platform's path limit.
inline bool BeyondPathLimit(const StatusAnswer& query) {
    return query.result != 0 && BeyondPlatformPathLimit(query.name);
}
#endif

}  // namespace zeruviva

#endif  // ZERUVIVA_LAUNCHER_LAUNCHRECORD_H
