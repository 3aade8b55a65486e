// Frames per second of scenes 1 to 8 on the default asset set, each frame one 10 ms tick
// at a music position inside the scene's busiest phase, against an empty frame (the
// same loop with only the clear) in the same run; prints the ratios at the end.
#include "frame_loop.h"
#include "scenes.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_platform.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr uint64_t kFramesPerRun = 50;

struct Measured {
    uint64_t frames = 0;
    double seconds = 0.0;
};

std::map<int, Measured> g_measured; // by scene, 0 for the empty frame
uint32_t g_clock = 0;                // ms since the music started, never going back

// The frame loop with nothing drawn but the clear: the peer every scene is set against.
int RunEmptyFrames()
{
    HDC dc = GetDC(g_hwnd);
    int32_t prevTick = TickClock();
    for (;;) {
        int32_t steps;
        if (!BeginFrame(&prevTick, &steps))
            return 0;
        ScreenshotKeyStep();
        RefreshMusicPos();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PresentFrame(dc);
    }
}

int RunRoutine(int scene)
{
    switch (scene) {
    case 1: return RunScene1();
    case 2: return RunScene2();
    case 3: return RunScene3();
    case 4: return RunScene4();
    case 5: return RunScene5();
    case 6: return RunScene6();
    case 7: return RunScene7();
    case 8: return RunScene8();
    default: return RunEmptyFrames();
    }
}

// Starts the show once, in the default asset folder; false when that is impossible.
bool StartOnce()
{
    static int started = -1;
    if (started < 0) {
        started = 0;
        if (!EnterFolder(VORLAK_SHOW_FOLDER).empty()) {
            ResetHeadlessShow();
            started = HeadlessStartShow() == 1 ? 1 : 0;
        }
    }
    return started == 1;
}

// Runs the routine for kFramesPerRun presents, one tick apart, then stops it.
uint64_t RunFrames(int scene, uint32_t musicPos)
{
    uint64_t frames = 0;
    VirtualSetPresentHook([&frames](uint64_t) {
        g_clock += 10;
        SetNextFrameTime(g_clock);
        if (++frames == kFramesPerRun)
            VirtualPostMessage(WM_QUIT, 0, 0);
    });
    SetNextMusicPos(musicPos);
    RunRoutine(scene);
    VirtualSetPresentHook(nullptr);
    return frames;
}

void SceneFrames(benchmark::State& state, int scene, uint32_t musicPos)
{
    if (!StartOnce()) {
        state.SkipWithError("the show cannot start in " VORLAK_SHOW_FOLDER);
        return;
    }
    Measured& measured = g_measured[scene];
    uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t run = RunFrames(scene, musicPos);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        measured.seconds += std::chrono::duration<double>(elapsed).count();
        measured.frames += run;
        frames += run;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

// The music positions rise from one benchmark to the next, as the stream's position
// never goes back.
BENCHMARK_CAPTURE(SceneFrames, EmptyFrame, 0, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene1, 1, 400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene2, 2, 900)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene3, 3, 1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene4, 4, 2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene5, 5, 2400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene6, 6, 3100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene7, 7, 3650)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SceneFrames, Scene8, 8, 4100)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios()
{
    const Measured& empty = g_measured[0];
    if (empty.frames == 0 || empty.seconds <= 0.0)
        return;
    const double emptyRate = static_cast<double>(empty.frames) / empty.seconds;
    std::printf("\nempty frame: %.0f frames/s\n", emptyRate);
    for (int scene = 1; scene <= 8; ++scene) {
        const Measured& measured = g_measured[scene];
        if (measured.frames == 0 || measured.seconds <= 0.0)
            continue;
        const double rate = static_cast<double>(measured.frames) / measured.seconds;
        std::printf("scene %d: %.0f frames/s, %.2f of the empty frame's rate\n", scene, rate,
                    rate / emptyRate);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
