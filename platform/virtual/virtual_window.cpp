// Headless windowing, the backend's own part: input only from the driver, recorded
// message boxes, the display mode, the cursor and the driver-set clock.
#include "virtual_internal.h"

#include <cstdio>
#include <utility>

namespace {

HWND g_lastWindow;
HWND g_focusWindow;
bool g_cursorShown = true;
std::vector<VirtualMessageBox> g_boxes;
bool g_quiet;
DWORD g_tickCount;
VirtualSleepHook g_sleepHook;
bool g_displaySwitched;
int g_displaySwitchCount;
int g_displayRestoreCount;
// One flag per VirtualFailure, sized by its last enumerator: MakeCurrent is 5, so there are six.
// An enumerator added after MakeCurrent would index past the end unless the size here follows it.
bool g_failNext[static_cast<int>(VirtualFailure::MakeCurrent) + 1];

} // namespace

bool VirtualTakeFailure(VirtualFailure failure)
{
    // Reading the flag also clears it, so one VirtualFailNext fails one call, and arming the same
    // operation twice before that call still fails only one.
    bool& flag = g_failNext[static_cast<int>(failure)];
    const bool fail = flag;
    flag = false;
    return fail;
}

void VirtualFailNext(VirtualFailure failure)
{
    g_failNext[static_cast<int>(failure)] = true;
}

void VirtualResetWindows()
{
    // The quiet setting is not among the state put back here: it lasts across resets until
    // VirtualSetQuiet changes it.
    CoreReset();
    g_lastWindow = NULL;
    g_focusWindow = NULL;
    g_cursorShown = true;
    g_boxes.clear();
    g_tickCount = 0;
    g_sleepHook = nullptr;
    g_displaySwitched = false;
    g_displaySwitchCount = 0;
    g_displayRestoreCount = 0;
    for (bool& flag : g_failNext)
        flag = false;
}

void VirtualReset()
{
    VirtualResetWindows();
    VirtualResetGl();
}

// --- The core's calls -------------------------------------------------------------------

bool BackendRegisterClass(const WNDCLASSA* windowClass)
{
    return !VirtualTakeFailure(VirtualFailure::RegisterClass);
}

bool BackendCreateWindow(HWND window)
{
    // Tested before anything is stored, so a forced failure leaves g_lastWindow on the earlier
    // window, and driver keys keep going there.
    if (VirtualTakeFailure(VirtualFailure::CreateWindow))
        return false;
    window->backend = new VqBackendWindow{g_displaySwitched};
    g_lastWindow = window;
    return true;
}

// Nothing is released, because VirtualWindow still reads the record and its backend part after the
// window is gone.
void BackendDestroyWindow(HWND window)
{
}

void BackendShowWindow(HWND window)
{
    // Only the first showing counts, so shownBefore must still be false when that call arrives;
    // later showings leave the recorded value alone.
    if (window->visible && !window->shownBefore)
        window->backend->displaySwitchedWhenShown = g_displaySwitched;
}

void BackendSetFocus(HWND window)
{
    g_focusWindow = window;
}

void BackendShowCursor(bool shown)
{
    g_cursorShown = shown;
}

void BackendCollectInput()
{
    // The driver posts straight into the queue; nothing else delivers input.
}

bool BackendWaitForInput()
{
    return false;
}

// --- Message boxes, display mode and time ------------------------------------------------

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null text or caption is stored as an empty string, since a std::string cannot be built
    // from a null pointer.
    g_boxes.push_back({text ? text : "", caption ? caption : "", type});
    if (!g_quiet)
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (!mode) {
        // A restore counts only while the mode is switched: one switch followed by two NULL calls
        // gives one restore.
        if (g_displaySwitched)
            ++g_displayRestoreCount;
        g_displaySwitched = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD sizeFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // Both size fields must be flagged as set and match the show's own frame, whatever
    // VirtualSetOutput chose. A request for 800x600 is refused and changes neither the state nor
    // the counts.
    if ((mode->dmFields & sizeFields) != sizeFields ||
        mode->dmPelsWidth != static_cast<DWORD>(kShowFrameWidth) ||
        mode->dmPelsHeight != static_cast<DWORD>(kShowFrameHeight))
        return DISP_CHANGE_BADMODE;
    // Switching again while already switched succeeds but is not counted, so the switch count is
    // at most one ahead of the restore count.
    if (!g_displaySwitched)
        ++g_displaySwitchCount;
    g_displaySwitched = true;
    return DISP_CHANGE_SUCCESSFUL;
}

DWORD GetTickCount()
{
    return g_tickCount;
}

void Sleep(DWORD milliseconds)
{
    // The clock moves before the hook runs, so the hook sees the time after the sleep and may set
    // another. The sum wraps at 32 bits: 0xFFFFFFF0 plus 0x20 gives 0x10.
    g_tickCount += milliseconds;
    if (g_sleepHook)
        g_sleepHook(milliseconds);
}

void VirtualSetSleepHook(VirtualSleepHook hook)
{
    g_sleepHook = std::move(hook);
}

// --- Driver side -----------------------------------------------------------------------

void VirtualSetTickCount(DWORD milliseconds)
{
    g_tickCount = milliseconds;
}

void VirtualKeyDown(int virtualKey)
{
    CorePostKey(g_lastWindow, virtualKey, true, false, false, false);
}

void VirtualKeyUp(int virtualKey)
{
    CorePostKey(g_lastWindow, virtualKey, false, false, false, false);
}

void VirtualSysKeyDown(int virtualKey)
{
    CorePostKey(g_lastWindow, virtualKey, true, false, true, false);
}

void VirtualPostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CorePostMessage(g_lastWindow, message, wParam, lParam);
}

const std::vector<VirtualMessageBox>& VirtualMessageBoxes()
{
    // This is the live list, not a copy: later boxes appear in it, and a reset empties it.
    return g_boxes;
}

void VirtualSetQuiet(bool quiet)
{
    g_quiet = quiet;
}

VirtualWindowState VirtualWindow()
{
    const HWND window = g_lastWindow;
    if (!window)
        return VirtualWindowState{false, false, false, "", "", 0, 0, 0, 0, 0, 0, false};
    // A snapshot: a destroyed window is still described, with exists false, until a newer window
    // or a reset replaces it.
    return VirtualWindowState{window->live, window->visible, g_focusWindow == window,
                              window->title, window->className, window->classStyle,
                              window->style, window->x, window->y, window->width,
                              window->height, window->backend->displaySwitchedWhenShown};
}

bool VirtualDisplaySwitched()
{
    return g_displaySwitched;
}

int VirtualDisplaySwitchCount()
{
    return g_displaySwitchCount;
}

int VirtualDisplayRestoreCount()
{
    return g_displayRestoreCount;
}

bool VirtualCursorHidden()
{
    return !g_cursorShown;
}

int VirtualGetDcCount()
{
    return CoreGetDcCount();
}
