// The whole show on the virtual backends at four frames a second, from start-up to the
// exit: every scene begins and ends at the frame its cues give, each takes from the
// shared random sequence exactly what its frames imply, and the program returns 0 with
// the display restored. The scene routines are wrapped at link time to see where each
// one begins and ends.
#include "frame_loop.h"
#include "random_model.h"
#include "scene_common.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kMillisecondsPerFrame = 250;
constexpr uint32_t kEndCue[9] = {0, 705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};

struct SceneRun {
    int scene;
    uint64_t firstFrame; // presents made before the scene began
    uint64_t endFrame;   // presents made when it returned
    uint32_t entryState; // the shared generator on entry and on return
    uint32_t exitState;
    uint32_t exitPos;    // g_musicPos when it returned
    int result;
};

std::vector<SceneRun> g_sceneRuns;
uint64_t g_presents;

int RecordScene(int scene, int (*routine)())
{
    SceneRun run{scene, g_presents, 0, g_randomState, 0, 0, 0};
    run.result = routine();
    run.endFrame = g_presents;
    run.exitState = g_randomState;
    run.exitPos = g_musicPos;
    g_sceneRuns.push_back(run);
    return run.result;
}

} // namespace

extern "C" {
int __real__Z9RunScene1v();
int __real__Z9RunScene2v();
int __real__Z9RunScene3v();
int __real__Z9RunScene4v();
int __real__Z9RunScene5v();
int __real__Z9RunScene6v();
int __real__Z9RunScene7v();
int __real__Z9RunScene8v();
int __wrap__Z9RunScene1v() { return RecordScene(1, __real__Z9RunScene1v); }
int __wrap__Z9RunScene2v() { return RecordScene(2, __real__Z9RunScene2v); }
int __wrap__Z9RunScene3v() { return RecordScene(3, __real__Z9RunScene3v); }
int __wrap__Z9RunScene4v() { return RecordScene(4, __real__Z9RunScene4v); }
int __wrap__Z9RunScene5v() { return RecordScene(5, __real__Z9RunScene5v); }
int __wrap__Z9RunScene6v() { return RecordScene(6, __real__Z9RunScene6v); }
int __wrap__Z9RunScene7v() { return RecordScene(7, __real__Z9RunScene7v); }
int __wrap__Z9RunScene8v() { return RecordScene(8, __real__Z9RunScene8v); }
}

namespace {

// What one loop turn reads, given how many frames were presented before it: the clock
// moves 250 ms at every present, the music follows the clock from the start tick.
struct FrameReading {
    uint32_t musicPos;
    int32_t tick;
};

FrameReading ReadingAfter(uint64_t presents)
{
    const uint32_t clock = static_cast<uint32_t>(presents * kMillisecondsPerFrame);
    const uint64_t milliseconds = clock - g_startTick;
    const uint64_t bytes = milliseconds * VirtualAudioByteRate() / 1000u;
    return FrameReading{static_cast<uint32_t>(bytes / 10000u), TickCount(clock, g_startTick)};
}

// Ticks applied after each drawn frame of a scene that begins after `first` presents
// and presents until `end`: none after its first frame, the clock's ticks after the rest.
std::vector<int32_t> StepsOfFrames(uint64_t first, uint64_t end)
{
    std::vector<int32_t> steps;
    for (uint64_t presents = first; presents < end; ++presents)
        steps.push_back(presents == first ? 0 : ReadingAfter(presents).tick - ReadingAfter(presents - 1).tick);
    return steps;
}

// Scene 4: 2800 values at set-up and 2800 at every rebirth, which happens in a drawn
// frame before 2260 once the shared life (1, less 0.005 a tick) is below 0.
int Scene4Draws(uint64_t first, uint64_t end)
{
    int draws = 2800;
    float life = 1.0f;
    const std::vector<int32_t> steps = StepsOfFrames(first, end);
    for (size_t k = 0; k < steps.size(); ++k) {
        if (ReadingAfter(first + k).musicPos < 2260 && life < 0.0f) {
            draws += 2800;
            life = 1.0f;
        }
        for (int32_t t = 0; t < steps[k]; ++t)
            life -= 0.005f;
    }
    return draws;
}

// Scene 5: one value per layer at set-up and one at every restart, which happens in a
// drawn frame before phase 3 (past 2850) once the layer's scale exceeds 3.
int Scene5Draws(uint64_t first, uint64_t end)
{
    float scale[20];
    for (int i = 0; i < 20; ++i)
        scale[i] = static_cast<float>(i * 0.15);
    int draws = 20;
    const std::vector<int32_t> steps = StepsOfFrames(first, end);
    for (size_t k = 0; k < steps.size(); ++k) {
        const bool phase3 = ReadingAfter(first + k).musicPos > 2850;
        for (float& s : scale) {
            if (!phase3 && s > 3.0f) {
                ++draws;
                s = 0.0f;
            }
        }
        for (int32_t t = 0; t < steps[k]; ++t) {
            for (float& s : scale)
                s += 0.005f;
        }
    }
    return draws;
}

int ExpectedDraws(int scene, uint64_t first, uint64_t end)
{
    switch (scene) {
    case 3: return 150;
    case 4: return Scene4Draws(first, end);
    case 5: return Scene5Draws(first, end);
    case 6: return 500;
    case 7: return 300;
    default: return 0;
    }
}

class WholeShowTest : public HeadlessShowTest {
protected:
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        g_sceneRuns.clear();
        g_presents = 0;
    }

    // Every present records what its frame read, then moves the clock on.
    HeadlessDriver Driver()
    {
        HeadlessDriver driver;
        driver.onFrame = [this](uint64_t) {
            readPositions.push_back(g_musicPos);
            ++g_presents;
            VirtualSetTickCount(static_cast<DWORD>(g_presents * kMillisecondsPerFrame));
        };
        driver.frameLimit = 5000;
        return driver;
    }

    std::vector<uint32_t> readPositions; // g_musicPos at each present
};

} // namespace

TEST_F(WholeShowTest, EveryScenePlaysItsCueWindowAndTheProgramExitsWithZero)
{
    ASSERT_EQ(HeadlessWinMain(Driver()), 0);
    EXPECT_FALSE(HeadlessFrameLimitHit());
    EXPECT_FALSE(VirtualDisplaySwitched());
    EXPECT_EQ(VirtualDisplayRestoreCount(), 1);
    EXPECT_TRUE(VirtualAudioFreed());
    EXPECT_EQ(VirtualLiveContextCount(), 0);
    EXPECT_TRUE(VirtualMessageBoxes().empty());
    ASSERT_EQ(g_sceneRuns.size(), 8u);

    // Scene 1 begins after start-up's presents; each later scene in the loop turn that
    // ended the one before, with no frame between.
    uint64_t first = g_sceneRuns[0].firstFrame;
    EXPECT_EQ(first, 2u);
    uint32_t state = 1;
    for (const SceneRun& run : g_sceneRuns) {
        SCOPED_TRACE("scene " + std::to_string(run.scene));
        uint64_t end = first;
        while (ReadingAfter(end).musicPos <= kEndCue[run.scene])
            ++end;
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.firstFrame, first);
        EXPECT_EQ(run.endFrame, end);
        EXPECT_EQ(run.exitPos, ReadingAfter(end).musicPos);
        EXPECT_GT(end, first) << "no frame presented";
        EXPECT_EQ(run.entryState, state);
        EXPECT_EQ(CountDraws(run.entryState, run.exitState), ExpectedDraws(run.scene, first, end));
        for (uint64_t presents = first; presents < end && presents < readPositions.size(); ++presents)
            ASSERT_EQ(readPositions[presents], ReadingAfter(presents).musicPos) << "frame " << presents;
        state = run.exitState;
        first = end;
    }
    EXPECT_EQ(readPositions.size(), first);
}
