// The show's scenes and their phases as the music cues them: the one table the
// renderer's timeline, storyboard, --scene and show end are read from.
#pragma once

#include "render_timeline.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSceneCount = 8;
constexpr uint32_t kShowEndCue = 4500; // scene 8's last cue: the show ends once it is passed

// One scene: where each of its phases begins, in music units. The first is the scene's
// start (0, the first note, for scene 1; else the previous scene's last cue), then every
// cue inside the scene; the scene ends once the next scene's first cue (kShowEndCue for
// scene 8) is passed.
struct SceneCues {
    int scene;
    std::vector<uint32_t> phaseCues;
};

const std::vector<SceneCues>& ShowScenes();
// Scenes 1 to 8 in show order.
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
