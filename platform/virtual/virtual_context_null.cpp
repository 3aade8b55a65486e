// Headless GL contexts with no GL behind them: records that are created, made current
// and deleted like real ones, for programs whose GL calls are recorded, not drawn.
#include "virtual_internal.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {

std::deque<std::unique_ptr<VqGlContextRecord>> g_contextRecords;
VqGlContextRecord* g_current;
int g_liveContexts;

} // namespace

void VirtualResetContexts()
{
    g_current = nullptr;
    for (auto& record : g_contextRecords)
        record->alive = false;
    g_liveContexts = 0;
}

HGLRC wglCreateContext(HDC dc)
{
    if (VirtualTakeFailure(VirtualFailure::CreateContext) || !CoreWindowOfDc(dc) || dc->pixelFormat == 0)
        return NULL;
    g_contextRecords.push_back(std::make_unique<VqGlContextRecord>(VqGlContextRecord{nullptr, true}));
    ++g_liveContexts;
    return g_contextRecords.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (VirtualTakeFailure(VirtualFailure::MakeCurrent))
        return FALSE;
    if (!context) {
        g_current = nullptr;
        return TRUE;
    }
    if (!context->alive || !dc)
        return FALSE;
    g_current = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!context || !context->alive)
        return FALSE;
    if (g_current == context)
        g_current = nullptr;
    context->alive = false;
    --g_liveContexts;
    return TRUE;
}

BOOL SwapBuffers(HDC dc)
{
    if (!g_current)
        return FALSE;
    VirtualPresent();
    return TRUE;
}

void VirtualReadFrame(uint8_t* rgb)
{
    // Nothing is drawn: the frame is black.
    std::memset(rgb, 0, static_cast<size_t>(kVirtualFrameWidth) * kVirtualFrameHeight * 3);
}

bool VirtualContextCurrent()
{
    return g_current != nullptr;
}

int VirtualLiveContextCount()
{
    return g_liveContexts;
}
