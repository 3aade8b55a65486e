// Headless GL contexts: the records behind HGLRC, which one is current, and presenting,
// the same for both kinds of context; the kind supplies the GL behind them.
#include "virtual_internal.h"

#include <deque>
#include <memory>

namespace {

std::deque<std::unique_ptr<VqGlContextRecord>> g_contextRecords;
VqGlContextRecord* g_current;
int g_liveContexts;

void Unbind()
{
    VirtualGlBind(nullptr);
    g_current = nullptr;
}

} // namespace

HGLRC VirtualCurrentContext()
{
    return g_current;
}

void VirtualResetContexts()
{
    Unbind();
    for (auto& record : g_contextRecords) {
        if (record->alive)
            VirtualGlDestroy(record.get());
        record->alive = false;
    }
    g_liveContexts = 0;
    VirtualGlReset();
}

HGLRC wglCreateContext(HDC dc)
{
    if (VirtualTakeFailure(VirtualFailure::CreateContext) || !CoreWindowOfDc(dc) || dc->pixelFormat == 0)
        return NULL;
    auto record = std::make_unique<VqGlContextRecord>(VqGlContextRecord{nullptr, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr});
    if (!VirtualGlCreate(record.get()))
        return NULL;
    g_contextRecords.push_back(std::move(record));
    ++g_liveContexts;
    return g_contextRecords.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (VirtualTakeFailure(VirtualFailure::MakeCurrent))
        return FALSE;
    if (!context) {
        Unbind();
        return TRUE;
    }
    if (!context->alive || !dc || !VirtualGlBind(context))
        return FALSE;
    g_current = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!context || !context->alive)
        return FALSE;
    if (g_current == context) {
        VirtualGlRelease(context);
        Unbind();
    }
    VirtualGlDestroy(context);
    context->alive = false;
    --g_liveContexts;
    return TRUE;
}

// Presents whatever context is current: a scene keeps the device context of its first
// run, which is stale once a later run has made a new window.
BOOL SwapBuffers(HDC dc)
{
    if (!g_current)
        return FALSE;
    VirtualGlPresent(g_current);
    VirtualPresent();
    return TRUE;
}

bool VirtualContextCurrent()
{
    return g_current != nullptr;
}

int VirtualLiveContextCount()
{
    return g_liveContexts;
}
