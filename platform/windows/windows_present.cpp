// The Windows build's presentation layer: the show's frame off screen, presented into a
// window of the display's choosing, while the show keeps seeing its own 640x480 window.
#include "windows_present.h"

#include "windows_call_log.h"

#include "call_text.h" // after windows.h, whose names it uses
#include "frame_pacing.h"
#include "offscreen_frame.h"
#include "show_display.h"
#include "show_output.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

HWND g_window;             // the show's window, when the layer made it otherwise
WNDPROC g_showProcedure;   // its own procedure, behind the layer's
FrameCalls g_gl;
bool g_glTried, g_glLoaded;
OffscreenFrame g_frame;
HGLRC g_frameContext;      // the context the frame belongs to

bool OtherDisplay()
{
    return CurrentShowDisplay().kind != ShowDisplayKind::SwitchedMode;
}

bool Framed()
{
    return !ShowDisplayIsDefault();
}

// GL 1.1's own calls are opengl32's exports; the rest come from the driver.
void* LookUp(const char* name)
{
    const PROC found = wglGetProcAddress(name);
    const auto address = reinterpret_cast<INT_PTR>(found);
    if (found && address != 1 && address != 2 && address != 3 && address != -1)
        return reinterpret_cast<void*>(found);
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
}

bool LoadCalls()
{
    if (!g_glTried) {
        g_glTried = true;
        g_glLoaded = LoadFrameCalls(&g_gl, LookUp);
        if (!g_glLoaded)
            std::fprintf(stderr, "vorlak: no offscreen frame (framebuffer objects unavailable)\n");
    }
    return g_glLoaded;
}

void ClientSize(HWND window, int* width, int* height)
{
    RECT rect = {0, 0, kShowFrameWidth, kShowFrameHeight};
    if (window)
        GetClientRect(window, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

// The size the frame is drawn at: 640x480 in the switched mode, the size asked for, or
// the window's client area.
void WantedFrameSize(HWND window, int* width, int* height)
{
    const ShowDisplay& display = CurrentShowDisplay();
    if (display.kind == ShowDisplayKind::FixedSize) {
        *width = display.width;
        *height = display.height;
    } else if (display.kind == ShowDisplayKind::SwitchedMode) {
        *width = kShowFrameWidth;
        *height = kShowFrameHeight;
    } else {
        ClientSize(window, width, height);
    }
}

void MakeFrame(HWND window)
{
    int width = 0, height = 0;
    WantedFrameSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    const int samples = OffscreenSamplesOffered(g_gl, CurrentShowDisplay().samples, "vorlak");
    GLint depthBits = 16;
    g_gl.getIntegerv(GL_DEPTH_BITS, &depthBits);
    if (!MakeOffscreenFrame(g_gl, &g_frame, width, height, samples, OffscreenDepthFormat(depthBits, false))) {
        std::fprintf(stderr, "vorlak: no %dx%d offscreen frame\n", width, height);
        return;
    }
    SetShowOutputSize(width, height);
}

// Moving, sizing and the like are the window's own business in a window; everything
// else the show's procedure decides, as it always has. Sizes are not the show's.
LRESULT CALLBACK LayerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        return 0;
    if (message == WM_SYSCOMMAND && CurrentShowDisplay().kind == ShowDisplayKind::Window) {
        switch (wParam & 0xFFF0) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MAXIMIZE:
        case SC_MINIMIZE:
        case SC_RESTORE:
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            break;
        }
    }
    return CallWindowProcA(g_showProcedure, window, message, wParam, lParam);
}

} // namespace

namespace {

HWND CreateShowWindow(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    if (!OtherDisplay())
        return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance,
                               parameter);
    const DWORD keep = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (CurrentShowDisplay().kind == ShowDisplayKind::Window) {
        RECT frame = {0, 0, 0, 0};
        FirstWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                        reinterpret_cast<int*>(&frame.right), reinterpret_cast<int*>(&frame.bottom));
        style = WS_OVERLAPPEDWINDOW | keep;
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        x = y = static_cast<int>(CW_USEDEFAULT);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
    } else {
        style = WS_POPUP | keep;
        x = y = 0;
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
    }
    const HWND window =
        CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
    if (window) {
        g_window = window;
        g_showProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LayerProcedure)));
    }
    return window;
}

BOOL ClientRectangle(HWND window, LPRECT rect)
{
    if (OtherDisplay() && window && window == g_window && rect) {
        *rect = RECT{0, 0, kShowFrameWidth, kShowFrameHeight};
        return TRUE;
    }
    return GetClientRect(window, rect);
}

} // namespace

// Each call is logged as the show makes it (windows_call_log.h), before the layer
// changes anything of it.
HWND ShowCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    using namespace call_text;
    const size_t line = LogCallBegin(
        "CreateWindowExA(" + Flags(exStyle, {}) + ", " + Quoted(className) + ", " + Quoted(title) + ", " +
        WindowStyleText(style) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) +
        ", " + std::to_string(height) + ", " + LogCallName("window", parent) + ", " + LogCallName("menu", menu) +
        ", " + LogCallName("instance", instance) + ", " + LogCallName("parameter", parameter) + ")");
    const HWND window =
        CreateShowWindow(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
    LogCallResult(line, LogCallName("window", window));
    return window;
}

LONG ShowChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    LogCallBegin("ChangeDisplaySettingsA(" + call_text::DisplayModeText(mode) + ", " +
                 call_text::DisplayFlagsText(flags) + ")");
    if (OtherDisplay())
        return DISP_CHANGE_SUCCESSFUL;
    return ChangeDisplaySettingsA(mode, flags);
}

BOOL ShowGetClientRect(HWND window, LPRECT rect)
{
    const size_t line = LogCallBegin("GetClientRect(" + LogCallName("window", window) + ")");
    const BOOL got = ClientRectangle(window, rect);
    if (got && rect)
        LogCallResult(line, "{" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
                                std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}");
    return got;
}

BOOL ShowWglMakeCurrent(HDC dc, HGLRC context)
{
    LogCallBegin("wglMakeCurrent(" + LogCallName("dc", dc) + ", " + LogCallName("context", context) + ")");
    const BOOL made = wglMakeCurrent(dc, context);
    if (!made || !context || !Framed() || !LoadCalls())
        return made;
    if (g_frameContext != context) {
        g_frame = OffscreenFrame{};
        g_frameContext = context;
    }
    if (!g_frame.drawFrame)
        MakeFrame(WindowFromDC(dc));
    else
        BindOffscreenFrame(g_gl, g_frame);
    return made;
}

namespace {

// The display's refresh rate, 0 where it does not say (0 and 1 mean its default).
int RefreshRate(HDC dc)
{
    const int rate = GetDeviceCaps(dc, VREFRESH);
    return rate > 1 ? rate : 0;
}

// The show asks for no swap interval here, so presenting is not known to wait.
FramePacer g_pacer;

} // namespace

BOOL ShowSwapBuffers(HDC dc)
{
    PaceFrame(&g_pacer, PacedRate(false, RefreshRate(dc)));
    if (!Framed() || !g_frame.drawFrame || wglGetCurrentContext() != g_frameContext)
        return SwapBuffers(dc);
    const HWND window = WindowFromDC(dc);
    int windowWidth = 0, windowHeight = 0;
    ClientSize(window, &windowWidth, &windowHeight);
    PresentOffscreenFrame(g_gl, g_frame, CurrentShowOutput(), windowWidth, windowHeight);
    const BOOL swapped = SwapBuffers(dc);
    BindOffscreenFrame(g_gl, g_frame);
    int width = 0, height = 0;
    WantedFrameSize(window, &width, &height);
    if ((width != g_frame.width || height != g_frame.height) && width > 0 && height > 0)
        MakeFrame(window);
    return swapped;
}
