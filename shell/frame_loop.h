// The frame loop every scene routine runs. Its steps are free functions, called in
// this order each frame:
//
//   BeginFrame          Escape, ticks since the last frame, the message pump
//   ScreenshotKeyStep   Up arrow held: shot.tga
//   RefreshMusicPos     g_musicPos
//   ...the scene's cues (leave at the last one), then its drawing...
//   PresentFrame        swap buffers
//   ...the scene's tick, once for every 10 ms tick counted...
//
// RunFrames runs that loop for a scene given its state and its three steps; RunScene
// is a whole scene routine around it.
#pragma once

#include "shell.h"
#include "win32.h"

#include <cstdint>

int32_t TickCount(uint32_t now, uint32_t start);
// Whole 10 ms ticks from start to now, exact across a wrap of the millisecond counter.
int32_t TickClock();
// TickCount(GetTickCount(), g_startTick), as the viewer's choices shift it
// (show_viewing.h).
int BeginFrame(int32_t* prevTick, int32_t* steps);
// Returns 0 when the show must stop: Escape is down (checked first) or the message
// pump met the quit message. Otherwise sets *steps to the ticks since *prevTick,
// advances *prevTick, dispatches every waiting message, holds the show while Space
// paused it (0 when Escape or the quit message came meanwhile) and returns 1.
bool PumpMessages();
// Dispatches every waiting message, noting each press of Space and Escape
// (NoteSpaceKey); false when the quit message came (it is taken from the queue).
void ScreenshotKeyStep();
// While the Up arrow is down, writes "shot.tga" from the frame buffer.
void RefreshMusicPos();
// g_musicPos = position of g_stream / kMusicUnitBytes (show_timeline.h), as the
// viewer's choices shift it.
void PresentFrame(HDC dc);
// Swaps the buffers of the scene's device context (none while frames run unseen).

// Where a scene takes the screenshot: before its cues (every scene but one), or after
// them, so that the frame that ends the scene writes none.
enum class ShotOrder { BeforeCues, AfterCues };

template <typename State, auto Cues, auto Draw, auto Tick, ShotOrder order = ShotOrder::BeforeCues>
int RunFrames(HDC dc, State* scene)
// The loop above with the scene's steps, functions of State*: Cues (true once the last
// cue has passed), Draw and Tick. Returns 1 at the last cue and 0 when the show must
// stop. The steps are fixed when the scene is compiled; nothing is looked up.
{
    int32_t prevTick = TickClock();
    for (;;) {
        int32_t steps;
        if (!BeginFrame(&prevTick, &steps))
            return 0;
        if (order == ShotOrder::BeforeCues)
            ScreenshotKeyStep();
        RefreshMusicPos();
        if (Cues(scene))
            return 1;
        if (order == ShotOrder::AfterCues)
            ScreenshotKeyStep();
        Draw(scene);
        PresentFrame(dc);
        while (steps-- > 0)
            Tick(scene);
    }
}

template <typename State, auto SetUp, auto Cues, auto Draw, auto Tick,
          ShotOrder order = ShotOrder::BeforeCues>
int RunScene()
// A scene routine: the device context taken on the routine's first run and kept, a fresh
// State, SetUp(State*, HDC) (false: the scene cannot run, and 0 is returned at once),
// then RunFrames with the scene's steps.
{
    static HDC dc = GetDC(g_hwnd);
    State scene;
    if (!SetUp(&scene, dc))
        return 0;
    return RunFrames<State, Cues, Draw, Tick, order>(dc, &scene);
}
