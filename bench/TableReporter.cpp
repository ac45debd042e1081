// TableReporter: collects the runs and prints the side-by-side table at the end.
#include "bench/TableReporter.h"

#include <algorithm>
#include <cstdio>

namespace zeruviva {
namespace bench {

TableReporter::TableReporter(std::map<std::string, std::string> notes) : notes_(std::move(notes)) {}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as a mean or median over repetitions are left out, as are failed runs.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        const std::string name = run.benchmark_name();
        // "FilePath IsFile/baseline" splits into the label "FilePath IsFile" and the side
        // "baseline". The last slash is used, so a label may contain slashes of its own.
        const auto slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string label = name.substr(0, slash);
        const std::string side = name.substr(slash + 1);
        Figures figures;
        // Time per iteration in the run's own unit, which is nanoseconds only because the
        // benchmarks are registered with that unit.
        figures.nanoseconds = run.GetAdjustedRealTime();
        const auto allocations = run.counters.find("allocs");
        const auto bytes = run.counters.find("bytes");
        if (allocations != run.counters.end()) figures.allocations = allocations->second.value;
        if (bytes != run.counters.end()) figures.bytes = bytes->second.value;
        // Remembers the order of first appearance, which the maps, sorted by label, would lose. A
        // repeated run overwrites the earlier figures, and any side but "baseline" counts as the
        // library's.
        if (std::find(order_.begin(), order_.end(), label) == order_.end()) order_.push_back(label);
        (side == "baseline" ? baseline_ : ours_)[label] = figures;
    }
}

void TableReporter::Finalize() {
    ConsoleReporter::Finalize();
    // Rows of the report's one table; bench/run appends the footprint rows to it.
    std::printf("\n| measure | zeruviva | baseline, or the least needed | ratio |\n");
    std::printf("|---|---|---|---:|\n");
    for (const std::string& label : order_) {
        // A side that never ran, for instance because of a filter, is inserted here as zeros.
        const Figures& ours = ours_[label];
        const Figures& theirs = baseline_[label];
        // Below 1 the library is faster: 50 ns against 200 ns gives 0.25. A baseline without a
        // time gives 0 instead of a division by zero.
        const double ratio = theirs.nanoseconds > 0 ? ours.nanoseconds / theirs.nanoseconds : 0;
        std::printf("| %s | %.0f ns, %.0f allocs, %.0f B | %.0f ns, %.0f allocs, %.0f B | %.2f |\n",
                    label.c_str(), ours.nanoseconds, ours.allocations, ours.bytes,
                    theirs.nanoseconds, theirs.allocations, theirs.bytes, ratio);
    }
    std::fflush(stdout);
}

void TableReporter::PrintNotes() const {
    // Walks the cases that ran, so a note for a filtered-out case is not printed; before the runs
    // this prints nothing.
    for (const std::string& label : order_) {
        const auto note = notes_.find(label);
        if (note != notes_.end()) std::printf("- %s: %s\n", label.c_str(), note->second.c_str());
    }
    std::fflush(stdout);
}

}  // namespace bench
}  // namespace zeruviva
