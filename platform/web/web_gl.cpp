// The browser backend's GL: the one pixel format, WebGL 2 contexts on the page's canvas
// with the fixed-function layer over each, and presenting, which yields to the browser
// until its next animation frame (or, on the virtual timeline, at once).
#include "web_platform.h"

#include "fixed_gl.h"
#include "gles_functions.h"
#include "show_output.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>

namespace {

HGLRC g_current;
bool g_tableLoaded;

// Waits for the browser's next frame: the show's loop yields here, so the page stays
// alive and frames are paced by the display.
EM_ASYNC_JS(void, WaitForNextFrame, (int virtualTimeline), {
    await Module.vorlak.nextFrame(virtualTimeline != 0);
});

// The canvas's drawing buffer is the output; the page sizes it to its place on screen.
EM_JS(int, PageOutputWidth, (), { return Module.vorlak.outputWidth(); });
EM_JS(int, PageOutputHeight, (), { return Module.vorlak.outputHeight(); });
EM_JS(void, PageFramePresented, (double frame), { Module.vorlak.framePresented(frame); });

void FollowCanvasSize()
{
    int width = 0, height = 0;
    emscripten_get_canvas_element_size("#canvas", &width, &height);
    const int wanted = PageOutputWidth(), wantedHeight = PageOutputHeight();
    if (wanted > 0 && wantedHeight > 0 && (wanted != width || wantedHeight != height)) {
        // A new size clears the canvas: the bars are black again.
        emscripten_set_canvas_element_size("#canvas", wanted, wantedHeight);
        width = wanted;
        height = wantedHeight;
    }
    SetShowOutputSize(width, height);
}

} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    return CoreWindowOfDc(dc) && format ? 1 : 0;
}

BOOL SetPixelFormat(HDC dc, int formatIndex, const PIXELFORMATDESCRIPTOR* format)
{
    if (!CoreWindowOfDc(dc) || formatIndex != 1 || (dc->pixelFormat != 0 && dc->pixelFormat != formatIndex))
        return FALSE;
    dc->pixelFormat = formatIndex;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!CoreWindowOfDc(dc) || dc->pixelFormat == 0)
        return NULL;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE; // the show's clear alpha of 0 must not show the page through
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_TRUE; // shot.tga reads the frame shown last
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = emscripten_webgl_create_context("#canvas", &attributes);
    if (webgl <= 0) {
        std::fprintf(stderr, "browser platform: no WebGL 2 context (%d)\n", static_cast<int>(webgl));
        return NULL;
    }
    if (!g_tableLoaded)
        g_tableLoaded = GlesLoadBrowser();
    return new VqGlContextRecord{static_cast<int>(webgl), FfCreateContext(), true};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!context) {
        FfMakeCurrent(nullptr);
        g_current = nullptr;
        return TRUE;
    }
    if (!context->alive || !dc || emscripten_webgl_make_context_current(context->webgl) != EMSCRIPTEN_RESULT_SUCCESS)
        return FALSE;
    FfMakeCurrent(static_cast<FfContext*>(context->layer));
    g_current = context;
    FollowCanvasSize();
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!context || !context->alive)
        return FALSE;
    if (g_current == context)
        wglMakeCurrent(NULL, NULL);
    FfDestroyContext(static_cast<FfContext*>(context->layer));
    emscripten_webgl_destroy_context(context->webgl);
    context->alive = false;
    return TRUE;
}

BOOL SwapBuffers(HDC dc)
{
    if (!g_current)
        return FALSE;
    PageFramePresented(static_cast<double>(WebTimelineFrame()));
    WebFramePresented();
    WaitForNextFrame(WebVirtualTimeline());
    FollowCanvasSize();
    return TRUE;
}
