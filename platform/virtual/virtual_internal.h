// State shared by the files of the headless platform backend.
#pragma once

#include "platform_core.h"
#include "virtual_platform.h"

// The backend's own part of a window.
struct VqBackendWindow {
    bool displaySwitchedWhenShown; // the display mode was switched when it first showed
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
// forgets the present hook, the present count and the pixel-format requests.
void VirtualResetContexts();
// Deletes the contexts still alive, unbinds, and returns the output to 640x480.
HGLRC VirtualCurrentContext();
// The context made current, NULL when none.
void VirtualPresent();
// Counts a present and hands it to the hook; SwapBuffers calls it once the frame is
// complete.
void VirtualResetWindows();
// Forgets classes, windows, messages, boxes, the display mode and the cursor.

// What each kind of context supplies (virtual_context_egl.cpp or virtual_context_null.cpp)
// to the records of virtual_contexts.cpp.
bool VirtualGlCreate(HGLRC context);
// The GL behind a new record, in context->context; false when none can be made.
bool VirtualGlBind(HGLRC context);
// Makes the context current, drawing into a frame of the output's size; NULL unbinds.
// False on failure.
void VirtualGlRelease(HGLRC context);
// The current context is about to be deleted: keeps what it presented for reading.
void VirtualGlDestroy(HGLRC context);
// Deletes the GL behind the record.
void VirtualGlPresent(HGLRC context);
// Completes the current context's frame before it is presented.
void VirtualGlReset();
// Every context is gone: the output back to the show's own 640x480, the kept frame black.
