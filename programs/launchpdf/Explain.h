// Explain: what a LaunchPDF call with a name would do and why, step by step, without
// opening anything or showing a box.
//
// It runs the library's own decision (DecideLaunch, the code the export runs) on a record,
// and the request the export would make (PrepareRequest). From that record and the few
// facts only the tool gathers (ToolPlatform.h: the library beside the program, where the
// settings file lies and why a setting is missing, what the shell does with the file's
// type) it makes one list of steps, once; two writers render it, as text and as JSON.
#ifndef ZERUVIVA_TOOLS_EXPLAIN_H
#define ZERUVIVA_TOOLS_EXPLAIN_H

#include <string>
#include <vector>

#include "launcher/LaunchRequest.h"
#include "launcher/LaunchRecord.h"
#include "path/FilePath.h"
#include "programs/launchpdf/ToolPlatform.h"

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
constexpr int kOpensNothing = 3;
constexpr int kOutOfMemory = 4;
constexpr int kRunsProgram = 5;
constexpr int kNoLibrary = 6;
constexpr int kLibraryOfAnotherProcessor = 7;
constexpr int kNotALibrary = 8;
constexpr int kOutputFailed = 9;
constexpr int kLibraryUnusable = 10;
constexpr int kUsage = 64;
constexpr ExitCode kExitCodes[] = {
    {kWouldOpen, "would open: the shell is asked to open the manual"},
    {kMissingSettingBox, "the missing-setting box"},
    {kMissingFileBox,
     "the missing-file box: nothing there, no regular file, or a name that leaves the manuals' "
     "directory"},
    {kOpensNothing,
     "the shell is asked, but opens nothing: no application is associated with the file's type, "
     "the associated application is not there, or the path ends in a separator"},
    {kOutOfMemory, "nothing at all: the process ran out of memory on the way"},
    {kRunsProgram,
     "the shell is asked, and runs the file itself: a type the platform runs as a program, such "
     "as .exe or .bat"},
    {kNoLibrary, "no library beside launchpdf: a host there cannot load it"},
    {kLibraryOfAnotherProcessor,
     "the library beside launchpdf is built for another processor: a host like launchpdf cannot "
     "load it"},
    {kNotALibrary, "the file beside launchpdf in the library's place is not a library"},
    {kOutputFailed, "the explanation could not be written: standard output is full or closed"},
    {kLibraryUnusable,
     "the library beside launchpdf does not load, or has no LaunchPDF by name or by ordinal: a "
     "host here cannot call it"},
    {kUsage, "a usage error"},
};

// One value of the JSON object, already written as JSON.
struct Field {
    std::string name;
    std::string json;
};

// One numbered step: its title, its sentence, and the same facts as JSON fields.
struct Step {
    const char* title;
    std::string text;
    std::vector<Field> fields;
};

// What the tool gathers beside the record.
struct ToolFacts {
    Library library;
    std::string settingsFile;
    FileKind settingsKind = FileKind::kMissing;
    std::string settingsUnreadable;  // why the file cannot be read, when it cannot
    std::string settingsMapping;     // the registry key the section is mapped to, or ""
    std::string virtualStore;
    std::string currentDirectory;
    Missing missing;    // when the setting is missing
    ShellAnswer shell;  // when the shell is asked
};

// The record of one decision, what it leads to, and the steps made of them. It holds the
// texts the request points into: it is neither copied nor moved.
struct Report {
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    LaunchRecord record;
    LaunchRequest request;
    ToolFacts tool;
    std::vector<Step> steps;
    int exitCode = kOutOfMemory;
};

// Runs the decision for `name` and fills `report`.
void Explain(const char* name, Report& report);

// One numbered step a line, for a person and a support ticket.
std::string AsText(const Report& report);
// The same facts as one JSON object; texts are bytes of the ANSI code page, written as
// JSON strings with every byte above 0x7E as \u00XX.
std::string AsJson(const Report& report);

}  // namespace explain
}  // namespace zeruviva

#endif  // ZERUVIVA_TOOLS_EXPLAIN_H
