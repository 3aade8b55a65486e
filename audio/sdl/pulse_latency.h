// The output latency of SDL audio playing through PulseAudio, learnt from the server:
// a thread of its own asks now and then for this process's playback stream (its sink
// input) and reads how much it holds and how far its sink is behind. The audio callback
// only marks when it runs; the show's thread only reads the figure. Neither waits.
#pragma once

#include <atomic>
#include <cstdint>

// What the audio callback marks as it runs, for the learning thread to read.
struct CallbackMarks {
    std::atomic<uint64_t> sequence{0}; // one up at a callback's start and at its end
    std::atomic<uint64_t> begun{0};    // nanoseconds (SDL's performance counter) at the latest start
};

bool StartPulseLatency(const CallbackMarks* marks, uint32_t rate, uint32_t channels, uint32_t bufferFrames);
// Connects to the sound server (the one SDL uses) and starts learning the latency of
// the stream of this process that plays at rate with channels; false when it cannot
// start. The marks must live until StopPulseLatency.
void StopPulseLatency();
// Ends the thread and the connection; the figure goes back to unknown.
uint64_t PulseLatencyNanoseconds();
// The latency of the newest frame handed over, at the start of the callback that handed
// it over; 0 while not learnt.
