// Format and its length estimate.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/support/HostSeam.h"
#include "tests/support/EstimateOf.h"
#include "text/String.h"

namespace zeruviva {
namespace {

using testing::HostSeam;

using testing::EstimateOf;

const wchar_t kNineWide[] = L"123456789";

struct EstimateCase {
    const char* sentence;
    std::int32_t estimate;
    std::int32_t expected;
};

void PrintTo(const EstimateCase& c, std::ostream* out) { *out << c.sentence; }

class EstimateTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateTest, MatchesTheRule) {
    EXPECT_EQ(GetParam().estimate, GetParam().expected) << GetParam().sentence;
}

// Each row: what the format holds, the estimate of it, and the expected estimate.
INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateTest,
    ::testing::Values(
        EstimateCase{"an empty format", EstimateOf(""), 0},
        EstimateCase{"three ordinary characters give 3 + 2 + 1", EstimateOf("abc"), 6},
        EstimateCase{"three characters and a %% pair give 5 + 4 + 3 + 1", EstimateOf("abc%%"), 13},
        EstimateCase{"a string conversion of an empty text gives 1", EstimateOf("%s", ""), 1},
        EstimateCase{"a string with width 10 and 3 characters gives 10", EstimateOf("%10s", "abc"), 10},
        EstimateCase{"a string with width 10 and 15 characters gives 15",
                     EstimateOf("%10s", "abcdefghijklmno"), 15},
        EstimateCase{"a string with precision 3 and 6 characters gives 3",
                     EstimateOf("%.3s", "abcdef"), 3},
        EstimateCase{"a string with precision from '*' gives that precision",
                     EstimateOf("%.*s", 2, "abcdef"), 2},
        EstimateCase{"a wide string of 9 units gives 9", EstimateOf("%ls", kNineWide), 9},
        EstimateCase{"an 'h' string is single-byte", EstimateOf("%hs", "abcd"), 4},
        EstimateCase{"a character gives 2", EstimateOf("%c", 'x'), 2},
        EstimateCase{"a lone 'd' gives 32", EstimateOf("%d", 7), 32},
        EstimateCase{"a 'd' with width 200 gives 200", EstimateOf("%200d", 7), 200},
        EstimateCase{"a 'd' with '#' and no width gives 34", EstimateOf("%#d", 7), 34},
        EstimateCase{"a width from '*' counts", EstimateOf("%*d", 50, 7), 50},
        EstimateCase{"an 'f' with width 5 and precision 2 gives 128", EstimateOf("%5.2f", 1.5), 128},
        EstimateCase{"a lone 'E' gives 128", EstimateOf("%E", 1.5), 128},
        EstimateCase{"a 'g' of width 100 and precision 50 gives 150",
                     EstimateOf("%100.50g", 1.5), 150},
        EstimateCase{"a pointer gives 32", EstimateOf("%p", static_cast<void*>(nullptr)), 32},
        EstimateCase{"an 'n' takes its argument and gives 0",
                     EstimateOf("%n%s", static_cast<int*>(nullptr), "abcd"), 4},
        EstimateCase{"an unknown conversion gives 0 and takes nothing",
                     EstimateOf("%y%s", "abcd"), 4},
        EstimateCase{"a format ending in '%' stops at its terminator", EstimateOf("ab%"), 3 + 2},
        EstimateCase{"an estimate beyond 32 bits saturates",
                     EstimateOf("%2000000000d%2000000000d", 1, 2), INT32_MAX - 1},
        EstimateCase{"the missing-file message with a 30-character path reserves 1333",
                     EstimateOf("The PDF file \"%s\" does not exist.\nUnable to display.",
                              "C:\\manuals\\abcdefghijklmno.pdf"),
                     1333}));

TEST(FormatTest, TheMissingFileMessageReserves1333AndEndsAt80) {
    HostSeam seam;
    const char path[] = "C:\\manuals\\abcdefghijklmno.pdf";
    ASSERT_EQ(std::strlen(path), 30u);
    String message;
    message.Format("The PDF file \"%s\" does not exist.\nUnable to display.", path);
    EXPECT_EQ(message.Capacity(), 1333);
    EXPECT_EQ(message.Length(), 80);
    EXPECT_EQ(seam.AllocationSizes(), std::vector<std::size_t>{1334});
    EXPECT_STREQ(message.Text(),
                 "The PDF file \"C:\\manuals\\abcdefghijklmno.pdf\" does not exist.\n"
                 "Unable to display.");
}

TEST(FormatTest, PrintsOnceStraightIntoTheBlock) {
    HostSeam seam;
    String s;
    s.Format("%d-%s-%c-%5.1f", 42, "ab", 'z', 2.5);
    EXPECT_STREQ(s.Text(), "42-ab-z-  2.5");
    EXPECT_EQ(seam.Allocations(), 1u);
}

TEST(FormatTest, AnEmptyFormatKeepsTheBlockItHad) {
    HostSeam seam;
    String s("previous");
    const char* block = s.Text();
    s.Format("");
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Text(), block);
    EXPECT_EQ(s.Capacity(), 8);

    String shared;
    shared.Format("");
    EXPECT_TRUE(shared.IsShared());
    EXPECT_EQ(seam.Allocations(), 1u);
}

TEST(FormatTest, TheBlockKeepsTheLargerOfItsCapacityAndTheEstimate) {
    String s;
    s.OpenBuffer(5000);
    s.Format("%s", "x");
    EXPECT_EQ(s.Capacity(), 5000);
    EXPECT_STREQ(s.Text(), "x");
}

// Outside the estimate's limits the print is cut at the block, never beyond it.
TEST(FormatTest, ArgumentsOutsideTheLimitsAreCutAtTheBlock) {
    HostSeam seam;
    String nullText;
    nullText.Format("%s", static_cast<const char*>(nullptr));  // prints "(null)"; reserves 1
    EXPECT_EQ(nullText.Capacity(), 1);
    EXPECT_EQ(nullText.Length(), 1);
    EXPECT_EQ(seam.AllocationSizes(), std::vector<std::size_t>{2});

    String widthOverPrecision;  // width 8 pads after the cut to 2: estimate 2, print 8
    widthOverPrecision.Format("%8.2s", "abcdef");
    EXPECT_EQ(widthOverPrecision.Capacity(), 2);
    EXPECT_EQ(widthOverPrecision.Length(), 2);

    String hugeFixed;  // %f of 1e300 prints 300+ digits; the estimate allows 128
    hugeFixed.Format("%f", 1e300);
    EXPECT_EQ(hugeFixed.Capacity(), 128);
    EXPECT_EQ(hugeFixed.Length(), 128);

    String nullWide;  // a null wide text counts as empty, reserves 1 and prints cut to it
    nullWide.Format("%ls", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(nullWide.Capacity(), 1);
    EXPECT_LE(nullWide.Length(), 1);

    String nullFormat("kept?");
    nullFormat.Format(nullptr);
    EXPECT_EQ(nullFormat.Length(), 0);
}

TEST(FormatTest, APercentInTheArgumentIsPrintedAsItself) {
    String s;
    s.Format("[%s]", "100%s%n%x");
    EXPECT_STREQ(s.Text(), "[100%s%n%x]");
}

}  // namespace
}  // namespace zeruviva
