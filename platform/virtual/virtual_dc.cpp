// Headless pixel formats and presenting: what the two kinds of virtual GL context share.
#include "virtual_internal.h"

namespace {

VirtualPresentHook g_presentHook;
std::vector<PIXELFORMATDESCRIPTOR> g_pixelFormatRequests;
uint64_t g_presentCount;

} // namespace

void VirtualResetGl()
{
    // Deletes the live contexts and unbinds the current one, so SwapBuffers returns FALSE after a
    // reset until a context is made current again.
    VirtualResetContexts();
    g_presentHook = nullptr;
    g_presentCount = 0;
    g_pixelFormatRequests.clear();
}

void VirtualPresent()
{
    // The count goes up before the hook runs: on the first present the hook receives 0, while
    // VirtualPresentCount() called inside it already returns 1.
    const uint64_t frameIndex = g_presentCount++;
    if (g_presentHook)
        g_presentHook(frameIndex);
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    // Recorded before any check, so a call that then fails still appears in the list.
    if (format)
        g_pixelFormatRequests.push_back(*format);
    if (VirtualTakeFailure(VirtualFailure::ChoosePixelFormat) || !CoreWindowOfDc(dc) || !format)
        return 0;
    return 1; // the one format there is
}

BOOL SetPixelFormat(HDC dc, int formatIndex, const PIXELFORMATDESCRIPTOR* format)
{
    if (format)
        g_pixelFormatRequests.push_back(*format);
    if (VirtualTakeFailure(VirtualFailure::SetPixelFormat) || !CoreWindowOfDc(dc) || formatIndex != 1)
        return FALSE;
    // Setting the same format again succeeds. wglCreateContext refuses a device context whose
    // pixelFormat is still 0.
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
