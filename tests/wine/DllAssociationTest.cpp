// DllAssociationTest: the real shell starting the viewer registered for ".pdf" (run with
// --gtest_filter=*Association*, once the prefix has the recorder registered).
#include <windows.h>
#include <imagehlp.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cases/ExplainCheck.h"
#include "tests/cases/LaunchCases.h"
#include "tests/cases/Messages.h"
#include "tests/wine/DllHost.h"

namespace dlltest {
namespace {

using zeruviva::testkit::LaunchCase;
using zeruviva::testkit::MessageBoxCall;
using zeruviva::testkit::Outcome;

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
}  // namespace dlltest
