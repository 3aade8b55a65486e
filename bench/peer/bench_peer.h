// Benchmark runs that end by printing each benchmark's time as a ratio to a peer
// measured in the same run, so a figure means something on a shared, noisy machine.
#pragma once

#include <map>
#include <string>
#include <vector>

struct BenchPeer {
    std::string name; // benchmark as Google Benchmark names it, e.g. "BM_Scene/3/0"
    std::string peer; // the benchmark it is compared with
};

using BenchSeconds = std::map<std::string, double>; // seconds per iteration, by name

int RunBenchmarksAgainstPeers(int argc, char** argv, const std::vector<BenchPeer>& pairs,
                              BenchSeconds* seconds = nullptr);
// Runs the benchmarks selected on the command line with the console report, then
// prints "name: R x the time of peer" for every pair whose two halves both ran, from
// the best time of each over its repetitions (--benchmark_repetitions=N). Those times,
// by name as registered, go to *seconds when given, for a program's own summary.
// Returns the process status (1 for an unknown option).
