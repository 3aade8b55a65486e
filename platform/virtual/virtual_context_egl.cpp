// Headless GL contexts on Mesa's software renderer through EGL with no window system,
// of the kind the program links (virtual_egl_kind.h).
// At the show's own size every context draws into one 640x480 pbuffer, as it always
// has; at any other size, or with multisampling, into framebuffer objects of its own
// (resolved at every present). What the last context presented is read back when it
// goes.
#include "virtual_internal.h"
#include "virtual_egl_kind.h"

#include "offscreen_frame.h"
#include "show_output.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The display and surface are made once per process and kept: starting the driver
// is the slow part, a context costs a few milliseconds.
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLConfig g_config;
EGLSurface g_surface = EGL_NO_SURFACE;
bool g_glTried;

// The backend's own GL calls go straight to the driver, never through entry points a
// program may define over GL's (a test's call recorder sees only the show's calls).
struct OwnGl {
    void(GLAPIENTRY* finish)();
    void(GLAPIENTRY* pixelStorei)(GLenum, GLint);
    void(GLAPIENTRY* readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*);
};
OwnGl g_gl;
FrameCalls g_fb;

// The output every context draws into from its next frame on.
int g_outputWidth = kShowFrameWidth;
int g_outputHeight = kShowFrameHeight;
int g_outputSamples = 1;
bool g_sampleNotice = true;
GLenum g_depthFormat = GL_DEPTH_COMPONENT16;

// What the last context to go had presented, for reading after the show.
std::vector<uint8_t> g_lastFrame;
int g_lastFrameWidth = kShowFrameWidth;
int g_lastFrameHeight = kShowFrameHeight;

template <typename Function>
void LookUp(Function* slot, const char* name)
{
    *slot = reinterpret_cast<Function>(eglGetProcAddress(name));
}

void* EglLookUp(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void ReportGlFailure(const char* what)
{
    std::fprintf(stderr, "virtual platform: %s (EGL error 0x%04X)\n", what,
                 static_cast<unsigned>(eglGetError()));
}

// 8 bits per colour, no alpha, the smallest depth buffer of at least 16 bits: the
// nearest to the pixel format the show asks for.
bool PickConfig()
{
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                             VirtualEglKindInUse().renderableBit, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                             EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(g_display, wanted, configs, 64, &count))
        return false;
    for (EGLint i = 0; i < count; ++i) {
        EGLint red, green, blue, alpha, depth;
        eglGetConfigAttrib(g_display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(g_display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(g_display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(g_display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(g_display, configs[i], EGL_DEPTH_SIZE, &depth);
        if (red == 8 && green == 8 && blue == 8 && alpha == 0 && depth >= 16) {
            g_config = configs[i];
            return true;
        }
    }
    return false;
}

// Mesa's software renderer everywhere, so frames are the same on every machine; the
// environment can still choose otherwise.
bool StartGl()
{
    if (g_glTried)
        return g_surface != EGL_NO_SURFACE;
    g_glTried = true;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        g_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (g_display == EGL_NO_DISPLAY || !eglInitialize(g_display, &major, &minor)) {
        ReportGlFailure("no surfaceless EGL display");
        return false;
    }
    if (!eglBindAPI(VirtualEglKindInUse().api) || !PickConfig()) {
        ReportGlFailure("no 8-bit RGB configuration of the GL API");
        return false;
    }
    const EGLint size[] = {EGL_WIDTH, kShowFrameWidth, EGL_HEIGHT, kShowFrameHeight, EGL_NONE};
    g_surface = eglCreatePbufferSurface(g_display, g_config, size);
    if (g_surface == EGL_NO_SURFACE)
        ReportGlFailure("no 640x480 pbuffer");
    LookUp(&g_gl.finish, "glFinish");
    LookUp(&g_gl.pixelStorei, "glPixelStorei");
    LookUp(&g_gl.readPixels, "glReadPixels");
    LoadFrameCalls(&g_fb, EglLookUp);
    EGLint depthBits = 16;
    eglGetConfigAttrib(g_display, g_config, EGL_DEPTH_SIZE, &depthBits);
    g_depthFormat = OffscreenDepthFormat(depthBits, VirtualEglKindInUse().depth32);
    if (g_surface != EGL_NO_SURFACE && !VirtualEglStarted()) {
        eglDestroySurface(g_display, g_surface);
        g_surface = EGL_NO_SURFACE;
    }
    return g_surface != EGL_NO_SURFACE;
}

void Unbind()
{
    if (g_display != EGL_NO_DISPLAY)
        eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    VirtualEglBound(nullptr);
}

// The offscreen frame the record names.
OffscreenFrame FrameOf(HGLRC context)
{
    return OffscreenFrame{context->drawFrame, context->readFrame, context->colour, context->depth,
                          context->resolvedColour, context->width, context->height, context->samplesUsed};
}

void KeepFrame(HGLRC context, const OffscreenFrame& frame)
{
    context->drawFrame = frame.drawFrame;
    context->readFrame = frame.readFrame;
    context->colour = frame.colour;
    context->depth = frame.depth;
    context->resolvedColour = frame.resolvedColour;
    context->width = frame.width;
    context->height = frame.height;
    context->samplesUsed = frame.samples;
}

void DeleteFrame(HGLRC context)
{
    OffscreenFrame frame = FrameOf(context);
    DeleteOffscreenFrame(g_fb, &frame);
    KeepFrame(context, frame);
    context->samples = 0;
}

// The current context's frame at the output's size; the samples asked for are kept,
// so an output that does not change keeps its frame.
bool MakeFrame(HGLRC context)
{
    OffscreenFrame frame = FrameOf(context);
    const int samples = OffscreenSamplesOffered(g_fb, g_outputSamples, g_sampleNotice ? "virtual platform" : nullptr);
    const bool made = MakeOffscreenFrame(g_fb, &frame, g_outputWidth, g_outputHeight, samples, g_depthFormat);
    if (!made)
        std::fprintf(stderr, "virtual platform: no %dx%d frame with %d samples\n", g_outputWidth, g_outputHeight,
                     samples);
    KeepFrame(context, frame);
    context->samples = made ? g_outputSamples : 0;
    return made;
}

bool OutputIsThePbuffer()
{
    return g_outputWidth == kShowFrameWidth && g_outputHeight == kShowFrameHeight && g_outputSamples == 1;
}

// The current context draws into a frame of the output's size, and the show's pixel
// units follow it. A frame the context draws into anew starts black.
void BindFrame(HGLRC context)
{
    if (OutputIsThePbuffer()) {
        const bool wasElsewhere = context->drawFrame != 0;
        if (wasElsewhere)
            DeleteFrame(context);
        g_fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
        if (wasElsewhere)
            ClearBoundToBlack(g_fb);
        context->width = kShowFrameWidth;
        context->height = kShowFrameHeight;
        context->samples = context->samplesUsed = 1;
    } else if (!context->drawFrame || context->width != g_outputWidth ||
               context->height != g_outputHeight || context->samples != g_outputSamples) {
        MakeFrame(context);
    }
    g_fb.bindFramebuffer(GL_DRAW_FRAMEBUFFER, context->drawFrame);
    g_fb.bindFramebuffer(GL_READ_FRAMEBUFFER, context->readFrame);
    SetShowOutputSize(g_outputWidth, g_outputHeight);
}

// Read as RGBA bytes, the one format every GL API reads back, and packed to RGB.
void ReadBoundFrame(uint8_t* rgb, int width, int height)
{
    GLint alignment = 4;
    g_fb.getIntegerv(GL_PACK_ALIGNMENT, &alignment);
    g_gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    g_gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    g_gl.pixelStorei(GL_PACK_ALIGNMENT, alignment);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        std::memcpy(rgb + i * 3, rgba.data() + i * 4, 3);
}

// What the context presented last, kept for reading once it is gone.
void KeepLastFrame(HGLRC context)
{
    if (context->width <= 0 || context->height <= 0)
        return;
    g_lastFrameWidth = context->width;
    g_lastFrameHeight = context->height;
    g_lastFrame.assign(static_cast<size_t>(context->width) * context->height * 3, 0);
    ReadBoundFrame(g_lastFrame.data(), context->width, context->height);
}

} // namespace

// --- The context records' calls (virtual_contexts.cpp) ------------------------------------

bool VirtualGlCreate(HGLRC context)
{
    if (!StartGl())
        return false;
    context->context =
        eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, VirtualEglKindInUse().contextAttributes);
    if (context->context == EGL_NO_CONTEXT) {
        ReportGlFailure("no GL context");
        return false;
    }
    VirtualEglCreated(context);
    return true;
}

bool VirtualGlBind(HGLRC context)
{
    if (!context) {
        Unbind();
        return true;
    }
    if (!eglMakeCurrent(g_display, g_surface, g_surface, context->context))
        return false;
    VirtualEglBound(context);
    BindFrame(context);
    return true;
}

void VirtualGlRelease(HGLRC context)
{
    KeepLastFrame(context);
}

void VirtualGlDestroy(HGLRC context)
{
    eglDestroyContext(g_display, context->context);
    VirtualEglDeleted(context);
}

void VirtualGlPresent(HGLRC context)
{
    ResolveOffscreenBand(g_fb, FrameOf(context), CurrentShowOutput());
    g_gl.finish();
}

void VirtualGlReset()
{
    g_outputWidth = kShowFrameWidth;
    g_outputHeight = kShowFrameHeight;
    g_outputSamples = 1;
    g_lastFrame.assign(static_cast<size_t>(kShowFrameWidth) * kShowFrameHeight * 3, 0);
    g_lastFrameWidth = kShowFrameWidth;
    g_lastFrameHeight = kShowFrameHeight;
    ResetShowOutput();
}

// --- Driver side -----------------------------------------------------------------------

void VirtualSetOutput(int width, int height, int samples)
{
    g_outputWidth = width > 0 ? width : 1;
    g_outputHeight = height > 0 ? height : 1;
    g_outputSamples = samples > 1 ? samples : 1;
    if (const HGLRC current = VirtualCurrentContext())
        BindFrame(current);
}

int VirtualOutputWidth()
{
    const HGLRC current = VirtualCurrentContext();
    return current ? current->width : g_lastFrameWidth;
}

int VirtualOutputHeight()
{
    const HGLRC current = VirtualCurrentContext();
    return current ? current->height : g_lastFrameHeight;
}

void VirtualSetSampleNotice(bool shown)
{
    g_sampleNotice = shown;
}

int VirtualOutputSamples()
{
    const HGLRC current = VirtualCurrentContext();
    return current ? current->samplesUsed : 1;
}

void VirtualReadFrame(uint8_t* rgb)
{
    if (const HGLRC current = VirtualCurrentContext()) {
        ReadBoundFrame(rgb, current->width, current->height);
        return;
    }
    std::memcpy(rgb, g_lastFrame.data(), g_lastFrame.size());
}
