// The show's timeline, written once: the music's unit and byte rate, the cue of every
// scene and phase, and the end of the show. The scenes compare the music position
// against these names; the shell, the renderer, the soundtrack, the asset check, the
// benchmarks and the browser build read the same data. Pure constants, so any program
// can include it without linking the show.
#pragma once

#include <cstdint>
#include <span>

// The music: 44.1 kHz 16-bit stereo, and the position the scenes read (g_musicPos)
// counts units of kMusicUnitBytes decoded bytes.
constexpr uint32_t kMusicSampleRate = 44100; // sample frames a second
constexpr uint32_t kMusicFrameBytes = 4;     // bytes of one sample frame
constexpr uint32_t kMusicByteRate = kMusicSampleRate * kMusicFrameBytes;
constexpr uint32_t kMusicUnitBytes = 10000;

// The cues, in music units. A cue takes effect in the first frame whose position is
// greater than it; a "Until" cue is the position from which a scene stops bringing
// something back.
//
// Scene 1: mesh, falling cubes and a picture in fog.
constexpr uint32_t kScene1PictureFadesIn = 60;
constexpr uint32_t kScene1PictureFadesOut = 310;
constexpr uint32_t kScene1CubesFallAway = 500;
constexpr uint32_t kScene1FogCloses = 650;
constexpr uint32_t kScene1End = 705;
// Scene 2: the tower of mesh 4.
constexpr uint32_t kScene2ChainStarts = 770;
constexpr uint32_t kScene2TowerDissolves = 1150;
constexpr uint32_t kScene2TowerGone = 1270;
constexpr uint32_t kScene2End = 1300;
// Scene 3: tiles streaming into fog.
constexpr uint32_t kScene3ChainStarts = 1350;
constexpr uint32_t kScene3FirstPictureFadesOut = 1680;
constexpr uint32_t kScene3TilesRunOut = 1730;
constexpr uint32_t kScene3End = 1780;
// Scene 4: the bursting cloud of sprites.
constexpr uint32_t kScene4ChainStarts = 1900;
constexpr uint32_t kScene4FogCloses = 2200;
constexpr uint32_t kScene4RebirthsUntil = 2260;
constexpr uint32_t kScene4End = 2300;
// Scene 5: the stack of mesh 6 under veils.
constexpr uint32_t kScene5ChainStarts = 2350;
constexpr uint32_t kScene5FogCloses = 2700;
constexpr uint32_t kScene5VeilsReturnUntil = 2800;
constexpr uint32_t kScene5LayersStopRestarting = 2850;
constexpr uint32_t kScene5End = 2980;
// Scene 6: the tunnel of panels.
constexpr uint32_t kScene6ChainStarts = 3000;
constexpr uint32_t kScene6FirstPictureFadesOut = 3300;
constexpr uint32_t kScene6PanelsReturnUntil = 3330;
constexpr uint32_t kScene6End = 3400;
// Scene 7: the chain of squares and the row of mesh 3.
constexpr uint32_t kScene7ChainStarts = 3600;
constexpr uint32_t kScene7ChainUnfolds = 3750;
constexpr uint32_t kScene7ShapesReturnUntil = 3780;
constexpr uint32_t kScene7End = 3900;
// Scene 8: the close.
constexpr uint32_t kScene8ChainStarts = 4000;
constexpr uint32_t kScene8FadesOut = 4250;
constexpr uint32_t kScene8End = 4500;

constexpr uint32_t kShowEndCue = kScene8End; // no frame is shown once it has passed

constexpr int kSceneCount = 8;
constexpr int kMaxScenePhases = 5;

// A scene and the positions its phases begin after: starts[0] is the cue whose passing
// begins the scene (0 for the first, which begins with the first note), then the cue
// before each later phase.
struct ScenePhases {
    int scene; // 1 to kSceneCount, in show order
    int phaseCount;
    uint32_t starts[kMaxScenePhases];

    constexpr std::span<const uint32_t> Starts() const
    {
        return {starts, static_cast<std::size_t>(phaseCount)};
    }
};

constexpr ScenePhases kShowScenePhases[kSceneCount] = {
    {1, 5, {0, kScene1PictureFadesIn, kScene1PictureFadesOut, kScene1CubesFallAway, kScene1FogCloses}},
    {2, 4, {kScene1End, kScene2ChainStarts, kScene2TowerDissolves, kScene2TowerGone}},
    {3, 4, {kScene2End, kScene3ChainStarts, kScene3FirstPictureFadesOut, kScene3TilesRunOut}},
    {4, 3, {kScene3End, kScene4ChainStarts, kScene4FogCloses}},
    {5, 4, {kScene4End, kScene5ChainStarts, kScene5FogCloses, kScene5LayersStopRestarting}},
    {6, 3, {kScene5End, kScene6ChainStarts, kScene6FirstPictureFadesOut}},
    {7, 3, {kScene6End, kScene7ChainStarts, kScene7ChainUnfolds}},
    {8, 3, {kScene7End, kScene8ChainStarts, kScene8FadesOut}},
};

constexpr uint32_t SceneStartCue(int scene)
// The cue whose passing begins scene 1 ... kSceneCount (0 for scene 1).
{
    return kShowScenePhases[scene - 1].starts[0];
}

constexpr uint32_t SceneEndCue(int scene)
// The cue whose passing ends scene 1 ... kSceneCount: the next one's start, or the end
// of the show.
{
    return scene == kSceneCount ? kShowEndCue : SceneStartCue(scene + 1);
}

constexpr int SceneAt(uint32_t musicPos)
// The scene that draws a frame at that music position: a scene's last frame is the last
// one at or below its end cue, the next scene's first the one past it (1 to
// kSceneCount; kSceneCount + 1 past the show's end).
{
    int scene = 1;
    while (scene <= kSceneCount && musicPos > SceneEndCue(scene))
        ++scene;
    return scene;
}

constexpr int PhaseAt(int scene, uint32_t musicPos)
// The phase, from 0, that scene is in at that music position (g_musicPos as the show
// reads it): phase k from the first frame whose position is greater than starts[k].
// -1 for a scene number out of range.
{
    if (scene < 1 || scene > kSceneCount)
        return -1;
    const ScenePhases& phases = kShowScenePhases[scene - 1];
    int phase = 0;
    for (int k = 1; k < phases.phaseCount; ++k) {
        if (musicPos > phases.starts[k])
            phase = k;
    }
    return phase;
}
