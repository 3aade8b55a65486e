// The millisecond clock on SDL2.
#include "win32.h"

#include <SDL.h>

DWORD GetTickCount()
{
    // The low 32 bits, so the count wraps at 2^32 as the show expects.
    return static_cast<DWORD>(SDL_GetTicks64() & 0xFFFFFFFFu);
}

void Sleep(DWORD milliseconds)
{
    SDL_Delay(milliseconds);
}
