// Playback-position arithmetic of the SDL audio backend.
#include "sdl_audio_position.h"

#include <algorithm>

// With 4096 frames handed over before the callback, a 1024-frame buffer and 44100 Hz, 10 ms gives
// 3072 + 441 = 3513; 30 ms would give 4395 and is held to 4096.
uint64_t EstimatePlayedFrames(uint64_t framesBeforeCallback, uint32_t bufferFrames,
                              uint64_t nanosecondsSinceCallback, uint32_t deviceRate)
{
    // The comparison keeps the unsigned subtraction from wrapping while no more than one buffer
    // has been handed over.
    const uint64_t playingFrom =
        framesBeforeCallback > bufferFrames ? framesBeforeCallback - bufferFrames : 0;
    // Beyond a second the clamp decides anyway; this also keeps the product small.
    const uint64_t elapsed = std::min<uint64_t>(nanosecondsSinceCallback, 1000000000ull);
    const uint64_t advanced = elapsed * deviceRate / 1000000000ull;
    return std::min(playingFrom + advanced, framesBeforeCallback);
}

uint64_t StreamBytesFromDeviceFrames(uint64_t deviceFrames, uint32_t deviceRate,
                                     uint32_t streamRate, uint32_t streamFrameBytes)
{
    if (deviceRate == 0)
        return 0;
    // Rounds down to whole stream frames before the byte count is taken, so the result stays on a
    // frame boundary: 48000 device frames at 48000 Hz become 44100 at 44100 Hz.
    const uint64_t streamFrames = deviceRate == streamRate
                                      ? deviceFrames
                                      : deviceFrames * streamRate / deviceRate;
    return streamFrames * streamFrameBytes;
}

uint64_t ClockBytes(uint64_t elapsedMilliseconds, uint32_t byteRate)
{
    // Multiplying first keeps the fraction of a second, which dividing first would drop.
    return elapsedMilliseconds * byteRate / 1000u;
}

uint64_t PlayedFramesWithLatency(uint64_t framesHanded, uint64_t latencyNanoseconds,
                                 uint64_t nanosecondsSinceCallback, uint32_t deviceRate)
{
    // Must precede the unsigned subtraction below, which would wrap once the latency has run out.
    if (nanosecondsSinceCallback >= latencyNanoseconds)
        return framesHanded;
    // Latencies come held to 2 s, which keeps the product in 64 bits at any rate.
    const uint64_t behind = (latencyNanoseconds - nanosecondsSinceCallback) * deviceRate / 1000000000ull;
    return framesHanded > behind ? framesHanded - behind : 0;
}

uint64_t LatencyFromReading(const LatencyReading& reading)
{
    constexpr uint64_t kMillisecond = 1000000;
    constexpr uint64_t kLongestAnswer = 5 * kMillisecond;
    constexpr uint64_t kLongestReport = 2000000; // microseconds
    // Zero means no callback has run yet; it is even, so it needs its own test.
    if (reading.sequenceAsked == 0 || reading.sequenceAsked % 2 != 0 ||
        reading.sequenceAnswered != reading.sequenceAsked)
        return 0;
    if (reading.answered < reading.asked || reading.answered - reading.asked > kLongestAnswer)
        return 0;
    if (reading.asked < reading.callbackBegun || reading.asked - reading.callbackBegun > 2 * reading.bufferNanoseconds)
        return 0;
    if (reading.reportedMicroseconds > kLongestReport)
        return 0;
    return reading.reportedMicroseconds * 1000 + reading.bufferNanoseconds;
}

uint64_t LearntLatency(std::vector<uint64_t> recent)
{
    if (recent.size() < 3)
        return 0;
    // An even count takes the upper middle: index 2 of 4.
    const auto middle = recent.begin() + static_cast<std::ptrdiff_t>(recent.size() / 2);
    std::nth_element(recent.begin(), middle, recent.end());
    return *middle;
}

uint64_t TicksToNanoseconds(uint64_t ticks, uint64_t frequency)
{
    // Whole seconds and the remainder are scaled apart; ticks * 1000000000 would overflow after
    // about 18 s at 1 GHz. The frequency must not be 0.
    return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}
