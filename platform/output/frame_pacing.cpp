// Holding frames back to a steady rate.
#include "frame_pacing.h"

#include <chrono>
#include <thread>

namespace {

int g_fpsCap;

} // namespace

void SetFpsCap(int framesPerSecond)
{
    g_fpsCap = framesPerSecond;
}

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
    if (framesPerSecond <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    const int64_t wait = PacingDelay(pacer, now, 1000000000ll / framesPerSecond);
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}
