#pragma once
// Console output as usual, and the real time of every benchmark kept by name
// ("BM_Name/args"), so a benchmark can print its ratios against a baseline of the same run
// at the end. With repetitions, the median stands for the benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench_report {

class TTimeKeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (r.run_type == Run::RT_Iteration && !medians_.count(name))
        times_[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians_.insert(name);
        times_[name] = r.GetAdjustedRealTime();
      }
    }
  }

  // "what  1.23x (target 2x)" for the times of benchmarks a and b; nothing when either did
  // not run.
  void PrintRatio(const char* what, const std::string& a, const std::string& b, double target) const {
    auto ta = Time(a), tb = Time(b);
    if (!ta || !tb) return;
    std::printf("  %-58s %6.2fx (target %gx)\n", what, *ta / *tb, target);
  }

  // The time of a benchmark that ran, in its own unit; nothing when it did not run.
  std::optional<double> Time(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second <= 0) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace bench_report
