// LaunchPDF end to end over the POSIX host services: every row of the call-case table
// against a real temporary directory with a real "tavo.ini" and real files, the shell
// request and the message box recorded (a threads row's calls from many threads at once,
// under ThreadSanitizer too); and what a sequence of calls does.
#include "zeruviva.h"

#include "launcher/LaunchDecision.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CallChecks.h"
#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "tests/support/Messages.h"
#include "tests/support/EstimateOf.h"
#include "tests/support/HostSeam.h"
#include "tests/support/TempDirectory.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;
using testkit::LaunchCase;
using testkit::Outcome;
using testkit::TempDirectory;

const char* const kCaption = testkit::kExpectedCaption;
const char* const kMissingSetting = testkit::kExpectedMissingSetting;
std::string MissingFile(const std::string& path) { return testkit::ExpectedMissingFile(path); }

class LaunchCaseTest : public ::testing::TestWithParam<LaunchCase> {
protected:
    TempDirectory dir;
    HostSeam seam;

    // The settings file at `file` as the row's `settings` has it.
    void WriteSettings(const std::string& file, const char* settings, const std::string& root) {
        if (settings == nullptr) {
            if (std::filesystem::exists(dir.Path() + "/" + file)) dir.RemoveFile(file);
        } else if (std::string(settings) == "<directory>") {
            dir.MakeDirectory(file);
        } else if (std::string(settings) == "<fifo>") {
            ASSERT_EQ(mkfifo((dir.Path() + "/" + file).c_str(), 0600), 0);
        } else {
            dir.WriteFile(file, testkit::Expand(settings, root));
        }
    }

    // One call of the row, `c` as ZvCallOf gives it, and what must follow.
    void Call(const LaunchCase& c, const std::string& root) {
        seam.Reset();
        const std::string name = c.name != nullptr ? testkit::Expand(c.name, root) : std::string();
        const char* const passed = c.name != nullptr ? name.c_str() : nullptr;
        EXPECT_EQ(LaunchPDF(passed), 0);

        EXPECT_EQ(seam.Allocations(), seam.Releases()) << "every block of the call goes back";
        EXPECT_EQ(seam.LiveBytes(), 0u);
        const std::string path = testkit::Expand(c.path, root);
        const std::vector<testkit::ShellCall> shells = seam.ShellCalls();
        const std::vector<testkit::MessageBoxCall> boxes = seam.MessageBoxes();
        testkit::ExpectExplainedAsDone(passed, shells.empty() ? nullptr : &shells[0],
                                       boxes.empty() ? nullptr : &boxes[0]);
        if (c.outcome == Outcome::kOpens) {
            testkit::ExpectOpened(shells, boxes, path);
            return;
        }
        testkit::ExpectBox(
            shells, boxes,
            c.outcome == Outcome::kMissingSetting ? kMissingSetting : MissingFile(path));
        if (c.outcome == Outcome::kMissingSetting) {
            EXPECT_TRUE(seam.FullPathCalls().empty()) << "the name is not looked at";
            EXPECT_TRUE(seam.StatusQueries().empty());
        }
    }

    // A threads row: its threads at once, each making the row's calls in turn from another
    // one; every call returns 0 and every answer is one of a call's, as many as were asked.
    void CallAtOnce(const LaunchCase& c, const std::string& root) {
        const std::size_t calls = ZvCallsOf(&c);
        std::vector<LaunchCase> rows(calls);
        std::vector<std::string> names(calls);
        std::size_t opens = 0;
        std::size_t boxes = 0;
        std::set<std::string> files;
        std::set<std::string> texts;
        for (std::size_t k = 0; k < calls; ++k) {
            ZvCallOf(&c, k, &rows[k]);
            names[k] = testkit::Expand(rows[k].name, root);
            const std::string path = testkit::Expand(rows[k].path, root);
            if (rows[k].outcome == Outcome::kOpens)
                files.insert(path);
            else
                texts.insert(rows[k].outcome == Outcome::kMissingSetting ? kMissingSetting
                                                                         : MissingFile(path));
        }
        for (unsigned t = 0; t < c.threads; ++t) {
            for (std::size_t i = 0; i < ZV_CALLS_PER_THREAD; ++i) {
                const LaunchCase& now = rows[(t + i) % calls];
                (now.outcome == Outcome::kOpens ? opens : boxes) += 1;
            }
        }
        seam.Reset();
        std::atomic<int> nonZero{0};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < c.threads; ++t) {
            threads.emplace_back([t, calls, &names, &nonZero] {
                for (std::size_t i = 0; i < ZV_CALLS_PER_THREAD; ++i) {
                    if (LaunchPDF(names[(t + i) % calls].c_str()) != 0) ++nonZero;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(nonZero.load(), 0);
        EXPECT_EQ(seam.ShellCalls().size(), opens);
        EXPECT_EQ(seam.MessageBoxes().size(), boxes);
        for (const testkit::ShellCall& call : seam.ShellCalls()) {
            EXPECT_EQ(files.count(call.file), 1u) << call.file;
        }
        for (const testkit::MessageBoxCall& call : seam.MessageBoxes()) {
            EXPECT_EQ(texts.count(call.text), 1u) << call.text;
        }
        EXPECT_EQ(seam.Allocations(), seam.Releases()) << "every block of the calls goes back";
        EXPECT_EQ(seam.LiveBytes(), 0u);
    }
};

TEST_P(LaunchCaseTest, DoesWhatTheRowSays) {
    const LaunchCase& c = GetParam();
    const std::string root = dir.LibraryPath();
    seam.UseCodePage(testkit::CodePageOf(c));
    ZvSpellIn(testkit::CodePageOf(c));
    // As the Windows shell expands, with the variable every runner of the rows sets.
    seam.ExpandInCharacters({{ZV_ROW_VARIABLE, ZV_ROW_VARIABLE_VALUE}});
    for (const std::string& made : testkit::MadeEntries(c, root)) {
        const std::string entry = testkit::Slashed(c, made);
        if (entry.back() == '/')
            dir.MakeDirectory(entry);
        else
            dir.WriteFile(entry, "%PDF-1.4\n");
    }
    const std::string current =
        std::string(c.current).empty() ? "" : testkit::Slashed(c, c.current) + "/";
    dir.MakeDirectory(current.empty() ? "." : current);
    const std::string settings = current + "tavo.ini";
    WriteSettings(settings, c.settings, root);
    std::filesystem::current_path(dir.Path() + "/" + current);
    if (c.threads > 0) {
        CallAtOnce(c, root);
        return;
    }
    // A sequence row's calls one after another, the settings file written anew before each
    // later one.
    for (std::size_t call = 0; call < ZvCallsOf(&c); ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        LaunchCase now;
        ZvCallOf(&c, call, &now);
        if (call > 0) WriteSettings(settings, now.settings, root);
        Call(now, root);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LaunchCaseTest, ::testing::ValuesIn(testkit::LaunchCasesHere()));

// ---- sequences of calls ------------------------------------------------------------------

class LaunchPDFTest : public ::testing::Test {
protected:
    TempDirectory dir;
    HostSeam seam;

    void SetUp() override {
        dir.WriteFile("manuals/guide.pdf", "%PDF-1.4\n");
        dir.WriteFile("manuals/sub/deep.pdf", "%PDF-1.4\n");
    }

    std::string Lib(const std::string& relative) const {
        return dir.LibraryPath() + "\\" + testkit::ToLibraryPath(relative);
    }

    void Launch(const char* name) {
        seam.Reset();
        EXPECT_EQ(LaunchPDF(name), 0);
        EXPECT_EQ(seam.Allocations(), seam.Releases()) << "every block of the call goes back";
    }

    std::string Seen() const {
        if (!seam.ShellCalls().empty()) return "open " + seam.ShellCalls()[0].file;
        if (!seam.MessageBoxes().empty()) return "box " + seam.MessageBoxes()[0].text;
        return "nothing";
    }
};

// The directory the call resolved is the one the confinement judges: resolved once, and the
// manual path once, and nothing resolved again.
TEST_F(LaunchPDFTest, TheDirectoryIsResolvedOnceACall) {
    dir.WriteSettings("manuals");
    Launch("guide.pdf");
    const std::vector<testkit::FullPathCall> calls = seam.FullPathCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "manuals");
    EXPECT_EQ(calls[1].name, Lib("manuals/guide.pdf"));
}

TEST_F(LaunchPDFTest, AnEmptyValueAsksTheStatusQueryForTheRootOnly) {
    dir.WriteSettings("");
    Launch("guide.pdf");
    EXPECT_EQ(seam.StatusQueries(), std::vector<std::string>{"\\guide.pdf"});
}

// Each block the call takes is exactly capacity + 1 bytes for the text it was taken for:
// one of the call's texts and its terminator, or, for the missing-file message, which Format
// prints into a block of the estimate's size, the estimate and its terminator.
TEST_F(LaunchPDFTest, TheCallTakesOnlyExactBlocksAndGivesThemAllBack) {
    dir.WriteSettings("manuals");
    Launch("absent.pdf");
    const std::string path = Lib("manuals/absent.pdf");
    const std::vector<std::string> texts = {
        "manuals",         Lib("manuals"), "absent.pdf",
        "\\absent.pdf",    path,           testkit::kExpectedMissingFileTemplate,
        MissingFile(path), kCaption};
    std::set<std::size_t> exact;
    for (const std::string& text : texts) exact.insert(text.size() + 1);
    const std::size_t message = static_cast<std::size_t>(testkit::EstimateOf(
                                    testkit::kExpectedMissingFileTemplate, path.c_str())) +
                                1;
    const std::vector<std::size_t> sizes = seam.AllocationSizes();
    ASSERT_FALSE(sizes.empty());
    for (const std::size_t size : sizes) {
        EXPECT_TRUE(exact.count(size) == 1 || size == message)
            << "a block of " << size << " bytes fits none of the call's texts";
    }
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), message), 1) << "the message's one block";
    EXPECT_EQ(seam.LiveBytes(), 0u);
}

// The shell's expansion is trusted up to kMostExpansionUnits characters, and asked again into
// larger blocks only up to that many characters' bytes: an answer beyond either is none the
// check can show to be the text, so the manual is no manual.
std::uint32_t g_answer = 0;
bool g_terminates = true;

std::uint32_t ExpandAnswering(const char* text, char* buffer, std::uint32_t size) {
    const std::size_t length = std::strlen(text);
    if (buffer != nullptr && size > 0) {
        if (g_terminates && length + 1 <= size) {
            std::memcpy(buffer, text, length + 1);
        } else {
            std::memset(buffer, 'z', size);  // never ends inside the block
        }
    }
    return g_answer;
}

std::size_t LargestBlock(const HostSeam& seam) {
    const std::vector<std::size_t> sizes = seam.AllocationSizes();
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}

TEST_F(LaunchPDFTest, TheShellsExpansionIsTrustedWithinItsBounds) {
    dir.WriteFile("manuals/%s%.pdf", "%PDF-1.4\n");
    dir.WriteSettings("manuals");
    host::Current().ExpandEnvironmentStringsA = ExpandAnswering;
    const std::string opened = "open " + Lib("manuals/%s%.pdf");

    g_answer = kMostExpansionUnits;
    Launch("%s%.pdf");
    EXPECT_EQ(Seen(), opened) << "the largest answer trusted";
    EXPECT_EQ(LargestBlock(seam), std::size_t{kMostExpansionUnits} + 1);

    g_answer = kMostExpansionUnits + 1;
    Launch("%s%.pdf");
    EXPECT_EQ(Seen(), "box " + MissingFile(Lib("manuals/%s%.pdf")));
    EXPECT_LT(LargestBlock(seam), std::size_t{kMostExpansionUnits}) << "no block for it";

    g_answer = 0;
    Launch("%s%.pdf");
    EXPECT_EQ(Seen(), "box " + MissingFile(Lib("manuals/%s%.pdf")));

    // An expansion that never ends inside its block is asked into blocks of at most the
    // answer's characters in the widest bytes, and then not trusted.
    g_answer = 20;
    g_terminates = false;
    Launch("%s%.pdf");
    g_terminates = true;
    EXPECT_EQ(Seen(), "box " + MissingFile(Lib("manuals/%s%.pdf")));
    const std::size_t widest = std::size_t{20} * host::kMostBytesPerWideUnit + 1;
    const std::vector<std::size_t> sizes = seam.AllocationSizes();
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), widest), 1);
    for (const std::size_t size : sizes) {
        EXPECT_FALSE(size > widest && size < 2 * widest) << "a block of " << size << " bytes";
    }
}

}  // namespace
}  // namespace zeruviva
