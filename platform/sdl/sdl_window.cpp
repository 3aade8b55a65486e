// Windows on SDL2, the backend's own part: the SDL window behind a handle is made later,
// when the pixel format is set; showing, focus and the cursor follow the core's records.
#include "sdl_platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHandleData = "vorlak.hwnd"; // the HWND kept on its SDL window

bool g_cursorShown = true;

void ApplyCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(g_cursorShown ? SDL_ENABLE : SDL_DISABLE);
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

void SdlAttachWindow(HWND window)
{
    SDL_SetWindowData(window->backend->sdlWindow, kHandleData, window);
}

HWND SdlWindowFromSdlId(Uint32 windowId)
{
    SDL_Window* sdlWindow = SDL_GetWindowFromID(windowId);
    const HWND window = sdlWindow ? static_cast<HWND>(SDL_GetWindowData(sdlWindow, kHandleData)) : NULL;
    return CoreIsLiveWindow(window) ? window : NULL;
}

// --- The core's calls -------------------------------------------------------------------

bool BackendRegisterClass(const WNDCLASSA* windowClass)
{
    return true;
}

bool BackendCreateWindow(HWND window)
{
    window->backend = new VqBackendWindow{nullptr, false};
    SdlInstallCloseSignals();
    return true;
}

void BackendDestroyWindow(HWND window)
{
    // The part itself stays with the record, which outlives the window.
    if (window->backend && window->backend->sdlWindow)
        SDL_DestroyWindow(window->backend->sdlWindow);
    if (window->backend)
        window->backend->sdlWindow = nullptr;
}

void BackendShowWindow(HWND window)
{
    if (!window->backend->sdlWindow)
        return;
    if (window->visible)
        SDL_ShowWindow(window->backend->sdlWindow);
    else
        SDL_HideWindow(window->backend->sdlWindow);
}

void BackendSetFocus(HWND window)
{
    if (window->backend->sdlWindow && window->visible) {
        SDL_RaiseWindow(window->backend->sdlWindow);
        SDL_SetWindowInputFocus(window->backend->sdlWindow);
    }
}

void BackendShowCursor(bool shown)
{
    g_cursorShown = shown;
    ApplyCursor();
}
