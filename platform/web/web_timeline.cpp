// The page's fixed-rate timeline: frame n is shown n x 1000 / fps ms after the music
// started, with the music at the same moment, as vorlak-render runs the show.
#include "web_platform.h"

#include "fixed_clock.h"

#include <emscripten/emscripten.h>

namespace {

bool g_read;
bool g_virtual;
FrameRate g_rate = {60, 1};
bool g_musicStarted;
uint64_t g_frame;

EM_JS(void, PageFrameRate, (char* text, int size), { stringToUTF8(Module.vorlak.options.fps || "", text, size); });

void ReadOptions()
{
    if (g_read)
        return;
    g_read = true;
    char text[32] = "";
    PageFrameRate(text, sizeof text);
    g_virtual = text[0] != '\0' && ParseFrameRate(text, &g_rate);
}

} // namespace

bool WebVirtualTimeline()
{
    ReadOptions();
    return g_virtual;
}

void WebMusicStarted()
{
    g_musicStarted = true;
    g_frame = 0;
}

uint64_t WebTimelineFrame()
{
    return g_musicStarted ? g_frame : 0;
}

uint64_t WebTimelineMilliseconds()
{
    return FrameMilliseconds(WebTimelineFrame(), g_rate);
}

uint64_t WebTimelineMusicBytes()
{
    return FrameMusicBytes(WebTimelineFrame(), g_rate, kShowMusicFormat);
}

void WebFramePresented()
{
    if (g_musicStarted)
        ++g_frame;
}
