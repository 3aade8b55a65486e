// What the files of the browser backend share: its own part of a window, its GL
// context record, the page's timeline and the calls into the page's script.
#pragma once

#include "platform_core.h"

#include <cstdint>

struct VqBackendWindow {
    int unused;
};

struct VqGlContextRecord {
    int webgl;         // emscripten's WebGL context handle
    void* layer;       // the fixed-function layer's context over it
    bool alive;
};

bool WebVirtualTimeline();
// The page asked for a fixed frame rate (its URL names fps): frames are shown on a
// virtual clock as vorlak-render shows them, not in real time.
void WebMusicStarted();
// The music started (BASS_StreamPlay): frame 0 of the timeline is the next present.
uint64_t WebTimelineFrame();
// Frames presented since the music started (0 before).
uint64_t WebTimelineMilliseconds();
uint64_t WebTimelineMusicBytes();
// On the virtual timeline: the clock and the bytes of 44.1 kHz 16-bit stereo music at
// the current frame, as vorlak-render sets them (both 0 until the music starts).
void WebFramePresented();
// SwapBuffers has shown a frame: the timeline moves on and the page gets the frame.
