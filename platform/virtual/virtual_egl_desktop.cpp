// Headless contexts of desktop GL: Mesa draws the show's GL 1.1 calls itself.
#include "virtual_egl_kind.h"

const VirtualEglKind& VirtualEglKindInUse()
{
    static const VirtualEglKind kind = {EGL_OPENGL_API, EGL_OPENGL_BIT, nullptr, true};
    return kind;
}

bool VirtualEglStarted()
{
    return true;
}

void VirtualEglCreated(VqGlContextRecord*) {}

void VirtualEglBound(VqGlContextRecord*) {}

void VirtualEglDeleted(VqGlContextRecord*) {}
