// State shared by the files of the headless platform backend.
#pragma once

#include "virtual_platform.h"

#include <string>

struct VqDeviceContextRecord;

struct VqWindowRecord {
    std::string className;
    std::string title;
    UINT classStyle;
    DWORD style;
    int x, y, width, height;
    WNDPROC procedure;
    VqDeviceContextRecord* dc;
    bool exists;
    bool visible;
    bool shownOnce;
    bool displaySwitchedWhenShown;
};

struct VqDeviceContextRecord {
    VqWindowRecord* window;
    int pixelFormat; // 0 until SetPixelFormat
    bool released;
};

struct VqInstanceRecord {
    int unused;
};

struct VqCursorRecord {
    int unused;
};

struct VqGlContextRecord {
    void* context; // the GL behind it, where there is one
    bool alive;
    // The frame it draws into (framebuffer and renderbuffer names), made on its first
    // binding and made anew when the output changes.
    unsigned drawFrame, readFrame, colour, depth, resolvedColour;
    int width, height, samples;
    int samplesUsed; // samples, or fewer when the renderer offers fewer
    void* layer; // the kind of context's own state, where it keeps one
};

bool VirtualTakeFailure(VirtualFailure failure);
// True (once) when the driver asked this operation to fail next.
void VirtualResetGl();
// Deletes every context still alive and unbinds; the display and surface stay. Also
// forgets the present hook and the present and GetDC counts.
void VirtualResetContexts();
// The context kind's own part of VirtualResetGl.
bool VirtualIsLiveDc(HDC dc);
// The device context belongs to a window that exists.
void VirtualPresent();
// Counts a present and hands it to the hook; SwapBuffers calls it once the frame is
// complete.
void VirtualResetWindows();
// Forgets classes, windows, messages, boxes, the display mode and the cursor.
