// A later start: the frames before it run unseen (--from 2:49, the first frame of scene
// 6's stretch, 10 140 frames), against the same frames drawn and presented at 640x480
// on the same clock, and against the stretch's own length, the time a viewer would
// otherwise wait. Measured on the virtual backend's GL (Mesa llvmpipe), from the end of
// start-up to the first frame shown.
#include "bench_peer.h"
#include "fixed_clock.h"
#include "shell.h"
#include "show_viewing.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kFrom = 169; // seconds: 2:49
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = 4;

std::string g_folder;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShowLengthTo(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(static_cast<double>(kFrom));
}

void BM_CatchUpTo(benchmark::State& state)
{
    ShowViewing viewing;
    viewing.hasFrom = true;
    viewing.from = Moment{false, static_cast<double>(kFrom), 0};
    for (auto _ : state) {
        ResetHeadlessShow();
        SetShowViewing(viewing);
        Clock::time_point start;
        double seconds = 0;
        SetCatchUpHook([&](uint64_t) {
            seconds = SecondsSince(start);
            StopHeadlessShow();
        });
        if (StartShow(GetModuleHandleA(NULL)) != 1) {
            state.SkipWithError("the show did not start");
            break;
        }
        start = Clock::now();
        RunViewedShow();
        EndShow();
        state.SetIterationTime(seconds);
    }
    SetCatchUpHook(nullptr);
    SetShowViewing({});
    ResetHeadlessShow();
}

// The frames of the same stretch as a run from the first note draws them, the clock
// and the music moved on by a frame at each present.
void BM_DrawnTo(benchmark::State& state)
{
    const uint64_t frames = FirstFrameAtSample(kFrom * kSampleRate, kCatchUpRate, kSampleRate);
    for (auto _ : state) {
        ResetHeadlessShow();
        if (StartShow(GetModuleHandleA(NULL)) != 1) {
            state.SkipWithError("the show did not start");
            break;
        }
        uint64_t frame = 0;
        VirtualAudioSetPosition(0);
        VirtualSetPresentHook([&](uint64_t) {
            ++frame;
            VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame, kCatchUpRate)));
            VirtualAudioSetPosition(FrameSample(frame, kCatchUpRate, kSampleRate) * kFrameBytes);
            if (frame == frames)
                StopHeadlessShow();
        });
        const Clock::time_point start = Clock::now();
        RunViewedShow();
        state.SetIterationTime(SecondsSince(start));
        VirtualSetPresentHook(nullptr);
        EndShow();
    }
    ResetHeadlessShow();
}

BENCHMARK(BM_ShowLengthTo)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_CatchUpTo)->Iterations(3)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_DrawnTo)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    g_folder = MakeShowAssetFolder(VORLAK_SHOW_FOLDER);
    if (g_folder.empty())
        return 1;
    const std::string previous = EnterFolder(g_folder);
    const int result = RunBenchmarksAgainstPeers(argc, argv,
                                                 {{"BM_CatchUpTo", "BM_DrawnTo"}, {"BM_CatchUpTo", "BM_ShowLengthTo"}});
    LeaveFolder(previous);
    RemoveFolder(g_folder);
    return result;
}
