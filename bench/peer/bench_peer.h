// Benchmark runs that end by printing each benchmark's time as a ratio to a peer
// measured in the same run, so a figure means something on a shared, noisy machine.
#pragma once

#include <string>
#include <vector>

struct BenchPeer {
    std::string name; // benchmark as Google Benchmark names it, e.g. "BM_Scene/3/0"
    std::string peer; // the benchmark it is compared with
};

int RunBenchmarksAgainstPeers(int argc, char** argv, const std::vector<BenchPeer>& pairs);
// Runs the benchmarks selected on the command line with the console report, then
// prints "name: R x the time of peer" for every pair whose two halves both ran.
