// The message queue on SDL2: SDL events become window messages, the quit message waits
// until the queue is empty, and SIGINT/SIGTERM arrive as WM_CLOSE.
#include "sdl_keys.h"
#include "sdl_platform.h"

#include <csignal>
#include <deque>

namespace {

std::deque<MSG> g_queue;
bool g_quitPending;
int g_quitCode;
volatile std::sig_atomic_t g_closeSignalled;

// Signal handlers may only set a flag; the pump turns it into WM_CLOSE.
void OnCloseSignal(int)
{
    g_closeSignalled = 1;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG posted = {};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = GetTickCount();
    g_queue.push_back(posted);
}

void PostKey(const SDL_KeyboardEvent& key)
{
    const int virtualKey = VirtualKeyFromSdl(key.keysym.sym);
    HWND window = SdlWindowFromSdlId(key.windowID);
    if (virtualKey == 0 || !(window || (window = SdlMainWindow())))
        return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (IsSystemKey(virtualKey, key.keysym.mod))
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    Post(window, message, static_cast<WPARAM>(virtualKey),
         KeyMessageLParam(down, key.repeat != 0, altHeld));
}

void PostSdlEvent(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        PostKey(event.key);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        // The window manager's close button or Alt+F4: a system command, as on Windows.
        if (HWND window = SdlWindowFromSdlId(event.window.windowID))
            Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // SDL_QUIT follows the window's own close event and is not a message of its own.
}

void CollectInput()
{
    if (g_closeSignalled) {
        g_closeSignalled = 0;
        if (HWND window = SdlMainWindow())
            Post(window, WM_CLOSE, 0, 0);
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        PostSdlEvent(event);
}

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

void WaitForInput()
{
    SDL_Event event;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_WaitEventTimeout(&event, 50))
        PostSdlEvent(event);
    else if (!SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Delay(10);
}

void DestroyShowWindow(HWND window)
{
    window->procedure(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    window->visible = false;
    if (window->sdlWindow)
        SDL_DestroyWindow(window->sdlWindow);
    window->sdlWindow = nullptr;
}

} // namespace

void SdlInstallCloseSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return FALSE;
    if (g_queue.empty() || g_closeSignalled)
        CollectInput();
    return TakeMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                              : FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message)
        return FALSE;
    for (;;) {
        CollectInput();
        if (TakeMessage(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        WaitForInput();
    }
}

BOOL TranslateMessage(const MSG* message)
{
    return message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message || !SdlIsLiveWindow(message->hwnd))
        return 0;
    return message->hwnd->procedure(message->hwnd, message->message, message->wParam,
                                    message->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!SdlIsLiveWindow(window))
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
    if (!SdlIsLiveWindow(window))
        return 0;
    const bool altHeld = (static_cast<uint32_t>(lParam) & (1u << 29)) != 0;
    switch (message) {
    case WM_CLOSE:
        DestroyShowWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F1 + 3 && altHeld) // Alt+F4
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}
