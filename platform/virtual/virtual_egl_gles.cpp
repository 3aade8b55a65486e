// Headless contexts of GLES 3, each with a context of the fixed-function layer that
// draws the show's GL 1.1 calls.
#include "virtual_egl_kind.h"

#include "fixed_gl.h"
#include "gles_functions.h"
#include "virtual_internal.h"

namespace {

void* LookUp(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace

const VirtualEglKind& VirtualEglKindInUse()
{
    static const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    static const VirtualEglKind kind = {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, attributes, false};
    return kind;
}

bool VirtualEglStarted()
{
    return GlesLoad(LookUp);
}

void VirtualEglCreated(VqGlContextRecord* context)
{
    context->layer = FfCreateContext();
}

void VirtualEglBound(VqGlContextRecord* context)
{
    FfMakeCurrent(context ? static_cast<FfContext*>(context->layer) : nullptr);
}

void VirtualEglDeleted(VqGlContextRecord* context)
{
    FfDestroyContext(static_cast<FfContext*>(context->layer));
    context->layer = nullptr;
}
