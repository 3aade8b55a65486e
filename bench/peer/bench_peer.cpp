// The peer-ratio report after a benchmark run.
#include "bench_peer.h"
#include "bench_targets.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The console report, remembering the best real time per iteration of every benchmark
// over its repetitions: the one least disturbed by other load.
class PeerReporter : public benchmark::ConsoleReporter {
public:
    // Sees the runs before they are printed, since ConsoleReporter is called last and gets them
    // unfiltered; failed runs and aggregates therefore still show on the console.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also reports mean, median and the like, which are not
            // measurements of their own; a run with no iterations would divide by zero below.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred)
                continue;
            // The accumulated time is in seconds whatever unit a benchmark displays, so two
            // benchmarks with different units still give a true ratio.
            const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
            // Keyed without run options, so "BM_Scene/3/0/real_time" is found by the pair name
            // "BM_Scene/3/0".
            const auto known = seconds.find(RegisteredName(run.benchmark_name()));
            if (known == seconds.end() || perIteration < known->second)
                seconds[RegisteredName(run.benchmark_name())] = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    BenchSeconds seconds;
};

} // namespace

int RunBenchmarksAgainstPeers(int argc, char** argv, const std::vector<BenchPeer>& pairs,
                              BenchSeconds* seconds)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own options out of argv, so whatever is left is unknown.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nTime per iteration against the peer measured in this run:\n");
    for (const BenchPeer& pair : pairs) {
        const auto name = reporter.seconds.find(pair.name);
        const auto peer = reporter.seconds.find(pair.peer);
        // A filter on the command line may leave out either half of a pair.
        if (name == reporter.seconds.end() || peer == reporter.seconds.end() || peer->second <= 0)
            continue;
        const double ratio = name->second / peer->second;
        // Small ratios keep their leading digits.
        std::printf("  %-36s %9.*f x the time of %s\n", pair.name.c_str(), ratio < 0.01 ? 5 : 2, ratio,
                    pair.peer.c_str());
    }
    if (seconds)
        *seconds = reporter.seconds;
    return 0;
}
