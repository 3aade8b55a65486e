// The pieces of the frame loop that every scene runs: tick clock, Escape and the
// message pump, the screenshot key, the music position, presenting.
#include "frame_loop.h"

#include "bass.h"
#include "screenshot.h"
#include "shell.h"
#include "show_output.h"
#include "show_viewing.h"
#include "show_timeline.h"

uint32_t g_musicPos;

int32_t TickCount(uint32_t now, uint32_t start)
{
    // Unsigned difference, so a wrap of the counter between the readings is harmless;
    // whole 10 ms ticks, the low 32 bits read as signed.
    const uint32_t elapsed = now - start;
    return static_cast<int32_t>(elapsed / 10u);
}

int32_t TickClock()
{
    return ViewedTickClock();
}

int BeginFrame(int32_t* prevTick, int32_t* steps)
{
    if (g_keys[VK_ESCAPE])
        return 0;
    const int32_t nowTick = TickClock();
    *steps = nowTick - *prevTick;
    *prevTick = nowTick;
    if (ViewingPumpsThisFrame() && !PumpMessages())
        return 0;
    return PauseIfAsked();
}

bool PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&message, NULL, 0, 0))
            return false;
        TranslateMessage(&message);
        DispatchMessageA(&message);
        NoteSpaceKey();
    }
    return true;
}

// The shot is the whole frame being drawn: the show's 640x480, or the output it is
// drawn at.
void ScreenshotKeyStep()
{
    if (g_keys[VK_UP] && !ViewingUnseen()) {
        const ShowOutput output = CurrentShowOutput();
        SaveScreenshot("shot.tga", output.width, output.height);
    }
}

void RefreshMusicPos()
{
    g_musicPos = ViewedMusicBytes() / kMusicUnitBytes;
}

void PresentFrame(HDC dc)
{
    PresentViewedFrame(dc);
}
