// The whole show recorded at 1920x1080 and 60 fps by the vorlak-render program, to PNG
// frames (no encoding) and to H.264 video with its music, at --jobs 1, 2, 4, 8 and one
// per core: each run once, timed on the wall clock, and compared with --jobs 1. They
// take about an hour, so they run only with VORLAK_BENCH_FULL=1 (scripts/bench.sh
// --full); otherwise the program runs nothing and writes no results.
#include "bench_peer.h"
#include "render_run.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set by main before any benchmark runs and removed after the last one; outputs and logs go here.
std::string g_folder;

// Argument 1: 0 frames, 1 H.264 video; argument 2: jobs.
void BM_RecordJobs(benchmark::State& state)
{
    const bool video = state.range(0) != 0;
    const std::string jobs = std::to_string(state.range(1));
    const std::string out = g_folder + "/" + (video ? "show.mp4" : "frames");
    const std::string log = g_folder + "/render-" + jobs + ".log";
    for (auto _ : state) {
        std::vector<std::string> args = {"--size", "1080p", "--fps", "60", "--jobs", jobs};
        args.insert(args.end(), {video ? "--video" : "--frames", out});
        if (RunRender(args, log).status != 0) {
            state.SkipWithError(("vorlak-render failed: " + ReadWholeFile(log)).c_str());
            break;
        }
        state.PauseTiming();
        RemoveFolder(out);
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    std::printf("%s", ReadWholeFile(log).c_str());
}

std::vector<int64_t> JobCounts()
{
    // sysconf gives -1 when it cannot tell, which becomes one core.
    const int64_t cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<int64_t> counts;
    // Six cores give 1, 2, 4, 6; eight give 1, 2, 4, 8, the second 8 being dropped. A count of 1
    // is there on any machine, as the peer of the others.
    for (int64_t jobs : {int64_t{1}, int64_t{2}, int64_t{4}, int64_t{8}, cores}) {
        if (jobs <= cores && std::find(counts.begin(), counts.end(), jobs) == counts.end())
            counts.push_back(jobs);
    }
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    const char* full = std::getenv("VORLAK_BENCH_FULL");
    if (!full || std::string(full) != "1") {
        std::printf("the whole-show recordings by job count run with VORLAK_BENCH_FULL=1 (scripts/bench.sh --full)\n");
        return 0;
    }
    g_folder = MakeTempFolder("record-jobs");
    if (g_folder.empty())
        return 1;
    const std::vector<int64_t> counts = JobCounts();
    benchmark::RegisterBenchmark("BM_RecordJobs", BM_RecordJobs)
        ->ArgsProduct({{0, 1}, counts})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    std::vector<BenchPeer> pairs;
    for (int video = 0; video <= 1; ++video) {
        for (int64_t jobs : counts) {
            if (jobs > 1)
                pairs.push_back({"BM_RecordJobs/" + std::to_string(video) + "/" + std::to_string(jobs),
                                 "BM_RecordJobs/" + std::to_string(video) + "/1"});
        }
    }
    const int result = RunBenchmarksAgainstPeers(argc, argv, pairs);
    RemoveFolder(g_folder);
    return result;
}
