// Headless GL contexts with no GL behind them: records that are created, made current
// and deleted like real ones, for programs whose GL calls are recorded, not drawn.
#include "virtual_internal.h"

#include "show_output.h"

#include <cstring>

namespace {

int g_outputWidth = kShowFrameWidth;
int g_outputHeight = kShowFrameHeight;

} // namespace

// --- The context records' calls (virtual_contexts.cpp) ------------------------------------

bool VirtualGlCreate(HGLRC context)
{
    context->context = nullptr;
    return true;
}

bool VirtualGlBind(HGLRC context)
{
    if (context)
        SetShowOutputSize(g_outputWidth, g_outputHeight);
    return true;
}

void VirtualGlRelease(HGLRC context)
{
}

void VirtualGlDestroy(HGLRC context)
{
}

void VirtualGlPresent(HGLRC context)
{
}

void VirtualGlReset()
{
    g_outputWidth = kShowFrameWidth;
    g_outputHeight = kShowFrameHeight;
    ResetShowOutput();
}

// --- Driver side -----------------------------------------------------------------------

void VirtualSetOutput(int width, int height, int samples)
{
    g_outputWidth = width > 0 ? width : 1;
    g_outputHeight = height > 0 ? height : 1;
    if (VirtualCurrentContext())
        SetShowOutputSize(g_outputWidth, g_outputHeight);
}

int VirtualOutputWidth()
{
    return g_outputWidth;
}

int VirtualOutputHeight()
{
    return g_outputHeight;
}

void VirtualSetSampleNotice(bool) {}

int VirtualOutputSamples()
{
    return 1;
}

void VirtualReadFrame(uint8_t* rgb)
{
    // Nothing is drawn: the frame is black.
    std::memset(rgb, 0, static_cast<size_t>(g_outputWidth) * g_outputHeight * 3);
}
