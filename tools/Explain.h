// Explain: what a LaunchPDF call with a name would do and why, step by step, without
// opening anything or showing a box.
//
// It runs the library's own decision (DecideLaunch, the code the export runs) with the
// host services it reads (the settings lookup, the full-path resolution, the status query)
// observed, and reports what they were asked and answered, beside the few facts the
// decision does not need but a person does: where the settings file lies, why a setting
// is missing, the current directory, which program the shell would start.
#ifndef ZERUVIVA_TOOLS_EXPLAIN_H
#define ZERUVIVA_TOOLS_EXPLAIN_H

#include <string>
#include <vector>

#include "launcher/LaunchDecision.h"

namespace zeruviva {
namespace explain {

// Exit codes of `launchpdf --explain`, by verdict.
constexpr int kWouldOpen = 0;
constexpr int kMissingSettingBox = 1;
constexpr int kMissingFileBox = 2;
constexpr int kNoApplication = 3;
constexpr int kNothing = 4;  // the heap ran dry: the call would show nothing
constexpr int kUsage = 64;

// The status of a name that leads out of the manuals' directory.
constexpr const char kLeavesStatus[] = "leaves the manuals' directory";

struct StatusQuery {
    std::string name;
    int result = -1;
    unsigned mode = 0;
};

struct Explanation {
    // 1. the settings file
    std::string settingsFile;
    std::string settingsKind;   // "file", "directory", "other", or "" when there is none
    std::string virtualStore;   // a per-user virtualised copy that would be read instead
    // 2. the setting
    std::string value;
    std::string valueState;     // "set", "none", "no file", "no section", "no key"
    // 3. the directory
    std::string normalised;
    std::string resolved;
    std::string resolvedAgainst;
    std::string resolution;     // "resolved", "260 characters or more", "resolution failed"
    // 4. and 5. the manual's full path and what the status query says of it
    std::string fullPath;
    std::vector<StatusQuery> queries;
    std::string status;         // "regular file", "directory", "something else", "nothing there",
                                // or kLeavesStatus (no query is made then)
    std::string platformPath;   // the full path as the platform resolves it, when it leaves
    // 6. the verdict
    Verdict verdict = Verdict::kNothing;
    std::string application;    // the program the shell would start, Windows only
    bool associationKnown = false;
    std::string boxText;
    int exitCode = kNothing;
};

Explanation Explain(const char* name);

// One numbered step a line, for a person and a support ticket.
std::string AsText(const Explanation& e);
// The same facts as one JSON object; texts are bytes of the ANSI code page, written as
// JSON strings with every byte above 0x7F as \u00XX.
std::string AsJson(const Explanation& e);

}  // namespace explain
}  // namespace zeruviva

#endif  // ZERUVIVA_TOOLS_EXPLAIN_H
