// The eight scene routines, in show order. Each returns 1 when its last music cue
// has passed (the show goes on) and 0 when the show must stop.
#pragma once

#include "show_timeline.h"

int RunScene1();
int RunScene2();
int RunScene3();
int RunScene4();
int RunScene5();
int RunScene6();
int RunScene7();
int RunScene8();

using SceneRoutine = int (*)();

// The routines in show order, one for each scene of the timeline.
inline constexpr SceneRoutine kSceneRoutines[] = {RunScene1, RunScene2, RunScene3, RunScene4,
                                                   RunScene5, RunScene6, RunScene7, RunScene8};
static_assert(sizeof kSceneRoutines / sizeof kSceneRoutines[0] == kSceneCount,
              "every scene of the timeline has its routine");
