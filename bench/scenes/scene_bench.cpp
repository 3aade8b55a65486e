// Frames per second of scenes 5 to 8 drawn headless by Mesa (llvmpipe), each in the
// middle of its cue window, against an empty frame (clear and present) measured in the
// same run; prints each scene's frame cost as a multiple of the empty frame at the end.
// Plays on the default asset set of the build when it is there, else on test meshes.
#include "shell.h"
#include "test_support.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr uint64_t kFramesPerRun = 50;

std::map<std::string, double> g_framesPerSecond;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second over all of a benchmark's runs, as a counter and for the summary.
void ReportFrames(benchmark::State& state, const std::string& name, double seconds)
{
    const double frames = static_cast<double>(state.iterations() * kFramesPerRun);
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    if (seconds > 0.0)
        g_framesPerSecond[name] = frames / seconds;
}

void BM_EmptyFrame(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t frame = 0; frame < kFramesPerRun; ++frame) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SwapBuffers(g_hdc);
        }
        const double elapsed = SecondsSince(start);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    ReportFrames(state, "empty", seconds);
}

// One run of the scene: its set-up, then 50 frames 10 ms apart at one music position.
void BM_Scene(benchmark::State& state, int scene, uint32_t musicPos)
{
    double seconds = 0.0;
    for (auto _ : state) {
        HeadlessDriver driver;
        uint32_t milliseconds = 0;
        driver.frameLimit = kFramesPerRun;
        driver.onFrame = [&milliseconds](uint64_t) { SetNextFrameTime(milliseconds += 10); };
        SetNextFrameTime(0);
        SetNextMusicPos(musicPos);
        const auto start = std::chrono::steady_clock::now();
        HeadlessRunScene(scene, driver);
        const double elapsed = SecondsSince(start);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    ReportFrames(state, "scene" + std::to_string(scene), seconds);
}

BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, scene5, 5, 2400)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, scene6, 6, 3100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, scene7, 7, 3650)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, scene8, 8, 4100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The folder to play in: the build's default asset set, or a folder of test assets.
std::string ShowFolder(bool* temporary)
{
    *temporary = !std::filesystem::exists(std::string(VORLAK_SHOW_FOLDER) + "/data");
    return *temporary ? MakeTestAssetFolder() : std::string(VORLAK_SHOW_FOLDER);
}

void PrintRatios()
{
    const double empty = g_framesPerSecond["empty"];
    if (empty <= 0.0)
        return;
    std::printf("\nframe cost as a multiple of an empty frame (%.0f fps):\n", empty);
    for (const auto& [name, fps] : g_framesPerSecond) {
        if (name != "empty" && fps > 0.0)
            std::printf("  %-7s %7.0f fps  %5.1f x\n", name.c_str(), fps, empty / fps);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool temporary = false;
    const std::string folder = ShowFolder(&temporary);
    const std::string previous = EnterFolder(folder);
    ResetHeadlessShow();
    if (folder.empty() || previous.empty() || HeadlessStartShow() != 1) {
        std::fprintf(stderr, "scene_bench: the show could not start in %s\n", folder.c_str());
        return 1;
    }
    std::printf("playing in %s\n", folder.c_str());
    benchmark::RunSpecifiedBenchmarks();
    HeadlessEndShow();
    ResetHeadlessShow();
    LeaveFolder(previous);
    if (temporary)
        RemoveFolder(folder);
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
