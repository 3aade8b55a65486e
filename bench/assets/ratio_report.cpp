// Benchmark driver printing speed ratios between benchmarks of one run.
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// The console report, keeping each benchmark's best seconds per iteration (over its
// repetitions) on the side; the best time is the one least disturbed by other load.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto known = secondsPerIteration.find(run.benchmark_name());
            if (known == secondsPerIteration.end() || seconds < known->second)
                secondsPerIteration[run.benchmark_name()] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> secondsPerIteration;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nRatios (same run, time per iteration of the peer / of the benchmark):\n");
    for (const BenchRatio& ratio : ratios) {
        auto name = reporter.secondsPerIteration.find(ratio.name);
        auto peer = reporter.secondsPerIteration.find(ratio.peer);
        if (name == reporter.secondsPerIteration.end() ||
            peer == reporter.secondsPerIteration.end())
            continue;
        std::printf("  %-40s %6.2fx  vs %s\n", ratio.name.c_str(), peer->second / name->second,
                    ratio.peer.c_str());
    }
    return 0;
}
