// Holding frames back to a steady rate.
#include "frame_pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Holds frames back to a chosen rate and estimates how long a frame started now takes to be seen.
// One g_timing serves the whole program: ExpectedPresentDelay marks a clock reading, PaceFrame
// closes it with the drawing time and sleeps, and FrameShown adds how long presenting took.
// Calling them in that order for each frame keeps the medians meaningful.
int g_fpsCap;
PresentTiming g_timing;

int64_t SteadyNanoseconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

} // namespace

void SetFpsCap(int framesPerSecond)
{
    g_fpsCap = framesPerSecond;
}

// A nonzero cap decides alone, so -1 gives 0 even where the swap does not wait.
int PacedRate(bool swapWaits, int refreshRate)
{
    if (g_fpsCap != 0)
        return g_fpsCap > 0 ? g_fpsCap : 0;
    if (swapWaits)
        return 0;
    return refreshRate > 0 ? refreshRate : kDefaultRefreshRate;
}

int64_t PacingDelay(FramePacer* pacer, int64_t now, int64_t period)
{
    // With next 100 and period 16, now 90 waits 10, now 110 waits 0 and keeps the old schedule
    // (next 116), and now 117 restarts it at 133.
    if (pacer->next == 0 || now > pacer->next + period) {
        pacer->next = now + period;
        return 0;
    }
    const int64_t wait = pacer->next > now ? pacer->next - now : 0;
    pacer->next += period;
    return wait;
}

void PaceFrame(FramePacer* pacer, int framesPerSecond)
{
    const int64_t now = SteadyNanoseconds();
    if (framesPerSecond <= 0) {
        NotePresent(&g_timing, now, 0, 0);
        return;
    }
    const int64_t wait = PacingDelay(pacer, now, 1000000000ll / framesPerSecond);
    // Noted before the sleep, with the intended present time, so oversleeping counts as showing
    // time.
    NotePresent(&g_timing, now, wait, pacer->next);
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

void NoteTime(RecentTimes* times, int64_t nanoseconds)
{
    times->kept[times->next] = std::clamp<int64_t>(nanoseconds, 0, kMaxPresentDelay);
    times->next = (times->next + 1) % kDrawTimesKept;
    times->count = std::min(times->count + 1, kDrawTimesKept);
}

int64_t MedianTime(const RecentTimes& times)
{
    if (times.count == 0)
        return 0;
    int64_t sorted[kDrawTimesKept];
    std::copy(times.kept, times.kept + times.count, sorted);
    // Works on a copy because reordering kept would lose which time is oldest. An even count takes
    // the upper middle: 4 and 10 give 10.
    std::nth_element(sorted, sorted + times.count / 2, sorted + times.count);
    return sorted[times.count / 2];
}

int64_t PresentDelay(PresentTiming* timing, int64_t now)
{
    timing->readAt = now;
    timing->read = true;
    if (!timing->presented)
        return 0;
    const int64_t untilDue = timing->due > now ? timing->due - now : 0;
    // Due in 5 ms with medians of 8 drawing, 2 showing and 16 between gives 8 + 2 + 8 = 18 ms.
    return std::max(untilDue, MedianTime(timing->drawing)) + MedianTime(timing->showing) +
           MedianTime(timing->between) / 2;
}

void NotePresent(PresentTiming* timing, int64_t now, int64_t wait, int64_t nextDue)
{
    // A present without a reading before it (start-up's) says nothing about drawing.
    if (timing->read) {
        NoteTime(&timing->drawing, now - timing->readAt);
        timing->read = false;
    }
    // Must run before presentAt is overwritten, since it measures from the previous present.
    if (timing->presented)
        NoteTime(&timing->between, now + wait - timing->presentAt);
    timing->presentAt = now + wait;
    timing->due = nextDue;
    timing->presented = true;
}

void NoteShown(PresentTiming* timing, int64_t now)
{
    if (timing->presented)
        NoteTime(&timing->showing, now - timing->presentAt);
}

bool PresentsAreTimed()
{
    return g_timing.presented;
}

int64_t ExpectedPresentDelay()
{
    return PresentDelay(&g_timing, SteadyNanoseconds());
}

void FrameShown()
{
    NoteShown(&g_timing, SteadyNanoseconds());
}
