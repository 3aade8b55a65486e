// The kind of EGL context the headless backend makes, chosen when a program is linked:
// desktop GL drawn by Mesa itself (virtual_egl_desktop.cpp), or GLES 3 under the
// fixed-function layer (virtual_egl_gles.cpp).
#pragma once

#include <EGL/egl.h>

struct VqGlContextRecord;

struct VirtualEglKind {
    EGLenum api;                    // for eglBindAPI
    EGLint renderableBit;           // of the configuration
    const EGLint* contextAttributes; // for eglCreateContext
    bool depth32;                   // a 32-bit depth renderbuffer is a format of this API
};

const VirtualEglKind& VirtualEglKindInUse();
// The kind this program makes.
bool VirtualEglStarted();
// Called once the display is up; false when the GL calls the kind needs are missing.
void VirtualEglCreated(VqGlContextRecord* context);
// A context was made: the kind may keep its own state with it.
void VirtualEglBound(VqGlContextRecord* context);
// The context is current on this thread now (nullptr: none is), before its frame is set.
void VirtualEglDeleted(VqGlContextRecord* context);
// The context is gone.
