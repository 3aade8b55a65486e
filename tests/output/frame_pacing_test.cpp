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

TEST(FramePacing, TheFrameIsSeenWhenDueOrAfterTheUsualDrawingThenPresentingTimeAndHalfAFrame)
{
    // Each step: the frame's clock is read at "read", and "expected" is what that reading
    // says: how long until the frame is seen (the middle of its time on the screen). The frame is then ready at "ready",
    // held "wait" before it is presented, presenting returns at "shown", and the frame
    // after it is due at "due" (0: frames not paced).
    struct Step {
        int64_t read;
        int64_t expected;
        int64_t ready;
        int64_t wait;
        int64_t shown;
        int64_t due;
    };
    const int64_t ms = 1000000;
    const int64_t late = 10 * kMaxPresentDelay;
    const Step steps[] = {
        {0, 0, 2 * ms, 14 * ms, 17 * ms, 32 * ms},            // nothing presented yet: no lead
        {20 * ms, 13 * ms, 22 * ms, 10 * ms, 35 * ms, 48 * ms}, // until due, and presenting (1)
        {36 * ms, 23 * ms, 38 * ms, 10 * ms, 49 * ms, 64 * ms}, // presenting: median of 1 and 3; half of 16
        // Drawing grows past the period, and from here frames are not paced: from the
        // third slow frame on, the median drawing time (25) is the wait.
        // The time between presents follows (16, 16, 29, 28, 28: from the fifth read on, 28).
        {52 * ms, 21 * ms, 77 * ms, 0, 78 * ms, 0},
        {80 * ms, 11 * ms, 105 * ms, 0, 106 * ms, 0},
        {108 * ms, 17 * ms, 133 * ms, 0, 134 * ms, 0},
        // A pause between reading and drawing is held to kMaxPresentDelay, and being one
        // of five it moves neither median.
        {136 * ms, 40 * ms, 136 * ms + late, 0, 137 * ms + late, 0},
        {140 * ms + late, 40 * ms, 142 * ms + late, 0, 143 * ms + late, 0},
    };
    PresentTiming timing;
    for (const Step& step : steps) {
        EXPECT_EQ(PresentDelay(&timing, step.read), step.expected) << "read at " << step.read / ms << " ms";
        NotePresent(&timing, step.ready, step.wait, step.due);
        NoteShown(&timing, step.shown);
    }
    // Start-up's presents come without a reading: they tell when the next frame is due
    // and how long presenting takes, nothing about drawing; presenting returning before
    // anything was presented tells nothing.
    PresentTiming startUp;
    NoteShown(&startUp, 5 * ms);
    EXPECT_EQ(PresentDelay(&startUp, 6 * ms), 0);
    NotePresent(&startUp, 10 * ms, 6 * ms, 32 * ms);
    NoteShown(&startUp, 18 * ms);
    EXPECT_EQ(PresentDelay(&startUp, 20 * ms), 14 * ms);
}

} // namespace
