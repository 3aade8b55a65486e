// Message boxes on SDL2: written to stderr, and shown where a display exists, out of
// the show's display mode so that nothing covers them.
#include "sdl_platform.h"

#include <cstdio>

namespace {

Uint32 BoxFlags(UINT type)
{
    if ((type & MB_ICONWARNING) == MB_ICONWARNING)
        return SDL_MESSAGEBOX_WARNING;
    if (type & MB_ICONERROR)
        return SDL_MESSAGEBOX_ERROR;
    return SDL_MESSAGEBOX_INFORMATION;
}

SDL_Window* BoxParent(HWND owner)
{
    const HWND window = CoreIsLiveWindow(owner) ? owner : CoreMainWindow();
    return window && window->visible ? window->backend->sdlWindow : nullptr;
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "Error";
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    std::fflush(stderr);
    const bool resume = SdlSuspendDisplayMode();
    // Fails at once where there is no display; the text is on stderr either way.
    SDL_ShowSimpleMessageBox(BoxFlags(type), shownCaption, shownText, BoxParent(owner));
    if (resume)
        SdlResumeDisplayMode();
    return IDOK;
}
