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

TEST(FramePacing, ThePresentIsExpectedWhenDueOrAfterTheUsualDrawingTime)
{
    // Each step: the frame's clock is read at "read" and the frame is ready to present at
    // "ready"; the one after it is then due at "due" (0: frames not paced). "expected" is
    // what the reading said: how long until the frame would be presented.
    struct Step {
        int64_t read;
        int64_t expected;
        int64_t ready;
        int64_t due;
    };
    const int64_t ms = 1000000;
    const int64_t late = 10 * kMaxPresentDelay;
    const Step steps[] = {
        {0, 0, 2 * ms, 16 * ms},            // nothing presented yet: no lead
        {4 * ms, 12 * ms, 6 * ms, 32 * ms}, // paced, drawn quickly: until it is due
        {20 * ms, 12 * ms, 22 * ms, 48 * ms},
        {46 * ms, 2 * ms, 48 * ms, 64 * ms}, // read late in the period
        // The drawing grows past the period: from the third slow frame on, the median of
        // the last five drawing times (25 ms) is longer than the wait until due.
        {50 * ms, 14 * ms, 75 * ms, 80 * ms},
        {76 * ms, 4 * ms, 101 * ms, 0},      // unpaced from here: due is unknown
        {102 * ms, 2 * ms, 127 * ms, 0},
        {128 * ms, 25 * ms, 153 * ms, 0},
        // A pause between reading and drawing is held to kMaxPresentDelay, and being one
        // of five it does not move the median.
        {154 * ms, 25 * ms, 154 * ms + late, 0},
        {155 * ms + late, 25 * ms, 157 * ms + late, 0},
    };
    PresentTiming timing;
    for (const Step& step : steps) {
        EXPECT_EQ(PresentDelay(&timing, step.read), step.expected) << "read at " << step.read / ms << " ms";
        NotePresent(&timing, step.ready, step.due);
    }
    // Start-up's presents come without a reading: they set when the next frame is due and
    // nothing more.
    PresentTiming startUp;
    NotePresent(&startUp, 10 * ms, 26 * ms);
    NotePresent(&startUp, 26 * ms, 42 * ms);
    EXPECT_EQ(PresentDelay(&startUp, 30 * ms), 12 * ms);
}

} // namespace
