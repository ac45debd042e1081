// Many threads at once: Strings that all point at the one shared empty text. Meant to run
// under ThreadSanitizer too; LaunchPDF's calls from many threads are a row of the call-case
// table (LaunchPDFTest).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {
namespace {

constexpr int kThreads = 16;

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
