// What the files of the SDL windowing backend share: its own part of a window, its GL
// context record, and the few calls one file makes into another.
#pragma once

#include "frame_pacing.h"
#include "offscreen_frame.h"
#include "platform_core.h"

#include <SDL.h>

struct VqBackendWindow {
    SDL_Window* sdlWindow; // made by SetPixelFormat, when the GL visual is known
    bool framed; // draws into an offscreen frame presented scaled (emulated display mode,
                 // or a display other than the switched mode)
};

struct VqGlContextRecord {
    SDL_GLContext context;
    HWND window;
    bool vsyncRequested;
    bool swapWaits;   // the swap interval could be set: presenting waits for the display
    FramePacer pacer; // where it does not, or at --fps-cap
    bool frameFailed;
    OffscreenFrame frame; // drawFrame 0 while there is none
};

void SdlReportError(const char* what);
// Writes what failed and SDL's reason to stderr; the backend's one failure report.
bool SdlEnsureVideo();
// Starts SDL's video and events once; false (reported) when there is no display.
HWND SdlWindowFromSdlId(Uint32 windowId);
// The live window whose SDL window has this id; NULL if none.
void SdlAttachWindow(HWND window);
// Lets SdlWindowFromSdlId find the window by its SDL window, once that is made.
void SdlInstallCloseSignals();
// From now on SIGINT and SIGTERM post WM_CLOSE to the main window at the next pump.
int SdlCloseSignal();
// The last SIGINT or SIGTERM that came since then; 0 when none did.

HGLRC SdlCurrentContext();
// The context made current through wglMakeCurrent, NULL when none.
bool SdlEnsureFrame();
// Makes sure the current context draws into its window's offscreen frame, of the size
// the display asks, when the window is framed; false when the frame is needed and
// cannot be made.

bool SdlSuspendDisplayMode();
// Leaves a switched or emulated display mode for a while (a message box must be seen);
// true when there was one to leave.
void SdlResumeDisplayMode();
// Enters the display mode again after SdlSuspendDisplayMode returned true.
