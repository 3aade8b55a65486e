// The browser backend's own part of windowing: keys from the page, message boxes as an
// overlay, the display mode (the page shows the band fullscreen or in place, so a
// switch is only emulated), the cursor and the clock.
#include "web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

namespace {

bool g_keysWatched;

// The page's keyboard event as a Windows virtual-key code: the event's own keyCode is
// that code for every key the show and a desktop distinguish.
EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*)
{
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const int virtualKey = static_cast<int>(event->keyCode) & 0xFF;
    CorePostKey(CoreMainWindow(), virtualKey, down, down && event->repeat, event->altKey, event->ctrlKey);
    // The page keeps the keys the show answers; the browser's own shortcuts stay.
    return virtualKey == VK_ESCAPE || virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_SPACE;
}

void WatchKeys()
{
    if (g_keysWatched)
        return;
    g_keysWatched = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
}

EM_JS(void, ShowPageMessage, (const char* text, const char* caption), {
    Module.vorlak.showMessage(UTF8ToString(caption), UTF8ToString(text));
});

EM_JS(void, ShowPageCursor, (int shown), { Module.vorlak.showCursor(shown != 0); });

} // namespace

// The page's own controls (for visitors without a keyboard) press the show's keys.
extern "C" EMSCRIPTEN_KEEPALIVE void VorlakKey(int virtualKey, int down)
{
    if (CoreMainWindow())
        CorePostKey(CoreMainWindow(), virtualKey & 0xFF, down != 0, false, false, false);
}

// --- The core's calls -------------------------------------------------------------------

bool BackendRegisterClass(const WNDCLASSA*)
{
    return true;
}

bool BackendCreateWindow(HWND window)
{
    window->backend = nullptr;
    WatchKeys();
    return true;
}

void BackendDestroyWindow(HWND) {}

void BackendShowWindow(HWND) {}

void BackendSetFocus(HWND) {}

void BackendShowCursor(bool shown)
{
    ShowPageCursor(shown);
}

void BackendCollectInput()
{
    // Keys arrive by callback whenever the page yields, in SwapBuffers.
}

bool BackendWaitForInput()
{
    return false;
}

// --- Message boxes, display mode and time ------------------------------------------------

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    ShowPageMessage(text ? text : "", caption ? caption : "");
    return IDOK;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    return DISP_CHANGE_SUCCESSFUL;
}

// The page goes on while the show waits (the program yields, as in SwapBuffers).
void Sleep(DWORD milliseconds)
{
    emscripten_sleep(milliseconds);
}

DWORD GetTickCount()
{
    if (WebVirtualTimeline())
        return static_cast<DWORD>(WebTimelineMilliseconds());
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()) & 0xFFFFFFFFu);
}
