// The display mode on SDL2: a real mode switch where the desktop allows one, else an
// emulated one (the window covers its display and presents its frame scaled); the
// desktop is restored on every way out, a fatal signal included. A display the command
// line chose other than the switched mode switches nothing: a window stays as it is, a
// full-screen size covers the display.
#include "sdl_platform.h"

#include "show_display.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

enum class DisplayState { Desktop, Switched, Emulated };

DisplayState g_state = DisplayState::Desktop;
HWND g_modeWindow;
int g_modeWidth;
int g_modeHeight;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previousFatal[std::size(kFatalSignals)];

bool OnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

// A real switch only on X11 with one monitor and the exact mode offered; elsewhere
// (Wayland, several monitors, no such mode) the switch is emulated.
bool FindExactMode(SDL_Window* window, int width, int height, SDL_DisplayMode* mode)
{
    if (!OnX11() || SDL_GetNumVideoDisplays() != 1)
        return false;
    SDL_DisplayMode wanted = {};
    wanted.w = width;
    wanted.h = height;
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, mode) && mode->w == width &&
           mode->h == height;
}

bool SwitchRealMode(HWND window)
{
    SDL_DisplayMode mode;
    if (!FindExactMode(window->backend->sdlWindow, g_modeWidth, g_modeHeight, &mode))
        return false;
    if (SDL_SetWindowDisplayMode(window->backend->sdlWindow, &mode) == 0 &&
        SDL_SetWindowFullscreen(window->backend->sdlWindow, SDL_WINDOW_FULLSCREEN) == 0)
        return true;
    SdlReportError("cannot switch the display mode");
    SDL_SetWindowFullscreen(window->backend->sdlWindow, 0);
    return false;
}

// The window, borderless, over the whole display it is on. On X11 that is a plain move
// and resize, which also works without a window manager (SDL's desktop fullscreen then
// changes nothing on screen); elsewhere only the compositor can do it.
void CoverDisplay(HWND window)
{
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(window->backend->sdlWindow);
    if (!OnX11() && SDL_SetWindowFullscreen(window->backend->sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        return;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        return;
    SDL_SetWindowPosition(window->backend->sdlWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(window->backend->sdlWindow, bounds.w, bounds.h);
    SDL_RaiseWindow(window->backend->sdlWindow);
}

// Needs the window's GL context current: the frame is made in it.
bool StartEmulation(HWND window)
{
    const HGLRC context = SdlCurrentContext();
    if (!context || context->window != window)
        return false;
    window->backend->framed = true;
    if (!SdlEnsureFrame()) {
        window->backend->framed = false;
        return false;
    }
    CoverDisplay(window);
    return true;
}

void LeaveMode()
{
    const HWND window = g_modeWindow;
    const DisplayState state = g_state;
    g_state = DisplayState::Desktop;
    if (!CoreIsLiveWindow(window) || !window->backend->sdlWindow)
        return;
    if (state == DisplayState::Switched) {
        SDL_SetWindowFullscreen(window->backend->sdlWindow, 0);
    } else if (state == DisplayState::Emulated) {
        if (SDL_GetWindowFlags(window->backend->sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP)
            SDL_SetWindowFullscreen(window->backend->sdlWindow, 0);
        SDL_SetWindowSize(window->backend->sdlWindow, window->width, window->height);
        SDL_SetWindowPosition(window->backend->sdlWindow, window->x, window->y);
    }
}

void LeaveModeAtExit()
{
    LeaveMode();
}

// Last resort: a crash must not leave the desktop at 640x480. Then the signal goes on
// to whatever handled it before (the default action, or a sanitizer).
void OnFatalSignal(int signal)
{
    static volatile std::sig_atomic_t entered = 0;
    if (!entered) {
        entered = 1;
        LeaveMode();
    }
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal)
            sigaction(signal, &g_previousFatal[i], nullptr);
    }
    std::raise(signal);
}

void InstallRestoreOnExit()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(LeaveModeAtExit);
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &action, &g_previousFatal[i]);
}

LONG EnterMode()
{
    const HWND window = g_modeWindow;
    if (!CoreIsLiveWindow(window) || !window->backend->sdlWindow)
        return DISP_CHANGE_FAILED;
    InstallRestoreOnExit();
    if (SwitchRealMode(window))
        g_state = DisplayState::Switched;
    else if (StartEmulation(window))
        g_state = DisplayState::Emulated;
    else
        return DISP_CHANGE_FAILED;
    return DISP_CHANGE_SUCCESSFUL;
}

} // namespace

bool SdlSuspendDisplayMode()
{
    if (g_state == DisplayState::Desktop)
        return false;
    LeaveMode();
    return true;
}

void SdlResumeDisplayMode()
{
    EnterMode();
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    const ShowDisplayKind kind = CurrentShowDisplay().kind;
    if (mode && kind != ShowDisplayKind::SwitchedMode) {
        const HWND window = CoreMainWindow();
        if (kind != ShowDisplayKind::Window && CoreIsLiveWindow(window) && window->backend->sdlWindow)
            CoverDisplay(window);
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!mode) {
        LeaveMode();
        g_modeWindow = NULL;
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD sizeFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    if ((mode->dmFields & sizeFields) != sizeFields || mode->dmPelsWidth == 0 ||
        mode->dmPelsHeight == 0 || mode->dmPelsWidth > 65535 || mode->dmPelsHeight > 65535)
        return DISP_CHANGE_BADMODE;
    LeaveMode();
    g_modeWindow = CoreMainWindow();
    g_modeWidth = static_cast<int>(mode->dmPelsWidth);
    g_modeHeight = static_cast<int>(mode->dmPelsHeight);
    return EnterMode();
}
