// Many threads at once: LaunchPDF calls that share nothing but the process, and Strings
// that all point at the one shared empty text. Meant to run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zeruviva.h"
#include "path/FilePath.h"
#include "tests/support/Messages.h"
#include "tests/support/HostSeam.h"
#include "tests/support/TempDirectory.h"
#include "text/String.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;
using testkit::TempDirectory;

constexpr int kThreads = 16;
constexpr int kCallsPerThread = 40;

TEST(ConcurrencyTest, ManyThreadsCallLaunchPDFAtOnce) {
    TempDirectory dir;
    dir.WriteFile("manuals/guide.pdf", "%PDF-1.4\n");
    dir.WriteSettings("manuals");
    HostSeam seam;
    std::atomic<int> nonZero{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &nonZero] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                const char* name = (i + t) % 2 == 0 ? "guide.pdf" : "absent.pdf";
                if (LaunchPDF(name) != 0) ++nonZero;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(nonZero.load(), 0);
    const std::size_t calls = static_cast<std::size_t>(kThreads) * kCallsPerThread;
    EXPECT_EQ(seam.ShellCalls().size() + seam.MessageBoxes().size(), calls);
    EXPECT_EQ(seam.ShellCalls().size(), calls / 2);
    for (const testkit::ShellCall& call : seam.ShellCalls()) {
        EXPECT_EQ(call.file, dir.LibraryPath() + "\\manuals\\guide.pdf");
    }
    for (const testkit::MessageBoxCall& call : seam.MessageBoxes()) {
        EXPECT_EQ(call.text,
                  testkit::ExpectedMissingFile(dir.LibraryPath() + "\\manuals\\absent.pdf"));
    }
    EXPECT_EQ(seam.Allocations(), seam.Releases());
}

// Every operation below that would store a terminator into the shared empty text leaves it
// alone, so no two threads ever write the same byte.
TEST(ConcurrencyTest, ManyThreadsShareTheEmptyText) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 500; ++i) {
                String empty;
                String copy(empty);
                copy.Append("");
                copy.Append(empty);
                copy.Assign(String(""));
                copy.CloseBuffer(-1);
                copy.CloseBuffer(0);
                copy.Format("");
                copy.Format("%s", "");
                String grown(copy);
                grown.Append("x");
                grown.Empty();
                FilePath path;
                path.ConvertSlashes();
                path.RemoveDotSegments();
                path.Append(String());
                if (empty.OwnsBlock() || empty.Text()[0] != '\0' || copy.Length() != 0 ||
                    grown.OwnsBlock()) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zeruviva
