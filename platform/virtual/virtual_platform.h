// Driver side of the headless platform backend: an offscreen GL context, a
// millisecond clock the driver sets, scripted keys and messages, recorded
// message boxes, and a hook that receives every presented frame.
//
// GL is Mesa's software renderer (llvmpipe) through EGL without a window system. Each
// context draws into a frame of the output's size (the show's own frame, show_output.h,
// unless the driver sets another, see VirtualSetOutput) with 8-bit RGB and a depth
// buffer of at least 16 bits, single-buffered: what SwapBuffers presents stays readable
// until the next frame is drawn. Each wglCreateContext makes a fresh context, so every
// run starts from GL's defaults. (The GL-less variant of the backend has contexts but no frames: every
// frame reads black.)
// The window procedure runs synchronously inside CreateWindowExA (WM_CREATE),
// ShowWindow (WM_SHOWWINDOW, then WM_SIZE on the first showing), SendMessageA and
// DispatchMessageA. GetMessageA never waits: with nothing queued it returns WM_NULL.
#pragma once

#include "show_output.h"
#include "win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

void VirtualReset();
// Forgets windows, classes, queued messages, boxes, the hook, injected failures and the
// display mode, deletes contexts still alive, and sets the clock to 0. The offscreen
// display and surface are kept for reuse, so a new context costs milliseconds. Handles
// from before the reset stay safe to pass: they name dead windows.

void VirtualSetTickCount(DWORD milliseconds);
// GetTickCount() returns this value until it is set again.

void VirtualKeyDown(int virtualKey);
void VirtualKeyUp(int virtualKey);
// Queue WM_KEYDOWN / WM_KEYUP for the show window, as a key press would.
void VirtualSysKeyDown(int virtualKey);
// Queues WM_SYSKEYDOWN (a key held with Alt). Its default handling turns Alt+F4 into
// WM_SYSCOMMAND SC_CLOSE, as a desktop does.
void VirtualPostMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Queues any message for the show window (WM_SYSCOMMAND, WM_CLOSE, ...).

struct VirtualMessageBox {
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<VirtualMessageBox>& VirtualMessageBoxes();
// Every box shown since the reset, in order (also written to stderr unless quiet).
void VirtualSetQuiet(bool quiet);
// When quiet, message boxes are recorded but not written to stderr.

using VirtualPresentHook = std::function<void(uint64_t frameIndex)>;
void VirtualSetPresentHook(VirtualPresentHook hook);
// Called inside every SwapBuffers with the frame still readable in the back buffer;
// frameIndex counts presents since the reset, from 0. The hook may set the clock,
// the audio position or keys for the next frame.
uint64_t VirtualPresentCount();

using VirtualSleepHook = std::function<void(DWORD milliseconds)>;
void VirtualSetSleepHook(VirtualSleepHook hook);
// Sleep moves the clock on by its milliseconds, then calls the hook, which may script
// keys or messages (a paused show waits this way).

void VirtualSetOutput(int width, int height, int samples = 1);
// The frame the show is drawn into: width x height pixels, with that many samples per
// pixel when more than 1 (2, 4 or 8, resolved at every present). Takes effect at once
// for a current context (between frames: from the next frame on, the bars black
// again) and for every context made current later; the show's pixel units follow
// (show_output.h). VirtualReset returns to the show's own 640x480, one sample.
int VirtualOutputWidth();
int VirtualOutputHeight();
// The size of the frame VirtualReadFrame reads.
int VirtualOutputSamples();
// The samples per pixel of the current context's frame: as set, or as many as the
// renderer offers when it offers fewer; 1 with no context current.
void VirtualSetSampleNotice(bool shown);
// Whether offering fewer samples than asked is said on stderr (it is by default); a
// driver that reports it itself turns it off.
void VirtualReadFrame(uint8_t* rgb);
// Reads the whole frame as RGB, VirtualOutputWidth() x VirtualOutputHeight(), bottom row
// first (glReadPixels order), rows packed. With no context current, the frame the last
// deleted context had presented.

struct VirtualWindowState {
    bool exists;
    bool visible;
    bool focused;
    std::string title;
    std::string className;
    UINT classStyle;
    DWORD style;
    int x, y, width, height;
    bool displaySwitchedWhenShown; // the display mode was switched when it first showed
};
VirtualWindowState VirtualWindow();
// The most recently created window.

bool VirtualDisplaySwitched();
// True between a successful ChangeDisplaySettingsA(mode) and the restoring NULL call.
int VirtualDisplaySwitchCount();
int VirtualDisplayRestoreCount();
// How often the mode was switched and restored since the reset.
const std::vector<PIXELFORMATDESCRIPTOR>& VirtualPixelFormatRequests();
// The descriptors passed to ChoosePixelFormat and SetPixelFormat since the reset, in
// call order, as passed.
bool VirtualCursorHidden();
bool VirtualContextCurrent();
// A GL context is current on this thread.
int VirtualLiveContextCount();
// Contexts created and not yet deleted.
int VirtualGetDcCount();
// GetDC calls since the reset. Each scene routine calls it once, on its first run, so
// a driver running the show once per process sees every scene begin.

enum class VirtualFailure {
    RegisterClass,
    CreateWindow,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent
};
void VirtualFailNext(VirtualFailure failure);
// The next call of that operation fails, as a broken driver or system would make it.
