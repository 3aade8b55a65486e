// Window classes and windows on SDL2: the handle is our own record, whose SDL window
// is made later, when the pixel format is set.
#include "sdl_platform.h"

#include <cstdio>
#include <cstring>
#include <vector>

struct VqInstanceRecord {
    int unused;
};
struct VqCursorRecord {
    int unused;
};

namespace {

struct WindowClass {
    std::string name;
    WNDCLASSA definition;
};

std::vector<WindowClass> g_classes;
std::vector<HWND> g_windows;
VqInstanceRecord g_instance;
VqCursorRecord g_arrowCursor;
int g_cursorCount; // the cursor shows while this is 0 or more
HWND g_focus;

const WindowClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (const WindowClass& windowClass : g_classes) {
        if (windowClass.name == name)
            return &windowClass;
    }
    return nullptr;
}

void ApplyCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

HWND NewWindowRecord(const WindowClass& windowClass, LPCSTR title, DWORD style, int x, int y,
                     int width, int height)
{
    HWND window = new VqWindowRecord{};
    window->procedure = windowClass.definition.lpfnWndProc;
    window->title = title ? title : "";
    window->style = style;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->dc = VqDeviceContextRecord{window, false};
    g_windows.push_back(window);
    return window;
}

} // namespace

void SdlReportError(const char* what)
{
    std::fprintf(stderr, "vorlak: %s: %s\n", what, SDL_GetError());
}

bool SdlEnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // SIGINT and SIGTERM are ours (they close the window), not SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SdlReportError("cannot open the display");
        return false;
    }
    // With no display SDL falls back to drivers nobody can see; only asked for are they used.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display (DISPLAY or WAYLAND_DISPLAY is not set)");
        SdlReportError("cannot open the display");
        return false;
    }
    ApplyCursor();
    return true;
}

bool SdlIsLiveWindow(HWND window)
{
    if (!window)
        return false;
    for (HWND known : g_windows) {
        if (known == window)
            return !window->destroyed;
    }
    return false;
}

HWND SdlMainWindow()
{
    for (HWND window : g_windows) {
        if (!window->destroyed)
            return window;
    }
    return NULL;
}

HWND SdlWindowFromSdlId(Uint32 windowId)
{
    for (HWND window : g_windows) {
        if (!window->destroyed && window->sdlWindow && SDL_GetWindowID(window->sdlWindow) == windowId)
            return window;
    }
    return NULL;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    if (FindClass(windowClass->lpszClassName))
        return 0;
    g_classes.push_back(WindowClass{windowClass->lpszClassName, *windowClass});
    return static_cast<ATOM>(0xC000 + g_classes.size() - 1);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return &g_arrowCursor;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param)
{
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass || width <= 0 || height <= 0)
        return NULL;
    HWND window = NewWindowRecord(*windowClass, title, style, x, y, width, height);
    SdlInstallCloseSignals();
    if (window->procedure(window, WM_CREATE, 0, 0) == -1) {
        window->destroyed = true;
        if (window->sdlWindow)
            SDL_DestroyWindow(window->sdlWindow);
        window->sdlWindow = nullptr;
        return NULL;
    }
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!SdlIsLiveWindow(window))
        return FALSE;
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    window->visible = command != SW_HIDE;
    if (window->sdlWindow) {
        if (window->visible)
            SDL_ShowWindow(window->sdlWindow);
        else
            SDL_HideWindow(window->sdlWindow);
    }
    // The first show tells the procedure the client size, as a new window learns it.
    if (window->visible && !window->shownBefore) {
        window->shownBefore = true;
        SendMessageA(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    return SdlIsLiveWindow(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window)
{
    const HWND previous = SdlIsLiveWindow(g_focus) ? g_focus : NULL;
    if (!SdlIsLiveWindow(window))
        return previous;
    g_focus = window;
    if (window->sdlWindow && window->visible) {
        SDL_RaiseWindow(window->sdlWindow);
        SDL_SetWindowInputFocus(window->sdlWindow);
    }
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!SdlIsLiveWindow(window) || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

int ShowCursor(BOOL show)
{
    g_cursorCount += show ? 1 : -1;
    ApplyCursor();
    return g_cursorCount;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return moduleName ? NULL : &g_instance;
}
