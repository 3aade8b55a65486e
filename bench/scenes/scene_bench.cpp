// Frames per second of each scene as vorlak-render runs it, with capture off (draw and
// present) and on (also read the frame back and write it as PNG), against an empty
// frame: the same frame loop with a clear and a present only. And each scene drawn and
// read back at 640x480, 1080p and 4K, with and without 4 samples per pixel, against
// its own rate at 640x480.
#include "bench_peer.h"
#include "frame_loop.h"
#include "render_png.h"
#include "scenes.h"
#include "show_output.h"
#include "show_timeline.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFramesPerRun = 60;

// The cue window of a scene (0 stands for scene 1), from the show's timeline.
uint32_t WindowFrom(int scene)
{
    return SceneStartCue(scene > 0 ? scene : 1);
}

uint32_t WindowTo(int scene)
{
    return SceneEndCue(scene > 0 ? scene : 1);
}

// A music position in units as stream bytes.
uint64_t UnitBytes(uint64_t units)
{
    return units * kMusicUnitBytes;
}

std::string g_folder;
std::vector<uint8_t> g_frame(static_cast<size_t>(kShowFrameWidth) * kShowFrameHeight * 3);

// The peer: a routine of the scenes' own shape that draws nothing but the clear.
struct EmptyScene {};

bool SetUpNothing(EmptyScene*, HDC)
{
    return true;
}

bool NeverEnds(EmptyScene*)
{
    return false;
}

void ClearOnly(EmptyScene*)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void NoTick(EmptyScene*)
{
}

int RunEmptyScene()
{
    return RunScene<EmptyScene, SetUpNothing, NeverEnds, ClearOnly, NoTick>();
}

int (*const kRoutines[])() = {RunEmptyScene, RunScene1, RunScene2, RunScene3, RunScene4,
                              RunScene5,     RunScene6, RunScene7, RunScene8};
static_assert(sizeof kRoutines / sizeof kRoutines[0] == kSceneCount + 1, "the empty frame, then every scene");

// The music and the clock at a moment of the run, both in stream bytes.
void SetNextMoment(uint64_t bytes)
{
    SetNextAudioBytes(bytes);
    SetNextFrameTime(static_cast<uint32_t>(bytes * 1000 / kMusicByteRate));
}

// Frames spread evenly over the scene's cue window, so every phase is drawn; the clock
// matches the music so the animation advances as in a render at the same spacing.
HeadlessDriver SpreadOverTheScene(int scene, bool capture)
{
    const uint32_t from = WindowFrom(scene);
    const uint32_t to = WindowTo(scene);
    HeadlessDriver driver;
    driver.frameLimit = kFramesPerRun;
    driver.onFrame = [=](uint64_t frame) {
        if (capture) {
            VirtualReadFrame(g_frame.data());
            WriteRgbPng(g_folder + "/bench.png", g_frame.data(), kShowFrameWidth, kShowFrameHeight, true);
        }
        SetNextMoment(UnitBytes((from + (to - from) * (frame + 1) / kFramesPerRun + 1)));
    };
    return driver;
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
    const HeadlessDriver driver = SpreadOverTheScene(scene, capture);
    for (auto _ : state) {
        // Each run starts at the scene's first cue: a fresh position, the clock there.
        state.PauseTiming();
        VirtualAudioReset();
        SetNextMoment(UnitBytes(WindowFrom(scene) + 1));
        state.ResumeTiming();
        HeadlessRunRoutine(kRoutines[scene], driver);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRun);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerRun,
                                               benchmark::Counter::kIsRate);
    HeadlessEndShow();
    ResetHeadlessShow();
    LeaveFolder(previous);
}
BENCHMARK(BM_Scene)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kSceneCount, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct OutputSize {
    int width, height;
};
const OutputSize kSizes[] = {{kShowFrameWidth, kShowFrameHeight}, {1920, 1080}, {3840, 2160}};

// The same spread of frames drawn at an output (argument 2: 0 640x480, 1 1080p, 2 4K;
// argument 3: samples per pixel), each read back as the renderer reads every frame it
// records.
HeadlessDriver SpreadAtSize(int scene, std::vector<uint8_t>* frame)
{
    const uint32_t from = SceneStartCue(scene);
    const uint32_t to = SceneEndCue(scene);
    HeadlessDriver driver;
    driver.frameLimit = kFramesPerRun;
    driver.onFrame = [=](uint64_t index) {
        VirtualReadFrame(frame->data());
        SetNextMoment(UnitBytes((from + (to - from) * (index + 1) / kFramesPerRun + 1)));
    };
    return driver;
}

void BM_SceneAtSize(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    const OutputSize size = kSizes[state.range(1)];
    const int samples = static_cast<int>(state.range(2));
    const std::string previous = EnterFolder(g_folder);
    ResetHeadlessShow();
    if (!HeadlessStartShow()) {
        state.SkipWithError("the show did not start");
        LeaveFolder(previous);
        return;
    }
    VirtualSetOutput(size.width, size.height, samples);
    std::vector<uint8_t> frame(static_cast<size_t>(size.width) * size.height * 3);
    const HeadlessDriver driver = SpreadAtSize(scene, &frame);
    for (auto _ : state) {
        state.PauseTiming();
        VirtualAudioReset();
        SetNextMoment(UnitBytes(SceneStartCue(scene) + 1));
        state.ResumeTiming();
        HeadlessRunRoutine(kRoutines[scene], driver);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFramesPerRun);
    HeadlessEndShow();
    ResetHeadlessShow();
    LeaveFolder(previous);
}
BENCHMARK(BM_SceneAtSize)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kSceneCount, 1), {0, 1, 2}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_folder = MakeShowAssetFolder(VORLAK_SHOW_FOLDER);
    if (g_folder.empty())
        return 1;
    std::vector<BenchPeer> pairs;
    for (int capture = 0; capture <= 1; ++capture) {
        for (int scene = 1; scene <= kSceneCount; ++scene) {
            pairs.push_back({"BM_Scene/" + std::to_string(scene) + "/" + std::to_string(capture),
                             "BM_Scene/0/" + std::to_string(capture)});
        }
    }
    for (int scene = 1; scene <= kSceneCount; ++scene) {
        for (const char* output : {"0/4", "1/1", "1/4", "2/1", "2/4"})
            pairs.push_back({"BM_SceneAtSize/" + std::to_string(scene) + "/" + output,
                             "BM_SceneAtSize/" + std::to_string(scene) + "/0/1"});
    }
    const int result = RunBenchmarksAgainstPeers(argc, argv, pairs);
    RemoveFolder(g_folder);
    return result;
}
