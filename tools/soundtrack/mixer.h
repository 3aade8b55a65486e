// Mixing and mastering of the default soundtrack: notes into buses, the pad filter,
// kick ducking, echo, reverb, a look-ahead peak limiter and 16-bit stereo output.
#pragma once

#include "voices.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Peak the limiter never lets through: -1.5 dBFS, leaving room for the MP3 round trip.
constexpr float kMixCeiling = 0.8414f;

struct AutomationPoint {
    int64_t frame;
    float value;
};

// Everything the mixer needs besides the notes.
struct MixPlan {
    int64_t frames;                         // stereo frames of output
    std::vector<AutomationPoint> padLevel;  // gain of the pad bus
    std::vector<AutomationPoint> padCutoff; // low-pass cutoff of the pad bus, Hz
    int64_t fadeOutFrames;                  // master fade to silence at the very end
};

float AutomationAt(const std::vector<AutomationPoint>& points, int64_t frame);
// Linear between the neighbouring points (sorted by frame); the first or last value
// before or after them; 0 when there are none.
void MixSoundtrack(const std::vector<Note>& notes, const MixPlan& plan, int16_t* out,
                   std::atomic<int64_t>* framesDone);
// Renders every note (sorted by start) through the buses and the master chain into out,
// plan.frames interleaved stereo frames whose peaks stay within kMixCeiling. When
// framesDone is not null it is raised (release order, with a notify) as the leading
// frames become final, so another thread may consume them while the rest is mixed.
