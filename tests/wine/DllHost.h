// DllHost: the real zeruviva.dll loaded the way a host application loads it, under Wine, and
// what the Wine tests of it share: the recorders patched into the DLL's import slots (the
// message box's and the shell request's of RequestRecorders.h, COM's CoInitializeEx and
// CoUninitialize), the call made with
// its effect on the registers measured (the stack pointer on x86, every callee-saved
// register on x64), and the fixture on disk (the Windows directory's tavo.ini, C:\zvtest).
// The tests themselves are by subject: DllRowsTest (the call-case table), DllCallTest
// (sequences, the export, COM apartments, hostile input, load cycles, threads), DllImageTest
// (the checksum, the version resources), DllAssociationTest (the real shell).
#ifndef ZERUVIVA_TESTS_WINE_DLLHOST_H
#define ZERUVIVA_TESTS_WINE_DLLHOST_H

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HostSeam.h"
#include "zeruviva.h"

namespace dlltest {

extern const char kRoot[];  // "C:\zvtest"

// The shell request as the seam records it, and the apartment the thread was in.
struct ShellCall : zeruviva::testkit::ShellCall {
    bool inSingleThreadedApartment;
};

// What the recorders saw; they may be called from many threads at once.
extern std::mutex g_recording;
extern std::vector<zeruviva::testkit::MessageBoxCall> g_boxes;
extern std::vector<ShellCall> g_shells;
extern std::vector<DWORD> g_comInitFlags;
extern std::vector<HRESULT> g_comInitResults;
extern int g_comUninits;
extern bool g_shellForReal;  // the recorder passes the request on to the real shell

// What a thread's COM state is.
enum class Apartment { None, Single, Multi };
Apartment CurrentApartment();
void ForgetCalls();

struct LoadedLibrary {
    HMODULE module = nullptr;
    LaunchPDFFunction launch = nullptr;
    bool patched = false;
};
// Loads zeruviva.dll and patches its imports to the recorders.
LoadedLibrary Load();
// The library, loaded once for the whole run by main's environment.
extern LoadedLibrary g_library;
::testing::Environment* MakeDllEnvironment();

// Calls `launch` with one argument through a plain call; returns how far the stack pointer
// moved (x86) or how many callee-saved registers changed (x64).
int CallChecked(LaunchPDFFunction launch, const char* name, int* result);
// Calls LaunchPDF as a host does, with the call checked on the way out.
void Launch(const char* name);
void ExpectOpened(const std::string& file, bool inSingleThreadedApartment = true);
void ExpectBox(const std::string& text);

// The fixture on disk.
std::string SettingsPath();
void WriteFileAt(const std::string& path, const std::string& contents, bool stamp);
void FlushProfileCache();
void RemoveSettings();
void WriteSettingsText(const std::string& contents);
void WriteSettings(const std::string& value);
void RemoveTree(const std::string& path);
void MakeFolders(const std::string& path);
void MakeFile(const std::string& path);

// A fresh C:\zvtest with C:\zvtest\manuals\guide.pdf and sub\deep.pdf, current.
class DllTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace dlltest

#endif  // ZERUVIVA_TESTS_WINE_DLLHOST_H
