// The eight scene routines, in show order. Each returns 1 when its last music cue
// has passed (the show goes on) and 0 when the show must stop.
#pragma once

int RunScene1();
int RunScene2();
int RunScene3();
int RunScene4();
int RunScene5();
int RunScene6();
int RunScene7();
int RunScene8();
