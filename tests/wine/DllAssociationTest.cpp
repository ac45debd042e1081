// DllAssociationTest: the real shell starting the viewer registered for ".pdf" (run with
// --gtest_filter=*Association*, once the prefix has the recorder registered).
#include <windows.h>
#include <imagehlp.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "tests/support/Messages.h"
#include "tests/wine/DllHost.h"

namespace dlltest {
namespace {

using zeruviva::testkit::LaunchCase;
using zeruviva::testkit::MessageBoxCall;
using zeruviva::testkit::Outcome;

// ---- the real shell, with a recorder registered for ".pdf" -----------------------------

// What the recorder registered for ".pdf" wrote, once it has written it.
std::string AwaitRecord(const char* recordPath) {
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
    return recorded;
}

bool ViewerRegistered() {
    return ::testing::GTEST_FLAG(filter).find("Association") != std::string::npos;
}

const char kRecordPath[] = "C:\\zvtest\\viewer.txt";

TEST_F(DllTest, AssociationTheShellStartsTheRegisteredViewerWithTheFullPath) {
    if (!ViewerRegistered())
        GTEST_SKIP() << "needs the viewer registered: --gtest_filter=*Association*";
    DeleteFileA(kRecordPath);
    WriteSettings("manuals");
    g_shellForReal = true;
    Launch("guide.pdf");
    g_shellForReal = false;
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    EXPECT_EQ(AwaitRecord(kRecordPath), "argc=2\nargv[1]=C:\\zvtest\\manuals\\guide.pdf\n");
}

// The shell reads %NAME% in the file it is handed as the variable's value: asked itself for
// a path under the manuals, it opens the file the variable leads to, outside them. The DLL
// never hands it such a text, even where a file of that very name is there.
TEST_F(DllTest, AssociationTheShellNeverGetsATextItWouldExpand) {
    if (!ViewerRegistered())
        GTEST_SKIP() << "needs the viewer registered: --gtest_filter=*Association*";
    ASSERT_TRUE(SetEnvironmentVariableA("ZVTESTUP", ".."));
    MakeFile("C:\\zvtest\\m\\sub\\%ZVTESTUP%\\x.pdf");
    MakeFile("C:\\zvtest\\m\\x.pdf");
    const char asBuilt[] = "C:\\zvtest\\m\\sub\\%ZVTESTUP%\\x.pdf";

    DeleteFileA(kRecordPath);
    const HINSTANCE started = ShellExecuteA(nullptr, "open", asBuilt, nullptr, "c:\\", SW_RESTORE);
    ASSERT_GT(reinterpret_cast<INT_PTR>(started), 32);
    EXPECT_EQ(AwaitRecord(kRecordPath), "argc=2\nargv[1]=C:\\zvtest\\m\\x.pdf\n")
        << "the shell itself expands the variable and opens the file above the manuals";

    DeleteFileA(kRecordPath);
    WriteSettings("C:\\zvtest\\m\\sub");
    g_shellForReal = true;
    Launch("%ZVTESTUP%\\x.pdf");
    g_shellForReal = false;
    EXPECT_TRUE(g_shells.empty()) << "the shell is never asked";
    ExpectBox(zeruviva::testkit::ExpectedMissingFile(asBuilt));
    SetEnvironmentVariableA("ZVTESTUP", nullptr);
}

}  // namespace
}  // namespace dlltest
