// The frame loop's pieces: the tick clock, the order of Escape and the message pump,
// and the music position refreshed every frame.
#include "frame_loop.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct TickCase {
    uint32_t start;
    uint32_t now;
    int32_t ticks;
};

class TickCountTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickCountTest, CountsWholeTenMillisecondTicks)
{
    EXPECT_EQ(TickCount(GetParam().now, GetParam().start), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Elapsed, TickCountTest,
                         ::testing::Values(TickCase{0, 9, 0}, TickCase{0, 10, 1}, TickCase{0, 19, 1},
                                           TickCase{0, 1999, 199}, TickCase{5000, 5000, 0},
                                           // the millisecond counter wraps between the readings
                                           TickCase{0xFFFFFFF6u, 5, 1}, TickCase{0xFFFFFF00u, 0x100u, 51},
                                           TickCase{1, 0, 429496729}));

// A scene routine reduced to the loop every scene runs: it presents white frames until
// the music passes endCue, and adds up the ticks it applies.
int32_t g_ticksApplied;

int RunLoopScene(uint32_t endCue)
{
    static HDC dc = GetDC(g_hwnd);
    int32_t prevTick = TickClock();
    for (;;) {
        int32_t steps;
        if (!BeginFrame(&prevTick, &steps))
            return 0;
        ScreenshotKeyStep();
        RefreshMusicPos();
        if (g_musicPos > endCue)
            return 1;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PresentFrame(dc);
        while (steps-- > 0)
            ++g_ticksApplied;
    }
}

class FrameLoopTest : public HeadlessShowTest {
protected:
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_EQ(HeadlessStartShow(), 1);
        g_ticksApplied = 0;
    }

    // The loop under a driver, counting its presents.
    int RunLoop(std::function<void(uint64_t)> react, uint32_t endCue = 705)
    {
        presents = 0;
        VirtualSetPresentHook([&, react](uint64_t) { react(presents++); });
        const int result = RunLoopScene(endCue);
        VirtualSetPresentHook(nullptr);
        return result;
    }

    uint64_t presents = 0;
};

TEST_F(FrameLoopTest, TickClockCountsFromTheStartTickAcrossAWrap)
{
    g_startTick = 0xFFFFFFF0u;
    VirtualSetTickCount(0x10);
    EXPECT_EQ(TickClock(), 3);
}

TEST_F(FrameLoopTest, EscapeLetsTheFrameThatReceivedItFinishThenStops)
{
    EXPECT_EQ(RunLoop([](uint64_t frame) {
                  if (frame == 2)
                      PressKey(VK_ESCAPE);
              }),
              0);
    // Frames 0 to 2, then frame 3 whose pump delivered the key.
    EXPECT_EQ(presents, 4u);
}

TEST_F(FrameLoopTest, QuitMessageStopsBeforeTheFrameIsDrawn)
{
    EXPECT_EQ(RunLoop([](uint64_t frame) {
                  if (frame == 2)
                      StopHeadlessShow();
              }),
              0);
    EXPECT_EQ(presents, 3u);
}

TEST_F(FrameLoopTest, QuitAlreadyWaitingStopsAtTheFirstPump)
{
    PostQuitMessage(0);
    EXPECT_EQ(RunLoop([](uint64_t) {}), 0);
    EXPECT_EQ(presents, 0u);
}

TEST_F(FrameLoopTest, MusicPositionIsRefreshedEveryFrameInUnitsOfTenThousandBytes)
{
    std::vector<uint32_t> seen;
    EXPECT_EQ(RunLoop([&](uint64_t frame) {
                  seen.push_back(g_musicPos);
                  const uint64_t bytes[] = {12345678, 12349999, 12350000, 17060000};
                  if (frame < 4)
                      SetNextAudioBytes(bytes[frame]);
              },
                      1705),
              1);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1234, 1234, 1235}));
    EXPECT_EQ(g_musicPos, 1706u);
}

// Ticks follow the clock, not the frame count: a slow frame applies several, frames
// closer than 10 ms apply none, and the total is the clock's.
TEST_F(FrameLoopTest, TicksAppliedFollowTheClock)
{
    const uint32_t times[] = {3, 9, 10, 55, 56, 1000, 1004};
    std::vector<int32_t> appliedAfter;
    EXPECT_EQ(RunLoop([&](uint64_t frame) {
                  appliedAfter.push_back(g_ticksApplied);
                  if (frame < 7)
                      SetNextFrameTime(times[frame]);
                  else
                      StopHeadlessShow();
              }),
              0);
    // A present sees only what the earlier frames applied: its own ticks come after it.
    EXPECT_EQ(appliedAfter, (std::vector<int32_t>{0, 0, 0, 0, 1, 5, 5, 100}));
    EXPECT_EQ(g_ticksApplied, 100);
}

} // namespace
