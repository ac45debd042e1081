// DllRowsTest: what only a C++ runner of the call-case table sees, row by row, against the
// real DLL under Wine: the call made with its effect on the registers measured, and
// --explain, which runs the same decision statically linked, saying what the DLL did. What
// each row must come to is checked by zeruviva-check.exe (programs/check), on every
// architecture.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "programs/cases/RowFixture.h"
#include "tests/wine/DllHost.h"

namespace dlltest {
namespace {

using zeruviva::testkit::LaunchCase;

class LaunchCaseTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchCaseTest, IsCalledCleanlyAndExplainedAsDone) {
    const LaunchCase& c = GetParam();
    const std::string settings = SettingsPath();
    const ZvRowFixture fixture = {kRoot, settings.c_str(), 1};
    // The variable the rows' names hold, for the DLL's check of the shell's expansion.
    ASSERT_TRUE(SetEnvironmentVariableA(ZV_ROW_VARIABLE, ZV_ROW_VARIABLE_VALUE));
    ASSERT_EQ(ZvLayOutRow(&fixture, &c), kLaidOut);
    // A sequence row's calls one after another, the settings file written anew before each
    // later one.
    for (std::size_t call = 0; call < ZvCallsOf(&c); ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        LaunchCase now;
        ZvCallOf(&c, call, &now);
        if (call > 0) ZvWriteRowSettings(&fixture, now.settings);
        const std::string name =
            now.name != nullptr ? zeruviva::testkit::Expand(now.name, kRoot) : std::string();
        const char* const passed = now.name != nullptr ? name.c_str() : nullptr;
        Launch(passed);
        EXPECT_EQ(g_shells.size() + g_boxes.size(), 1u) << "one answer to the user";
        zeruviva::testkit::ExpectExplainedAsDone(passed, g_shells.empty() ? nullptr : &g_shells[0],
                                                 g_boxes.empty() ? nullptr : &g_boxes[0]);
    }
    ZvClearRow(&fixture, &c);
}

INSTANTIATE_TEST_SUITE_P(Rows, LaunchCaseTest,
                         ::testing::ValuesIn(zeruviva::testkit::LaunchCasesHere()));

// A run meant for a code page (tools/wine-run.sh --code-page) that got another would
// leave that code page's rows out unseen.
TEST(CodePageTest, IsTheOneTheRunAsksFor) {
    const char* const asked = std::getenv("ZERUVIVA_CODE_PAGE");
    if (asked == nullptr) GTEST_SKIP() << "no code page asked for";
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::strtoul(asked, nullptr, 10)));
}

}  // namespace
}  // namespace dlltest
