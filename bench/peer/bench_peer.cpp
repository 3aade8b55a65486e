// The peer-ratio report after a benchmark run.
#include "bench_peer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// The name as registered: without the "/real_time" Google Benchmark appends.
std::string RegisteredName(std::string name)
{
    const std::string suffix = "/real_time";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

// The console report, remembering real time per iteration of every benchmark.
class PeerReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                seconds[RegisteredName(run.benchmark_name())] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

} // namespace

int RunBenchmarksAgainstPeers(int argc, char** argv, const std::vector<BenchPeer>& pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nTime per iteration against the peer measured in this run:\n");
    for (const BenchPeer& pair : pairs) {
        const auto name = reporter.seconds.find(pair.name);
        const auto peer = reporter.seconds.find(pair.peer);
        if (name != reporter.seconds.end() && peer != reporter.seconds.end() && peer->second > 0)
            std::printf("  %-36s %7.2f x the time of %s\n", pair.name.c_str(), name->second / peer->second,
                        pair.peer.c_str());
    }
    return 0;
}
