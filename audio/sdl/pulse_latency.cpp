// Learning the output latency from PulseAudio on a threaded main loop. Everything but
// Start and Stop runs on the loop's thread; the figure is handed over in an atomic.
#include "pulse_latency.h"

#include "sdl_audio_position.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <cstdlib>
#include <deque>
#include <unistd.h>
#include <vector>

namespace {

constexpr pa_usec_t kFirstInterval = 50000; // µs between questions until the figure holds
constexpr pa_usec_t kInterval = 250000;     // µs between questions after that
constexpr size_t kKept = 9;                 // readings the figure is the median of

// Start fills this before the loop's thread runs and Stop clears it after that thread has ended;
// in between only the loop's callbacks touch it, so it needs no lock.
struct Learner {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* timer = nullptr;
    const CallbackMarks* marks = nullptr;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t bufferNanoseconds = 0;
    long ownPid = 0;
    // The question in flight, and the best match among the answers so far.
    bool asking = false;
    LatencyReading reading{};
    uint32_t matchIndex = 0;
    bool matched = false;
    // Holds accepted readings only, oldest first; its size also decides how often OnTimer asks.
    std::deque<uint64_t> recent;
};

Learner g_learner;
// 0 means that no latency is known.
std::atomic<uint64_t> g_latency{0};

uint64_t NowNanoseconds()
{
    return TicksToNanoseconds(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
}

// Accepts a stream only if its process id parses completely as our own, it is not paused (corked),
// and its rate and channel count are the ones given to Start.
bool IsOurs(const pa_sink_input_info& info)
{
    const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (!pid)
        return false;
    char* end = nullptr;
    const long value = std::strtol(pid, &end, 10);
    return end != pid && *end == '\0' && value == g_learner.ownPid && !info.corked &&
           info.sample_spec.rate == g_learner.rate && info.sample_spec.channels == g_learner.channels;
}

// Completes one question. Clearing asking first lets the next timer tick ask again even when this
// answer is dropped, and a dropped answer leaves the published figure as it was.
void Finish()
{
    Learner& l = g_learner;
    l.asking = false;
    if (!l.matched)
        return;
    // With the values stored by Ask, these bracket the server's answer in time and in callback
    // count.
    l.reading.answered = NowNanoseconds();
    l.reading.sequenceAnswered = l.marks->sequence.load();
    const uint64_t latency = LatencyFromReading(l.reading);
    if (latency == 0)
        return;
    l.recent.push_back(latency);
    if (l.recent.size() > kKept)
        l.recent.pop_front();
    const uint64_t learnt = LearntLatency(std::vector<uint64_t>(l.recent.begin(), l.recent.end()));
    if (learnt != 0)
        g_latency.store(learnt, std::memory_order_release);
}

// Called once per sink input and then once more with eol non-zero, for the end of the list or an
// error; both go to Finish, so a failed query cannot leave asking set.
void OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void*)
{
    Learner& l = g_learner;
    if (eol != 0) {
        Finish();
        return;
    }
    // Were there two of ours (one just closed, say), the newest counts: indexes grow.
    if (!info || !IsOurs(*info) || (l.matched && info->index < l.matchIndex))
        return;
    l.matched = true;
    l.matchIndex = info->index;
    l.reading.reportedMicroseconds = info->buffer_usec + info->sink_usec;
}

// Allows one question in flight, because the answers share g_learner.reading. The clock is read
// last, right before the request, to keep the preparation out of the measured interval.
void Ask()
{
    Learner& l = g_learner;
    if (l.asking)
        return;
    l.reading = LatencyReading{};
    l.reading.bufferNanoseconds = l.bufferNanoseconds;
    l.reading.sequenceAsked = l.marks->sequence.load();
    l.reading.callbackBegun = l.marks->begun.load();
    l.matched = false;
    l.reading.asked = NowNanoseconds();
    pa_operation* operation = pa_context_get_sink_input_info_list(l.context, OnSinkInput, nullptr);
    // asking is still false here, so the next tick simply tries again.
    if (!operation)
        return;
    l.asking = true;
    // Drops only our reference; the operation goes on and OnSinkInput is still called.
    pa_operation_unref(operation);
}

void OnTimer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*)
{
    Ask();
    const pa_usec_t interval = g_learner.recent.size() < kKept ? kFirstInterval : kInterval;
    // A PulseAudio time event fires once, so each tick must set the next. Rejected readings do not
    // count towards kKept, so the 50 ms pace lasts until nine have been accepted.
    pa_context_rttime_restart(g_learner.context, event, pa_rtclock_now() + interval);
}

void OnState(pa_context* context, void*)
{
    Learner& l = g_learner;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (!l.timer)
            l.timer = pa_context_rttime_new(context, pa_rtclock_now() + kFirstInterval, OnTimer, nullptr);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The server went away: what was learnt of it no longer holds.
        g_latency.store(0, std::memory_order_release);
        break;
    default:
        break;
    }
}

} // namespace

// Returning true means only that learning has begun; the figure stays 0 until answers arrive.
// marks is kept as a pointer and read on the loop's thread, so it must stay valid until
// StopPulseLatency.
bool StartPulseLatency(const CallbackMarks* marks, uint32_t rate, uint32_t channels, uint32_t bufferFrames)
{
    StopPulseLatency();
    if (rate == 0)
        return false;
    Learner& l = g_learner;
    l.marks = marks;
    l.rate = rate;
    l.channels = channels;
    // Widened before multiplying, as the product exceeds 32 bits: 1024 frames at 44100 Hz give
    // 23219954 ns.
    l.bufferNanoseconds = static_cast<uint64_t>(bufferFrames) * 1000000000ull / rate;
    l.ownPid = static_cast<long>(getpid());
    l.loop = pa_threaded_mainloop_new();
    if (!l.loop)
        return false;
    l.context = pa_context_new(pa_threaded_mainloop_get_api(l.loop), "vorlak output latency");
    if (!l.context) {
        StopPulseLatency();
        return false;
    }
    // Set before connecting so that no state change is missed.
    pa_context_set_state_callback(l.context, OnState, nullptr);
    // Connecting goes on in the loop's thread; nothing here waits for the server.
    if (pa_context_connect(l.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(l.loop) < 0) {
        StopPulseLatency();
        return false;
    }
    return true;
}

// Also cleans up after a partly failed start, hence the null checks. The thread is stopped first,
// so no callback can run while the rest is freed; the timer and context go before the loop they
// belong to.
void StopPulseLatency()
{
    Learner& l = g_learner;
    if (l.loop)
        pa_threaded_mainloop_stop(l.loop);
    if (l.timer)
        pa_threaded_mainloop_get_api(l.loop)->time_free(l.timer);
    if (l.context) {
        // Disconnecting changes the context's state, which would otherwise call OnState during the
        // teardown.
        pa_context_set_state_callback(l.context, nullptr, nullptr);
        pa_context_disconnect(l.context);
        pa_context_unref(l.context);
    }
    if (l.loop)
        pa_threaded_mainloop_free(l.loop);
    // Null pointers again, so a repeated stop finds nothing to free.
    g_learner = Learner{};
    g_latency.store(0, std::memory_order_release);
}

uint64_t PulseLatencyNanoseconds()
{
    // Pairs with the release stores, and lets other threads read the figure without locking the
    // loop.
    return g_latency.load(std::memory_order_acquire);
}
