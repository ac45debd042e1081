// ToolPlatform: what launchpdf alone asks of the platform, beside the library's decision:
// where the settings file lies and how the platform's section queries read it, what the
// shell does with a file's type, and the library beside the program that a host here loads.
//
// The library never asks any of this. ToolPlatform.cpp holds what is the same everywhere
// once, ToolPlatform_win32.inc or ToolPlatform_posix.inc the platform's own answers.
#ifndef ZERUVIVA_TOOLS_TOOLPLATFORM_H
#define ZERUVIVA_TOOLS_TOOLPLATFORM_H

#include <string>
#include <vector>

namespace zeruviva {
namespace explain {

enum class FileKind { kMissing, kFile, kDirectory, kOther };
FileKind KindOf(const std::string& path);

std::string CurrentDirectory();

// Where the platform's lookup reads a settings file named without a directory: the Windows
// directory, natively the current directory.
std::string SettingsFilePlace(const char* name);

// The per-user copy that Windows Vista and later read in place of `settings` for a 32-bit
// program without a manifest, when there is one and this program is 32-bit; or "".
std::string VirtualStoreCopy(const std::string& settings);

// Why the lookup of `key` in `section` of `file` found nothing, from the platform's own
// section queries (the section names of the file, then the lines of the section).
enum class MissingCause {
    kNoFile,               // no settings file where the lookup reads it
    kUnreadable,           // the file is there, but the platform cannot read it
    kNoSection,            // no section of that name among the file's sections
    kEmptySection,         // the section is there, with no line the lookup reads
    kNoEquals,             // the key's line is there without '='
    kNoKey,                // the section has lines, none of them the key's
    kNoMappedValue,        // the section is mapped to a registry key without the key's value
    kMarkedNotConfigured,  // the key is there: its value is the not-configured marker
};
struct Missing {
    MissingCause cause = MissingCause::kNoFile;
    int sections = 0;                // how often the section's name occurs in the file
    std::vector<std::string> notes;  // how the platform reads the file, where it surprises
};
Missing WhyMissing(const char* file, FileKind kind, const char* section, const char* key);

// Why the platform cannot read the file `path` as the lookup opens it ("error 32 (...)"),
// or "" when it can.
std::string WhyUnreadable(const std::string& path);

// The registry key that the platform's lookup reads in place of `section` of the settings
// file `file` ("HKLM\SOFTWARE\Vendor\Help"), or "" when the section is not mapped.
std::string SectionMapping(const char* file, const char* section);
// Whether that key holds a value named `key`.
bool MappingHasValue(const std::string& mapping, const char* key);

// `text` in the letter case the platform folds names to, as its file system compares them.
std::string FoldedCase(const std::string& text);

// What the shell does when asked to "open" the file at `platformPath` (the path as the
// platform resolves it).
enum class ShellOutcome {
    kOpens,               // the associated application starts with the file
    kRunsProgram,         // the file is a program type: the shell runs the file itself
    kNoApplication,       // no application is associated with the file's type
    kApplicationMissing,  // the associated application is not there (a stale association)
    kNoFile,              // the path ends in a separator: there is no file to open
    kOpensUnknown,        // the platform picks the program when asked (natively xdg-open)
};
struct ShellAnswer {
    ShellOutcome outcome = ShellOutcome::kOpensUnknown;
    std::string application;  // the program it starts, or would have started
};
ShellAnswer AskTheShell(const std::string& platformPath, const char* verb);
// The file's type: its last name from its last '.', read a character at a time; or "".
std::string ExtensionOf(const std::string& path);

// The library a host beside this program loads, by its full path ("" when this program's
// own path is unknown), and whether it would load.
std::string LibraryBeside();
enum class LibraryState {
    kLoads,              // the loader takes it, and LaunchPDF is found by name and by ordinal
    kMissing,            // no file there
    kWrongArchitecture,  // a library built for another processor
    kNotALibrary,        // a file, but no library the loader takes
    kDoesNotLoad,        // a library of this architecture that the loader refuses
    kNoExport,           // loaded, but LaunchPDF is not found by name or by ordinal
};
struct Library {
    std::string path;
    LibraryState state = LibraryState::kMissing;
    std::string architecture;  // the file's, when it is an image: "x86", "x64", "arm64", ...
    std::string version;       // its version resource's four parts, or "" when it has none
    std::string build;         // the build its version resource names, or "" when none
    std::string failure;       // why the loader refused it, or which lookups found nothing
};
Library CheckLibraryBeside();

// The library at `path` loaded as a host loads it: by its full path, its own imports from
// its folder and the system's alone; null with `error` set when the loader refuses it.
void* LoadAsAHostDoes(const std::string& path, std::string& error);
// LaunchPDF of a loaded library, looked up by name, or by its ordinal where the platform's
// libraries have ordinals (null elsewhere); null when it is not there.
void* ExportByName(void* library, const char* name);
void* ExportByOrdinal(void* library, int ordinal);
void Unload(void* library);
// Whether the platform's libraries have ordinals and a version resource to compare with
// the linked library's.
#if defined(_WIN32)
constexpr bool kLibrariesHaveOrdinals = true;
constexpr bool kLibrariesHaveVersions = true;
#else
constexpr bool kLibrariesHaveOrdinals = false;
constexpr bool kLibrariesHaveVersions = false;
#endif
// The build this program is: what a library's version resource names when it comes from
// the same build.
extern const char kOwnBuild[];
// This program's own architecture, in the words of Library::architecture.
const char* OwnArchitecture();

}  // namespace explain
}  // namespace zeruviva

#endif  // ZERUVIVA_TOOLS_TOOLPLATFORM_H
