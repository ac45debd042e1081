// The benchmarks: each job of the library beside a plain standard-C++ baseline, run in one
// binary against a real "tavo.ini" and a real manual in a scratch directory. The shell
// request and the message box are counted, not made.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bench/Baselines.h"
#include "bench/HeapCounter.h"
#include "bench/TableReporter.h"
#include "host/HostServices.h"
#include "programs/cases/MessageTexts.h"
#include "zeruviva.h"
#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {
namespace bench {
namespace {

const char kTemplate[] = ZV_EXPECTED_MISSING_FILE_BEFORE "%s" ZV_EXPECTED_MISSING_FILE_AFTER;
// The doubled separator gives the collapse something to do.
const char kDirectory[] = "manuals//sub/";
const char kPathText[] = "C:\\Program Files\\Host\\manuals\\guide.pdf";  // 40 characters

long g_answers = 0;
void* CountShell(void*, const char*, const char*, const char*, const char*, int) {
    ++g_answers;
    return nullptr;
}
int CountBox(void*, const char*, const char*, unsigned) {
    ++g_answers;
    return 1;
}
void CountBaselineShell(const std::string&) { ++g_answers; }
void CountBaselineBox(const std::string&) { ++g_answers; }

std::string g_scratch;

// Makes the scratch directory the current one. The relative names used later ("tavo.ini",
// "manuals/guide.pdf") resolve against it, so this has to come before any path is built.
void MakeScratch() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zv-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::exit(1);
    g_scratch = pattern;
    std::filesystem::create_directories("manuals/sub");
    // The comment line and the [other] section make a lookup pass over lines that do not match
    // before it reaches [help]. The stream is a temporary, closed at the end of the statement, so
    // the file is complete before anything reads it.
    std::ofstream("tavo.ini")
        << "; settings of the host\n[other]\nkey=value\n[help]\npdfs=manuals\n";
    std::ofstream("manuals/guide.pdf") << "%PDF-1.4\n";
}

// Times `work` and counts its heap use per call.
void Measure(benchmark::State& state, const std::function<void()>& work) {
    // One call outside the count and the timed loop, so that blocks set up only on first use are
    // not charged to the figures.
    work();
    StartCounting();
    for (auto _ : state) work();
    const HeapCount count = StopCounting();
    // After the loop this is the number of calls made, so 3000 allocations over 1000 iterations
    // are reported as 3. The benchmark library may run this function several times with different
    // iteration counts; each run starts its count from zero.
    const double calls = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(count.allocations) / calls;
    state.counters["bytes"] = static_cast<double>(count.bytes) / calls;
}

struct Case {
    const char* label;
    std::function<void()> ours;
    std::function<void()> baseline;
    const char* note;  // why the figure is what it is, where that is not obvious; or null
};

// The lambdas run long after this function has returned, so what they share is either static or
// captured by value. The probe's relative path is resolved against the current directory, which
// must already be the scratch one.
std::vector<Case> Cases() {
    static FilePath probe("manuals/guide.pdf");
    static String held;
    // Room for 64 characters, more than the 40 of kPathText, so the cases that reuse this text
    // need not grow it.
    held.OpenBuffer(64);
    static std::string heldBaseline;
    heldBaseline.reserve(64);
    // A local, unlike the statics above, so the IsFile baseline captures a copy. Resolving it here
    // keeps that work out of the timed call.
    const std::string probeBaseline = BaselineFullPath("manuals/guide.pdf");
    return {
        {"LaunchPDF, manual present", [] { benchmark::DoNotOptimize(LaunchPDF("guide.pdf")); },
         [] { benchmark::DoNotOptimize(BaselineLaunch("guide.pdf")); }, nullptr},
        {"LaunchPDF, manual missing", [] { benchmark::DoNotOptimize(LaunchPDF("absent.pdf")); },
         [] { benchmark::DoNotOptimize(BaselineLaunch("absent.pdf")); },
         "the message is formatted into a block of the estimate's size (1334 bytes for a "
         "30-character path): the estimate counts each ordinary character once for every "
         "character behind it; the rest is the exact-size blocks of the paths"},
        {"FilePath from one text",
         [] {
             FilePath p(kDirectory);
             benchmark::DoNotOptimize(p.FullText.Text());
         },
         [] { benchmark::DoNotOptimize(BaselineFullPath(kDirectory)); },
         "the collapse works in place; the "
         "resolution's work area is on the stack"},
        {"FilePath Assign + Append",
         [] {
             FilePath p;
             p.Assign(String("C:\\manuals\\"));
             p.Append(String("guide.pdf"));
             benchmark::DoNotOptimize(p.FullText.Text());
         },
         [] { benchmark::DoNotOptimize(BaselineAppend("C:\\manuals\\", "guide.pdf")); },
         "exact-size blocks: two for Assign, the name, the joined tail and the grown text; "
         "std::string's short texts need none"},
        {"FilePath IsFile", [] { benchmark::DoNotOptimize(probe.IsFile()); },
         [probeBaseline] { benchmark::DoNotOptimize(BaselineIsFile(probeBaseline)); }, nullptr},
        {"FilePath from a base, dot segments",
         [] {
             const FilePath p("../x/./y.pdf", "C:/m/sub");
             benchmark::DoNotOptimize(p.FullText.Text());
         },
         [] { benchmark::DoNotOptimize(BaselineFromBase("../x/./y.pdf", "C:/m/sub")); },
         "the removal and the collapse take no heap; the blocks are the join's"},
        {"String from a text",
         [] {
             const String s(kPathText);
             benchmark::DoNotOptimize(s.Text());
         },
         [] {
             // 40 characters are past the 15 that libstdc++ keeps inline, so the baseline takes a
             // heap block here as well.
             const std::string s(kPathText);
             benchmark::DoNotOptimize(s.data());
         },
         nullptr},
        {"String Assign into a held block",
         [] {
             held.Assign(String(kPathText));
             benchmark::DoNotOptimize(held.Text());
         },
         [] {
             // Assigning from a temporary moves: the string takes over the temporary's block, so
             // the allocation counted on this side is the temporary's own.
             heldBaseline = std::string(kPathText);
             benchmark::DoNotOptimize(heldBaseline.data());
         },
         "the block is reused; the one allocation is the String being assigned"},
        {"String Append that fits",
         [] {
             // Emptied first, so that every iteration appends the same 10 + 10 characters; without
             // it the text would lengthen with each call and soon outgrow its block.
             held.Assign(String());
             held.Append("C:\\manuals");
             held.Append("\\guide.pdf");
             benchmark::DoNotOptimize(held.Text());
         },
         [] {
             heldBaseline.clear();
             heldBaseline.append("C:\\manuals");
             heldBaseline.append("\\guide.pdf");
             benchmark::DoNotOptimize(heldBaseline.data());
         },
         nullptr},
        {"String Append that grows",
         [] {
             String s("C:\\manuals");
             s.Append("\\sub\\guide.pdf");
             benchmark::DoNotOptimize(s.Text());
         },
         [] {
             // 10 characters fit inline and the 14 appended make 24, which do not, so the baseline
             // allocates once, in the append.
             std::string s("C:\\manuals");
             s.append("\\sub\\guide.pdf");
             benchmark::DoNotOptimize(s.data());
         },
         "exact-size blocks: every growth is a new block and a copy; std::string keeps "
         "short texts inline and grows by doubling"},
        {"String Format, missing-file message",
         [] {
             String m;
             m.Format(kTemplate, kPathText);
             benchmark::DoNotOptimize(m.Text());
         },
         [] { benchmark::DoNotOptimize(BaselineMissingFileMessage(kPathText)); },
         "one print straight into a block sized by the estimate (1344 bytes for a "
         "90-character message); the baseline prints twice to size its string exactly"},
    };
}

}  // namespace
}  // namespace bench
}  // namespace zeruviva

int main(int argc, char** argv) {
    using namespace zeruviva;
    bench::MakeScratch();
    host::Current().ShellExecuteA = bench::CountShell;
    host::Current().MessageBoxA = bench::CountBox;
    bench::g_baselineShell = bench::CountBaselineShell;
    bench::g_baselineBox = bench::CountBaselineBox;

    // Takes the benchmark library's own flags out of argv, so it has to precede the run for a
    // filter or a repetition count to apply.
    benchmark::Initialize(&argc, argv);
    std::map<std::string, std::string> notes;
    for (const bench::Case& c : bench::Cases()) {
        const std::string label = c.label;
        // Copied because c refers into a temporary vector that is gone once this loop ends, while
        // the registered lambdas run later.
        auto ours = c.ours;
        auto baseline = c.baseline;
        // TableReporter splits the name at its last slash to pair the two sides, so both must
        // share the label and differ only behind that slash.
        benchmark::RegisterBenchmark((label + "/zeruviva").c_str(), [ours](benchmark::State& s) {
            bench::Measure(s, ours);
        })->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((label + "/baseline").c_str(), [baseline](
                                                                        benchmark::State& s) {
            bench::Measure(s, baseline);
        })->Unit(benchmark::kNanosecond);
        // Keyed by the bare label, which is what the reporter recovers from a benchmark's name.
        if (c.note != nullptr) notes[label] = c.note;
    }
    bench::TableReporter reporter(notes);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The table is already printed by now, so stdout can be pointed at the notes file. The current
    // directory is still the scratch one, removed below, so the variable must hold an absolute
    // path for the notes to last.
    if (const char* notesFile = std::getenv("ZV_BENCH_NOTES")) {
        if (std::freopen(notesFile, "w", stdout) != nullptr) reporter.PrintNotes();
    }
    std::filesystem::remove_all(bench::g_scratch);
    return 0;
}
