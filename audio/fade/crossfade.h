// A jump in the music without a click: the music that would have followed the jump
// (its tail) fades out under the first frames from the new place while those fade in,
// along a raised cosine, over 10 ms at the stream's rate. Interleaved 16-bit samples,
// one or two channels.
#pragma once

#include <cstddef>
#include <cstdint>

class Crossfade {
public:
    static constexpr uint32_t kFadesPerSecond = 100;
    static constexpr uint32_t kMostFrames = 48000 / kFadesPerSecond;
    static constexpr uint32_t kMostChannels = 2;

    // Frames of tail to give at a rate: 10 ms, no more than kMostFrames.
    static uint32_t TailFrames(uint32_t rate);

    // Room for the tail: TailFrames(rate) frames of the stream's channels.
    int16_t* Tail() { return tail_; }
    // The tail holds frames frames (fewer than asked where the music ended): the next
    // frames mixed fade from it. 0 frames, or more than two channels, fade nothing.
    void Begin(uint32_t frames, uint32_t channels);
    void Cancel() { frames_ = done_ = 0; }
    bool Active() const { return done_ < frames_; }

    // Mixes the tail into the new music's next frames, in place; successive calls go on
    // where the last one stopped.
    void MixInto(int16_t* samples, size_t frames);

private:
    int16_t tail_[kMostChannels * kMostFrames] = {};
    uint32_t channels_ = 0;
    uint32_t frames_ = 0; // frames of tail
    uint32_t done_ = 0;   // of them already mixed
};
