// Pixel format, GL context and presenting on SDL2. A framed window (the emulated display
// mode, or any display the command line chose other than the switched mode) draws into
// an offscreen frame, which SwapBuffers scales onto the window with its aspect kept: the
// show's own 640x480 in the emulated mode, the window's or the desktop's size, or the
// size asked for. The frame follows the window's size between frames.
#include "sdl_platform.h"

#include "show_display.h"
#include "show_output.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<HGLRC> g_contexts;
HGLRC g_current;

FrameCalls g_fb;

void* SdlLookUp(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

// Framebuffer objects come with GL 3.0 or ARB_framebuffer_object; Mesa has both.
bool LoadFramebufferCalls()
{
    return SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") && LoadFrameCalls(&g_fb, SdlLookUp);
}

bool IsLiveContext(HGLRC context)
{
    for (HGLRC known : g_contexts) {
        if (known == context)
            return true;
    }
    return false;
}

// The depth format of the window's own buffer, so drawing behaves the same framed or not.
GLenum FrameDepthFormat()
{
    int depthBits = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    return OffscreenDepthFormat(depthBits, true);
}

// The size the frame is drawn at: the window's own (640x480) in the emulated mode, the
// size asked for, or what the window shows.
void WantedFrameSize(HWND window, int* width, int* height)
{
    const ShowDisplay& display = CurrentShowDisplay();
    if (display.kind == ShowDisplayKind::FixedSize) {
        *width = display.width;
        *height = display.height;
    } else if (display.kind == ShowDisplayKind::SwitchedMode) {
        *width = window->width;
        *height = window->height;
    } else {
        SDL_GL_GetDrawableSize(window->backend->sdlWindow, width, height);
    }
}

bool CreateFrame(HGLRC context)
{
    if (!LoadFramebufferCalls())
        return false;
    int width = 0, height = 0;
    WantedFrameSize(context->window, &width, &height);
    const int samples = OffscreenSamplesOffered(g_fb, CurrentShowDisplay().samples, "vorlak");
    if (!MakeOffscreenFrame(g_fb, &context->frame, width, height, samples, FrameDepthFormat()))
        return false;
    SetShowOutputSize(width, height);
    return true;
}

// Between frames: a window that changed its size gets a frame of the new size, black,
// and the show's pixel units follow it.
void FollowWindowSize(HGLRC context)
{
    int width = 0, height = 0;
    WantedFrameSize(context->window, &width, &height);
    if ((width != context->frame.width || height != context->frame.height) && width > 0 && height > 0)
        CreateFrame(context);
}

// Scales the frame onto the whole window, black around it; the frame stays bound for
// reading and drawing.
void PresentFrame(HGLRC context)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(context->window->backend->sdlWindow, &windowWidth, &windowHeight);
    PresentOffscreenFrame(g_fb, context->frame, CurrentShowOutput(), windowWidth, windowHeight);
    SDL_GL_SwapWindow(context->window->backend->sdlWindow);
    BindOffscreenFrame(g_fb, context->frame);
    FollowWindowSize(context);
}

// A window's first size on the desktop (show_output.h); unchanged where the desktop's
// usable area is unknown.
void DesktopWindowSize(int* width, int* height)
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return;
    FirstWindowSize(usable.w, usable.h, width, height);
}

void ApplyPixelFormat(const PIXELFORMATDESCRIPTOR* format)
{
    SDL_GL_ResetAttributes();
    const int channelBits = format->cRedBits ? format->cRedBits : format->cColorBits / 3;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (format->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format->cGreenBits ? format->cGreenBits : channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format->cBlueBits ? format->cBlueBits : channelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format->cAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format->cDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format->cStencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, format->cAccumRedBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, format->cAccumGreenBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, format->cAccumBlueBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, format->cAccumAlphaBits);
}

} // namespace

HGLRC SdlCurrentContext()
{
    return g_current;
}

bool SdlEnsureFrame()
{
    if (!g_current || !g_current->window->backend->framed || g_current->frame.drawFrame != 0)
        return true;
    if (g_current->frameFailed)
        return false;
    if (!CreateFrame(g_current)) {
        g_current->frameFailed = true;
        std::fprintf(stderr, "vorlak: no offscreen frame (framebuffer objects unavailable)\n");
        return false;
    }
    return true;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    // One format: a GL window with at least the bits asked for.
    return CoreWindowOfDc(dc) && format ? 1 : 0;
}

BOOL SetPixelFormat(HDC dc, int formatIndex, const PIXELFORMATDESCRIPTOR* format)
{
    const HWND window = CoreWindowOfDc(dc);
    if (!window || !format || formatIndex != 1)
        return FALSE;
    if (dc->pixelFormat != 0)
        return dc->pixelFormat == formatIndex ? TRUE : FALSE;
    if (!SdlEnsureVideo())
        return FALSE;
    ApplyPixelFormat(format);
    const bool inWindow = CurrentShowDisplay().kind == ShowDisplayKind::Window;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (inWindow)
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    else if (window->style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    int width = window->width, height = window->height;
    if (inWindow)
        DesktopWindowSize(&width, &height);
    const int x = inWindow ? SDL_WINDOWPOS_UNDEFINED : window->x;
    const int y = inWindow ? SDL_WINDOWPOS_UNDEFINED : window->y;
    window->backend->sdlWindow = SDL_CreateWindow(window->title.c_str(), x, y, width, height, flags);
    if (!window->backend->sdlWindow) {
        SdlReportError("cannot create the GL window");
        return FALSE;
    }
    SdlAttachWindow(window);
    dc->pixelFormat = formatIndex;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    const HWND window = CoreWindowOfDc(dc);
    if (!window || !window->backend->sdlWindow)
        return NULL;
    SDL_GLContext context = SDL_GL_CreateContext(window->backend->sdlWindow);
    if (!context) {
        SdlReportError("cannot create the GL context");
        return NULL;
    }
    // SDL makes the new context current; creating one must not change the binding.
    if (g_current)
        SDL_GL_MakeCurrent(g_current->window->backend->sdlWindow, g_current->context);
    else
        SDL_GL_MakeCurrent(window->backend->sdlWindow, nullptr);
    HGLRC record = new VqGlContextRecord{context, window, false, false, FramePacer{}, false, OffscreenFrame{}};
    // Every display but the switched 640x480 mode is drawn off screen and scaled.
    if (!ShowDisplayIsDefault())
        window->backend->framed = true;
    g_contexts.push_back(record);
    return record;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        g_current = NULL;
        return TRUE;
    }
    const HWND window = CoreWindowOfDc(dc);
    if (!IsLiveContext(context) || !window || window != context->window || !window->backend->sdlWindow)
        return FALSE;
    if (SDL_GL_MakeCurrent(window->backend->sdlWindow, context->context) != 0) {
        SdlReportError("cannot make the GL context current");
        return FALSE;
    }
    g_current = context;
    if (!context->vsyncRequested) {
        // Presenting then waits for the display instead of spinning where it can.
        context->vsyncRequested = true;
        context->swapWaits = SDL_GL_SetSwapInterval(1) == 0;
    }
    SdlEnsureFrame();
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!IsLiveContext(context))
        return FALSE;
    if (g_current == context)
        g_current = NULL;
    // The frame's buffers go with the context.
    SDL_GL_DeleteContext(context->context);
    std::erase(g_contexts, context);
    delete context;
    return TRUE;
}

// The display's refresh rate, 0 where it does not say.
int RefreshRate(SDL_Window* window)
{
    SDL_DisplayMode mode = {};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

BOOL SwapBuffers(HDC dc)
{
    const HWND window = dc ? dc->window : NULL;
    if (!g_current || !window || g_current->window != window || !window->backend->sdlWindow)
        return FALSE;
    PaceFrame(&g_current->pacer, PacedRate(g_current->swapWaits, RefreshRate(window->backend->sdlWindow)));
    if (g_current->frame.drawFrame != 0)
        PresentFrame(g_current);
    else
        SDL_GL_SwapWindow(window->backend->sdlWindow);
    FrameShown();
    return TRUE;
}
