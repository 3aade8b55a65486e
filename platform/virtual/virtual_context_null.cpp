// Headless GL contexts with no GL behind them: records that are created, made current
// and deleted like real ones, for programs whose GL calls are recorded, not drawn.
#include "virtual_internal.h"

#include "show_output.h"

#include <cstring>
#include <deque>
#include <memory>

namespace {

std::deque<std::unique_ptr<VqGlContextRecord>> g_contextRecords;
VqGlContextRecord* g_current;
int g_liveContexts;
int g_outputWidth = kVirtualFrameWidth;
int g_outputHeight = kVirtualFrameHeight;

} // namespace

void VirtualResetContexts()
{
    g_current = nullptr;
    for (auto& record : g_contextRecords)
        record->alive = false;
    g_liveContexts = 0;
    g_outputWidth = kVirtualFrameWidth;
    g_outputHeight = kVirtualFrameHeight;
    ResetShowOutput();
}

void VirtualSetOutput(int width, int height, int samples)
{
    g_outputWidth = width > 0 ? width : 1;
    g_outputHeight = height > 0 ? height : 1;
    if (g_current)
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

int VirtualOutputSamples()
{
    return 1;
}

HGLRC wglCreateContext(HDC dc)
{
    if (VirtualTakeFailure(VirtualFailure::CreateContext) || !VirtualIsLiveDc(dc) || dc->pixelFormat == 0)
        return NULL;
    g_contextRecords.push_back(std::make_unique<VqGlContextRecord>(VqGlContextRecord{nullptr, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr}));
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
    SetShowOutputSize(g_outputWidth, g_outputHeight);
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
    std::memset(rgb, 0, static_cast<size_t>(g_outputWidth) * g_outputHeight * 3);
}

bool VirtualContextCurrent()
{
    return g_current != nullptr;
}

int VirtualLiveContextCount()
{
    return g_liveContexts;
}
