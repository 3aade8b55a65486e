// State shared by the files of the headless platform backend.
#pragma once

#include "platform_core.h"
#include "virtual_platform.h"

struct VqGlContextRecord {
    void* context; // the GL behind it, where there is one
    bool alive;
};

bool VirtualTakeFailure(VirtualFailure failure);
// True (once) when the driver asked this operation to fail next.
void VirtualResetGl();
// Deletes every context still alive and unbinds; the display and surface stay. Also
// forgets the present hook and the present count.
void VirtualResetContexts();
// Deletes the contexts still alive and unbinds.

// What each kind of context supplies (virtual_context_egl.cpp or virtual_context_null.cpp).
bool VirtualGlCreate(void** context);
// A new GL context in *context (nullptr where there is no GL); false when none can be made.
bool VirtualGlBind(void* context);
// Makes the context current on this thread, or unbinds with nullptr; false on failure.
void VirtualGlDestroy(void* context);
// Deletes a context VirtualGlCreate made.
void VirtualGlFinish();
// Waits until the frame is drawn, before it is presented.
void VirtualPresent();
// Counts a present and hands it to the hook; SwapBuffers calls it once the frame is
// complete.
void VirtualResetWindows();
// Forgets classes, windows, messages, boxes, the display mode and the cursor.
