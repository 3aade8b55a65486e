// Benchmark driver that ends its report with speed ratios between benchmarks
// measured in the same run.
#pragma once

#include <string>
#include <vector>

struct BenchRatio {
    std::string name; // the benchmark measured
    std::string peer; // the benchmark it is compared with
};

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios);
// Runs the registered benchmarks (command-line options as usual), then prints for each
// pair how many times faster name ran than peer per iteration (best of the repetitions,
// --benchmark_repetitions=N). Pairs whose benchmarks
// did not run are left out. Returns the process status.
