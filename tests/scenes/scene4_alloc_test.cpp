// Scene 4's spark array: released on every way out of the routine, and a failed
// allocation ends the show cleanly. This program replaces the array forms of operator
// new and delete (forwarding to the single-object forms) to watch that one array.
#include "scene_record.h"

#include "scene_common.h"
#include "win32.h"

#include <cstdlib>
#include <new>

namespace {

bool g_failNextArray = false; // the next nothrow array allocation returns null
bool g_watching = false;      // remember the next nothrow array allocation
void* g_watched = nullptr;
bool g_watchedLive = false;

} // namespace

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failNextArray) {
        g_failNextArray = false;
        return nullptr;
    }
    void* block = ::operator new(size, std::nothrow);
    if (g_watching && block) {
        g_watching = false;
        g_watched = block;
        g_watchedLive = true;
    }
    return block;
}

void operator delete[](void* block) noexcept
{
    if (block && block == g_watched)
        g_watchedLive = false;
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    operator delete[](block);
}

namespace {

class Scene4AllocationTest : public HeadlessShowTest {
protected:
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_EQ(HeadlessStartShow(), 1);
        g_failNextArray = false;
        g_watching = true;
        g_watched = nullptr;
        g_watchedLive = false;
    }
    void TearDown() override
    {
        g_watching = false;
        HeadlessShowTest::TearDown();
    }
};

TEST_F(Scene4AllocationTest, ReleasedAtTheEndCue)
{
    SCOPED_TRACE("scene 4's sparks, after the end cue at music 2301 in the second frame");
    const RecordedScene run = RecordScene(4, {{0, 0}, {100, 2301}});
    EXPECT_EQ(run.result, 1);
    ASSERT_NE(g_watched, nullptr);
    EXPECT_FALSE(g_watchedLive);
}

TEST_F(Scene4AllocationTest, ReleasedWhenEscapeEndsTheShow)
{
    SCOPED_TRACE("scene 4's sparks, with Escape pressed after frame 2");
    HeadlessDriver driver;
    int presents = 0;
    driver.onFrame = [&presents](uint64_t frame) {
        EXPECT_TRUE(g_watchedLive);
        ++presents;
        if (frame == 2)
            PressKey(VK_ESCAPE);
    };
    EXPECT_EQ(HeadlessRunScene(4, driver), 0);
    EXPECT_EQ(presents, 4); // the frame whose pump met the key is still drawn
    ASSERT_NE(g_watched, nullptr);
    EXPECT_FALSE(g_watchedLive);
}

TEST_F(Scene4AllocationTest, ReleasedWhenAQuitMessageEndsTheShow)
{
    SCOPED_TRACE("scene 4's sparks, with a quit message after frame 1");
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) {
        if (frame == 1)
            StopHeadlessShow();
    };
    EXPECT_EQ(HeadlessRunScene(4, driver), 0);
    ASSERT_NE(g_watched, nullptr);
    EXPECT_FALSE(g_watchedLive);
}

TEST_F(Scene4AllocationTest, FailedAllocationEndsTheShowBeforeAnyGlCall)
{
    SCOPED_TRACE("scene 4, entered with no memory for its sparks");
    g_failNextArray = true;
    const GlDrawState before = GlCurrentState();
    const uint32_t randomBefore = g_randomState;
    const RecordedScene run = RecordScene(4, {{0, 0}});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_TRUE(run.afterLast.calls.empty()); // no GL call at all
    EXPECT_EQ(g_randomState, randomBefore);
    EXPECT_EQ(run.endState.fog, before.fog);
    EXPECT_EQ(g_watched, nullptr);
}

} // namespace
