// Headless GL contexts on Mesa's software renderer through EGL with no window system,
// all drawing into one 640x480 RGB pbuffer with a depth buffer.
#include "virtual_internal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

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
EGLContext g_readerContext = EGL_NO_CONTEXT;

// The backend's own GL calls go straight to the driver, never through entry points a
// program may define over GL's (a test's call recorder sees only the show's calls).
struct OwnGl {
    void(GLAPIENTRY* finish)();
    void(GLAPIENTRY* getIntegerv)(GLenum, GLint*);
    void(GLAPIENTRY* pixelStorei)(GLenum, GLint);
    void(GLAPIENTRY* readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*);
};
OwnGl g_gl;

template <typename Function>
void LookUp(Function* slot, const char* name)
{
    *slot = reinterpret_cast<Function>(eglGetProcAddress(name));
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
                             EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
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
    if (!eglBindAPI(EGL_OPENGL_API) || !PickConfig()) {
        ReportGlFailure("no 8-bit RGB desktop GL configuration");
        return false;
    }
    const EGLint size[] = {EGL_WIDTH, kVirtualFrameWidth, EGL_HEIGHT, kVirtualFrameHeight, EGL_NONE};
    g_surface = eglCreatePbufferSurface(g_display, g_config, size);
    if (g_surface == EGL_NO_SURFACE)
        ReportGlFailure("no 640x480 pbuffer");
    LookUp(&g_gl.finish, "glFinish");
    LookUp(&g_gl.getIntegerv, "glGetIntegerv");
    LookUp(&g_gl.pixelStorei, "glPixelStorei");
    LookUp(&g_gl.readPixels, "glReadPixels");
    return g_surface != EGL_NO_SURFACE;
}

void Unbind()
{
    if (g_display != EGL_NO_DISPLAY)
        eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace

bool VirtualGlCreate(void** context)
{
    if (!StartGl())
        return false;
    *context = eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, nullptr);
    if (*context == EGL_NO_CONTEXT)
        ReportGlFailure("no GL context");
    return *context != EGL_NO_CONTEXT;
}

bool VirtualGlBind(void* context)
{
    if (!context) {
        Unbind();
        return true;
    }
    return eglMakeCurrent(g_display, g_surface, g_surface, context) == EGL_TRUE;
}

void VirtualGlDestroy(void* context)
{
    eglDestroyContext(g_display, context);
}

void VirtualGlFinish()
{
    g_gl.finish();
}

void VirtualReadFrame(uint8_t* rgb)
{
    // With the show's context gone, a context of our own still reads the surface.
    const bool borrowed = !VirtualContextCurrent();
    if (borrowed) {
        if (!StartGl()) {
            std::memset(rgb, 0, kVirtualFrameWidth * kVirtualFrameHeight * 3);
            return;
        }
        if (g_readerContext == EGL_NO_CONTEXT)
            g_readerContext = eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, nullptr);
        eglMakeCurrent(g_display, g_surface, g_surface, g_readerContext);
    }
    GLint alignment = 4;
    g_gl.getIntegerv(GL_PACK_ALIGNMENT, &alignment);
    g_gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl.readPixels(0, 0, kVirtualFrameWidth, kVirtualFrameHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    g_gl.pixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (borrowed)
        Unbind();
}
