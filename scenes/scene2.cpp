// Scene 2 placeholder: runs the frame loop, clears the band, ends at its last cue.
#include "frame_loop.h"
#include "scenes.h"
#include "shell.h"

#include <GL/gl.h>

int RunScene2()
{
    static HDC dc = GetDC(g_hwnd);
    int32_t prevTick = TickClock();
    for (;;) {
        int32_t steps;
        if (!BeginFrame(&prevTick, &steps))
            return 0;
        ScreenshotKeyStep();
        RefreshMusicPos();
        if (g_musicPos > 1300)
            return 1;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PresentFrame(dc);
    }
}
