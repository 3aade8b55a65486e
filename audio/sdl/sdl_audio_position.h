// The arithmetic of the SDL audio backend's playback position: how far the device has
// played, in the stream's own bytes, and the wall-clock stand-in without a device.
#pragma once

#include <cstdint>
#include <vector>

uint64_t EstimatePlayedFrames(uint64_t framesBeforeCallback, uint32_t bufferFrames,
                              uint64_t nanosecondsSinceCallback, uint32_t deviceRate);
// Device frames played out. At the latest callback the device still held one buffer of
// bufferFrames, which it plays on from then at deviceRate; never more than the frames
// handed over before that callback, never below 0.
uint64_t PlayedFramesWithLatency(uint64_t framesHanded, uint64_t latencyNanoseconds,
                                 uint64_t nanosecondsSinceCallback, uint32_t deviceRate);
// Device frames played out where the output's latency is known: at the latest callback
// the newest of the framesHanded frames (that callback's included) was latencyNanoseconds
// from being heard; from then the output plays on at deviceRate, never past framesHanded.
uint64_t StreamBytesFromDeviceFrames(uint64_t deviceFrames, uint32_t deviceRate,
                                     uint32_t streamRate, uint32_t streamFrameBytes);
// The same stretch of time as bytes of the stream's own PCM (rates may differ when the
// device gave another format and the output is converted).
uint64_t TicksToNanoseconds(uint64_t ticks, uint64_t frequency);
// A count of a performance counter running at frequency ticks a second, in nanoseconds,
// without overflowing for long counts.
uint64_t ClockBytes(uint64_t elapsedMilliseconds, uint32_t byteRate);
// Bytes a stream of byteRate bytes per second plays in the elapsed time, not rounded
// to whole sample frames (at 176 400 bytes/s: 176 after 1 ms, 176 400 after 1 s).

// One answer of the sound server about our playback stream, with what the audio
// callback had done around it. Times in nanoseconds on one monotonic clock.
struct LatencyReading {
    uint64_t sequenceAsked;    // callback sequence when asked: odd while a callback runs
    uint64_t sequenceAnswered; // ... when the answer came
    uint64_t callbackBegun;    // the latest callback's start, as read when asked
    uint64_t asked;
    uint64_t answered;
    uint64_t reportedMicroseconds; // the stream's buffer and its sink's latency
    uint64_t bufferNanoseconds;    // one device buffer's playing time
};

uint64_t LatencyFromReading(const LatencyReading& reading);
// The latency, at the latest callback's start, of the newest frame handed over then: the
// frames before that callback's buffer are what the server reported from being heard
// (the server keeps its buffer filled at its own requests, so the report does not run
// down between two callbacks), and the buffer itself plays after them. 0 where the
// reading cannot say: a callback ran or came between asking and the answer, the answer
// took over 5 ms, no callback came for two buffers (paused or stalled: the server's
// buffer runs dry), or the report is beyond 2 s.
uint64_t LearntLatency(std::vector<uint64_t> recent);
// The latency to use from the latest readings: their median once there are 3, else 0.
