// Headless GL contexts with no GL behind them: records that are created, made current
// and deleted like real ones, for programs whose GL calls are recorded, not drawn.
#include "virtual_internal.h"

#include <cstring>

bool VirtualGlCreate(void** context)
{
    *context = nullptr;
    return true;
}

bool VirtualGlBind(void* context)
{
    return true;
}

void VirtualGlDestroy(void* context)
{
}

void VirtualGlFinish()
{
}

void VirtualReadFrame(uint8_t* rgb)
{
    // Nothing is drawn: the frame is black.
    std::memset(rgb, 0, static_cast<size_t>(kVirtualFrameWidth) * kVirtualFrameHeight * 3);
}
