// Explain: what a LaunchPDF call with a name would do and why, step by step, without
// opening anything or showing a box.
//
// It runs the library's own decision (DecideLaunch, the code the export runs) with a trace,
// and the request the export would make (PrepareRequest), and reports what they recorded.
// It adds only what the call does not gather: where the settings file lies and why a
// setting is missing, the current directory, which program the shell would start for the
// file's type, and on 32-bit Windows the per-user copy of the settings a host without a
// manifest reads instead.
#ifndef ZERUVIVA_TOOLS_EXPLAIN_H
#define ZERUVIVA_TOOLS_EXPLAIN_H

#include <string>
#include <vector>

#include "launcher/LaunchRequest.h"
#include "path/FilePath.h"

namespace zeruviva {
namespace explain {

// The exit codes of `launchpdf`, from one list: --help prints it, and the README and
// docs/troubleshooting.md hold the same lines (the command-line test compares them).
struct ExitCode {
    int code;
    const char* meaning;
};
constexpr int kWouldOpen = 0;
constexpr int kMissingSettingBox = 1;
constexpr int kMissingFileBox = 2;
constexpr int kNoApplication = 3;
constexpr int kOutOfMemory = 4;
constexpr int kUsage = 64;
constexpr ExitCode kExitCodes[] = {
    {kWouldOpen, "would open: the shell is asked to open the manual"},
    {kMissingSettingBox, "the missing-setting box"},
    {kMissingFileBox,
     "the missing-file box: nothing there, no regular file, or a name that leaves the manuals' "
     "directory"},
    {kNoApplication,
     "the shell is asked, but opens nothing: no application is associated with the file's type, or "
     "the path ends in a separator"},
    {kOutOfMemory, "nothing at all: the process ran out of memory on the way"},
    {kUsage, "a usage error"},
};

struct StatusQuery {
    std::string name;
    bool answered = false;
    unsigned mode = 0;
    bool beyondPathLimit = false;  // refused, and longer than the platform's path limit
};

struct Explanation {
    // 0. The library --explain runs (linked into launchpdf), and the DLL beside it that a
    // host would load.
    std::string version;        // the linked library's
    std::string besidePath;     // Windows: the zeruviva.dll beside launchpdf.exe, or ""
    std::string besideVersion;  // its version resource's, or "" when it has none
    // 1. The settings file, and the lookup as the call asked it.
    std::string settingsFile;
    std::string settingsKind;  // "file", "directory", "other", or "" when there is none
    std::string virtualStore;  // 32-bit Windows: a per-user copy that would be read instead
    std::string lookupSection, lookupKey, lookupDefault, lookupFile;
    int lookupArea = 0;
    unsigned lookupCount = 0;
    // 2. The setting.
    std::string value;
    std::string valueState;  // "set", "none", "no file", "no section", "no key"
    // 3. The directory.
    bool directoryLooked = false;
    std::string normalised;
    PathForm form = PathForm::kEmpty;
    Resolution resolution = Resolution::kFailed;
    std::string directory;
    std::string currentDirectory;
    // 4. The manual path and the confinement.
    std::string fullPath;
    std::string insideOf;
    bool inside = false;
    std::string platformPath;
    // 5. The status queries.
    std::vector<StatusQuery> queries;
    std::string status;  // "regular file", "directory", "something else", "nothing there",
                         // kLeavesStatus, or "" when none was made
    // 6. The verdict and the request it leads to.
    Verdict verdict = Verdict::kNothing;
    RequestKind request = RequestKind::kNothing;
    std::string shellVerb, shellFile, shellDirectory;
    int shellShow = 0;
    std::string boxCaption, boxText;
    unsigned boxStyle = 0;
    std::string application;       // the program the shell would start, Windows only
    bool endsInSeparator = false;  // the platform's path ends in one: no file for the shell
    bool associationKnown = false;
    int exitCode = kOutOfMemory;
};

// The status of a name that leads out of the manuals' directory.
constexpr const char kLeavesStatus[] = "leaves the manuals' directory";

Explanation Explain(const char* name);

// One numbered step a line, for a person and a support ticket.
std::string AsText(const Explanation& e);
// The same facts as one JSON object; texts are bytes of the ANSI code page, written as
// JSON strings with every byte above 0x7F as \u00XX.
std::string AsJson(const Explanation& e);

}  // namespace explain
}  // namespace zeruviva

#endif  // ZERUVIVA_TOOLS_EXPLAIN_H
