// Pixel format, GL context and presenting on SDL2. A framed window (the
// emulated display mode) draws into an offscreen frame of its own size, which
// SwapBuffers scales onto the window with its aspect kept.
#include "sdl_platform.h"
#include "sdl_present.h"

#include "frame_calls.h"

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
    if (depthBits > 24)
        return GL_DEPTH_COMPONENT32;
    return depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

// Black, whatever clear colour, mask and scissor the show has set.
void ClearBoundToBlack()
{
    GLfloat clearColour[4];
    GLboolean colourMask[4];
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void DeleteFrame(HGLRC context)
{
    g_fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
    g_fb.deleteFramebuffers(1, &context->frameBuffer);
    g_fb.deleteRenderbuffers(1, &context->colourBuffer);
    g_fb.deleteRenderbuffers(1, &context->depthBuffer);
    context->frameBuffer = context->colourBuffer = context->depthBuffer = 0;
}

bool CreateFrame(HGLRC context)
{
    const HWND window = context->window;
    if (!LoadFramebufferCalls())
        return false;
    g_fb.genRenderbuffers(1, &context->colourBuffer);
    g_fb.bindRenderbuffer(GL_RENDERBUFFER, context->colourBuffer);
    g_fb.renderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGB8, window->width, window->height);
    g_fb.genRenderbuffers(1, &context->depthBuffer);
    g_fb.bindRenderbuffer(GL_RENDERBUFFER, context->depthBuffer);
    g_fb.renderbufferStorageMultisample(GL_RENDERBUFFER, 0, FrameDepthFormat(), window->width, window->height);
    g_fb.bindRenderbuffer(GL_RENDERBUFFER, 0);
    g_fb.genFramebuffers(1, &context->frameBuffer);
    g_fb.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
    g_fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 context->colourBuffer);
    g_fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 context->depthBuffer);
    if (g_fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DeleteFrame(context);
        return false;
    }
    ClearBoundToBlack();
    return true;
}

// Scales the frame onto the whole window, black around it; the frame stays bound for
// reading and drawing.
void PresentFrame(HGLRC context)
{
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GL_GetDrawableSize(context->window->backend->sdlWindow, &outputWidth, &outputHeight);
    const FrameRect target =
        LetterboxRect(context->window->width, context->window->height, outputWidth, outputHeight);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    g_fb.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    ClearBoundToBlack();
    glDisable(GL_SCISSOR_TEST);
    g_fb.blitFramebuffer(0, 0, context->window->width, context->window->height, target.x, target.y,
                         target.x + target.width, target.y + target.height, GL_COLOR_BUFFER_BIT,
                         GL_LINEAR);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    SDL_GL_SwapWindow(context->window->backend->sdlWindow);
    g_fb.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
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
    if (!g_current || !g_current->window->backend->framed || g_current->frameBuffer != 0)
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
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (window->style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    window->backend->sdlWindow = SDL_CreateWindow(window->title.c_str(), window->x, window->y,
                                         window->width, window->height, flags);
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
    HGLRC record = new VqGlContextRecord{context, window, false, false, 0, 0, 0};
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
        SDL_GL_SetSwapInterval(1);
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

BOOL SwapBuffers(HDC dc)
{
    const HWND window = dc ? dc->window : NULL;
    if (!g_current || !window || g_current->window != window || !window->backend->sdlWindow)
        return FALSE;
    if (g_current->frameBuffer != 0)
        PresentFrame(g_current);
    else
        SDL_GL_SwapWindow(window->backend->sdlWindow);
    return TRUE;
}
