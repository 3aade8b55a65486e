// Frame pacing for the live backends: where presenting does not wait for the display
// (the swap interval cannot be set), frames are held back to the display's refresh
// rate instead of being drawn as fast as the processor allows. The command line can set
// another rate or switch pacing off.
#pragma once

#include <cstdint>

constexpr int kDefaultRefreshRate = 60; // where the display does not say
constexpr int kMaxFpsCap = 1000;

void SetFpsCap(int framesPerSecond);
// --fps-cap: N paces every frame to N a second, even where presenting waits for the
// display; 0 (the default) paces to the refresh rate only where it does not; -1 never
// paces. Chosen before the show starts.
int PacedRate(bool swapWaits, int refreshRate);
// The rate to pace at, 0 for none, given whether presenting waits for the display and
// its refresh rate (0 or less where unknown).

struct FramePacer {
    int64_t next = 0; // nanoseconds: when the next frame is due, 0 before the first
};

int64_t PacingDelay(FramePacer* pacer, int64_t now, int64_t period);
// Nanoseconds to wait before presenting the frame at now, one period after the one
// before; the first frame and a frame more than a period late are not held (the
// schedule starts again from them, so a slow frame brings no burst of fast ones).
void PaceFrame(FramePacer* pacer, int framesPerSecond);
// Waits as PacingDelay says on the steady clock; nothing when framesPerSecond is 0. Either
// way it notes what ExpectedPresentDelay needs: when the next frame is due, and how long
// the frame took from the clock reading to its present.

// When the frame being drawn will reach the screen, so that the live show can draw the
// moment it will be seen rather than the moment its clock was read.
constexpr int kDrawTimesKept = 5;
constexpr int64_t kMaxPresentDelay = 100000000; // ns: a longer wait is no frame's drawing
struct RecentTimes {
    int64_t kept[kDrawTimesKept] = {};
    int count = 0; // how many of kept hold a time
    int next = 0;  // where the next one goes
};
void NoteTime(RecentTimes* times, int64_t nanoseconds);
// Keeps the time, held to 0 ... kMaxPresentDelay, in place of the oldest.
int64_t MedianTime(const RecentTimes& times);
// The median of the kept times, 0 when none.

struct PresentTiming {
    bool presented = false;
    int64_t due = 0;     // steady ns: when the next frame is due to be presented, 0 unpaced
    bool read = false;   // the clock was read for a frame not yet presented
    int64_t readAt = 0;  // when
    int64_t presentAt = 0; // when the latest frame was to be presented (ready, or due)
    RecentTimes drawing;   // the latest frames' times from reading to ready
    RecentTimes showing;   // and from when they were to be presented until presenting returned
    RecentTimes between;   // from one present to the next
};

int64_t PresentDelay(PresentTiming* timing, int64_t now);
// Nanoseconds from now (a clock reading for the next frame) until that frame is seen: the
// time until it is presented (when it is due, or, when the latest frames took longer to
// draw from their reading until they were ready, that), then the time presenting itself
// takes (copying the frame to the window), then half the time between presents, since a
// frame stays on the screen until the next one and shows best the moment in the middle.
// Each a median of the last few frames, each time held to kMaxPresentDelay, so that a
// pause between reading and drawing counts for little. 0 before any frame was presented.
// Notes now as the reading.
void NotePresent(PresentTiming* timing, int64_t now, int64_t wait, int64_t nextDue);
// A frame is ready to be presented at now (steady ns) and is held wait ns before it is;
// the one after it is due at nextDue (0 where frames are not paced).
void NoteShown(PresentTiming* timing, int64_t now);
// Presenting the frame returned at now.
void FrameShown();
// NoteShown on the steady clock, for the frames PaceFrame paced: a backend calls it when
// its present returns.
bool PresentsAreTimed();
// A frame was presented through PaceFrame: the backend shows frames on a live display, in
// real time (the headless backends never do).
int64_t ExpectedPresentDelay();
// PresentDelay for the frames that PaceFrame presents, on the steady clock; always 0
// where no frame was ever presented through it (the headless backends, whose clock is
// the moment drawn).
