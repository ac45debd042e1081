// TableReporter: Google Benchmark's console output, followed by the rows of one table that
// set each library case beside its baseline: time, heap allocations and bytes per call, and
// the ratio of the times.
#ifndef ZERUVIVA_BENCH_TABLEREPORTER_H
#define ZERUVIVA_BENCH_TABLEREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zeruviva {
namespace bench {

// Benchmarks are named "CASE/zeruviva" and "CASE/baseline".
class TableReporter : public benchmark::ConsoleReporter {
public:
    // Notes shown under the table, by case.
    explicit TableReporter(std::map<std::string, std::string> notes);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // The notes on why a figure is what it is, one line each.
    void PrintNotes() const;

private:
    struct Figures {
        double nanoseconds = 0;
        double allocations = 0;
        double bytes = 0;
    };
    std::vector<std::string> order_;
    std::map<std::string, Figures> ours_;
    std::map<std::string, Figures> baseline_;
    std::map<std::string, std::string> notes_;
};

}  // namespace bench
}  // namespace zeruviva

#endif  // ZERUVIVA_BENCH_TABLEREPORTER_H
