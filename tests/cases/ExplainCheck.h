// ExplainCheck: `launchpdf --explain` reports the trace of the library's own decision and
// the request the export makes of it; for a name it must say exactly what the call with
// that name did, in either world's runner of the call-case table.
#ifndef ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
#define ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H

#include <gtest/gtest.h>

#include <string>

#include "tests/support/HostSeam.h"
#include "tools/Explain.h"

namespace zeruviva {
namespace testkit {

// `shell`: the shell request the call made, or null; `box`: the box it showed, or null.
inline void ExpectExplainedAsDone(const char* name, const ShellCall* shell,
                                  const MessageBoxCall* box) {
    const explain::Explanation e = explain::Explain(name);
    if (shell != nullptr) {
        EXPECT_EQ(e.request, RequestKind::kShell);
        EXPECT_EQ(e.shellVerb, shell->verb);
        EXPECT_EQ(e.shellFile, shell->file);
        EXPECT_EQ(e.shellDirectory, shell->directory);
        EXPECT_EQ(e.shellShow, shell->show);
    }
    if (box != nullptr) {
        EXPECT_EQ(e.request, RequestKind::kBox);
        EXPECT_EQ(e.boxCaption, box->caption);
        EXPECT_EQ(e.boxText, box->text);
        EXPECT_EQ(e.boxStyle, box->style);
    }
    if (shell == nullptr && box == nullptr) {
        EXPECT_EQ(e.request, RequestKind::kNothing);
    }
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
