// State shared by the files of the headless platform backend.
#pragma once

#include "virtual_platform.h"

#include <EGL/egl.h>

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
    EGLContext context;
    bool alive;
};

bool VirtualTakeFailure(VirtualFailure failure);
// True (once) when the driver asked this operation to fail next.
void VirtualResetGl();
// Deletes every context still alive and unbinds; the display and surface stay.
void VirtualResetWindows();
// Forgets classes, windows, messages, boxes, the display mode and the cursor.
