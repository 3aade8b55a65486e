// Input on SDL2: SDL events become window messages in the core's queue, and SIGINT and
// SIGTERM arrive as WM_CLOSE.
#include "sdl_keys.h"
#include "sdl_platform.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_closeSignalled;
volatile std::sig_atomic_t g_closeSignal; // the last one that came, kept for the exit status

// Signal handlers may only set flags; the pump turns the first into WM_CLOSE.
void OnCloseSignal(int signal)
{
    g_closeSignal = signal;
    g_closeSignalled = 1;
}

void PostKey(const SDL_KeyboardEvent& key)
{
    HWND window = SdlWindowFromSdlId(key.windowID);
    if (!window && !(window = CoreMainWindow()))
        return;
    CorePostKey(window, VirtualKeyFromSdl(key.keysym.sym), key.type == SDL_KEYDOWN, key.repeat != 0,
                (key.keysym.mod & KMOD_ALT) != 0, (key.keysym.mod & KMOD_CTRL) != 0);
}

void PostSdlEvent(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        PostKey(event.key);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        // The window manager's close button or Alt+F4: a system command, as on Windows.
        if (HWND window = SdlWindowFromSdlId(event.window.windowID))
            CorePostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // SDL_QUIT follows the window's own close event and is not a message of its own.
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

int SdlCloseSignal()
{
    return g_closeSignal;
}

void BackendCollectInput()
{
    if (g_closeSignalled) {
        g_closeSignalled = 0;
        if (HWND window = CoreMainWindow())
            CorePostMessage(window, WM_CLOSE, 0, 0);
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        PostSdlEvent(event);
}

bool BackendWaitForInput()
{
    SDL_Event event;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Delay(10);
    else if (SDL_WaitEventTimeout(&event, 50))
        PostSdlEvent(event);
    return true;
}
