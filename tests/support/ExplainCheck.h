// ExplainCheck: `launchpdf --explain` reports the record of the library's own decision and
// the request the export makes of it; for a name it must say exactly what the call with
// that name did, in either world's runner of the call-case table.
#ifndef ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
#define ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H

#include <gtest/gtest.h>

#include <string>

#include "tests/support/HostSeam.h"
#include "programs/launchpdf/Explain.h"

namespace zeruviva {
namespace testkit {

// `shell`: the shell request the call made, or null; `box`: the box it showed, or null.
inline void ExpectExplainedAsDone(const char* name, const ShellCall* shell,
                                  const MessageBoxCall* box) {
    explain::Report report;
    explain::Explain(name, report);
    const LaunchRequest& e = report.request;
    if (shell != nullptr) {
        ASSERT_EQ(e.kind, RequestKind::kShell);
        EXPECT_EQ(std::string(e.verb), shell->verb);
        EXPECT_EQ(std::string(e.file), shell->file);
        EXPECT_EQ(std::string(e.directory), shell->directory);
        EXPECT_EQ(e.show, shell->show);
    }
    if (box != nullptr) {
        ASSERT_EQ(e.kind, RequestKind::kBox);
        EXPECT_EQ(std::string(e.caption), box->caption);
        EXPECT_EQ(std::string(e.text), box->text);
        EXPECT_EQ(e.style, box->style);
    }
    if (shell == nullptr && box == nullptr) {
        EXPECT_EQ(e.kind, RequestKind::kNothing);
    }
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
