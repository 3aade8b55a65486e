// The platform core: the part of the windowing layer that every backend does the same
// way, written once. It owns window classes, windows and their device contexts, the
// message queue and its order, dispatch to the window procedure, the default window
// procedure's rules, the key-message rules, the cursor count and the focus, and it
// checks every handle it is given. Each backend links it and supplies the rest of
// win32.h (message boxes, display mode, pixel format and GL context, presenting, the
// clock) and the Backend* functions below.
//
// The seam, for a backend:
//   - Events in: call CorePostKey / CorePostMessage, from BackendCollectInput (polled
//     whenever the show pumps messages) or from the backend's own event callbacks;
//     they are delivered in the order posted, the quit message only after them.
//   - Windows: the core makes the HWND records; a backend keeps its own part of a
//     window behind window->backend (a VqBackendWindow it defines, or none) and learns
//     of creation, showing, focus and destruction through the Backend* calls.
//   - Time: messages are stamped with the backend's GetTickCount().
//   - Waiting: GetMessageA asks BackendWaitForInput when the queue is empty; a backend
//     that cannot block (the headless one, a browser's) returns false and the caller
//     gets WM_NULL. A backend whose events arrive by callback posts them there and
//     leaves BackendCollectInput empty.
#pragma once

#include "win32.h"

#include <string>

struct VqBackendWindow; // a backend's own part of a window; each backend defines its own

struct VqDeviceContextRecord {
    HWND window;
    int pixelFormat; // 0 until the backend's SetPixelFormat fixes it
    bool released;
};

struct VqWindowRecord {
    std::string className;
    std::string title;
    UINT classStyle;
    DWORD style;
    int x, y, width, height;
    WNDPROC procedure;
    bool live;        // from creation until WM_CLOSE's default handling or a reset
    bool visible;
    bool shownBefore; // the first showing has sent WM_SIZE
    VqDeviceContextRecord dc;
    VqBackendWindow* backend; // set by BackendCreateWindow where the backend has a part
};

// --- What the core offers a backend ----------------------------------------------------

void CorePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (NULL allowed), stamped with GetTickCount().
void CorePostKey(HWND window, int virtualKey, bool down, bool repeat, bool altHeld, bool ctrlHeld);
// Queues the message a key press or release makes: WM_KEYDOWN / WM_KEYUP, or
// WM_SYSKEYDOWN / WM_SYSKEYUP for a system key, with KeyMessageLParam's bits. A key
// without a virtual-key code (0) is dropped.
bool CoreIsSystemKey(int virtualKey, bool altHeld, bool ctrlHeld);
// Alt itself, F10, or any key while Alt is held without Ctrl (Ctrl+Alt, as AltGr sends
// it, stays an ordinary key).
LPARAM KeyMessageLParam(bool down, bool repeat, bool altHeld);
// The lParam of a key message: repeat count 1, the Alt context bit (29), the previous
// state bit (30, set on repeats and releases) and the transition bit (31, releases).
bool CoreIsLiveWindow(HWND window);
// The handle is a window the core made and it has not been destroyed.
HWND CoreWindowOfDc(HDC dc);
// The live window whose device context dc is; NULL otherwise.
HWND CoreMainWindow();
// The first live window, where input with no window of its own goes; NULL if none.
int CoreGetDcCount();
// GetDC calls since the reset, on live windows or not.
void CoreReset();
// Forgets classes, windows (their handles stay safe to pass: they name dead windows),
// queued messages, the quit message, the focus, the cursor count and the GetDC count.

// --- What a backend must provide -----------------------------------------------------------

bool BackendRegisterClass(const WNDCLASSA* windowClass);
// The backend's say on a new, valid class; false refuses it (RegisterClassA gives 0).
bool BackendCreateWindow(HWND window);
// A new window record, before WM_CREATE; false refuses the window (CreateWindowExA gives
// NULL and no message is sent).
void BackendDestroyWindow(HWND window);
// The window is no longer live (default WM_CLOSE handling, or WM_CREATE returned -1):
// release the backend's part of it.
void BackendShowWindow(HWND window);
// window->visible has changed.
void BackendSetFocus(HWND window);
// The live window now has the keyboard focus.
void BackendShowCursor(bool shown);
// After every ShowCursor call: whether the cursor now shows (display count 0 or more).
void BackendCollectInput();
// Moves whatever the system has delivered into the queue; called before every look.
bool BackendWaitForInput();
// GetMessageA found nothing: waits a while for input; false when nothing can arrive by
// waiting, and GetMessageA then returns WM_NULL instead of waiting.
