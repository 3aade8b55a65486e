// Frames per second of each scene as vorlak-render runs it, with capture off (draw and
// present) and on (also read the frame back and write it as PNG), against an empty
// frame: the frame loop with a clear and a present only.
#include "bench_peer.h"
#include "frame_loop.h"
#include "render_png.h"
#include "scenes.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kFramesPerRun = 60;
const uint32_t kSceneStarts[] = {0, 705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};

std::string g_folder;
std::vector<uint8_t> g_frame(640 * 480 * 3);

// The frame loop of every scene, with nothing drawn but the clear.
int RunEmptyScene()
{
    static HDC dc = GetDC(g_hwnd);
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

// Frames spread evenly over the scene's cue window, so every phase is drawn; the clock
// matches the music so the animation advances as in a render at the same spacing.
void InstallDriver(int scene, bool capture, uint64_t* frames)
{
    const uint32_t from = kSceneStarts[scene > 0 ? scene - 1 : 0];
    const uint32_t to = kSceneStarts[scene > 0 ? scene : 1];
    VirtualSetPresentHook([=](uint64_t) {
        const uint64_t frame = ++*frames % kFramesPerRun;
        if (capture) {
            VirtualReadFrame(g_frame.data());
            WriteRgbPng(g_folder + "/bench.png", g_frame.data(), 640, 480, true);
        }
        if (frame == 0) {
            VirtualPostMessage(WM_QUIT, 0, 0);
            return;
        }
        const uint64_t units = from + (to - from) * frame / kFramesPerRun + 1;
        const uint64_t bytes = units * 10000;
        SetNextAudioBytes(bytes);
        SetNextFrameTime(static_cast<uint32_t>(bytes * 1000 / 176400));
    });
}

int RunScene(int scene)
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
    default: return RunEmptyScene();
    }
}

// Scene 0 is the empty frame. Each iteration runs the scene's routine for 60 frames.
void BM_Scene(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    const bool capture = state.range(1) != 0;
    const std::string previous = EnterFolder(g_folder);
    ResetHeadlessShow();
    if (!HeadlessStartShow()) {
        state.SkipWithError("the show did not start");
        LeaveFolder(previous);
        return;
    }
    uint64_t frames = 0;
    for (auto _ : state) {
        // Each run starts at the scene's first cue: a fresh position, the clock there.
        state.PauseTiming();
        VirtualAudioReset();
        const uint64_t startBytes = uint64_t{kSceneStarts[scene > 0 ? scene - 1 : 0]} * 10000 + 10000;
        SetNextAudioBytes(startBytes);
        SetNextFrameTime(static_cast<uint32_t>(startBytes * 1000 / 176400));
        InstallDriver(scene, capture, &frames);
        state.ResumeTiming();
        RunScene(scene);
    }
    VirtualSetPresentHook(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    HeadlessEndShow();
    ResetHeadlessShow();
    LeaveFolder(previous);
}
BENCHMARK(BM_Scene)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The default asset set when the build made it, else the test meshes; a real MP3.
std::string MakeBenchFolder()
{
    TestAssetOptions options;
    const std::string show = VORLAK_SHOW_FOLDER;
    if (std::filesystem::exists(show + "/data") && std::filesystem::exists(show + "/1.ase")) {
        options.meshFolder = show;
        options.dataFile = show + "/data";
    }
    return MakeTestAssetFolder(options);
}

} // namespace

int main(int argc, char** argv)
{
    g_folder = MakeBenchFolder();
    if (g_folder.empty())
        return 1;
    std::vector<BenchPeer> pairs;
    for (int capture = 0; capture <= 1; ++capture) {
        for (int scene = 1; scene <= 8; ++scene) {
            pairs.push_back({"BM_Scene/" + std::to_string(scene) + "/" + std::to_string(capture),
                             "BM_Scene/0/" + std::to_string(capture)});
        }
    }
    const int result = RunBenchmarksAgainstPeers(argc, argv, pairs);
    RemoveFolder(g_folder);
    return result;
}
