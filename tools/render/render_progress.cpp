// Progress bar and summary for the renderer.
#include "render_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

Progress StartProgress(uint64_t totalFrames)
{
    const auto now = std::chrono::steady_clock::now();
    // lastDraw starts a second in the past so that the first UpdateProgress gets through the 100
    // ms limit. The total is at least 1 because the bar divides by it.
    return Progress{isatty(STDERR_FILENO) == 1, std::max<uint64_t>(totalFrames, 1), now,
                    now - std::chrono::seconds(1)};
}

double ProgressSeconds(const Progress& progress)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
}

std::string FormatClock(uint64_t milliseconds)
{
    char text[32];
    // Hundredths are cut off, not rounded: 59 999 ms gives "0:59.99".
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                  static_cast<unsigned long long>(milliseconds / 60000),
                  static_cast<unsigned long long>(milliseconds / 1000 % 60),
                  static_cast<unsigned long long>(milliseconds / 10 % 100));
    return text;
}

namespace {

// "m:ss" of whole seconds.
std::string FormatMinutes(double seconds)
{
    // Rounding comes before the split, so 59.6 seconds becomes "1:00" and never "0:60".
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

void UpdateProgress(Progress* progress, uint64_t framesDone, uint64_t virtualMilliseconds)
{
    const auto now = std::chrono::steady_clock::now();
    if (!progress->drawn || now - progress->lastDraw < std::chrono::milliseconds(100))
        return;
    progress->lastDraw = now;
    // The floor of one millisecond keeps the rate finite on a very early call.
    const double seconds = std::max(ProgressSeconds(*progress), 1e-3);
    const double rate = static_cast<double>(framesDone) / seconds;
    // Capping keeps the bar within its 30 places and stops the unsigned subtraction for the time
    // left from wrapping when more frames come than expected. The printed count stays uncapped.
    const uint64_t done = std::min(framesDone, progress->totalFrames);
    const int width = 30;
    // The division rounds down: 45 of 60 frames fill 45 * 30 / 60 = 22 places.
    const int filled = static_cast<int>(done * width / progress->totalFrames);
    const double left = rate > 0 ? static_cast<double>(progress->totalFrames - done) / rate : 0;
    std::fprintf(stderr, "\r[%.*s%*s] %llu/%llu frames  %s  %.0f fps  %s left \033[K",
                 filled, "##############################", width - filled, "",
                 static_cast<unsigned long long>(framesDone),
                 static_cast<unsigned long long>(progress->totalFrames),
                 FormatClock(virtualMilliseconds).c_str(), rate, FormatMinutes(left).c_str());
}

void EndProgress(Progress* progress, const std::string& summary)
{
    if (progress->drawn)
        std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "%s\n", summary.c_str());
}
