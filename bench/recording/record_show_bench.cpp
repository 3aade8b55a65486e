// The show recorded at 1080p60 and 4K60 by the vorlak-render program with its default
// jobs (one per core, as many as fit in memory), to H.264 video with its music, against three peers measured in the same run:
// the time the same stretch of show lasts, the same frames drawn and read back with no
// output at all (the floor: what the drawing alone costs), and the same frames to PNG.
// Each run is timed once on the wall clock, with the peak memory of every process it
// started.
//
//   BM_ShowLength/SPAN            the stretch's own length (a fixed time, not a run)
//   BM_Record/SPAN/SIZE/OUTPUT    SPAN 0: 30 s of the show (1:35 to 2:05), 1: the whole
//                                 show; SIZE 0: 1080p, 1: 4K; OUTPUT 0: the floor,
//                                 1: PNG frames, 2: H.264 video
//
// The whole-show runs take most of an hour, so they are registered only with
// VORLAK_BENCH_FULL=1 (scripts/bench.sh --full).
#include "bench_peer.h"
#include "render_run.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_folder;

// The option that makes vorlak-render draw and read back every captured frame and
// write nothing.
constexpr const char* kFloorOption = "--discard";

// The options are the defaults but for the size and the stretch. The 30 s are
// eight chunks of 4 s, so at most eight processes draw and encode them at once.
struct Span {
    const char* from; // "" for the whole show
    const char* to;
    double seconds;   // how long it lasts
};
constexpr Span kSpans[] = {{"1:35", "2:05", 30.0}, {"", "", 255.15}}; // the last cue passes at 4:15.15
constexpr const char* kSizes[] = {"1080p", "4k"};

void BM_ShowLength(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(kSpans[state.range(0)].seconds);
}

void BM_Record(benchmark::State& state)
{
    const Span& span = kSpans[state.range(0)];
    const std::string size = kSizes[state.range(1)];
    const int output = static_cast<int>(state.range(2));
    const std::string out = g_folder + (output == 1 ? "/frames" : "/show.mp4");
    const std::string log = g_folder + "/render.log";
    // The default job count: one per core, as many as the free memory holds (at 4K with
    // video that is fewer than the cores, whose encoders and renderer threads still fill
    // every core). The summary line below says how many ran.
    std::vector<std::string> args = {"--size", size, "--fps", "60"};
    if (*span.from)
        args.insert(args.end(), {"--from", span.from, "--to", span.to});
    if (output == 0)
        args.push_back(kFloorOption);
    else if (output == 1)
        args.insert(args.end(), {"--frames", out});
    else
        args.insert(args.end(), {"--video", out, "--video-codec", "libx264"});
    uint64_t peak = 0;
    for (auto _ : state) {
        const RenderRunResult run = RunRender(args, log);
        if (run.status != 0) {
            state.SkipWithError(("vorlak-render failed: " + ReadWholeFile(log)).c_str());
            break;
        }
        peak = std::max(peak, run.peakBytes);
        state.PauseTiming();
        RemoveFolder(out);
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    std::printf("%s", ReadWholeFile(log).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    g_folder = MakeTempFolder("record-show");
    if (g_folder.empty())
        return 1;
    const char* full = std::getenv("VORLAK_BENCH_FULL");
    const int spans = full && std::string(full) == "1" ? 2 : 1;
    benchmark::internal::Benchmark* length = benchmark::RegisterBenchmark("BM_ShowLength", BM_ShowLength);
    benchmark::internal::Benchmark* record = benchmark::RegisterBenchmark("BM_Record", BM_Record);
    std::vector<BenchPeer> pairs;
    for (int span = 0; span < spans; ++span) {
        length->Arg(span);
        for (int size = 0; size < 2; ++size) {
            for (int output = 0; output < 3; ++output)
                record->Args({span, size, output});
            const std::string prefix = "BM_Record/" + std::to_string(span) + "/" + std::to_string(size) + "/";
            pairs.push_back({prefix + "2", "BM_ShowLength/" + std::to_string(span)});
            pairs.push_back({prefix + "2", prefix + "0"});
            pairs.push_back({prefix + "1", prefix + "0"});
        }
    }
    length->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
    record->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    const int result = RunBenchmarksAgainstPeers(argc, argv, pairs);
    RemoveFolder(g_folder);
    return result;
}
