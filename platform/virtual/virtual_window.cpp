// Headless windowing: classes, windows, the message queue, scripted keys, recorded
// message boxes, the display mode, the cursor and the driver-set clock.
#include "virtual_internal.h"

#include <cstdio>
#include <deque>
#include <memory>

namespace {

struct WindowClass {
    std::string name;
    UINT style;
    WNDPROC procedure;
};

// Records live for the whole process, so a handle kept from an earlier run still
// points at a (dead) record rather than at freed memory.
std::deque<std::unique_ptr<VqWindowRecord>> g_windowRecords;
std::deque<std::unique_ptr<VqDeviceContextRecord>> g_dcRecords;

std::deque<WindowClass> g_classes;
VqWindowRecord* g_lastWindow;
VqWindowRecord* g_focusWindow;
std::deque<MSG> g_queue;
bool g_quitPosted;
int g_quitCode;
std::vector<VirtualMessageBox> g_boxes;
bool g_quiet;
DWORD g_tickCount;
bool g_displaySwitched;
int g_displaySwitchCount;
int g_displayRestoreCount;
int g_cursorCount;
bool g_failNext[static_cast<int>(VirtualFailure::MakeCurrent) + 1];

VqInstanceRecord g_instance;
VqCursorRecord g_arrowCursor;

const WindowClass* FindClass(const char* name)
{
    for (const WindowClass& windowClass : g_classes) {
        if (windowClass.name == name)
            return &windowClass;
    }
    return nullptr;
}

bool IsLive(HWND window)
{
    return window && window->exists;
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG entry = {};
    entry.hwnd = window;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    entry.time = g_tickCount;
    g_queue.push_back(entry);
}

// The quit message, as GetMessageA and PeekMessageA report it once the queue is empty.
void FillQuit(MSG* message)
{
    *message = MSG{};
    message->message = WM_QUIT;
    message->wParam = static_cast<WPARAM>(g_quitCode);
    message->time = g_tickCount;
}

} // namespace

bool VirtualTakeFailure(VirtualFailure failure)
{
    bool& flag = g_failNext[static_cast<int>(failure)];
    const bool fail = flag;
    flag = false;
    return fail;
}

void VirtualFailNext(VirtualFailure failure)
{
    g_failNext[static_cast<int>(failure)] = true;
}

void VirtualResetWindows()
{
    for (auto& window : g_windowRecords)
        window->exists = false;
    g_classes.clear();
    g_lastWindow = nullptr;
    g_focusWindow = nullptr;
    g_queue.clear();
    g_quitPosted = false;
    g_quitCode = 0;
    g_boxes.clear();
    g_tickCount = 0;
    g_displaySwitched = false;
    g_displaySwitchCount = 0;
    g_displayRestoreCount = 0;
    g_cursorCount = 0;
    for (bool& flag : g_failNext)
        flag = false;
}

void VirtualReset()
{
    VirtualResetWindows();
    VirtualResetGl();
}

// --- Window class and window --------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (VirtualTakeFailure(VirtualFailure::RegisterClass))
        return 0;
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        FindClass(windowClass->lpszClassName))
        return 0;
    g_classes.push_back({windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc});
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
    const WindowClass* windowClass = className ? FindClass(className) : nullptr;
    if (!windowClass || VirtualTakeFailure(VirtualFailure::CreateWindow))
        return NULL;
    g_windowRecords.push_back(std::make_unique<VqWindowRecord>());
    VqWindowRecord* window = g_windowRecords.back().get();
    g_dcRecords.push_back(std::make_unique<VqDeviceContextRecord>(VqDeviceContextRecord{window, 0, false}));
    *window = VqWindowRecord{windowClass->name, title ? title : "", windowClass->style, style,
                             x, y, width, height, windowClass->procedure, g_dcRecords.back().get(),
                             true, (style & WS_VISIBLE) != 0, false, g_displaySwitched};
    g_lastWindow = window;
    if (window->procedure(window, WM_CREATE, 0, 0) == -1) {
        window->exists = false;
        return NULL;
    }
    return window;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!IsLive(window))
        return FALSE;
    const bool wasVisible = window->visible;
    window->visible = command != SW_HIDE;
    // The first showing tells the window its size, as a desktop does.
    if (window->visible && !window->shownOnce) {
        window->shownOnce = true;
        window->displaySwitchedWhenShown = g_displaySwitched;
        window->procedure(window, WM_SHOWWINDOW, TRUE, 0);
        window->procedure(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    return IsLive(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window)
{
    HWND previous = g_focusWindow;
    if (IsLive(window))
        g_focusWindow = window;
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!IsLive(window) || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

int ShowCursor(BOOL show)
{
    g_cursorCount += show ? 1 : -1;
    return g_cursorCount;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return &g_instance;
}

// --- Messages -----------------------------------------------------------------------

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!g_queue.empty()) {
        *message = g_queue.front();
        if (removeFlags & PM_REMOVE)
            g_queue.pop_front();
        return TRUE;
    }
    if (!g_quitPosted)
        return FALSE;
    FillQuit(message);
    if (removeFlags & PM_REMOVE)
        g_quitPosted = false;
    return TRUE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!g_queue.empty()) {
        *message = g_queue.front();
        g_queue.pop_front();
        return message->message == WM_QUIT ? FALSE : TRUE;
    }
    if (g_quitPosted) {
        g_quitPosted = false;
        FillQuit(message);
        return FALSE;
    }
    // Nothing can arrive while waiting here: no other source of messages exists.
    *message = MSG{};
    message->time = g_tickCount;
    return TRUE;
}

BOOL TranslateMessage(const MSG* message)
{
    return message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message || !IsLive(message->hwnd))
        return 0;
    return message->hwnd->procedure(message->hwnd, message->message, message->wParam,
                                    message->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    if (message == WM_CLOSE) {
        window->exists = false;
        window->procedure(window, WM_DESTROY, 0, 0);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        SendMessageA(window, WM_CLOSE, 0, 0);
    } else if (message == WM_SYSKEYDOWN && wParam == VK_F1 + 3) {
        // Alt+F4 asks the window to close through the window menu.
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    g_boxes.push_back({text ? text : "", caption ? caption : "", type});
    if (!g_quiet)
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

// --- Display mode and time -----------------------------------------------------------

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (!mode) {
        if (g_displaySwitched)
            ++g_displayRestoreCount;
        g_displaySwitched = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD sizeFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    if ((mode->dmFields & sizeFields) != sizeFields ||
        mode->dmPelsWidth != static_cast<DWORD>(kVirtualFrameWidth) ||
        mode->dmPelsHeight != static_cast<DWORD>(kVirtualFrameHeight))
        return DISP_CHANGE_BADMODE;
    if (!g_displaySwitched)
        ++g_displaySwitchCount;
    g_displaySwitched = true;
    return DISP_CHANGE_SUCCESSFUL;
}

DWORD GetTickCount()
{
    return g_tickCount;
}

// --- Driver side -----------------------------------------------------------------------

void VirtualSetTickCount(DWORD milliseconds)
{
    g_tickCount = milliseconds;
}

void VirtualKeyDown(int virtualKey)
{
    Enqueue(g_lastWindow, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
}

void VirtualKeyUp(int virtualKey)
{
    Enqueue(g_lastWindow, WM_KEYUP, static_cast<WPARAM>(virtualKey),
            static_cast<LPARAM>(0xC0000001u));
}

void VirtualSysKeyDown(int virtualKey)
{
    Enqueue(g_lastWindow, WM_SYSKEYDOWN, static_cast<WPARAM>(virtualKey),
            static_cast<LPARAM>(0x20000001u));
}

void VirtualPostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    Enqueue(g_lastWindow, message, wParam, lParam);
}

const std::vector<VirtualMessageBox>& VirtualMessageBoxes()
{
    return g_boxes;
}

void VirtualSetQuiet(bool quiet)
{
    g_quiet = quiet;
}

VirtualWindowState VirtualWindow()
{
    const VqWindowRecord* window = g_lastWindow;
    if (!window)
        return VirtualWindowState{false, false, false, "", "", 0, 0, 0, 0, 0, 0, false};
    return VirtualWindowState{window->exists, window->visible, g_focusWindow == window,
                              window->title, window->className, window->classStyle,
                              window->style, window->x, window->y, window->width,
                              window->height, window->displaySwitchedWhenShown};
}

bool VirtualDisplaySwitched()
{
    return g_displaySwitched;
}

int VirtualDisplaySwitchCount()
{
    return g_displaySwitchCount;
}

int VirtualDisplayRestoreCount()
{
    return g_displayRestoreCount;
}

bool VirtualCursorHidden()
{
    return g_cursorCount < 0;
}
