// The message queue and the window procedure's calls: messages are taken in the order
// they were posted, the quit message only once no other waits; dispatch, send and the
// default handling of the few messages a desktop answers itself.
#include "core_internal.h"

#include <deque>

namespace {

std::deque<MSG> g_queue;
bool g_quitPending;
int g_quitCode;

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

// The first waiting message that passes the filter; the quit message only once no other
// message waits.
bool TakeMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (Matches(*it, window, filterMin, filterMax)) {
            *message = *it;
            if (remove)
                g_queue.erase(it);
            return true;
        }
    }
    const bool quitInRange = (filterMin == 0 && filterMax == 0) ||
                             (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (!g_quitPending || !quitInRange)
        return false;
    *message = MSG{};
    message->message = WM_QUIT;
    message->wParam = static_cast<WPARAM>(g_quitCode);
    message->time = GetTickCount();
    if (remove)
        g_quitPending = false;
    return true;
}

} // namespace

void CorePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG posted = {};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = GetTickCount();
    g_queue.push_back(posted);
}

void CoreResetMessages()
{
    g_queue.clear();
    g_quitPending = false;
    g_quitCode = 0;
}

void CoreReset()
{
    CoreResetMessages();
    CoreResetWindows();
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return FALSE;
    BackendCollectInput();
    return TakeMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                              : FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message)
        return FALSE;
    for (;;) {
        BackendCollectInput();
        if (TakeMessage(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        if (!BackendWaitForInput())
            break;
    }
    // Nothing can arrive by waiting: an empty message rather than a wait without end.
    *message = MSG{};
    message->time = GetTickCount();
    return TRUE;
}

BOOL TranslateMessage(const MSG* message)
{
    return message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message || !CoreIsLiveWindow(message->hwnd))
        return 0;
    return message->hwnd->procedure(message->hwnd, message->message, message->wParam,
                                    message->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CoreIsLiveWindow(window))
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    g_quitPending = true;
    g_quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CoreIsLiveWindow(window))
        return 0;
    if (message == WM_CLOSE)
        CoreDestroyWindow(window);
    else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
        SendMessageA(window, WM_CLOSE, 0, 0);
    else if (message == WM_SYSKEYDOWN && wParam == VK_F1 + 3) // Alt+F4: the window menu's Close
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}
