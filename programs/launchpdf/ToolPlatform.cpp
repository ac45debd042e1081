// ToolPlatform: the parts that are the same on every platform, then the platform's own.
//
// The structure of this file:
//   1. the platform's own answers, from ToolPlatform_win32.inc or ToolPlatform_posix.inc;
//   2. why a setting is missing, from the platform's section queries;
//   3. the shell's answer: what every platform's shell does with a path whose last
//      character is a separator;
//   4. the library beside the program: its image header read byte by byte (PE on Windows,
//      ELF natively), its version and build, then loaded as a host loads it.
#include "programs/launchpdf/ToolPlatform.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "text/AnsiCharacters.h"
#include "zeruviva.h"

namespace zeruviva {
namespace explain {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last separator of `path` is, read a character at a time: the second byte of a
// double-byte character may be 0x5C and is none.
std::size_t LastSeparator(const std::string& path) {
    std::size_t last = std::string::npos;
    for (std::size_t at = 0; at < path.size();
         at += static_cast<std::size_t>(CharacterLength(path.c_str() + at))) {
        if (IsSeparator(path[at])) last = at;
    }
    return last;
}

}  // namespace

const char kOwnBuild[] = ZERUVIVA_BUILD;

std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = LastSeparator(path);
    std::size_t dot = std::string::npos;
    for (std::size_t at = slash == std::string::npos ? 0 : slash + 1; at < path.size();
         at += static_cast<std::size_t>(CharacterLength(path.c_str() + at))) {
        if (path[at] == '.') dot = at;
    }
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

}  // namespace explain
}  // namespace zeruviva

// ---- 1. the platform's own ----------------------------------------------------------------
#if defined(_WIN32)
#include "programs/launchpdf/ToolPlatform_win32.inc"
#else
#include "programs/launchpdf/ToolPlatform_posix.inc"
#endif

namespace zeruviva {
namespace explain {

// ---- 2. why a setting is missing ----------------------------------------------------------

Missing WhyMissing(const char* file, FileKind kind, const char* section, const char* key) {
    Missing missing;
    if (kind != FileKind::kFile) return missing;
    missing.notes = ReadingNotes(file);
    for (const std::string& name : SectionNames(file)) {
        if (SameIgnoringCase(Trimmed(name), section)) ++missing.sections;
    }
    if (missing.sections > 1) {
        missing.notes.push_back("the file has " + std::to_string(missing.sections) + " [" +
                                section + "] sections, and " + kSectionsRead);
    }
    if (missing.sections == 0) {
        missing.cause = MissingCause::kNoSection;
        return missing;
    }
    const std::vector<std::string> lines = SectionLines(file, section);
    missing.cause = lines.empty() ? MissingCause::kEmptySection : MissingCause::kNoKey;
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (!SameIgnoringCase(Trimmed(line.substr(0, equals)), key)) continue;
        if (equals != std::string::npos) {
            missing.cause = MissingCause::kMarkedNotConfigured;
            break;
        }
        missing.cause = MissingCause::kNoEquals;
    }
    return missing;
}

// ---- 3. the shell's answer ----------------------------------------------------------------

ShellAnswer AskTheShell(const std::string& platformPath, const char* verb) {
    ShellAnswer answer;
    const std::int32_t last =
        LastCharacterStart(platformPath.c_str(), static_cast<std::int32_t>(platformPath.size()));
    if (last >= 0 && IsSeparator(platformPath[static_cast<std::size_t>(last)])) {
        answer.outcome = ShellOutcome::kNoFile;
        return answer;
    }
    return PlatformShellAnswer(platformPath, verb);
}

// ---- 4. the library beside ----------------------------------------------------------------

namespace {

// The first bytes of the file, enough for the headers that say what it is.
std::vector<unsigned char> Head(const std::string& path) {
    std::vector<unsigned char> bytes(4096);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

unsigned Read16(const std::vector<unsigned char>& b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<unsigned>(b[at] | (b[at + 1] << 8)) : 0u;
}

unsigned long Read32(const std::vector<unsigned char>& b, std::size_t at) {
    return at + 4 <= b.size() ? (static_cast<unsigned long>(Read16(b, at)) |
                                 (static_cast<unsigned long>(Read16(b, at + 2)) << 16))
                              : 0ul;
}

const char* PeMachine(unsigned machine) {
    switch (machine) {
    case 0x14c:
        return "x86";
    case 0x8664:
        return "x64";
    case 0xaa64:
        return "arm64";
    case 0x1c4:
        return "arm";
    }
    return "another processor";
}

const char* ElfMachine(unsigned machine) {
    switch (machine) {
    case 3:
        return "x86";
    case 62:
        return "x64";
    case 183:
        return "arm64";
    case 40:
        return "arm";
    }
    return "another processor";
}

// What the image header says: a library the loader takes (of which architecture), or not.
bool ReadImage(const std::vector<unsigned char>& b, std::string& architecture) {
    if (kLoadsPortableExecutables) {
        if (b.size() < 64 || Read16(b, 0) != 0x5a4d) return false;  // "MZ"
        const unsigned long pe = Read32(b, 0x3c);
        if (pe == 0 || pe > b.size() - 24 || Read32(b, pe) != 0x4550) return false;  // "PE\0\0"
        architecture = PeMachine(Read16(b, pe + 4));
        const unsigned characteristics = Read16(b, pe + 22);
        return (characteristics & 0x2000) != 0;  // IMAGE_FILE_DLL
    }
    if (b.size() < 20 || std::memcmp(b.data(),
                                     "\x7f"
                                     "ELF",
                                     4) != 0) {
        return false;
    }
    architecture = ElfMachine(Read16(b, 18));
    return Read16(b, 16) == 3;  // ET_DYN
}

}  // namespace

const char* OwnArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__arm__)
    return "arm";
#else
    return "another processor";
#endif
}

std::string LibraryBeside() {
    const std::string self = ProgramPath();
    const std::size_t folder = self.find_last_of(kFolderSeparators);
    return folder == std::string::npos ? "" : self.substr(0, folder + 1) + kLibraryName;
}

// The header says what the file is and for which processor; only the loader says whether
// a host can load it (its imports, its entry point), and only the lookups whether it can
// call LaunchPDF the two ways hosts bind it.
Library CheckLibraryBeside() {
    Library library;
    library.path = LibraryBeside();
    const FileKind kind = library.path.empty() ? FileKind::kMissing : KindOf(library.path);
    if (kind == FileKind::kMissing) return library;
    library.state = LibraryState::kNotALibrary;
    if (kind != FileKind::kFile || !ReadImage(Head(library.path), library.architecture)) {
        return library;
    }
    VersionOf(library.path, library.version, library.build);
    if (library.architecture != OwnArchitecture()) {
        library.state = LibraryState::kWrongArchitecture;
        return library;
    }
    void* loaded = LoadAsAHostDoes(library.path, library.failure);
    if (loaded == nullptr) {
        library.state = LibraryState::kDoesNotLoad;
        return library;
    }
    const bool byName = ExportByName(loaded, "LaunchPDF") != nullptr;
    const bool byOrdinal =
        !kLibrariesHaveOrdinals || ExportByOrdinal(loaded, ZERUVIVA_LAUNCHPDF_ORDINAL) != nullptr;
    Unload(loaded);
    const std::string ordinal = "by ordinal " + std::to_string(ZERUVIVA_LAUNCHPDF_ORDINAL);
    library.failure = !byName && !byOrdinal ? "by name or " + ordinal
                      : !byName             ? std::string("by name")
                      : !byOrdinal          ? ordinal
                                            : "";
    library.state = library.failure.empty() ? LibraryState::kLoads : LibraryState::kNoExport;
    return library;
}

}  // namespace explain
}  // namespace zeruviva
