// LaunchPDF end to end over the POSIX host services: a real temporary directory with a real
// "tavo.ini" and real files; the shell request and the message box are recorded.
#include "launcher/zeruviva.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/HostSeam.h"
#include "tests/support/TempDirectory.h"

namespace zeruviva {
namespace {

using testing::HostSeam;
using testing::TempDirectory;

const char kCaption[] = "ZeruViva Error";
const char kMissingSetting[] =
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual.";

std::string MissingFile(const std::string& path) {
    return "The PDF file \"" + path + "\" does not exist.\nUnable to display.";
}

class LaunchPDFTest : public ::testing::Test {
protected:
    TempDirectory dir;
    HostSeam seam;

    void SetUp() override {
        dir.WriteFile("manuals/guide.pdf", "%PDF-1.4\n");
        dir.WriteFile("manuals/sub/deep.pdf", "%PDF-1.4\n");
    }

    std::string Lib(const std::string& relative) const {
        return dir.LibraryPath() + "\\" + testing::ToLibraryPath(relative);
    }

    // Calls LaunchPDF and checks that it returned 0 and gave every block back.
    void Launch(const char* name) {
        const std::size_t releasesBefore = seam.Releases();
        const std::size_t allocationsBefore = seam.Allocations();
        EXPECT_EQ(LaunchPDF(name), 0);
        EXPECT_EQ(seam.Allocations() - allocationsBefore, seam.Releases() - releasesBefore)
            << "every block of the call goes back";
        EXPECT_EQ(seam.LiveBytes(), 0u);
    }

    void ExpectOpened(const std::string& file) const {
        EXPECT_TRUE(seam.MessageBoxes().empty());
        ASSERT_EQ(seam.ShellCalls().size(), 1u);
        const testing::ShellCall call = seam.ShellCalls()[0];
        EXPECT_TRUE(call.ownerIsNull);
        EXPECT_EQ(call.verb, "open");
        EXPECT_EQ(call.file, file);
        EXPECT_TRUE(call.parametersAreNull);
        EXPECT_EQ(call.directory, "c:\\");
        EXPECT_EQ(call.show, 9);
    }

    void ExpectMessage(const std::string& text) const {
        EXPECT_TRUE(seam.ShellCalls().empty());
        ASSERT_EQ(seam.MessageBoxes().size(), 1u);
        const testing::MessageBoxCall call = seam.MessageBoxes()[0];
        EXPECT_TRUE(call.ownerIsNull);
        EXPECT_EQ(call.text, text);
        EXPECT_EQ(call.caption, kCaption);
        EXPECT_EQ(call.style, 0x10u);
    }
};

TEST_F(LaunchPDFTest, OpensAManualThatIsThere) {
    dir.WriteSettings(dir.Path() + "/manuals");
    Launch("guide.pdf");
    ExpectOpened(Lib("manuals/guide.pdf"));
}

TEST_F(LaunchPDFTest, AMissingManualIsReportedWithItsFullPath) {
    dir.WriteSettings(dir.Path() + "/manuals");
    Launch("absent.pdf");
    ExpectMessage(MissingFile(Lib("manuals/absent.pdf")));
}

struct SettingCase {
    const char* sentence;
    const char* settings;  // null: no settings file at all
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.sentence; }

class MissingSettingTest : public LaunchPDFTest,
                           public ::testing::WithParamInterface<SettingCase> {};

TEST_P(MissingSettingTest, ShowsTheMissingSettingMessage) {
    if (GetParam().settings != nullptr) dir.WriteFile("tavo.ini", GetParam().settings);
    Launch("guide.pdf");
    ExpectMessage(kMissingSetting);
    EXPECT_TRUE(seam.StatusQueries().empty()) << GetParam().sentence;
    EXPECT_TRUE(seam.FullPathCalls().empty()) << "the name is not looked at";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingSettingTest,
    ::testing::Values(SettingCase{"no settings file", nullptr},
                      SettingCase{"no [help] section", "[other]\npdfs=manuals\n"},
                      SettingCase{"no pdfs key", "[help]\nother=manuals\n"},
                      SettingCase{"the value none", "[help]\npdfs=none\n"},
                      SettingCase{"the key in another section only",
                                  "[help]\nx=1\n[more]\npdfs=manuals\n"}));

TEST_F(LaunchPDFTest, TheMissingSettingPathIgnoresANullName) {
    Launch(nullptr);
    ExpectMessage(kMissingSetting);
}

TEST_F(LaunchPDFTest, NoneInAnotherCaseIsADirectoryName) {
    dir.WriteSettings("None");
    Launch("guide.pdf");
    ExpectMessage(MissingFile(Lib("None/guide.pdf")));
    seam.Reset();
    dir.WriteFile("NONE/guide.pdf", "%PDF\n");
    dir.WriteSettings("NONE");
    Launch("guide.pdf");
    ExpectOpened(Lib("NONE/guide.pdf"));
}

TEST_F(LaunchPDFTest, AnEmptyValueLooksInTheRootOfTheCurrentDrive) {
    dir.WriteSettings("");
    Launch("guide.pdf");
    ExpectMessage(MissingFile("\\guide.pdf"));
    EXPECT_EQ(seam.StatusQueries(), std::vector<std::string>{"\\guide.pdf"});
}

TEST_F(LaunchPDFTest, ARelativeValueResolvesAgainstTheCurrentDirectory) {
    dir.WriteSettings("manuals");
    Launch("guide.pdf");
    ExpectOpened(Lib("manuals/guide.pdf"));
}

TEST_F(LaunchPDFTest, SlashesAndDoubledSeparatorsAreNormalised) {
    dir.WriteSettings(dir.Path() + "//manuals///");
    Launch("guide.pdf");
    ExpectOpened(Lib("manuals/guide.pdf"));
    seam.Reset();
    dir.WriteSettings(testing::ToLibraryPath(dir.Path()) + "\\\\manuals\\");
    Launch("\\guide.pdf");
    ExpectOpened(Lib("manuals/guide.pdf"));
}

TEST_F(LaunchPDFTest, ANullOrEmptyNameNamesTheDirectory) {
    dir.WriteSettings("manuals");
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        seam.Reset();
        Launch(name);
        ExpectMessage(MissingFile(Lib("manuals") + "\\"));
    }
}

TEST_F(LaunchPDFTest, ANameInASubdirectoryOpens) {
    dir.WriteSettings("manuals");
    Launch("sub\\deep.pdf");
    ExpectOpened(Lib("manuals/sub/deep.pdf"));
}

TEST_F(LaunchPDFTest, ANameThatIsASubdirectoryIsMissing) {
    dir.WriteSettings("manuals");
    Launch("sub");
    ExpectMessage(MissingFile(Lib("manuals/sub")));
}

TEST_F(LaunchPDFTest, WildcardsInTheNameAreRefused) {
    dir.WriteSettings("manuals");
    for (const char* name : {"*.pdf", "guid?.pdf", "guide.pdf*"}) {
        seam.Reset();
        Launch(name);
        ExpectMessage(MissingFile(Lib("manuals") + "\\" + name));
    }
}

TEST_F(LaunchPDFTest, APercentInTheNameOrValueStandsUnchanged) {
    dir.WriteSettings("man%s%n%d");
    Launch("a%s%x%n.pdf");
    ExpectMessage(MissingFile(Lib("man%s%n%d") + "\\a%s%x%n.pdf"));
}

TEST_F(LaunchPDFTest, AValueOf1023CharactersIsReadWhole) {
    const std::string value = dir.Path() + std::string(1023 - dir.Path().size(), '/');
    ASSERT_EQ(value.size(), 1023u);
    dir.WriteSettings(value);
    Launch("guide.pdf");
    ASSERT_EQ(seam.MessageBoxes().size(), 1u) << "the root has no guide.pdf";
    EXPECT_EQ(seam.MessageBoxes()[0].text, MissingFile(dir.LibraryPath() + "\\guide.pdf"));
}

TEST_F(LaunchPDFTest, AValueLongerThanTheAreaIsCut) {
    const std::string value = std::string(1500, 'v');
    dir.WriteSettings(value);
    Launch("x");
    ASSERT_EQ(seam.MessageBoxes().size(), 1u);
    EXPECT_EQ(seam.MessageBoxes()[0].text, MissingFile(std::string(1023, 'v') + "\\x"))
        << "too long to resolve: the normalised text is reported";
}

TEST_F(LaunchPDFTest, TheSettingIsReadAfreshOnEveryCall) {
    dir.WriteSettings("manuals");
    Launch("guide.pdf");
    ExpectOpened(Lib("manuals/guide.pdf"));
    seam.Reset();
    dir.WriteSettings("manuals/sub");
    Launch("guide.pdf");
    ExpectMessage(MissingFile(Lib("manuals/sub/guide.pdf")));
    seam.Reset();
    dir.RemoveFile("tavo.ini");
    Launch("guide.pdf");
    ExpectMessage(kMissingSetting);
}

TEST_F(LaunchPDFTest, AbsoluteAndParentNamesAreAppendedLikeAnyOther) {
    dir.WriteSettings("manuals/sub");
    Launch("..\\guide.pdf");
    ExpectOpened(Lib("manuals/sub") + "\\..\\guide.pdf");
    seam.Reset();
    Launch("C:\\guide.pdf");
    ExpectMessage(MissingFile(Lib("manuals/sub") + "\\C:\\guide.pdf"));
}

TEST_F(LaunchPDFTest, TheCallTakesOnlyExactBlocksAndGivesThemAllBack) {
    dir.WriteSettings("manuals");
    Launch("absent.pdf");
    EXPECT_GT(seam.Allocations(), 0u);
    EXPECT_EQ(seam.Allocations(), seam.Releases());
}

}  // namespace
}  // namespace zeruviva
