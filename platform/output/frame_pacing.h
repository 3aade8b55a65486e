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
// Waits as PacingDelay says on the steady clock; nothing when framesPerSecond is 0.
