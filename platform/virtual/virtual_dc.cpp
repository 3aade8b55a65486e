// Headless device contexts, pixel formats and presenting: what the two kinds of
// virtual GL context share.
#include "virtual_internal.h"

namespace {

VirtualPresentHook g_presentHook;
std::vector<PIXELFORMATDESCRIPTOR> g_pixelFormatRequests;
int g_getDcCount;
uint64_t g_presentCount;

} // namespace

void VirtualResetGl()
{
    VirtualResetContexts();
    g_presentHook = nullptr;
    g_presentCount = 0;
    g_getDcCount = 0;
    g_pixelFormatRequests.clear();
}

bool VirtualIsLiveDc(HDC dc)
{
    return dc && dc->window && dc->window->exists;
}

void VirtualPresent()
{
    const uint64_t frameIndex = g_presentCount++;
    if (g_presentHook)
        g_presentHook(frameIndex);
}

HDC GetDC(HWND window)
{
    ++g_getDcCount;
    if (!window || !window->exists)
        return NULL;
    window->dc->released = false;
    return window->dc;
}

int ReleaseDC(HWND window, HDC dc)
{
    if (!window || !dc || window->dc != dc || dc->released)
        return 0;
    dc->released = true;
    return 1;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    if (format)
        g_pixelFormatRequests.push_back(*format);
    if (VirtualTakeFailure(VirtualFailure::ChoosePixelFormat) || !VirtualIsLiveDc(dc) || !format)
        return 0;
    return 1; // the one format there is
}

BOOL SetPixelFormat(HDC dc, int formatIndex, const PIXELFORMATDESCRIPTOR* format)
{
    if (format)
        g_pixelFormatRequests.push_back(*format);
    if (VirtualTakeFailure(VirtualFailure::SetPixelFormat) || !VirtualIsLiveDc(dc) || formatIndex != 1)
        return FALSE;
    if (dc->pixelFormat != 0 && dc->pixelFormat != formatIndex)
        return FALSE;
    dc->pixelFormat = formatIndex;
    return TRUE;
}

void VirtualSetPresentHook(VirtualPresentHook hook)
{
    g_presentHook = std::move(hook);
}

uint64_t VirtualPresentCount()
{
    return g_presentCount;
}

const std::vector<PIXELFORMATDESCRIPTOR>& VirtualPixelFormatRequests()
{
    return g_pixelFormatRequests;
}

int VirtualGetDcCount()
{
    return g_getDcCount;
}
