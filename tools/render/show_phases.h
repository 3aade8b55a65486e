// The show's scenes and the phases within them, as the music cues divide them.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kShowEndCue = 4500; // scene 8's last cue: the show ends once it is passed

struct ScenePhases {
    int scene;                   // 1 to 8, in show order
    std::vector<uint32_t> starts; // music units: the scene's start, then each cue before its last
};

const std::vector<ScenePhases>& ShowScenePhases();
// Every scene with the positions its phases begin after.
int SceneAt(uint32_t musicPos);
// The scene that draws a frame at that music position: a scene's last frame is the last
// one at or below its end cue, the next scene's first the one past it (1 to 8; 9 past
// the show's end).
int PhaseAt(int scene, uint32_t musicPos);
// The phase, from 0, that scene is in at that music position (g_musicPos as the show
// reads it): phase k from the first frame whose position is greater than starts[k].
// -1 for a scene number out of range.
