// Runs the registered benchmarks with the usual console table, then hands
// every benchmark's real time (by name) to a function that prints the
// figures the program is about: ratios against a peer measured in the same
// run, never absolute times.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using BenchTimes = std::map<std::string, double>;

inline int RunBenchmarksWithRatios(int argc, char** argv, const std::function<void(BenchTimes&)>& printRatios) {
  class Reporter : public benchmark::ConsoleReporter {
   public:
    explicit Reporter(const std::function<void(BenchTimes&)>& print) : print_(print) {}
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
      ConsoleReporter::Finalize();
      print_(times_);
    }

   private:
    const std::function<void(BenchTimes&)>& print_;
    BenchTimes times_;
  };
  benchmark::Initialize(&argc, argv);
  Reporter reporter(printRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
