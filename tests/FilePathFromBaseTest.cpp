// FilePath made from a name and a base directory: joining, normalising and removing dot
// segments, without the full-path resolution or the status query.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "path/FilePath.h"
#include "tests/support/HostSeam.h"
#include "tests/support/TempDirectory.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;

// A row gives the base before the name, the order in which they stand in the joined text. The
// constructor takes them the other way round, name first.
struct BaseCase {
    const char* sentence;
    const char* base;
    const char* name;
    const char* full;
};

void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.sentence; }

class FromBaseTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(FromBaseTest, JoinsNormalisesAndRemovesDotSegments) {
    const BaseCase& c = GetParam();
    // The seam stands before the path is built, so the two empty call lists at the end speak for
    // the constructor too.
    HostSeam seam;
    const FilePath path(c.name, c.base);
    EXPECT_STREQ(path.FullText.Text(), c.full) << c.sentence;
    EXPECT_EQ(path.FullText.Length(), static_cast<std::int32_t>(std::strlen(c.full)));
    // GivenText is the name as it was written, without the base; a null name leaves it empty.
    EXPECT_STREQ(path.GivenText.Text(), c.name != nullptr ? c.name : "");
    EXPECT_TRUE(seam.FullPathCalls().empty()) << "never resolved";
    EXPECT_TRUE(seam.StatusQueries().empty()) << "never queried";
}

// One row traced: "C:/m/sub" and "../x.pdf" join to C:\m\sub\..\x.pdf, and the two dots take sub
// and themselves away, which leaves C:\m\x.pdf. A dot segment goes only when a backslash follows
// it, so ".." at the end of the text stays. Where a parent cannot be resolved, as in x\..\y\.\z,
// the step stops there and even the later single dot stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromBaseTest,
    ::testing::Values(
        BaseCase{"two dots take the segment before", "C:/m/sub", "../x.pdf", "C:\\m\\x.pdf"},
        BaseCase{"one dot goes", "C:/m", "./x", "C:\\m\\x"},
        BaseCase{"two parents take two segments", "C:/p/q", "../../r", "C:\\r"},
        BaseCase{"three dots take two segments before", "C:/p/q/r", ".../t", "C:\\p\\t"},
        BaseCase{"a parent after a name", "C:/p/q", "../r/../s", "C:\\p\\s"},
        BaseCase{"two dots then one dot", "C:/x/yy", ".././zz/q", "C:\\x\\zz\\q"},
        BaseCase{"a name that begins with a dot stays", "C:/m", ".hidden", "C:\\m\\.hidden"},
        BaseCase{"two dots followed by letters stay", "C:/m", "..abc/x", "C:\\m\\..abc\\x"},
        BaseCase{"dots that end the text stay", "C:/a", "..", "C:\\a\\.."},
        BaseCase{"a parent past the drive stays", "C:", "../x", "C:\\..\\x"},
        BaseCase{"an unresolvable segment ends the step", "x", "../y/./z", "x\\..\\y\\.\\z"},
        BaseCase{"a relative base stays relative", "docs", "a/../b", "docs\\b"},
        BaseCase{"an empty base begins with a backslash", "", "x", "\\x"},
        BaseCase{"a network base loses its share", "//srv/share", "../x", "\\\\srv\\x"},
        BaseCase{"one backslash between a slash and a slash", "C:/m/", "/x", "C:\\m\\x"},
        BaseCase{"a null name appends nothing behind the backslash", "C:/m", nullptr, "C:\\m\\"},
        BaseCase{"dots inside a name stay", "C:/m", "a..b/c.", "C:\\m\\a..b\\c."},
        BaseCase{"a dot segment at the very start of a relative base", ".", "x", ".\\x"},
        BaseCase{"parents beyond the drive stay once the first is spent", "C:/a", "../../../x",
                 "C:\\..\\..\\x"}));

TEST(FromBaseTest, ANullBaseSelectsTheOneTextForm) {
    // The relative name is resolved against this directory, so it has to exist before the path is
    // built.
    testkit::TempDirectory dir;
    HostSeam seam;
    const FilePath path("m/x.pdf", nullptr);
    EXPECT_EQ(seam.FullPathCalls().size(), 1u);
    EXPECT_EQ(std::string(path.FullText.Text()), dir.LibraryPath() + "\\m\\x.pdf");
}

TEST(FromBaseTest, TheRemovalTakesNoHeapAndAppendFollowsTheShortText) {
    FilePath path;
    path.Assign(String("C:\\p\\q\\..\\r\\.\\s"));
    // Made after Assign, so that the count holds only what the removal asks for.
    HostSeam seam;
    const char* block = path.FullText.Text();
    path.RemoveDotSegments();
    EXPECT_EQ(seam.Allocations(), 0u);
    EXPECT_EQ(path.FullText.Text(), block) << "edited in its own block";
    EXPECT_STREQ(path.FullText.Text(), "C:\\p\\r\\s");
    EXPECT_EQ(path.FullText.Length(), 8);
    // Appending shows that the shortened length is the one a later call builds on.
    path.Append(String("t.pdf"));
    EXPECT_STREQ(path.FullText.Text(), "C:\\p\\r\\s\\t.pdf");
}

TEST(FromBaseTest, AnEmptyTextIsLeftAlone) {
    FilePath path;
    path.RemoveDotSegments();
    EXPECT_FALSE(path.FullText.OwnsBlock());
}

// Generated paths of names, dots and separators: the step always ends, never grows the
// text, and keeps the recorded length equal to the text's. Run under AddressSanitizer it
// also shows that it reads nothing before the start or past the end.
TEST(FromBaseTest, GeneratedPathsNeverGrowAndKeepTheirLength) {
    // The seed is fixed, and the standard defines this generator's sequence, so a failing round
    // comes back on the next run. Taking the remainder keeps that true; the library's
    // distributions may differ between implementations.
    std::mt19937 random(20261218);
    const char* const pieces[] = {"a", "bc", ".", "..", "...", "\\", "/", "x.pdf", ".h", "c:"};
    for (int round = 0; round < 5000; ++round) {
        std::string base;
        std::string name;
        // Zero pieces is a possible draw, so empty bases and empty names are covered as well.
        const int baseCount = static_cast<int>(random() % 8);
        const int nameCount = static_cast<int>(random() % 10);
        // The divisor is the number of entries in pieces; the two have to change together.
        for (int i = 0; i < baseCount; ++i) base += pieces[random() % 10];
        for (int i = 0; i < nameCount; ++i) name += pieces[random() % 10];
        const FilePath path(name.c_str(), base.c_str());

        FilePath joined;  // the same text before the removal
        joined.Assign(String((base + "\\" + name).c_str()));
        joined.ConvertSlashes();
        joined.CollapseSeparators();
        // With no dot segment to remove the two lengths are equal, hence "at most". The message
        // prints both inputs, enough to repeat the failing round alone.
        ASSERT_LE(path.FullText.Length(), joined.FullText.Length()) << base << " + " << name;
        ASSERT_EQ(path.FullText.Length(),
                  static_cast<std::int32_t>(std::strlen(path.FullText.Text())));

        FilePath again;  // a second pass over its own result never grows it either
        again.Assign(path.FullText);
        again.RemoveDotSegments();
        ASSERT_LE(again.FullText.Length(), path.FullText.Length());
    }
}

}  // namespace
}  // namespace zeruviva
