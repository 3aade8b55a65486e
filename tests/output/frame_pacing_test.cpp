// Frame pacing: which rate the live backends hold frames to, and the schedule's waits.
#include "frame_pacing.h"

#include <gtest/gtest.h>

namespace {

struct PacingReset {
    ~PacingReset() { SetFpsCap(0); }
};

TEST(FramePacing, RateFollowsTheCapOrTheDisplayWherePresentingDoesNotWait)
{
    PacingReset reset;
    struct Case {
        int cap;
        bool swapWaits;
        int refresh;
        int paced;
    };
    const Case cases[] = {
        {0, true, 60, 0},     // presenting waits for the display: nothing to do
        {0, false, 75, 75},   // it does not: the display's rate
        {0, false, 0, 60},    // a display that does not say
        {30, true, 60, 30},   // a cap holds even where presenting waits
        {144, false, 60, 144},
        {-1, false, 60, 0},   // off: as fast as presenting allows
    };
    for (const Case& c : cases) {
        SetFpsCap(c.cap);
        EXPECT_EQ(PacedRate(c.swapWaits, c.refresh), c.paced) << c.cap << " " << c.swapWaits << " " << c.refresh;
    }
}

TEST(FramePacing, FramesAreHeldToTheScheduleAndALateOneStartsItAgain)
{
    const int64_t period = 10;
    struct Step {
        int64_t now;
        int64_t wait;
    };
    // First frame at 100: not held, due at 110. Early at 104: waits 6. On time at 120.
    // Slightly late at 133 (due 130): not held, the schedule keeps its beat (next 140).
    // Late by more than a period at 165 (due 150): a new schedule from 165 (next 175).
    const Step steps[] = {{100, 0}, {104, 6}, {120, 0}, {133, 0}, {135, 5}, {165, 0}, {170, 5}};
    FramePacer pacer;
    for (const Step& step : steps)
        EXPECT_EQ(PacingDelay(&pacer, step.now, period), step.wait) << "at " << step.now;
}

} // namespace
