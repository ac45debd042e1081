// FilePath: normalising, resolving, appending and the status queries, on the real disk.
#include "path/FilePath.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/HostSeam.h"
#include "tests/support/TempDirectory.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;
using testkit::TempDirectory;

// A FilePath whose FullText is `text` exactly, untouched by normalisation.
FilePath Exactly(const char* text) {
    // The default constructor takes no text, so nothing is normalised or resolved on the way;
    // Assign then sets GivenText and FullText alike.
    FilePath path;
    path.Assign(String(text));
    return path;
}

// A row's `codePage` (932, 936, ... or 1252 for a single-byte one) is the ANSI code page the
// library reads the texts in; 0, the one the process runs in. Rows of a double-byte code page spell its bytes: 表 is
// \x95\x5C in 932, ソ \x83\x5C, 示 \x8E\xA6.
struct CollapseCase {
    const char* sentence;
    const char* text;
    const char* collapsed;
    // Last in the row, so that rows of plain ASCII text can leave it out.
    unsigned codePage = 0;
};

void PrintTo(const CollapseCase& c, std::ostream* out) { *out << c.sentence; }

class CollapseTest : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(CollapseTest, ShrinksRunsToTheirLastSeparator) {
    const CollapseCase& c = GetParam();
    HostSeam seam;
    // The code page has to be set before the collapse runs, because it decides whether a 0x5C byte
    // is a separator or the second half of a character.
    seam.UseCodePage(c.codePage);
    FilePath path = Exactly(c.text);
    path.CollapseSeparators();
    EXPECT_STREQ(path.FullText.Text(), c.collapsed) << c.sentence;
    // The recorded length is compared on its own: the text comparison stops at the terminator and
    // would not notice a length left at its old value.
    EXPECT_EQ(path.FullText.Length(), static_cast<std::int32_t>(std::string(c.collapsed).size()));
    EXPECT_STREQ(path.GivenText.Text(), c.text) << "GivenText is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseTest,
    ::testing::Values(
        CollapseCase{"three separators stay all three", "\\\\\\", "\\\\\\"},
        CollapseCase{"four separators leave two", "\\\\\\\\", "\\\\"},
        CollapseCase{"a letter and two backslashes stay", "a\\\\", "a\\\\"},
        CollapseCase{"a letter and three backslashes leave one", "a\\\\\\", "a\\"},
        CollapseCase{"a network path keeps its leading pair", "\\\\srv\\share", "\\\\srv\\share"},
        CollapseCase{"three leading backslashes leave two", "\\\\\\srv\\share", "\\\\srv\\share"},
        CollapseCase{"a run inside shrinks to its last character", "C:\\a\\/\\b", "C:\\a\\b"},
        CollapseCase{"a backslash then a slash keeps the slash", "C:\\a\\/b", "C:\\a/b"},
        CollapseCase{"a trailing run shrinks to one", "C:\\a\\\\\\", "C:\\a\\"},
        CollapseCase{"an empty text stays empty", "", ""},
        CollapseCase{"no separators, nothing changes", "abcdef", "abcdef"},
        CollapseCase{"a character whose second byte is 0x5C is no separator", "C:\\\x95\x5C\\x.pdf",
                     "C:\\\x95\x5C\\x.pdf", 932},
        CollapseCase{"in a single-byte code page the same bytes are two separators",
                     "C:\\\x95\x5C\\x.pdf", "C:\\\x95\\x.pdf", 1252},
        CollapseCase{"a run behind such a character still shrinks", "C:\\\x83\x5C\\\\x",
                     "C:\\\x83\x5C\\x", 932},
        CollapseCase{"a lead byte that ends the text is a character of its own", "C:\\a\\\\\x95",
                     "C:\\a\\\x95", 932},
        CollapseCase{"936's lead bytes reach 0xFE", "C:\\\xFE\x5C\\x", "C:\\\xFE\x5C\\x", 936},
        CollapseCase{"932 has no lead byte 0xFE", "C:\\\xFE\x5C\\x", "C:\\\xFE\\x", 932}));

// The collapse works in FullText's own block: a dry heap cannot leave a path uncollapsed,
// and so cannot make one call's path differ from another's.
TEST(FilePathTest, CollapseNeedsNoHeap) {
    HostSeam seam;
    FilePath path = Exactly("C:\\a\\\\b");
    // The address is kept to prove that the text was edited where it lay and not copied to a new
    // block.
    const char* block = path.FullText.Text();
    // Reset clears what building the path has recorded, so the count at the end belongs to the
    // collapse alone.
    seam.Reset();
    // From here the first request for memory would already fail, so a collapse that needed a block
    // could not give the right text.
    seam.FailAllocationsFrom(1);
    path.CollapseSeparators();
    EXPECT_STREQ(path.FullText.Text(), "C:\\a\\b");
    EXPECT_EQ(path.FullText.Text(), block);
    EXPECT_EQ(path.FullText.Length(), 6);
    EXPECT_EQ(seam.Allocations(), 0u);
}

TEST(FilePathTest, ConvertSlashesTurnsEverySlashInPlace) {
    FilePath path = Exactly("/a/b\\c/");
    // One character replaces another, so the length does not change and the block can stay the
    // same.
    const char* block = path.FullText.Text();
    path.ConvertSlashes();
    EXPECT_STREQ(path.FullText.Text(), "\\a\\b\\c\\");
    EXPECT_EQ(path.FullText.Text(), block);
    // An empty path holds no block. The conversion must not write into it, nor take a block just
    // to hold an empty text.
    FilePath empty;
    empty.ConvertSlashes();
    EXPECT_FALSE(empty.FullText.OwnsBlock());
}

class ResolveTest : public ::testing::Test {
protected:
    // Declared before the seam, so it is made first and destroyed last: the directory is still
    // there when the seam goes.
    TempDirectory dir;
    HostSeam seam;
};

TEST_F(ResolveTest, TheResolutionIsAskedForTheNormalisedText) {
    const FilePath path("m//docs/");
    EXPECT_STREQ(path.GivenText.Text(), "m//docs/");
    ASSERT_EQ(seam.FullPathCalls().size(), 1u);
    const testkit::FullPathCall call = seam.FullPathCalls()[0];
    // Slashes are turned and runs collapsed before the platform is asked, so "m//docs/" arrives as
    // m\docs\. The trailing separator is kept, both here and in the result.
    EXPECT_EQ(call.name, "m\\docs\\");
    EXPECT_EQ(call.length, 260u);
    EXPECT_TRUE(call.nameIsBuffer) << "one work area serves as name and result";
    EXPECT_EQ(std::string(path.FullText.Text()), dir.LibraryPath() + "\\m\\docs\\");
}

TEST_F(ResolveTest, NetworkPathsKeepTwoLeadingBackslashes) {
    const FilePath two("\\\\srv\\share");
    // The third backslash goes before the resolution, but the pair must stay: with a single one in
    // front, srv would be a folder on the current drive and no longer a server.
    const FilePath three("\\\\\\srv\\share");
    ASSERT_EQ(seam.FullPathCalls().size(), 2u);
    EXPECT_EQ(seam.FullPathCalls()[0].name, "\\\\srv\\share");
    EXPECT_EQ(seam.FullPathCalls()[1].name, "\\\\srv\\share");
}

TEST_F(ResolveTest, AnEmptyOrNullTextLeavesBothTextsEmpty) {
    const FilePath empty("");
    // The cast gives the null the type of a text pointer, so the constructor for texts is the one
    // under test.
    const FilePath null(static_cast<const char*>(nullptr));
    for (const FilePath* path : {&empty, &null}) {
        EXPECT_TRUE(path->FullText.IsEmpty());
        EXPECT_TRUE(path->GivenText.IsEmpty());
    }
}

TEST_F(ResolveTest, A259CharacterTextIsResolved) {
    // One backslash and 258 letters make 259 characters, which fill the work area of 260 exactly
    // once the terminator is added. Where the platform puts a drive in front, the result needs 261
    // characters and no longer fits; the normalised text then stays, and it is the same text, so
    // the expectation holds either way.
    const std::string text = "\\" + std::string(258, 'a');
    const FilePath path(text.c_str());
    ASSERT_EQ(seam.FullPathCalls().size(), 1u);
    EXPECT_EQ(seam.FullPathCalls()[0].name, text);
    EXPECT_EQ(std::string(path.FullText.Text()), text);
}

// A text of 260 or more does not fit the work area: it is not resolved and keeps its
// normalised form, so a relative text stays relative.
TEST_F(ResolveTest, A260CharacterTextKeepsItsNormalisedForm) {
    // As given the text has 261 characters; the doubled slash shrinks to one and leaves 260. With
    // its terminator that is one more than the area holds, so the resolution is not called.
    const std::string text = std::string(130, 'a') + "//" + std::string(129, 'b');
    const FilePath path(text.c_str());
    EXPECT_TRUE(seam.FullPathCalls().empty());
    EXPECT_EQ(std::string(path.FullText.Text()),
              std::string(130, 'a') + "\\" + std::string(129, 'b'));
}

// A result that needs more than the work area comes back as the size needed (Windows and
// the POSIX stand-in) or as 0 (Wine); the normalised text stays either way.
TEST_F(ResolveTest, AResultTooLargeForTheAreaKeepsTheNormalisedText) {
    // These 252 characters fit the area as a name, so the call is made. Only the current directory
    // put in front of them makes the result too long.
    const std::string text = std::string(250, 'r') + "/x";
    const FilePath path(text.c_str());
    ASSERT_EQ(seam.FullPathCalls().size(), 1u);
    const std::uint32_t result = seam.FullPathCalls()[0].result;
    EXPECT_TRUE(result == 0 || result > 260u) << result;
    EXPECT_EQ(std::string(path.FullText.Text()), std::string(250, 'r') + "\\x");
}

TEST_F(ResolveTest, AFailedResolutionKeepsTheNormalisedText) {
    // This replacement fails with 0 and writes nothing to the buffer, so the text that remains can
    // only be the normalised one.
    host::Current().GetFullPathNameA = [](const char*, std::uint32_t, char*, char**) {
        return std::uint32_t{0};
    };
    const FilePath path("a//b/");
    EXPECT_STREQ(path.FullText.Text(), "a\\b\\");
    EXPECT_STREQ(path.GivenText.Text(), "a//b/");
}

// ---- what the platform's resolution makes of a path, and whether it stays in a directory

// Texts that begin with a separator are absolute on both platforms: the root of the current
// drive under Windows, the root natively.
constexpr Placement kBelow = Placement::kBelow;
// There are three answers and not two, because a path equal to the directory is neither below it
// nor outside it.
constexpr Placement kItself = Placement::kTheDirectory;
constexpr Placement kOutside = Placement::kOutside;

struct WithinCase {
    const char* sentence;
    const char* path;
    const char* directory;
    Placement within;
};

void PrintTo(const WithinCase& c, std::ostream* out) { *out << c.sentence; }

class LiesWithinTest : public ::testing::TestWithParam<WithinCase> {};

TEST_P(LiesWithinTest, JudgesByThePlatformsResolution) {
    const WithinCase& c = GetParam();
    // Both sides are resolved first and compared afterwards. So \m\sub\..\x.pdf is judged as
    // \m\x.pdf, which is outside \m\sub, while \m\sub\a\..\x.pdf becomes \m\sub\x.pdf and is below
    // it.
    EXPECT_EQ(FilePath::LiesWithin(Exactly(c.path).PlatformFullText(),
                                   Exactly(c.directory).PlatformFullText()),
              c.within)
        << c.sentence;
}

// A matching beginning is not enough: \m\subway begins with \m\sub, yet the next character is no
// separator, so it is outside. A directory that already ends in its separator, such as the root,
// needs no second one. Letters are compared exactly, which is why SUB does not count as sub. An
// empty text on either side gives the answer "outside".
INSTANTIATE_TEST_SUITE_P(
    Cases, LiesWithinTest,
    ::testing::Values(
        WithinCase{"a name in the directory", "\\m\\sub\\x.pdf", "\\m\\sub", kBelow},
        WithinCase{"the directory itself", "\\m\\sub\\", "\\m\\sub", kItself},
        WithinCase{"a directory given with its separator", "\\m\\sub\\x.pdf", "\\m\\sub\\", kBelow},
        WithinCase{"a parent segment leaves", "\\m\\sub\\..\\x.pdf", "\\m\\sub", kOutside},
        WithinCase{"the parent itself leaves", "\\m\\sub\\..", "\\m\\sub", kOutside},
        WithinCase{"down and up again stays", "\\m\\sub\\a\\..\\x.pdf", "\\m\\sub", kBelow},
        WithinCase{"a sibling that begins alike is outside", "\\m\\subway\\x.pdf", "\\m\\sub",
                   kOutside},
        WithinCase{"a climb back in another letter case counts as leaving",
                   "\\m\\sub\\..\\SUB\\x.pdf", "\\m\\sub", kOutside},
        WithinCase{"three dots lose a dot and leave a parent segment, which is not inside",
                   "\\m\\sub\\...\\x.pdf", "\\m\\sub", kOutside},
        WithinCase{"a trailing dot of a segment goes", "\\m\\sub.\\x.pdf", "\\m\\sub", kBelow},
        WithinCase{"the root cannot be climbed above", "\\..\\..\\x.pdf", "\\", kBelow},
        WithinCase{"an empty path cannot be resolved", "", "\\m", kOutside},
        WithinCase{"an empty directory cannot be resolved", "\\m\\x", "", kOutside}));

// The judgement of texts the platform has already resolved, in the code page of the row.
struct ResolvedWithinCase {
    const char* sentence;
    const char* path;
    const char* directory;
    Placement within;
    unsigned codePage = 0;
};

void PrintTo(const ResolvedWithinCase& c, std::ostream* out) { *out << c.sentence; }

class ResolvedWithinTest : public ::testing::TestWithParam<ResolvedWithinCase> {};

TEST_P(ResolvedWithinTest, ComparesCharactersOfTheCodePage) {
    const ResolvedWithinCase& c = GetParam();
    HostSeam seam;
    // The texts go to the judgement as they stand, with no resolution in between, so the code page
    // set here and the bytes of the row alone decide the answer.
    seam.UseCodePage(c.codePage);
    EXPECT_EQ(FilePath::LiesWithin(String(c.path), String(c.directory)), c.within) << c.sentence;
}

// Two rows hold the same bytes and expect opposite answers. In 932 the directory C:\表 ends in a
// character whose second byte is 0x5C, so an x right behind it belongs to a longer name; in 1252
// that byte is the directory's own separator and x.pdf lies below. A directory cut behind \x95
// matches byte for byte, but the match ends inside a character. Two dots are refused only as a
// whole segment, so ..x.pdf and ... count as names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvedWithinTest,
    ::testing::Values(
        ResolvedWithinCase{"a name in a directory ending in 表", "C:\\\x95\x5C\\x.pdf",
                           "C:\\\x95\x5C", kBelow, 932},
        ResolvedWithinCase{"a file glued to 表 is beside the directory, not in it",
                           "C:\\\x95\x5Cx.pdf", "C:\\\x95\x5C", kOutside, 932},
        ResolvedWithinCase{"a sibling 表示 is not inside 表", "C:\\\x95\x5C\x8E\xA6\\x.pdf",
                           "C:\\\x95\x5C", kOutside, 932},
        ResolvedWithinCase{"read as bytes, the directory would end in its separator",
                           "C:\\\x95\x5Cx.pdf", "C:\\\x95\x5C", kBelow, 1252},
        ResolvedWithinCase{"ソ under a folder, and a name in it", "C:\\a\\\x83\x5C\\x.pdf",
                           "C:\\a\\\x83\x5C", kBelow, 932},
        ResolvedWithinCase{"a directory cut behind a lead byte holds nothing",
                           "C:\\\x95\x5C\\x.pdf", "C:\\\x95", kOutside, 932},
        ResolvedWithinCase{"a root holds what begins with it", "C:\\x.pdf", "C:\\", kBelow, 932},
        ResolvedWithinCase{"a .. the resolution left in place is not inside", "C:\\m\\..\\x.pdf",
                           "C:\\m", kOutside},
        ResolvedWithinCase{"a .. that ends the path is not inside", "C:\\m\\sub\\..", "C:\\m",
                           kOutside},
        ResolvedWithinCase{"a name of three dots is a name", "C:\\m\\...\\x.pdf", "C:\\m", kBelow},
        ResolvedWithinCase{"a name that begins with two dots is a name", "C:\\m\\..x.pdf", "C:\\m",
                           kBelow}));

// Beyond the work area the resolution is asked again, into a block of the size it named.
// Wine refuses names of 260 characters or more, and so the judgement says no.
TEST(FilePathTest, ALongPathIsResolvedWhereThePlatformCan) {
    // The directory has 201 characters and the path 402, so the path is well beyond the work area
    // of 260.
    const std::string directory = "\\" + std::string(200, 'd');
    const std::string path = directory + "\\" + std::string(200, 'n');
    const String resolved = Exactly(path.c_str()).PlatformFullText();
    const Placement within =
        FilePath::LiesWithin(resolved, Exactly(directory.c_str()).PlatformFullText());
#if defined(_WIN32)
    // An empty text is how a refused resolution shows itself, and the judgement must then be
    // "outside". The remaining checks need a resolved text, so the test ends here.
    if (resolved.IsEmpty()) {
        EXPECT_EQ(within, Placement::kOutside);
        return;
    }
#endif
    const std::string text = resolved.Text();
    // This has to stop the test when it fails: the subtraction on the next line is unsigned and
    // would wrap round for a shorter text.
    ASSERT_GE(text.size(), path.size());
    EXPECT_EQ(text.substr(text.size() - path.size()), path) << "only a drive goes in front";
    EXPECT_EQ(within, Placement::kBelow);
}

struct AppendCase {
    const char* sentence;
    const char* directory;
    const char* name;
    const char* full;
};

void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.sentence; }

class FilePathAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(FilePathAppendTest, PutsOneSeparatorBetween) {
    const AppendCase& c = GetParam();
    FilePath path = Exactly(c.directory);
    path.Append(String(c.name));
    EXPECT_STREQ(path.FullText.Text(), c.full) << c.sentence;
    EXPECT_STREQ(path.GivenText.Text(), c.directory) << "GivenText does not change";
}

// The name is joined with a backslash and the result collapsed, so a separator the name brings
// along forms a run with it and the last one wins: C:\m and /x.pdf give C:\m/x.pdf. Unlike the
// constructor with a base, Append turns no slashes and removes no dot segments.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilePathAppendTest,
    ::testing::Values(
        AppendCase{"a name behind a directory", "C:\\m", "x.pdf", "C:\\m\\x.pdf"},
        AppendCase{"a directory ending in a backslash", "C:\\m\\", "x.pdf", "C:\\m\\x.pdf"},
        AppendCase{"a name beginning with a backslash", "C:\\m", "\\x.pdf", "C:\\m\\x.pdf"},
        AppendCase{"a name beginning with a slash keeps the slash", "C:\\m", "/x.pdf",
                   "C:\\m/x.pdf"},
        AppendCase{"a doubled separator in the name shrinks to its last", "C:\\m", "a\\/b",
                   "C:\\m\\a/b"},
        AppendCase{"slashes in the name stay", "C:\\m", "sub/x.pdf", "C:\\m\\sub/x.pdf"},
        AppendCase{"an empty name leaves a trailing backslash", "C:\\m", "", "C:\\m\\"},
        AppendCase{"parent segments stay for the query to judge", "C:\\m", "..\\x.pdf",
                   "C:\\m\\..\\x.pdf"}));

TEST(FilePathTest, AppendToAnEmptyFullTextSetsBothTextsUncollapsed) {
    FilePath path;
    // The name brings two backslashes and the join adds a third. A collapse would have left two,
    // so the three that are expected show that none took place. GivenText is set here too, whereas
    // appending to a filled path leaves it alone.
    path.Append(String("\\\\x.pdf"));
    EXPECT_STREQ(path.FullText.Text(), "\\\\\\x.pdf");
    EXPECT_STREQ(path.GivenText.Text(), "\\\\\\x.pdf");
    FilePath plain;
    plain.Append(String("x.pdf"));
    EXPECT_STREQ(plain.FullText.Text(), "\\x.pdf");
    EXPECT_STREQ(plain.GivenText.Text(), "\\x.pdf");
}

TEST(FilePathTest, AssignTakesTheTextAsItIs) {
    // The path already holds a resolved text, so the test also shows that Assign replaces both
    // texts and keeps nothing of the old ones.
    FilePath path("ignored");
    path.Assign(String("a//b/./../c/"));
    EXPECT_STREQ(path.FullText.Text(), "a//b/./../c/");
    EXPECT_STREQ(path.GivenText.Text(), "a//b/./../c/");
}

class StatusTest : public ::testing::Test {
protected:
    TempDirectory dir;
    HostSeam seam;

    void SetUp() override {
        // One directory and one regular file, the two kinds the mode bits have to tell apart.
        dir.MakeDirectory("docs");
        dir.WriteFile("docs/a.pdf", "%PDF-1.4\n");
    }
    std::string Lib(const std::string& relative) const {
        // The full path in the library's spelling. The tests hand it to Exactly, which resolves
        // nothing, and compare it character by character with the recorded queries.
        return dir.LibraryPath() + "\\" + testkit::ToLibraryPath(relative);
    }
};

TEST_F(StatusTest, OneTrailingSeparatorIsRetriedWithoutIt) {
    const std::string text = Lib("docs") + "\\";
    const FilePath path = Exactly(text.c_str());
    host::FileStatus status = {};
    EXPECT_EQ(path.QueryStatus(&status), 0);
    EXPECT_EQ(status.mode & host::kModeDirectory, host::kModeDirectory);
    // The text is asked as it stands first; it is refused for its separator, and the second query,
    // one character shorter, gives the result.
    EXPECT_EQ(seam.StatusQueries(), (std::vector<std::string>{text, Lib("docs")}));
    EXPECT_EQ(std::string(path.FullText.Text()), text) << "FullText keeps its separator";
}

TEST_F(StatusTest, TwoTrailingSeparatorsKeepOneInTheRetry) {
    const std::string text = Lib("docs") + "\\\\";
    const FilePath path = Exactly(text.c_str());
    host::FileStatus status = {};
    EXPECT_EQ(path.QueryStatus(&status), -1);
    EXPECT_EQ(seam.StatusQueries(), (std::vector<std::string>{text, Lib("docs") + "\\"}));
}

// Beyond the platform's path limit the retry's shorter copy comes from the heap. Natively
// only: Windows refuses such a name whole.
TEST_F(StatusTest, ARetryBeyondThePathLimitIsAskedToo) {
#if defined(_WIN32)
    // The skip also returns from the test, so the lines below it do not run there.
    GTEST_SKIP() << "the platform refuses names beyond its path limit";
#endif
    // Together 299 characters, beyond 260. They are split over two folders because common file
    // systems limit a single name to 255 bytes.
    const std::string folder = std::string(150, 'w') + "/" + std::string(148, 'w');
    dir.WriteFile(folder + "/x.pdf", "%PDF-1.4\n");
    const std::string text = Lib(folder + "/x.pdf") + "\\";
    const FilePath path = Exactly(text.c_str());
    // The trailing separator stands behind a regular file here; the retry drops it, and the path
    // still counts as a file.
    EXPECT_EQ(path.IsFile(), 1);
    EXPECT_EQ(seam.StatusQueries(), (std::vector<std::string>{text, Lib(folder + "/x.pdf")}));
}

TEST_F(StatusTest, OneRefusedCharacterIsNotRetried) {
    host::Current().QueryFileStatus = [](const char*, host::FileStatus*) { return -1; };
    // Without its separator a text of one character would be an empty name, so there is nothing
    // left to ask for. The x ends in no separator and gives no reason for a retry either.
    for (const char* text : {"\\", "/", "x"}) {
        const FilePath path = Exactly(text);
        host::FileStatus status = {};
        EXPECT_EQ(path.QueryStatus(&status), -1) << text;
    }
}

TEST_F(StatusTest, EmptyPathsAndNullRecordsAreNotQueried) {
    const FilePath empty;
    host::FileStatus status = {};
    EXPECT_EQ(empty.QueryStatus(&status), -1);
    const FilePath file = Exactly(Lib("docs/a.pdf").c_str());
    // The file exists, so the refusal comes from the null record alone. The empty list below
    // covers both refusals.
    EXPECT_EQ(file.QueryStatus(nullptr), -1);
    EXPECT_TRUE(seam.StatusQueries().empty());
}

struct ModeCase {
    const char* sentence;
    const char* relative;  // null: an empty FilePath
    unsigned mask;
    // 1 when the bit is set, 0 when it is not, and -1 when the mask is refused or there is no
    // status to read.
    int hasMode;
    // Only 1 or 0: IsFile has no separate value for a failed query, so a missing file and a
    // directory give the same answer.
    int isFile;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.sentence; }

// StatusTest brings the directory, the seam and the set-up; the interface adds only the parameter,
// because the fixture already derives from the test class.
class ModeTest : public StatusTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, AnswersByTheModeBits) {
    const ModeCase& c = GetParam();
    // Null must not go through Lib: even an empty name would come back as the path of the
    // temporary directory, which exists.
    const std::string text = c.relative != nullptr ? Lib(c.relative) : "";
    const FilePath path = Exactly(text.c_str());
    EXPECT_EQ(path.HasMode(c.mask), c.hasMode) << c.sentence;
    // IsFile takes no mask, so it still answers 1 for the file in the rows whose mask is refused.
    EXPECT_EQ(path.IsFile(), c.isFile) << c.sentence;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModeTest,
    ::testing::Values(
        ModeCase{"a directory has the directory bit", "docs", host::kModeDirectory, 1, 0},
        ModeCase{"a directory has no regular-file bit", "docs", host::kModeRegular, 0, 0},
        ModeCase{"a file has the regular-file bit", "docs/a.pdf", host::kModeRegular, 1, 1},
        ModeCase{"a file has no directory bit", "docs/a.pdf", host::kModeDirectory, 0, 1},
        ModeCase{"both bits at once are refused", "docs/a.pdf",
                 host::kModeRegular | host::kModeDirectory, -1, 1},
        ModeCase{"another mask is refused", "docs/a.pdf", 0x100, -1, 1},
        ModeCase{"nothing there has no status", "docs/none.pdf", host::kModeRegular, -1, 0},
        ModeCase{"a directory with a trailing separator", "docs/", host::kModeDirectory, 1, 0},
        ModeCase{"an empty FilePath has no status", nullptr, host::kModeRegular, -1, 0}));

TEST_F(StatusTest, QueriesLeaveThePathAsItWas) {
    // The trailing separator makes the query go through its retry, the case in which a shortened
    // text is needed and the path itself must not be the one shortened.
    const std::string text = Lib("docs") + "\\";
    const FilePath path = Exactly(text.c_str());
    (void)path.IsFile();
    (void)path.HasMode(host::kModeDirectory);
    EXPECT_EQ(std::string(path.FullText.Text()), text);
    EXPECT_EQ(std::string(path.GivenText.Text()), text);
}

TEST_F(StatusTest, EveryBlockGoesBackToTheHeap) {
    {
        // These paths live in an inner block, so they are destroyed before the counts are
        // compared. Between them they cover resolving, appending, copying from another path and a
        // retried query.
        FilePath made("docs//");
        made.Append(String("a.pdf"));
        FilePath probe;
        probe.Assign(made.FullText);
        EXPECT_EQ(probe.IsFile(), 1);
        const FilePath dirPath = Exactly((Lib("docs") + "\\").c_str());
        EXPECT_EQ(dirPath.HasMode(host::kModeDirectory), 1);
    }
    EXPECT_EQ(seam.Allocations(), seam.Releases());
}

}  // namespace
}  // namespace zeruviva
