// ExplainCheck: `launchpdf --explain` runs the library's decision; for a name it must say
// what the call with that name did, in either world's runner of the call-case table.
#ifndef ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
#define ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H

#include <gtest/gtest.h>

#include <string>

#include "tools/Explain.h"

namespace zeruviva {
namespace testing {

// `opened`: the file the call asked the shell to open, or null; `box`: the text of the box
// it showed, or null.
inline void ExpectExplainedAsDone(const char* name, const std::string* opened, const std::string* box) {
    const explain::Explanation explanation = explain::Explain(name);
    if (opened != nullptr) {
        EXPECT_EQ(explanation.verdict, Verdict::kOpen);
        EXPECT_EQ(explanation.fullPath, *opened);
    }
    if (box != nullptr) {
        EXPECT_TRUE(explanation.verdict == Verdict::kMissingSetting ||
                    explanation.verdict == Verdict::kMissingFile ||
                    explanation.verdict == Verdict::kLeavesDirectory);
        EXPECT_EQ(explanation.boxText, *box);
    }
}

}  // namespace testing
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_EXPLAINCHECK_H
