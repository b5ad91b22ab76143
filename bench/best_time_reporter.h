// The console table of Google Benchmark, plus each benchmark's best time per iteration over its
// repetitions, for the summary lines a benchmark prints after the run.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sarvento::bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that logs stay plain text.
  BestTimeReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        // The best of the repetitions: on a shared machine that comes closest to the cost of the work.
        const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        const double wall = run.real_accumulated_time / static_cast<double>(run.iterations);
        const auto [it, added] = times_.emplace(run.benchmark_name(), std::pair(cpu, wall));
        if (!added) {
          it->second = {std::min(it->second.first, cpu), std::min(it->second.second, wall)};
        }
      }
    }
  }

  // CPU and wall seconds per iteration; zero when the benchmark did not run.
  std::pair<double, double> Times(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? std::pair(0.0, 0.0) : it->second;
  }
  double Seconds(const std::string& name) const { return Times(name).first; }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace sarvento::bench
