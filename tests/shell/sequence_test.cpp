// The show sequence on the virtual backends: the scenes in order to the exit, and the
// ways it stops early (Escape, a quit message, a close from outside) or does not.
#include "shell.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMillisecondsPerFrame = 250;

// The music position of every frame presented after start-up's own two.
struct Timeline {
    std::vector<uint32_t> musicPos;
    size_t blackBarFrames = 0;
    size_t checkedFrames = 0;
};

class SequenceTest : public HeadlessShowTest {
protected:
    // Frames at a steady 250 ms of music each; react(frame) may press keys or post.
    HeadlessDriver Driver(std::function<void(uint64_t)> react = nullptr)
    {
        HeadlessDriver driver;
        driver.onFrame = [this, react](uint64_t frame) {
            if (frame >= 2)
                timeline.musicPos.push_back(g_musicPos);
            if (frame % 16 == 0) {
                ++timeline.checkedFrames;
                timeline.blackBarFrames += BarsAreBlack(ReadFrame()) ? 1 : 0;
            }
            SetNextFrameAt(static_cast<uint32_t>(kMillisecondsPerFrame * (frame + 1)));
            if (react)
                react(frame);
        };
        driver.frameLimit = 20000;
        return driver;
    }

    void ExpectShutDownComplete()
    {
        EXPECT_FALSE(HeadlessFrameLimitHit());
        EXPECT_FALSE(VirtualDisplaySwitched());
        EXPECT_EQ(VirtualDisplaySwitchCount(), 1);
        EXPECT_EQ(VirtualDisplayRestoreCount(), 1);
        EXPECT_EQ(VirtualLiveContextCount(), 0);
        EXPECT_TRUE(VirtualAudioFreed());
        EXPECT_EQ(g_hglrc, nullptr);
        // The show's last audio calls: output stopped, then the library freed.
        std::vector<std::string> calls = VirtualAudioCalls();
        calls.erase(std::remove(calls.begin(), calls.end(), "BASS_ChannelGetPosition"), calls.end());
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
                  (std::vector<std::string>{"BASS_Stop", "BASS_Free"}));
    }

    Timeline timeline;
};

TEST_F(SequenceTest, RunsEveryScenePastItsLastCueAndExitsWithTheDisplayRestored)
{
    EXPECT_EQ(HeadlessWinMain(Driver()), 0);
    ExpectShutDownComplete();
    EXPECT_TRUE(VirtualMessageBoxes().empty());
    ASSERT_FALSE(timeline.musicPos.empty());
    // No frame is presented past the last cue; the position only grows.
    EXPECT_LE(timeline.musicPos.back(), 4500u);
    EXPECT_GT(g_musicPos, 4500u);
    EXPECT_TRUE(std::is_sorted(timeline.musicPos.begin(), timeline.musicPos.end()));
    // Every scene presented frames: each cue window holds some.
    const uint32_t ends[] = {0, 705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};
    for (int scene = 1; scene <= 8; ++scene) {
        const auto inWindow = std::count_if(timeline.musicPos.begin(), timeline.musicPos.end(),
                                            [&](uint32_t pos) { return pos > ends[scene - 1] && pos <= ends[scene]; });
        EXPECT_GT(inWindow, 0) << "scene " << scene;
    }
    EXPECT_EQ(timeline.blackBarFrames, timeline.checkedFrames);
}

TEST_F(SequenceTest, EscapeDuringSceneThreeSkipsTheRestAndShutsDown)
{
    size_t pressedAt = 0;
    EXPECT_EQ(HeadlessWinMain(Driver([&](uint64_t) {
                  if (!pressedAt && g_musicPos > 1500) {
                      PressKey(VK_ESCAPE);
                      pressedAt = timeline.musicPos.size();
                  }
              })),
              0);
    ASSERT_GT(pressedAt, 0u);
    // The frame whose pump delivered the key is still presented; nothing after it.
    EXPECT_EQ(timeline.musicPos.size(), pressedAt + 1);
    EXPECT_LE(timeline.musicPos.back(), 1780u);
    ExpectShutDownComplete();
    EXPECT_FALSE(VirtualAudioPlaying());
}

// Escape pressed in the frame in which a scene passes its last cue is forgotten, after
// every one of the eight: the next scene runs, and the show ends with the key cleared.
TEST_F(SequenceTest, EscapeInTheFrameOfEachScenesLastCueIsForgotten)
{
    const uint32_t ends[] = {705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};
    constexpr uint32_t kStep = 1000; // ms of music per frame: about 17 music units
    std::vector<int> pressedIn;
    std::vector<size_t> framesOf(9, 0);
    ASSERT_EQ(HeadlessStartShow(), 1);
    HeadlessDriver driver;
    driver.onFrame = [&](uint64_t frame) {
        const auto scene = std::lower_bound(ends, ends + 8, g_musicPos) - ends + 1;
        if (scene <= 8)
            ++framesOf[static_cast<size_t>(scene)];
        SetNextFrameAt(static_cast<uint32_t>(kStep * (frame + 1)));
        // The next frame passes this scene's last cue, and its pump delivers the key.
        const uint64_t nextPos = uint64_t{kStep} * (frame + 1) * 176400 / 1000 / 10000;
        if (scene <= 8 && nextPos > ends[scene - 1] &&
            (pressedIn.empty() || pressedIn.back() != scene)) {
            PressKey(VK_ESCAPE);
            pressedIn.push_back(static_cast<int>(scene));
        }
    };
    driver.frameLimit = 2000;
    HeadlessRunShow(driver);
    EXPECT_FALSE(HeadlessFrameLimitHit());
    EXPECT_EQ(pressedIn, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int scene = 2; scene <= 8; ++scene)
        EXPECT_GT(framesOf[static_cast<size_t>(scene)], 0u)
            << "scene " << scene << " drew nothing: the Escape pressed as scene " << scene - 1
            << " ended was not cleared";
    EXPECT_GT(g_musicPos, 4500u) << "the show stopped before scene 8's last cue";
    EXPECT_EQ(g_keys[VK_ESCAPE], 0) << "the Escape pressed as scene 8 ended was not cleared";
    HeadlessEndShow();
    ExpectShutDownComplete();
}

struct StopCase {
    const char* name;
    UINT message;
};

class StopTest : public SequenceTest, public ::testing::WithParamInterface<StopCase> {};

// A quit message, or a close from outside (which posts one), ends the whole show at
// the next message pump; the shell's own close at the end then finds nothing to undo.
TEST_P(StopTest, EndsTheWholeShowAtTheNextPump)
{
    size_t postedAt = 0;
    EXPECT_EQ(HeadlessWinMain(Driver([&](uint64_t) {
                  if (!postedAt && g_musicPos > 900) {
                      VirtualPostMessage(GetParam().message, 0, 0);
                      postedAt = timeline.musicPos.size();
                  }
              })),
              0);
    ASSERT_GT(postedAt, 0u);
    EXPECT_EQ(timeline.musicPos.size(), postedAt);
    ExpectShutDownComplete();
}

INSTANTIATE_TEST_SUITE_P(Messages, StopTest,
                         ::testing::Values(StopCase{"Quit", WM_QUIT}, StopCase{"Close", WM_CLOSE}),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SequenceTest, TwoClosesAreHarmless)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    EXPECT_EQ(SendMessageA(g_hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(g_hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(VirtualDisplaySwitched());
    EXPECT_EQ(VirtualDisplayRestoreCount(), 1);
    EXPECT_EQ(VirtualLiveContextCount(), 0);
    EXPECT_EQ(g_hdc, nullptr);
    EXPECT_EQ(g_hglrc, nullptr);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

struct SystemCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

class SystemCommandTest : public SequenceTest, public ::testing::WithParamInterface<SystemCase> {};

// Alt+F4, the window menu, the screen saver, power-down and system keys change nothing.
TEST_P(SystemCommandTest, ChangesNothing)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    HeadlessDriver driver = Driver([](uint64_t frame) {
        if (frame == 3)
            VirtualPostMessage(GetParam().message, GetParam().wParam, 0);
    });
    EXPECT_EQ(HeadlessRunScene(1, driver), 1);
    EXPECT_GT(g_musicPos, 705u);
    EXPECT_TRUE(VirtualDisplaySwitched());
    EXPECT_TRUE(VirtualWindow().exists);
    EXPECT_TRUE(VirtualContextCurrent());
    EXPECT_EQ(g_keys[GetParam().wParam & 0xFF], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SystemCommandTest,
    ::testing::Values(SystemCase{"Close", WM_SYSCOMMAND, SC_CLOSE},
                      SystemCase{"ScreenSaver", WM_SYSCOMMAND, SC_SCREENSAVE},
                      SystemCase{"MonitorPower", WM_SYSCOMMAND, SC_MONITORPOWER},
                      SystemCase{"WindowMenu", WM_SYSCOMMAND, SC_KEYMENU},
                      SystemCase{"Minimize", WM_SYSCOMMAND, SC_MINIMIZE},
                      SystemCase{"AltF4", WM_SYSKEYDOWN, VK_F1 + 3},
                      SystemCase{"AltEscape", WM_SYSKEYDOWN, VK_ESCAPE}),
    [](const ::testing::TestParamInfo<SystemCase>& param) { return std::string(param.param.name); });

} // namespace
