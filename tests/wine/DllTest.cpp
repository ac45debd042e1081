// DllTest: the real zeruviva.dll, loaded the way a host application loads it, under Wine.
//
// The DLL's import address table is patched so that MessageBoxA, ShellExecuteA and COM's
// CoInitializeEx and CoUninitialize reach recorders here. Every row of the call-case table
// runs against a real "tavo.ini" in the Windows directory and real files under C:\zvtest,
// called through a plain call whose effect on the registers is measured (the stack pointer
// on x86, every callee-saved register on x64). Beside the rows: the ordinal, the COM
// apartments a host thread can be in, hostile input, load and unload cycles, and (with
// --gtest_filter=Association.*, once the prefix has a recorder registered for ".pdf") the
// shell starting the real viewer.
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

#include "tests/cases/CallChecks.h"
#include "tests/cases/ExplainCheck.h"
#include "tests/cases/LaunchCases.h"
#include "tests/cases/Messages.h"
#include "tests/support/HostSeam.h"
#include "zeruviva.h"

namespace {

using zeruviva::testkit::LaunchCase;
using zeruviva::testkit::MessageBoxCall;
using zeruviva::testkit::Outcome;

const char kRoot[] = "C:\\zvtest";

// ---- what the recorders saw ----------------------------------------------------------

// The shell request as the seam records it, and the apartment the thread was in.
struct ShellCall : zeruviva::testkit::ShellCall {
    bool inSingleThreadedApartment;
};

// The recorders may be called from many threads at once.
std::mutex g_recording;
std::vector<MessageBoxCall> g_boxes;
std::vector<ShellCall> g_shells;
std::vector<DWORD> g_comInitFlags;
std::vector<HRESULT> g_comInitResults;
int g_comUninits = 0;
bool g_shellForReal = false;

using ShellFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using ComInitFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
using ComUninitFunction = void(WINAPI*)();
ShellFunction g_realShell = nullptr;
ComInitFunction g_realComInit = nullptr;
ComUninitFunction g_realComUninit = nullptr;

std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

// What a thread's COM state is, told by what a further multithreaded request answers.
enum class Apartment { None, Single, Multi };
Apartment CurrentApartment() {
    const HRESULT probe = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(probe)) CoUninitialize();
    if (probe == RPC_E_CHANGED_MODE) return Apartment::Single;
    return probe == S_FALSE ? Apartment::Multi : Apartment::None;
}

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    const std::lock_guard<std::mutex> lock(g_recording);
    g_boxes.push_back({owner == nullptr, Text(text), Text(caption), style});
    return IDOK;
}

HINSTANCE WINAPI RecordShell(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                             LPCSTR directory, INT show) {
    const bool single = CurrentApartment() == Apartment::Single;
    {
        const std::lock_guard<std::mutex> lock(g_recording);
        g_shells.push_back({{owner == nullptr, Text(verb), Text(file), parameters == nullptr,
                             Text(directory), show},
                            single});
    }
    if (g_shellForReal) return g_realShell(owner, verb, file, parameters, directory, show);
    return reinterpret_cast<HINSTANCE>(42);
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

// Replaces the import slot of `function` from `dll` in `module`; returns the old target.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        const DWORD namesAt =
            entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            void* old = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return old;
        }
    }
    return nullptr;
}

struct LoadedLibrary {
    HMODULE module = nullptr;
    LaunchPDFFunction launch = nullptr;
    bool patched = false;
};

LoadedLibrary Load() {
    LoadedLibrary library;
    library.module = LoadLibraryA("zeruviva.dll");
    if (library.module == nullptr) return library;
    library.launch = reinterpret_cast<LaunchPDFFunction>(
        reinterpret_cast<void*>(GetProcAddress(library.module, "LaunchPDF")));
    void* box = PatchImport(library.module, "user32.dll", "MessageBoxA",
                            reinterpret_cast<void*>(&RecordMessageBox));
    void* shell = PatchImport(library.module, "shell32.dll", "ShellExecuteA",
                              reinterpret_cast<void*>(&RecordShell));
    void* comInit = PatchImport(library.module, "ole32.dll", "CoInitializeEx",
                                reinterpret_cast<void*>(&RecordComInit));
    void* comUninit = PatchImport(library.module, "ole32.dll", "CoUninitialize",
                                  reinterpret_cast<void*>(&RecordComUninit));
    // A module loaded while it already is is the same image, its slots already the
    // recorders': the real targets stay those of the first patch.
    if (shell != reinterpret_cast<void*>(&RecordShell)) {
        g_realShell = reinterpret_cast<ShellFunction>(shell);
        g_realComInit = reinterpret_cast<ComInitFunction>(comInit);
        g_realComUninit = reinterpret_cast<ComUninitFunction>(comUninit);
    }
    library.patched =
        box != nullptr && shell != nullptr && comInit != nullptr && comUninit != nullptr;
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

// Each write gets a modification time of its own, two seconds on from the last, so that
// the platform's profile cache, which is keyed on that time, never serves an old copy.
void WriteFileAt(const std::string& path, const std::string& contents, bool stamp) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    if (stamp) {
        static ULONGLONG tick = 0;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart += (tick += 2) * 10000000ULL;
        now.dwLowDateTime = t.LowPart;
        now.dwHighDateTime = t.HighPart;
        SetFileTime(file, nullptr, nullptr, &now);
    }
    CloseHandle(file);
}

void FlushProfileCache() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, "tavo.ini"); }

void RemoveSettings() {
    DeleteFileA(SettingsPath().c_str());
    RemoveDirectoryA(SettingsPath().c_str());
    FlushProfileCache();
}

void WriteSettingsText(const std::string& contents) {
    RemoveSettings();
    std::string crlf;  // the rows' line ends, as Windows writes them
    for (char c : contents) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    WriteFileAt(SettingsPath(), crlf, true);
    FlushProfileCache();
}

void WriteSettings(const std::string& value) {
    WriteSettingsText(zeruviva::testkit::SettingsWith(value));
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = path + "\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// Makes `path` and every folder above it.
void MakeFolders(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

void MakeFile(const std::string& path) {
    const std::size_t folder = path.rfind('\\');
    if (folder != std::string::npos && folder > 2) MakeFolders(path.substr(0, folder));
    WriteFileAt(path, "%PDF-1.4\n", false);
}

// ---- the library, loaded once for the whole run ----------------------------------------

LoadedLibrary g_library;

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

void ExpectOpened(const std::string& file, bool inSingleThreadedApartment = true) {
    zeruviva::testkit::ExpectOpened(g_shells, g_boxes, file);
    if (g_shells.size() == 1)
        EXPECT_EQ(g_shells[0].inSingleThreadedApartment, inSingleThreadedApartment);
}

void ExpectBox(const std::string& text) { zeruviva::testkit::ExpectBox(g_shells, g_boxes, text); }

// A fresh C:\zvtest with C:\zvtest\manuals\guide.pdf and sub\deep.pdf, current.
class DllTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentDirectoryA("C:\\");
        RemoveTree(kRoot);
        MakeFile("C:\\zvtest\\manuals\\guide.pdf");
        MakeFile("C:\\zvtest\\manuals\\sub\\deep.pdf");
        SetCurrentDirectoryA(kRoot);
    }
};

// ---- the rows ------------------------------------------------------------------------

class LaunchCaseTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchCaseTest, DoesWhatTheRowSays) {
    const LaunchCase& c = GetParam();
    SetCurrentDirectoryA("C:\\");
    RemoveTree(kRoot);
    CreateDirectoryA(kRoot, nullptr);
    std::vector<std::string> atTheRoot;
    for (const std::string& entry : zeruviva::testkit::MadeEntries(c)) {
        const std::string full =
            entry[0] == '\\' ? "C:" + entry : std::string(kRoot) + "\\" + entry;
        if (entry[0] == '\\') atTheRoot.push_back(full);
        if (entry.back() == '\\')
            MakeFolders(full.substr(0, full.size() - 1));
        else
            MakeFile(full);
    }
    const std::string current =
        std::string(kRoot) + (c.current[0] != '\0' ? "\\" + std::string(c.current) : "");
    MakeFolders(current);
    if (c.settings == nullptr) {
        RemoveSettings();
    } else if (std::string(c.settings) == "<directory>") {
        RemoveSettings();
        CreateDirectoryA(SettingsPath().c_str(), nullptr);
    } else {
        WriteSettingsText(zeruviva::testkit::Expand(c.settings, kRoot));
    }
    SetCurrentDirectoryA(current.c_str());

    const std::string name =
        c.name != nullptr ? zeruviva::testkit::Expand(c.name, kRoot) : std::string();
    const char* const passed = c.name != nullptr ? name.c_str() : nullptr;
    Launch(passed);
    // --explain runs the same decision, statically linked: it must say what the DLL did.
    zeruviva::testkit::ExpectExplainedAsDone(passed, g_shells.empty() ? nullptr : &g_shells[0],
                                             g_boxes.empty() ? nullptr : &g_boxes[0]);

    for (const std::string& path : atTheRoot) DeleteFileA(path.c_str());
    const std::string path = zeruviva::testkit::Expand(c.path, kRoot);
    if (c.outcome == Outcome::kOpens)
        ExpectOpened(path);
    else if (c.outcome == Outcome::kMissingSetting)
        ExpectBox(zeruviva::testkit::kExpectedMissingSetting);
    else
        ExpectBox(zeruviva::testkit::ExpectedMissingFile(path));
    RemoveSettings();
}

INSTANTIATE_TEST_SUITE_P(Rows, LaunchCaseTest,
                         ::testing::ValuesIn(zeruviva::testkit::LaunchCasesHere()));

// ---- sequences, the export, COM --------------------------------------------------------

TEST_F(DllTest, TheSettingIsReadAfreshOnEveryCall) {
    WriteSettings("manuals");
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    WriteSettings("manuals\\sub");
    Launch("guide.pdf");
    ExpectBox(zeruviva::testkit::ExpectedMissingFile("C:\\zvtest\\manuals\\sub\\guide.pdf"));
}

TEST_F(DllTest, LaunchPDFIsOrdinalOneAndTheOnlyOrdinal) {
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(g_library.module, MAKEINTRESOURCEA(1))),
              reinterpret_cast<void*>(g_library.launch));
    EXPECT_EQ(GetProcAddress(g_library.module, MAKEINTRESOURCEA(2)), nullptr);
}

TEST_F(DllTest, AThreadOutsideAnyApartmentGetsOneForTheRequestAndLeavesItAfter) {
    WriteSettings("manuals");
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    ASSERT_EQ(g_comInitFlags.size(), 1u);
    EXPECT_EQ(g_comInitFlags[0],
              static_cast<DWORD>(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    EXPECT_EQ(g_comUninits, 1);
    EXPECT_EQ(CurrentApartment(), Apartment::None);
}

TEST_F(DllTest, AThreadInTheMultithreadedApartmentIsLeftAsItIs) {
    WriteSettings("manuals");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf", false);
    ASSERT_EQ(g_comInitResults.size(), 1u);
    EXPECT_EQ(g_comInitResults[0], RPC_E_CHANGED_MODE);
    EXPECT_EQ(g_comUninits, 0) << "CoUninitialize for an apartment the call did not make";
    EXPECT_EQ(CurrentApartment(), Apartment::Multi);
    CoUninitialize();
}

TEST_F(DllTest, AThreadInItsOwnSingleThreadedApartmentKeepsIt) {
    WriteSettings("manuals");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    ASSERT_EQ(g_comInitResults.size(), 1u);
    EXPECT_EQ(g_comInitResults[0], S_FALSE);
    EXPECT_EQ(g_comUninits, 1) << "the repeated initialisation is balanced";
    EXPECT_EQ(CurrentApartment(), Apartment::Single);
    CoUninitialize();
}

// ---- hostile input: the call returns 0, the registers are kept, the user hears once ----

void ExpectOneAnswer() {
    EXPECT_EQ(g_boxes.size() + g_shells.size(), 1u);
    for (const MessageBoxCall& box : g_boxes)
        EXPECT_EQ(box.caption, zeruviva::testkit::kExpectedCaption);
}

TEST_F(DllTest, HostileANameOfOneMebibyte) {
    WriteSettings("manuals");
    const std::string huge(1 << 20, 'm');
    Launch(huge.c_str());
    ExpectBox(zeruviva::testkit::ExpectedMissingFile("C:\\zvtest\\manuals\\" + huge));
}

TEST_F(DllTest, HostileASettingOf1023Separators) {
    for (const char separator : {'\\', '/'}) {
        WriteSettings(std::string(1023, separator));
        Launch("guide.pdf");
        ExpectOneAnswer();
    }
}

TEST_F(DllTest, HostileNamesOfTheBytes0x80To0xFF) {
    WriteSettings("manuals");
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
    Launch(high.c_str());
    ExpectOneAnswer();
    Launch(("\x81\x5c" + high + "\x5c").c_str());
    ExpectOneAnswer();
}

#if !defined(__i386__)
// A 64-bit host's text may lie anywhere in its address space: a name in a page above 4 GiB
// works like any other, so no pointer was ever cut to 32 bits.
TEST_F(DllTest, ANameAbove4GiBWorksLikeAnyOther) {
    char* high = nullptr;
    for (std::uintptr_t at = 0x100000000ULL * 16; at < 0x100000000ULL * 4096 && high == nullptr;
         at += 0x100000000ULL) {
        high = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(at), 4096,
                                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    ASSERT_NE(high, nullptr) << "no page above 4 GiB could be had";
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(high), 0xFFFFFFFFULL);
    std::strcpy(high, "guide.pdf");
    WriteSettings("manuals");
    Launch(high);
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    VirtualFree(high, 0, MEM_RELEASE);
}
#endif

TEST_F(DllTest, TwoHundredLoadCallAndUnloadCycles) {
    RemoveSettings();
    // The run's own reference goes first, so that every cycle maps and unmaps the image.
    FreeLibrary(g_library.module);
    EXPECT_EQ(GetModuleHandleA("zeruviva.dll"), nullptr) << "the DLL stayed loaded";
    int failures = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        LoadedLibrary library = Load();
        if (library.module == nullptr || library.launch == nullptr || !library.patched) {
            ++failures;
            continue;
        }
        ForgetCalls();
        int result = -1;
        if (CallChecked(library.launch, "guide.pdf", &result) != 0 || result != 0 ||
            g_boxes.size() != 1 || g_boxes[0].text != zeruviva::testkit::kExpectedMissingSetting) {
            ++failures;
        }
        if (!FreeLibrary(library.module)) ++failures;
    }
    EXPECT_EQ(failures, 0) << failures << " of 200 cycles failed";
    EXPECT_EQ(GetModuleHandleA("zeruviva.dll"), nullptr) << "a cycle left the DLL loaded";
    g_library = Load();
}

// Many host threads call at once: each call is on its own, and each gets its answer.
TEST_F(DllTest, ManyThreadsCallAtOnce) {
    WriteSettings("manuals");
    ForgetCalls();
    constexpr int kThreads = 12;
    constexpr int kCalls = 20;
    std::atomic<int> nonZero{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &nonZero] {
            for (int i = 0; i < kCalls; ++i) {
                if (g_library.launch((t + i) % 2 == 0 ? "guide.pdf" : "absent.pdf") != 0) ++nonZero;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(nonZero.load(), 0);
    ASSERT_EQ(g_shells.size() + g_boxes.size(), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(g_shells.size(), static_cast<std::size_t>(kThreads * kCalls / 2));
    for (const ShellCall& call : g_shells) EXPECT_EQ(call.file, "C:\\zvtest\\manuals\\guide.pdf");
    for (const MessageBoxCall& box : g_boxes) {
        EXPECT_EQ(box.text,
                  zeruviva::testkit::ExpectedMissingFile("C:\\zvtest\\manuals\\absent.pdf"));
    }
}

// The checksum in the headers is the one Windows' own image help computes for the file.
TEST(DllImageTest, TheHeadersCarryTheImagesChecksum) {
    char path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(g_library.module, path, MAX_PATH), 0u);
    DWORD inHeader = 0;
    DWORD computed = 0;
    ASSERT_EQ(MapFileAndCheckSumA(path, &inHeader, &computed),
              static_cast<DWORD>(CHECKSUM_SUCCESS));
    EXPECT_NE(inHeader, 0u);
    EXPECT_EQ(inHeader, computed);
}

// The version resource of each program file, read back as an installer reads it.
struct VersionCase {
    const char* file;  // beside the test program
    const char* originalName;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.file; }

class VersionResourceTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionResourceTest, CarriesTheProjectsVersion) {
    const char* file = GetParam().file;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    ASSERT_GT(size, 0u) << file << " has no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    const DWORD high = (ZERUVIVA_VERSION_MAJOR << 16) | ZERUVIVA_VERSION_MINOR;
    const DWORD low = static_cast<DWORD>(ZERUVIVA_VERSION_PATCH) << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409) << "US English";
    EXPECT_EQ(translation[1], 1252) << "the ANSI code page";

    auto field = [&data](const char* name) {
        char* value = nullptr;
        UINT valueLength = 0;
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
        if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &valueLength)) {
            return std::string("<missing>");
        }
        return std::string(value);
    };
    EXPECT_EQ(field("FileVersion"), ZERUVIVA_VERSION_STRING);
    EXPECT_EQ(field("ProductVersion"), ZERUVIVA_VERSION_STRING);
    EXPECT_EQ(field("ProductName"), "ZeruViva");
    EXPECT_EQ(field("InternalName"), GetParam().originalName);
    EXPECT_EQ(field("OriginalFilename"), GetParam().originalName);
    EXPECT_NE(field("FileDescription").find("ZeruViva"), std::string::npos);
    EXPECT_NE(field("LegalCopyright").find("Copyright"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, VersionResourceTest,
                         ::testing::Values(VersionCase{"zeruviva.dll", "zeruviva.dll"},
                                           VersionCase{"launchpdf.exe", "launchpdf.exe"}));

// ---- the real shell, with a recorder registered for ".pdf" -----------------------------

TEST_F(DllTest, AssociationTheShellStartsTheRegisteredViewerWithTheFullPath) {
    if (::testing::GTEST_FLAG(filter).find("Association") == std::string::npos) {
        GTEST_SKIP() << "needs the viewer registered: --gtest_filter=*Association*";
    }
    const char recordPath[] = "C:\\zvtest\\viewer.txt";
    DeleteFileA(recordPath);
    WriteSettings("manuals");
    g_shellForReal = true;
    Launch("guide.pdf");
    g_shellForReal = false;
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    std::string recorded;
    for (int i = 0; i < 300 && recorded.empty(); ++i) {
        HANDLE file = CreateFileA(recordPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[1024] = {};
            DWORD got = 0;
            ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr);
            CloseHandle(file);
            recorded.assign(buffer, got);
        }
        if (recorded.empty()) Sleep(100);
    }
    EXPECT_EQ(recorded, "argc=2\nargv[1]=C:\\zvtest\\manuals\\guide.pdf\n");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DllEnvironment);
    return RUN_ALL_TESTS();
}
