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
// The context kind's own part of VirtualResetGl.
void VirtualPresent();
// Counts a present and hands it to the hook; SwapBuffers calls it once the frame is
// complete.
void VirtualResetWindows();
// Forgets classes, windows, messages, boxes, the display mode and the cursor.
