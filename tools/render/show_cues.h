// Moments of the show's scenes and phases on the music (from the show's timeline,
// show_timeline.h): when each is passed, when the show ends, and the timeline printed
// from them.
#pragma once

#include "fixed_clock.h"
#include "show_timeline.h"

#include <cstdint>
#include <string>

uint64_t CuePassedSample(uint32_t cue, const MusicFormat& format);
// The first sample frame at which the show's position is past cue (position > cue), so
// the first frame there shows what the cue begins; cue 0 stands for the first note,
// sample 0.
uint64_t ShowEndSample(const MusicFormat& format);
// CuePassedSample(kShowEndCue): no frame is presented from this sample on.
std::string FormatTimeline(const MusicFormat& format, const FrameRate& rate);
// The table --timeline prints: a heading, then one line per phase of every scene with
// its cue in units, the moment it is passed as m:ss.cc and its first frame at rate, and
// a last line for the end of the show.
