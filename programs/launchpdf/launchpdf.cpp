// launchpdf NAME: loads the zeruviva library the way a host application does, looks up
// LaunchPDF by name and calls it with NAME. --explain says instead, step by step, what such
// a call would do and why, and opens nothing.
//
//   launchpdf [--library PATH] [--] NAME
//   launchpdf --explain [--json] [--] NAME     exit codes: programs/launchpdf/Explain.h's kExitCodes
//   launchpdf -h | --help | /? | --version
//
// Without --library it loads the library that sits beside this program, by its full path,
// and never one from the current directory. A usage error
// gets one line on standard error and exit 64.
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/launchpdf/Explain.h"
#include "programs/launchpdf/ToolPlatform.h"
#include "zeruviva.h"

#if defined(_WIN32)
#include <windows.h>

namespace {
// Takes the current directory out of the search of every later load in this process (the
// shell's, while it looks up an association for --explain).
void PrepareTheProcess() { SetDllDirectoryA(""); }
}  // namespace

#else
#include <csignal>

namespace {
// dlopen never searches the current directory for a path with a '/'. A reader that has
// gone is a write that fails, told by exit code 9, not a signal that ends the process
// with no word.
void PrepareTheProcess() { std::signal(SIGPIPE, SIG_IGN); }
}  // namespace
#endif

namespace {

const char kUsage[] =
    "usage: launchpdf [--library PATH] [--] NAME | launchpdf --explain [--json] [--] NAME | "
    "launchpdf --help | launchpdf --version\n";

const char kHelp[] =
    "launchpdf NAME                   call LaunchPDF(NAME) in the zeruviva library beside this "
    "program\n"
    "launchpdf --library PATH NAME    the same, with the library at PATH\n"
    "launchpdf --explain NAME         what that call would do and why, step by step; opens "
    "nothing\n"
    "launchpdf --explain --json NAME  the same facts as one JSON object\n"
    "launchpdf -h | --help | /?       this text;  launchpdf --version  the version\n"
    "Options come before the name; -- ends them, so that a name may begin with '-'.\n"
    "Exit codes of --explain (a call itself exits 0, or 1 when the library does not load):\n";

int Usage(const char* why) {
    std::fprintf(stderr, "launchpdf: %s; %s", why, kUsage);
    return zeruviva::explain::kUsage;
}

// An explanation that does not reach its reader must not pass for one that did.
int ExplainCall(const char* name, bool json) {
    zeruviva::explain::Report report;
    zeruviva::explain::Explain(name, report);
    const std::string text =
        json ? zeruviva::explain::AsJson(report) : zeruviva::explain::AsText(report);
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "launchpdf: the explanation could not be written\n");
        return zeruviva::explain::kOutputFailed;
    }
    return report.exitCode;
}

void PrintHelp() {
    std::fputs(kHelp, stdout);
    for (const zeruviva::explain::ExitCode& code : zeruviva::explain::kExitCodes) {
        std::printf("  %-3d %s\n", code.code, code.meaning);
    }
}

}  // namespace

int main(int argc, char** argv) {
    PrepareTheProcess();
    bool explain = false;
    bool json = false;
    const char* library = nullptr;
    int at = 1;
    // Options, up to the first argument that is not one, or up to "--".
    for (; at < argc; ++at) {
        const char* arg = argv[at];
        if (std::strcmp(arg, "--") == 0) {
            ++at;
            break;
        }
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0 ||
            std::strcmp(arg, "/?") == 0) {
            if (argc != 2) return Usage("--help takes nothing else");
            PrintHelp();
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            if (argc != 2) return Usage("--version takes nothing else");
            std::printf("launchpdf %s\n", ZERUVIVA_VERSION_STRING);
            return 0;
        }
        if (std::strcmp(arg, "--explain") == 0) {
            explain = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            json = true;
        } else if (std::strcmp(arg, "--library") == 0) {
            if (at + 1 >= argc) return Usage("--library needs a path");
            library = argv[++at];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Usage((std::string("unknown option ") + arg).c_str());
        } else {
            break;
        }
    }
    if (at >= argc) return Usage("no name");
    if (at + 1 < argc)
        return Usage(
            (std::string("one name only, and options before it: ") + argv[at + 1]).c_str());
    if (json && !explain) return Usage("--json goes with --explain");
    if (explain && library != nullptr)
        return Usage("--explain runs the library linked into launchpdf, not --library");
    const char* name = argv[at];
    if (explain) return ExplainCall(name, json);

    // The library beside this program, by its full path: a bare name would let the loader
    // take one from the current directory, or from anywhere on PATH.
    const std::string path =
        library != nullptr ? std::string(library) : zeruviva::explain::LibraryBeside();
    std::string error;
    void* module = zeruviva::explain::LoadAsAHostDoes(path, error);
    if (module == nullptr) {
        std::fprintf(stderr, "launchpdf: cannot load %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // The export is looked up by name, as a host binding does; the cast is the platform's way.
    auto launch =
        reinterpret_cast<LaunchPDFFunction>(zeruviva::explain::ExportByName(module, "LaunchPDF"));
    if (launch == nullptr) {
        std::fprintf(stderr, "launchpdf: %s has no LaunchPDF\n", path.c_str());
        zeruviva::explain::Unload(module);
        return 1;
    }
    std::fflush(stdout);
    const int result = launch(name);
    std::printf("LaunchPDF(\"%s\") returned %d\n", name, result);
    std::fflush(stdout);
    zeruviva::explain::Unload(module);
    return 0;
}
