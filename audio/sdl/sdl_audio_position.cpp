// Playback-position arithmetic of the SDL audio backend.
#include "sdl_audio_position.h"

#include <algorithm>

// Converts frame counts and elapsed time into playback positions, using integer arithmetic that
// rounds down and no shared state. EstimatePlayedFrames yields device frames, the unit
// StreamBytesFromDeviceFrames takes; ClockBytes works from time alone.
uint64_t EstimatePlayedFrames(uint64_t framesBeforeCallback, uint32_t bufferFrames,
                              uint64_t nanosecondsSinceCallback, uint32_t deviceRate)
{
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
    // Rounding to whole frames before multiplying by the frame size keeps the result on a frame
    // boundary: 48 001 frames at 48 000 Hz become 44 100 at 44 100 Hz.
    const uint64_t streamFrames = deviceRate == streamRate
                                      ? deviceFrames
                                      : deviceFrames * streamRate / deviceRate;
    return streamFrames * streamFrameBytes;
}

uint64_t ClockBytes(uint64_t elapsedMilliseconds, uint32_t byteRate)
{
    return elapsedMilliseconds * byteRate / 1000u;
}
