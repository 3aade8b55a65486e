/*
 * Blends a saved tail of old music into the new samples in place, with done_ carrying the progress
 * from one MixInto call to the next until the frames_ set by Begin are used up.
 */
#include "crossfade.h"

#include <algorithm>
#include <cmath>

uint32_t Crossfade::TailFrames(uint32_t rate)
{
    // 44100 Hz gives 441 frames; 96000 Hz would give 960 and is held to 480, the room in tail_.
    return std::min(kMostFrames, rate / kFadesPerSecond);
}

void Crossfade::Begin(uint32_t frames, uint32_t channels)
{
    const bool fits = channels >= 1 && channels <= kMostChannels;
    channels_ = channels;
    // A channel count that does not fit leaves frames_ at 0, so MixInto never indexes tail_ with
    // it.
    frames_ = fits ? std::min(frames, kMostFrames) : 0;
    done_ = 0;
}

void Crossfade::MixInto(int16_t* samples, size_t frames)
{
    for (size_t frame = 0; frame < frames && done_ < frames_; ++frame) {
        // The half-frame offset samples the curve at frame centres, so the fade is symmetric and
        // neither end reaches exactly 0 or 1. The two weights always add up to 1.
        const double rise = 0.5 - 0.5 * std::cos(3.14159265358979323846 * (done_ + 0.5) / frames_);
        for (uint32_t channel = 0; channel < channels_; ++channel) {
            int16_t& sample = samples[frame * channels_ + channel];
            const double mixed = sample * rise + tail_[done_ * channels_ + channel] * (1.0 - rise);
            sample = static_cast<int16_t>(std::lround(std::clamp(mixed, -32768.0, 32767.0)));
        }
        ++done_;
    }
}
