// The shell: the show's start (WinMain, which each program's entry in programs/ calls),
// the window procedure, the show sequence and the process-wide state every scene
// reads. Each declaration's contract is the comment under it.
#pragma once

#include "bass.h"
#include "win32.h"

#include <cstdint>

// Window and display-mode size, and the height of the letterboxed band (the show's
// geometry, show_output.h).
extern const int32_t g_screenWidth;   // kShowFrameWidth
extern const int32_t g_screenHeight;  // kShowFrameHeight
extern const int32_t g_viewportHeight; // kShowBandHeight

extern const PIXELFORMATDESCRIPTOR g_pixelFormat;
extern HWND g_hwnd;
extern HDC g_hdc;
extern HGLRC g_hglrc;
extern uint8_t g_keys[256];      // 1 while the virtual key is down
extern HSTREAM g_stream;         // the music stream, 0 when it failed
extern uint32_t g_startTick;     // GetTickCount() when the music started
extern uint32_t g_musicPos;      // playback position / kMusicUnitBytes, refreshed every frame
extern bool g_windowSetUpFailed; // WM_CREATE met a failure: the show stops at its first pump

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// Loads the meshes, creates the window and its GL resources, starts the music, runs
// the eight scenes and shuts down. Returns 0 when the show ended (its end, Escape, a
// close from outside); 1 when start-up stopped or the window's set-up failed.

int StartShow(HINSTANCE instance);
// Start-up: meshes, window and render resources, display mode, audio, the letterboxed
// view, the music and the start tick. 1 when the show can run; 0 when start-up stopped
// (its message box already shown).

int OpenShowWindow(HINSTANCE instance);
// Start-up's first steps: the six meshes, the window class and the hidden show window,
// whose WM_CREATE makes the GL context current and builds the render resources. 1 when
// the window exists; 0 when start-up stopped (its message box already shown).

void RunShow();
// The eight scenes in order, each while the previous one returned 1.

int RunScenesTo(int lastScene);
// The scenes from the first to lastScene in order, each while the previous one returned
// 1; that value of the last one run (1: lastScene's last cue passed).

void RestartShowView();
// The show's view as start-up leaves it for the first scene, again: both buffers black,
// the band, the first projection, and the GL state the scenes change back at its start.

void EndShow();
// Stops and frees the audio and closes the window (display restored).

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The show window's procedure: set-up on WM_CREATE, key table, close handling.

void ResizeViewport(int32_t width, int32_t height);
// Replaces the projection with a 45-degree perspective of aspect width / height.

void ReportAudioError(const char* text);
// Shows text with the audio library's last error code in an "Error" box.
