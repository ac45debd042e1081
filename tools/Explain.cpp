// Explain: the decision observed through the host table, and the facts around it.
//
// The structure of this file:
//   1. the platform's facts the decision does not read (where the settings file lies,
//      whether it has a [help] section, the current directory, the shell's program);
//   2. the observers put into the host table while the decision runs;
//   3. Explain, and the two ways of writing its result.
#include "tools/Explain.h"

#include <cstdio>
#include <cstring>

#include "host/HostServices.h"
#include "path/FilePath.h"
#include "text/String.h"

#if defined(_WIN32)
#include <windows.h>
#include <shlwapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zeruviva {
namespace explain {
namespace {

// ---- 1. the platform's facts ---------------------------------------------------------

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

#if defined(_WIN32)

// A bare file name is read from the Windows directory.
std::string SettingsFilePath() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\" + kSettingsFile;
}

std::string Kind(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "";
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "directory" : "file";
}

// Windows Vista and later give a 32-bit process without a manifest a per-user copy of what
// it writes to the Windows directory, and read that copy in its place when it exists.
std::string VirtualStoreCopy(const std::string& settings) {
    char local[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    const std::size_t colon = settings.find(':');
    const std::string path = std::string(local) + "\\VirtualStore" +
                             (colon == std::string::npos ? settings : settings.substr(colon + 1));
    return Kind(path).empty() ? "" : path;
}

bool HasSection(const std::string& settings) {
    std::vector<char> names(65536);
    const DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()),
                                                   settings.c_str());
    for (const char* at = names.data(); at < names.data() + n && *at != '\0'; at += std::strlen(at) + 1) {
        if (SameIgnoringCase(at, kSettingsSection)) return true;
    }
    return false;
}

std::string CurrentDirectory() {
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    return current;
}

// The program the shell starts for the file's extension with the verb "open", or "".
std::string AssociatedProgram(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    const std::string extension = path.substr(dot);
    char program[MAX_PATH * 2] = {};
    DWORD size = sizeof program;
    if (AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, extension.c_str(), kShellVerb,
                          program, &size) != S_OK) {
        return "";
    }
    return program;
}

constexpr bool kAsksTheShell = true;

#else

// The POSIX stand-in reads a bare file name from the current directory.
std::string CurrentDirectory() {
    char current[4096] = {};
    return getcwd(current, sizeof current) != nullptr ? current : "";
}

std::string SettingsFilePath() { return CurrentDirectory() + "/" + kSettingsFile; }

std::string Kind(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "";
    if (S_ISDIR(info.st_mode)) return "directory";
    return S_ISREG(info.st_mode) ? "file" : "other";
}

std::string VirtualStoreCopy(const std::string&) { return ""; }

// A "[help]" line, as the stand-in's lookup reads section names. Only a regular file is
// read, and without waiting: a FIFO in its place holds nothing up.
bool HasSection(const std::string& settings) {
    if (Kind(settings) != "file") return false;
    const int fd = open(settings.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] != '[') continue;
        const std::size_t close = line.find(']', first);
        std::string name = line.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
        const std::size_t a = name.find_first_not_of(" \t");
        const std::size_t b = name.find_last_not_of(" \t");
        name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
        if (SameIgnoringCase(name, kSettingsSection)) return true;
    }
    return false;
}

// xdg-open chooses the program; there is nothing to ask beforehand.
std::string AssociatedProgram(const std::string&) { return ""; }

constexpr bool kAsksTheShell = false;

#endif

// ---- 2. the observers ------------------------------------------------------------------

struct Observed {
    host::Services previous;
    std::string value;
    bool resolutionAsked = false;
    std::string resolutionInput;
    std::uint32_t resolutionResult = 0;
    std::string resolutionOutput;
    std::vector<StatusQuery> queries;
};

Observed* g_observed = nullptr;

std::uint32_t ObserveProfile(const char* section, const char* key, const char* fallback,
                             char* value, std::uint32_t size, const char* file) {
    const std::uint32_t n = g_observed->previous.GetPrivateProfileStringA(section, key, fallback,
                                                                          value, size, file);
    if (value != nullptr && size > 0) g_observed->value.assign(value, strnlen(value, size));
    return n;
}

// The directory's resolution is the one made in place, in the work area; the others are the
// confinement's, which the verdict reports.
std::uint32_t ObserveFullPath(const char* name, std::uint32_t length, char* buffer,
                              char** filePart) {
    if (name != buffer || g_observed->resolutionAsked) {
        return g_observed->previous.GetFullPathNameA(name, length, buffer, filePart);
    }
    g_observed->resolutionAsked = true;
    g_observed->resolutionInput = name != nullptr ? name : "";
    const std::uint32_t n = g_observed->previous.GetFullPathNameA(name, length, buffer, filePart);
    g_observed->resolutionResult = n;
    if (n != 0 && n < length && buffer != nullptr) g_observed->resolutionOutput = buffer;
    return n;
}

int ObserveStatus(const char* name, host::FileStatus* status) {
    const int result = g_observed->previous.QueryFileStatus(name, status);
    g_observed->queries.push_back({name != nullptr ? name : "", result,
                                   result == 0 && status != nullptr ? status->mode : 0u});
    return result;
}

// The observers in the table for the life of one decision; the table comes back whole.
class Observation {
public:
    explicit Observation(Observed* observed) {
        observed->previous = host::Current();
        g_observed = observed;
        host::Current().GetPrivateProfileStringA = ObserveProfile;
        host::Current().GetFullPathNameA = ObserveFullPath;
        host::Current().QueryFileStatus = ObserveStatus;
    }
    ~Observation() {
        host::Current() = g_observed->previous;
        g_observed = nullptr;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
};

// ---- 3. Explain and its writers --------------------------------------------------------

const char* VerdictName(Verdict v) {
    switch (v) {
    case Verdict::kOpen: return "open";
    case Verdict::kMissingSetting: return "missing setting";
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory: return "missing file";
    case Verdict::kNothing: return "nothing";
    }
    return "nothing";
}

std::string Shown(const std::string& text) {  // a line break as \n, so a step stays one line
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

Explanation Explain(const char* name) {
    Explanation e;
    e.settingsFile = SettingsFilePath();
    e.settingsKind = Kind(e.settingsFile);
    e.virtualStore = VirtualStoreCopy(e.settingsFile);
    e.resolvedAgainst = CurrentDirectory();

    Observed observed;
    FilePath manualPath;
    {
        const Observation observation(&observed);
        e.verdict = DecideLaunch(name, manualPath);
    }
    e.value = observed.value;
    e.queries = observed.queries;

    if (e.verdict == Verdict::kMissingSetting) {
        // Whether the lookup gave its default or found "none": asked once more, with a
        // default no file can hold.
        char probe[kValueAreaSize] = {};
        host::GetPrivateProfileStringA(kSettingsSection, kSettingsKey, "\x01", probe,
                                       kValueAreaSize, kSettingsFile);
        if (std::strcmp(probe, "\x01") != 0) e.valueState = "none";
        else if (e.settingsKind != "file") e.valueState = "no file";
        else if (!HasSection(e.settingsFile)) e.valueState = "no section";
        else e.valueState = "no key";
    } else {
        e.valueState = "set";
    }

    if (e.verdict != Verdict::kMissingSetting) {
        // The normalised directory, by the library's own steps.
        FilePath normalised;
        normalised.Assign(String(e.value.c_str()));
        normalised.ConvertSlashes();
        normalised.CollapseSeparators();
        e.normalised = normalised.FullText.Text();
        if (!observed.resolutionAsked) {
            e.resolution = e.normalised.empty() ? "resolution failed" : "260 characters or more";
            e.resolved = e.normalised;
        } else if (observed.resolutionResult == 0 ||
                   observed.resolutionResult >= static_cast<std::uint32_t>(kFullPathAreaSize)) {
            e.resolution = "resolution failed";
            e.resolved = e.normalised;
        } else {
            e.resolution = "resolved";
            e.resolved = observed.resolutionOutput;
        }
        e.fullPath = manualPath.FullText.Text();
        if (e.verdict == Verdict::kLeavesDirectory) {
            e.platformPath = manualPath.PlatformFullText().Text();
        }
        const StatusQuery* answered = nullptr;
        for (const StatusQuery& q : e.queries) {
            if (q.result == 0) answered = &q;
        }
        if (e.verdict == Verdict::kLeavesDirectory) e.status = kLeavesStatus;
        else if (answered == nullptr) e.status = "nothing there";
        else if ((answered->mode & host::kModeRegular) != 0) e.status = "regular file";
        else if ((answered->mode & host::kModeDirectory) != 0) e.status = "directory";
        else e.status = "something else";
    }

    switch (e.verdict) {
    case Verdict::kOpen:
        e.associationKnown = kAsksTheShell;
        e.application = AssociatedProgram(e.fullPath);
        e.exitCode = kAsksTheShell && e.application.empty() ? kNoApplication : kWouldOpen;
        break;
    case Verdict::kMissingSetting:
        e.boxText = kMissingSettingMessage;
        e.exitCode = kMissingSettingBox;
        break;
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory: {
        const String message = MissingFileMessage(manualPath.FullText);
        e.boxText = message.Text();
        e.exitCode = message.IsLost() ? kNothing : kMissingFileBox;
        break;
    }
    case Verdict::kNothing:
        e.exitCode = kNothing;
        break;
    }
    return e;
}

std::string AsText(const Explanation& e) {
    std::string out = "1. settings file: " + e.settingsFile + " (" +
                      (e.settingsKind.empty() ? std::string("not there")
                                              : e.settingsKind == "file" ? std::string("exists")
                                                                         : "a " + e.settingsKind + ", not a file") +
                      ")";
    if (!e.virtualStore.empty()) {
        out += "; a per-user copy exists at " + e.virtualStore +
               ", which a 32-bit host without a manifest reads instead";
    }
    out += "\n2. setting pdfs in [help]: ";
    if (e.valueState == "set") out += "\"" + Shown(e.value) + "\"";
    else if (e.valueState == "none") out += "exactly \"none\", which means not configured";
    else out += "missing (" + e.valueState + ")";
    out += "\n";
    if (e.verdict != Verdict::kMissingSetting) {
        out += "3. directory: \"" + Shown(e.normalised) + "\" normalised; ";
        if (e.resolution == "resolved") {
            out += "\"" + Shown(e.resolved) + "\" resolved against " + e.resolvedAgainst;
        } else {
            out += "not resolved (" + e.resolution + "), used as it stands; the current directory is " +
                   e.resolvedAgainst;
        }
        out += "\n4. manual: \"" + Shown(e.fullPath) + "\"\n5. status query: ";
        if (e.verdict == Verdict::kLeavesDirectory) {
            out += "not made: the name " + std::string(kLeavesStatus) +
                   (e.platformPath.empty() ? std::string(" (or the platform cannot resolve it)")
                                           : " (the platform resolves it to \"" + Shown(e.platformPath) + "\")");
        }
        for (std::size_t i = 0; i < e.queries.size(); ++i) {
            if (i > 0) out += ", then without the trailing separator ";
            out += "\"" + Shown(e.queries[i].name) + "\" " + (e.queries[i].result == 0 ? "answered" : "refused");
        }
        if (e.verdict != Verdict::kLeavesDirectory) out += ": " + e.status;
        out += "\n";
    } else {
        out += "3. directory: not looked at\n4. manual: not looked at\n5. status query: not made\n";
    }
    out += "6. verdict: ";
    switch (e.verdict) {
    case Verdict::kOpen:
        out += "the shell is asked to \"open\" \"" + Shown(e.fullPath) + "\" in \"c:\\\", show command 9";
        if (e.associationKnown) {
            out += e.application.empty() ? "; no application is associated with the file's extension"
                                         : "; it starts " + e.application;
        }
        break;
    case Verdict::kMissingSetting:
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory:
        out += "the box [" + std::string(kCaption) + "] \"" + Shown(e.boxText) + "\"";
        break;
    case Verdict::kNothing:
        out += "nothing: the process ran out of memory on the way";
        break;
    }
    return out + "\n";
}

std::string AsJson(const Explanation& e) {
    std::string out = "{";
    auto field = [&out](const char* name, const std::string& value) {
        if (out.size() > 1) out += ",";
        out += Json(name) + ":" + value;
    };
    field("settingsFile", Json(e.settingsFile));
    field("settingsFileKind", e.settingsKind.empty() ? "null" : Json(e.settingsKind));
    field("virtualStoreCopy", e.virtualStore.empty() ? "null" : Json(e.virtualStore));
    field("value", e.valueState == "set" || e.valueState == "none" ? Json(e.value) : "null");
    field("valueState", Json(e.valueState));
    const bool looked = e.verdict != Verdict::kMissingSetting;
    field("directoryNormalised", looked ? Json(e.normalised) : "null");
    field("directoryResolved", looked ? Json(e.resolved) : "null");
    field("resolution", looked ? Json(e.resolution) : "null");
    field("currentDirectory", Json(e.resolvedAgainst));
    field("fullPath", looked ? Json(e.fullPath) : "null");
    std::string queries = "[";
    for (const StatusQuery& q : e.queries) {
        if (queries.size() > 1) queries += ",";
        queries += "{\"name\":" + Json(q.name) + ",\"answered\":" + (q.result == 0 ? "true" : "false") + "}";
    }
    field("statusQueries", queries + "]");
    field("status", looked ? Json(e.status) : "null");
    field("platformPath", e.verdict == Verdict::kLeavesDirectory && !e.platformPath.empty() ? Json(e.platformPath) : "null");
    field("verdict", Json(VerdictName(e.verdict)));
    if (e.verdict == Verdict::kOpen) {
        field("shell", "{\"verb\":\"open\",\"file\":" + Json(e.fullPath) +
                           ",\"directory\":\"c:\\\\\",\"show\":9}");
        field("application", e.associationKnown ? Json(e.application) : "null");
    } else {
        field("shell", "null");
        field("application", "null");
    }
    const bool box = e.verdict == Verdict::kMissingSetting || e.verdict == Verdict::kMissingFile ||
                     e.verdict == Verdict::kLeavesDirectory;
    field("box", box ? "{\"caption\":" + Json(kCaption) + ",\"text\":" + Json(e.boxText) + "}" : "null");
    field("exitCode", std::to_string(e.exitCode));
    return out + "}\n";
}

}  // namespace explain
}  // namespace zeruviva
