// The fixed-rate clock the show is driven by wherever frames are made at a set rate
// (the renderer, its workers, the browser page's virtual timeline): a rational frame
// rate, and where each frame falls on the millisecond clock and in the music, all in
// integers so nothing drifts.
#pragma once

#include "show_timeline.h"

#include <cstdint>
#include <string>

struct FrameRate {
    uint64_t numerator;   // frames ...
    uint64_t denominator; // ... per this many seconds
};

// A moment (or a length) given on the command line: seconds of music, or music units
// (the show's position / kMusicUnitBytes, written with a "u" suffix).
struct Moment {
    bool inUnits;
    double seconds;
    uint64_t units;
};

// The music stream's format, which turns moments into sample frames.
struct MusicFormat {
    uint32_t sampleRate;
    uint32_t frameBytes; // bytes of one sample frame (4 for 16-bit stereo)
};

constexpr MusicFormat kShowMusicFormat = {kMusicSampleRate, kMusicFrameBytes};

bool ParseFrameRate(const std::string& text, FrameRate* rate);
// "60", "60000/1001" or "12.5"; false unless the rate is from 1 to 1000 frames/s. The
// NTSC rates written as decimals (23.976, 29.97, 59.94, also 23.98 and 119.88) mean
// 24000/1001, 30000/1001, 60000/1001 ... exactly.
bool ParseMoment(const std::string& text, Moment* moment);
// "12.5" (seconds, at least 0), "1:30" or "4:15.15" (m:ss with or without a fraction, as
// the tool prints times; also h:mm:ss) or "705u" (whole units); false for anything else.
std::string FormatFrameRate(const FrameRate& rate);
// "60" or "60000/1001".

uint64_t FrameMilliseconds(uint64_t frame, const FrameRate& rate);
// The clock of frame n: floor(n x 1000 / fps) ms after the music started.
uint64_t FrameSample(uint64_t frame, const FrameRate& rate, uint32_t sampleRate);
// The music of frame n: floor(n x sampleRate / fps) sample frames after the start.
uint64_t FirstFrameAtSample(uint64_t sample, const FrameRate& rate, uint32_t sampleRate);
// The first frame whose FrameSample is at least sample.
uint64_t FrameMusicBytes(uint64_t frame, const FrameRate& rate, const MusicFormat& format);
// The music position of frame n in bytes, as the audio layer reports it: its
// FrameSample x format.frameBytes.
uint64_t MomentSample(const Moment& moment, const MusicFormat& format);
// The first sample frame at the moment: seconds rounded to the nearest sample; units
// at the first sample whose byte position reaches units x kMusicUnitBytes.
uint32_t SampleMusicPos(uint64_t sample, const MusicFormat& format);
// The show's music position (bytes / kMusicUnitBytes) at that sample frame.
