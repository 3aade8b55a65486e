// Moments of the show's scenes and phases on the music (from the one table of them,
// show_phases.h): when each begins, when the show ends, and the timeline printed from
// them.
#pragma once

#include "render_timeline.h"
#include "show_phases.h"

#include <cstdint>
#include <string>

constexpr int kSceneCount = 8;

uint32_t SceneStartCue(int scene);
uint32_t SceneEndCue(int scene);
// The cue whose passing begins scene 1 ... 8 (0 for scene 1), and its last cue.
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
