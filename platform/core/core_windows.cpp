// Window classes, windows and their device contexts, the focus and the cursor count: the
// records behind HWND and HDC, kept for the whole process.
#include "core_internal.h"

#include <deque>
#include <memory>

// Handles here are plain pointers to records: module and cursor handles point at one shared record
// each, whose field is not read, while an HWND points at an entry of g_windows and an HDC at the
// dc inside it. A registered class is looked up by name and copied into each new window, and later
// calls check the handle against g_windows before they use the window.
struct VqInstanceRecord {
    int unused;
};

struct VqCursorRecord {
    int unused;
};

namespace {

struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC procedure;
};

// Records live for the whole process, so a handle kept from before a reset still
// points at a (dead) record rather than at freed memory.
std::deque<std::unique_ptr<VqWindowRecord>> g_windows;
std::deque<WindowClass> g_classes;
HWND g_focus;
int g_cursorCount; // the cursor shows while this is 0 or more
int g_getDcCount;
VqInstanceRecord g_instance;
VqCursorRecord g_arrowCursor;

// Names match exactly, case included. The pointer leads into g_classes, so it holds only until
// CoreResetWindows clears the list.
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

// The record starts live but hidden, before the backend has accepted it, so CreateWindowExA must
// clear live on each failure.
HWND NewWindowRecord(const WindowClass& windowClass, LPCSTR title, DWORD style, int x, int y,
                     int width, int height)
{
    g_windows.push_back(std::make_unique<VqWindowRecord>());
    HWND window = g_windows.back().get();
    *window = VqWindowRecord{windowClass.name, title ? title : "", windowClass.style, style, x, y,
                             width, height, windowClass.procedure, true, false, false,
                             VqDeviceContextRecord{nullptr, 0, false}, nullptr};
    window->dc.window = window;
    return window;
}

} // namespace

// Compares addresses before reading the record, so an unknown handle is rejected without being
// dereferenced.
bool CoreIsLiveWindow(HWND window)
{
    if (!window)
        return false;
    for (const auto& known : g_windows) {
        if (known.get() == window)
            return window->live;
    }
    return false;
}

HWND CoreWindowOfDc(HDC dc)
{
    // The last comparison rejects a copy of a device context record: only the one inside the
    // window counts.
    return dc && CoreIsLiveWindow(dc->window) && dc == &dc->window->dc ? dc->window : NULL;
}

HWND CoreMainWindow()
{
    for (const auto& window : g_windows) {
        if (window->live)
            return window.get();
    }
    return NULL;
}

int CoreGetDcCount()
{
    return g_getDcCount;
}

// The caller must have checked that the window is live. WM_DESTROY goes out first, while the
// procedure can still use the handle.
void CoreDestroyWindow(HWND window)
{
    window->procedure(window, WM_DESTROY, 0, 0);
    window->live = false;
    window->visible = false;
    BackendDestroyWindow(window);
}

void CoreResetWindows()
{
    for (const auto& window : g_windows) {
        // Windows already dead had their backend part released earlier, so only live ones are
        // passed on. No WM_DESTROY is sent here.
        if (window->live)
            BackendDestroyWindow(window.get());
        window->live = false;
    }
    g_classes.clear();
    g_focus = NULL;
    g_cursorCount = 0;
    g_getDcCount = 0;
}

// --- Window class and window --------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    // The backend is asked last, so it sees only complete classes with a new name.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        FindClass(windowClass->lpszClassName) || !BackendRegisterClass(windowClass))
        return 0;
    g_classes.push_back({windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc});
    // The first class after a reset gets 0xC001, the second 0xC002.
    return static_cast<ATOM>(0xC000 + g_classes.size());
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
    if (!BackendCreateWindow(window)) {
        // The backend refused the window, so there is no part of it to release, unlike after a
        // failed WM_CREATE below.
        window->live = false;
        return NULL;
    }
    if (window->procedure(window, WM_CREATE, 0, 0) == -1) {
        window->live = false;
        BackendDestroyWindow(window);
        return NULL;
    }
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!CoreIsLiveWindow(window))
        return FALSE;
    const bool wasVisible = window->visible;
    const bool visible = command != SW_HIDE;
    // The procedure hears of the change before visible is updated, and the backend after. Showing
    // a window that is already visible skips all three steps.
    if (visible != wasVisible) {
        window->procedure(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        window->visible = visible;
        BackendShowWindow(window);
    }
    // The first showing tells the window its client size, as a desktop does.
    if (visible && !window->shownBefore) {
        // Set before the call, so a ShowWindow made from inside the WM_SIZE handler does not send
        // it again. For 640x480 the low word is 640 and the high word 480.
        window->shownBefore = true;
        window->procedure(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    return CoreIsLiveWindow(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window)
{
    // A focus window destroyed since is reported as NULL. A dead or null argument leaves the focus
    // where it was.
    const HWND previous = CoreIsLiveWindow(g_focus) ? g_focus : NULL;
    if (CoreIsLiveWindow(window)) {
        g_focus = window;
        BackendSetFocus(window);
    }
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!CoreIsLiveWindow(window) || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

int ShowCursor(BOOL show)
{
    // Calls add up: two hides take the count from 0 to -2, and two shows are needed before the
    // cursor is back.
    g_cursorCount += show ? 1 : -1;
    BackendShowCursor(g_cursorCount >= 0);
    return g_cursorCount;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return moduleName ? NULL : &g_instance;
}

// --- Device context -------------------------------------------------------------------------

HDC GetDC(HWND window)
{
    ++g_getDcCount;
    if (!CoreIsLiveWindow(window))
        return NULL;
    // A window has one device context, so repeated GetDC calls return the same handle and a single
    // ReleaseDC releases it.
    window->dc.released = false;
    return &window->dc;
}

int ReleaseDC(HWND window, HDC dc)
{
    // A second release in a row returns 0. Liveness is not required, since a destroyed window's
    // record still exists.
    if (!window || !dc || dc != &window->dc || dc->released)
        return 0;
    dc->released = true;
    return 1;
}
