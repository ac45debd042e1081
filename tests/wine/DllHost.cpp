// DllHost: what the recorders saw, the loading and patching, the checked call and the fixture on
// disk that the Wine tests of the real DLL share (DllHost.h).
#include "tests/wine/DllHost.h"

#include <windows.h>
#include <imagehlp.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CallChecks.h"
#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "tests/support/Messages.h"
#include "programs/cases/RowFixture.h"
#include "programs/kit/ImportSlots.h"
#include "programs/kit/RequestRecorders.h"
#include "zeruviva.h"

namespace dlltest {

using zeruviva::testkit::MessageBoxCall;

extern const char kRoot[] = "C:\\zvtest";

// ---- what the recorders saw ----------------------------------------------------------

// The recorders may be called from many threads at once.
std::mutex g_recording;
std::vector<MessageBoxCall> g_boxes;
std::vector<ShellCall> g_shells;
std::vector<DWORD> g_comInitFlags;
std::vector<HRESULT> g_comInitResults;
int g_comUninits = 0;
bool g_shellForReal = false;

using ComInitFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
using ComUninitFunction = void(WINAPI*)();
ComInitFunction g_realComInit = nullptr;
ComUninitFunction g_realComUninit = nullptr;

std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

// What a thread's COM state is, told by what a further multithreaded request answers.
Apartment CurrentApartment() {
    const HRESULT probe = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(probe)) CoUninitialize();
    if (probe == RPC_E_CHANGED_MODE) return Apartment::Single;
    return probe == S_FALSE ? Apartment::Multi : Apartment::None;
}

// What the request recorders (RequestRecorders.h) saw, kept for the expectations.
void SeeBox(const SeenBox* box, void*) {
    const std::lock_guard<std::mutex> lock(g_recording);
    g_boxes.push_back({box->owner == nullptr, Text(box->text), Text(box->caption), box->style});
}

HINSTANCE SeeShell(const SeenShell* shell, void*) {
    const bool single = CurrentApartment() == Apartment::Single;
    {
        const std::lock_guard<std::mutex> lock(g_recording);
        g_shells.push_back({{shell->owner == nullptr, Text(shell->verb), Text(shell->file),
                             shell->parameters == nullptr, Text(shell->directory), shell->show},
                            single});
    }
    if (g_shellForReal)
        return ShellExecuteA(shell->owner, shell->verb, shell->file, shell->parameters,
                             shell->directory, shell->show);
    return ZV_RECORDED_SHELL_ANSWER;
}

HRESULT WINAPI RecordComInit(LPVOID reserved, DWORD flags) {
    const HRESULT result = g_realComInit(reserved, flags);
    const std::lock_guard<std::mutex> lock(g_recording);
    g_comInitFlags.push_back(flags);
    g_comInitResults.push_back(result);
    return result;
}

void WINAPI RecordComUninit() {
    {
        const std::lock_guard<std::mutex> lock(g_recording);
        ++g_comUninits;
    }
    g_realComUninit();
}

void ForgetCalls() {
    g_boxes.clear();
    g_shells.clear();
    g_comInitFlags.clear();
    g_comInitResults.clear();
    g_comUninits = 0;
}

// ---- loading the DLL and patching its imports ----------------------------------------

LoadedLibrary Load() {
    LoadedLibrary library;
    library.module = LoadLibraryA("zeruviva.dll");
    if (library.module == nullptr) return library;
    library.launch = reinterpret_cast<LaunchPDFFunction>(
        reinterpret_cast<void*>(GetProcAddress(library.module, "LaunchPDF")));
    RecordRequestsInto(SeeBox, SeeShell, nullptr);
    const bool requests = PutRequestRecorders(library.module) != 0;
    void* comInit = PatchImport(library.module, "ole32.dll", "CoInitializeEx",
                                reinterpret_cast<void*>(&RecordComInit));
    void* comUninit = PatchImport(library.module, "ole32.dll", "CoUninitialize",
                                  reinterpret_cast<void*>(&RecordComUninit));
    // A module loaded while it already is is the same image, its slots already the
    // recorders': the real targets stay those of the first patch.
    if (comInit != reinterpret_cast<void*>(&RecordComInit)) {
        g_realComInit = reinterpret_cast<ComInitFunction>(comInit);
        g_realComUninit = reinterpret_cast<ComUninitFunction>(comUninit);
    }
    library.patched = requests && comInit != nullptr && comUninit != nullptr;
    return library;
}

// ---- the raw call ----------------------------------------------------------------------

#if defined(__i386__)
// A plain `push; call`, with the stack pointer measured around it: a __stdcall callee with
// one argument leaves it where it was before the push. Returns the difference.
int CallChecked(LaunchPDFFunction launch, const char* name, int* result) {
    int difference = 0;
    int answer = 0;
    __asm__ __volatile__(
        "movl %%esp, %%esi\n\t"
        "pushl %[name]\n\t"
        "call *%[launch]\n\t"
        "movl %%esp, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(answer), "=c"(difference)
        : [name] "D"(name), [launch] "b"(launch)
        : "edx", "esi", "memory", "cc");
    *result = answer;
    return difference;
}
#else
// The Windows x64 convention: the callee keeps rbx, rbp, rdi, rsi, r12 to r15 and rsp, and
// the caller hands it a 16-byte aligned stack with 32 bytes of home space. The call is made
// with marker values in every callee-saved register and the stack aligned by hand; the
// registers and the stack pointer afterwards are compared with the markers. Returns the
// number of registers that changed.
extern "C" int ZvCallChecked(LaunchPDFFunction launch, const char* name, int* result);
__asm__(
    ".text\n"
    ".globl ZvCallChecked\n"
    "ZvCallChecked:\n"
    "  pushq %rbp\n  movq %rsp, %rbp\n"
    "  pushq %rbx\n  pushq %rdi\n  pushq %rsi\n  pushq %r12\n  pushq %r13\n  pushq %r14\n  pushq "
    "%r15\n"
    "  pushq %r8\n"        // where the result goes
    "  movq %rcx, %rax\n"  // the function
    "  movq %rdx, %rcx\n"  // its one argument
    "  andq $-16, %rsp\n"
    "  subq $32, %rsp\n"   // home space
    "  movq %rsp, %r15\n"  // the stack pointer the callee must give back
    "  movabsq $0x1111111111111111, %rbx\n  movabsq $0x2222222222222222, %rdi\n"
    "  movabsq $0x3333333333333333, %rsi\n  movabsq $0x4444444444444444, %r12\n"
    "  movabsq $0x5555555555555555, %r13\n  movabsq $0x6666666666666666, %r14\n"
    "  callq *%rax\n"
    "  xorl %edx, %edx\n"
    "  cmpq %rsp, %r15\n  setne %dl\n  movl %edx, %r8d\n"
    "  movabsq $0x1111111111111111, %r9\n  cmpq %r9, %rbx\n  setne %dl\n  addl %edx, %r8d\n"
    "  movabsq $0x2222222222222222, %r9\n  cmpq %r9, %rdi\n  setne %dl\n  addl %edx, %r8d\n"
    "  movabsq $0x3333333333333333, %r9\n  cmpq %r9, %rsi\n  setne %dl\n  addl %edx, %r8d\n"
    "  movabsq $0x4444444444444444, %r9\n  cmpq %r9, %r12\n  setne %dl\n  addl %edx, %r8d\n"
    "  movabsq $0x5555555555555555, %r9\n  cmpq %r9, %r13\n  setne %dl\n  addl %edx, %r8d\n"
    "  movabsq $0x6666666666666666, %r9\n  cmpq %r9, %r14\n  setne %dl\n  addl %edx, %r8d\n"
    "  leaq -64(%rbp), %rsp\n"  // back to the saved r8
    "  popq %rcx\n  movl %eax, (%rcx)\n"
    "  movl %r8d, %eax\n"
    "  popq %r15\n  popq %r14\n  popq %r13\n  popq %r12\n  popq %rsi\n  popq %rdi\n  popq %rbx\n"
    "  popq %rbp\n  ret\n");
int CallChecked(LaunchPDFFunction launch, const char* name, int* result) {
    return ZvCallChecked(launch, name, result);
}
#endif

// ---- the fixture on disk -------------------------------------------------------------

std::string SettingsPath() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\tavo.ini";
}

void WriteFileAt(const std::string& path, const std::string& contents, bool stamp) {
    ZvWriteFile(path.c_str(), contents.data(), contents.size(), stamp ? 1 : 0);
}

void FlushProfileCache() { ZvFlushProfileCache(SettingsPath().c_str()); }

void RemoveSettings() { ZvRemoveSettings(SettingsPath().c_str()); }

void WriteSettingsText(const std::string& contents) {
    ZvWriteSettings(SettingsPath().c_str(), contents.c_str());
}

void WriteSettings(const std::string& value) {
    WriteSettingsText(zeruviva::testkit::SettingsWith(value));
}

void RemoveTree(const std::string& path) { ZvRemoveTree(path.c_str()); }

void MakeFolders(const std::string& path) { ZvMakeFolders(path.c_str()); }

void MakeFile(const std::string& path) { ZvMakeFile(path.c_str()); }

// ---- the library, loaded once for the whole run ----------------------------------------

LoadedLibrary g_library;

namespace {

class DllEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_library = Load();
        ASSERT_NE(g_library.module, nullptr) << "zeruviva.dll does not load";
        ASSERT_NE(g_library.launch, nullptr) << "zeruviva.dll has no LaunchPDF";
        ASSERT_TRUE(g_library.patched)
            << "zeruviva.dll does not import the four recorded functions";
    }
    void TearDown() override {
        if (g_library.module != nullptr) FreeLibrary(g_library.module);
        RemoveSettings();
        SetCurrentDirectoryA("C:\\");
        RemoveTree(kRoot);
    }
};

}  // namespace

::testing::Environment* MakeDllEnvironment() { return new DllEnvironment; }

// Calls LaunchPDF as a host does, with the call checked on the way out.
void Launch(const char* name) {
    ForgetCalls();
    int result = -1;
    const int changed = CallChecked(g_library.launch, name, &result);
    EXPECT_EQ(result, 0) << "LaunchPDF's result";
#if defined(__i386__)
    EXPECT_EQ(changed, 0) << "the stack pointer moved by " << changed << " bytes";
#else
    EXPECT_EQ(changed, 0) << changed << " callee-saved registers or the stack pointer changed";
#endif
}

void ExpectOpened(const std::string& file, bool inSingleThreadedApartment) {
    zeruviva::testkit::ExpectOpened(g_shells, g_boxes, file);
    if (g_shells.size() == 1)
        EXPECT_EQ(g_shells[0].inSingleThreadedApartment, inSingleThreadedApartment);
}

void ExpectBox(const std::string& text) { zeruviva::testkit::ExpectBox(g_shells, g_boxes, text); }

void DllTest::SetUp() {
    SetCurrentDirectoryA("C:\\");
    RemoveTree(kRoot);
    MakeFile("C:\\zvtest\\manuals\\guide.pdf");
    MakeFile("C:\\zvtest\\manuals\\sub\\deep.pdf");
    SetCurrentDirectoryA(kRoot);
}

}  // namespace dlltest
