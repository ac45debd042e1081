// CallChecks: what a call that opened a manual, or showed a box, must have asked of the
// platform, for both runners of the call-case table (natively over the host seam, and the
// real DLL under Wine) and the tests beside them.
#ifndef ZERUVIVA_TESTS_CASES_CALLCHECKS_H
#define ZERUVIVA_TESTS_CASES_CALLCHECKS_H

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Messages.h"

namespace zeruviva {
namespace testkit {

// Exactly one shell request, no box: the verb, directory and show command of
// programs/cases/MessageTexts.h around `file`, with no owner and no parameters. `Shells` and `Boxes` are sequences of the seam's records.
template <class Shells, class Boxes>
void ExpectOpened(const Shells& shells, const Boxes& boxes, const std::string& file) {
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_TRUE(shells[0].ownerIsNull);
    EXPECT_EQ(shells[0].verb, ZV_EXPECTED_VERB);
    EXPECT_EQ(shells[0].file, file);
    EXPECT_TRUE(shells[0].parametersAreNull);
    EXPECT_EQ(shells[0].directory, ZV_EXPECTED_DIRECTORY);
    EXPECT_EQ(shells[0].show, ZV_EXPECTED_SHOW);
}

// Exactly one box, no shell request: `text` with the caption, the error icon and OK, no owner.
template <class Shells, class Boxes>
void ExpectBox(const Shells& shells, const Boxes& boxes, const std::string& text) {
    EXPECT_TRUE(shells.empty()) << (shells.empty() ? "" : shells[0].file);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].ownerIsNull);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, kExpectedCaption);
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(ZV_EXPECTED_STYLE));
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_CALLCHECKS_H
