// launchpdf NAME: loads the zeruviva library the way a host application does, looks up
// LaunchPDF by name and calls it with NAME.
//
//   launchpdf [--library PATH] NAME
//
// Without --library it loads the library that sits beside this program.
#include <cstdio>
#include <cstring>
#include <string>

#include "zeruviva.h"

#if defined(_WIN32)
#include <windows.h>

namespace {
const char kLibraryName[] = "zeruviva.dll";

std::string DefaultLibrary() { return kLibraryName; }  // the loader looks beside the program

void* OpenLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* FindExport(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
std::string LoadError() { return "error " + std::to_string(GetLastError()); }
}  // namespace

#else
#include <dlfcn.h>
#include <unistd.h>

namespace {
const char kLibraryName[] = "libzeruviva.so";

std::string DefaultLibrary() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return kLibraryName;
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + kLibraryName;
}

void* OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* FindExport(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
std::string LoadError() {
    const char* error = dlerror();
    return error != nullptr ? error : "unknown error";
}
}  // namespace
#endif

int main(int argc, char** argv) {
    std::string library = DefaultLibrary();
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--library") == 0) {
        library = argv[2];
        first = 3;
    }
    if (argc != first + 1) {
        std::fprintf(stderr, "usage: launchpdf [--library PATH] NAME\n");
        return 2;
    }
    void* module = OpenLibrary(library);
    if (module == nullptr) {
        std::fprintf(stderr, "launchpdf: cannot load %s: %s\n", library.c_str(), LoadError().c_str());
        return 1;
    }
    // The export is looked up by name, as a host binding does; the cast is the platform's way.
    auto launch = reinterpret_cast<LaunchPDFFunction>(FindExport(module, "LaunchPDF"));
    if (launch == nullptr) {
        std::fprintf(stderr, "launchpdf: %s has no LaunchPDF\n", library.c_str());
        CloseLibrary(module);
        return 1;
    }
    std::fflush(stdout);
    const int result = launch(argv[first]);
    std::printf("LaunchPDF(\"%s\") returned %d\n", argv[first], result);
    std::fflush(stdout);
    CloseLibrary(module);
    return 0;
}
