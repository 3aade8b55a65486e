// Key messages as a desktop makes them: which presses are system keys, and the bits of
// a key message's lParam.
#include "platform_core.h"

bool CoreIsSystemKey(int virtualKey, bool altHeld, bool ctrlHeld)
{
    if (virtualKey == VK_MENU || virtualKey == VK_F1 + 9) // Alt, F10
        return true;
    return altHeld && !ctrlHeld;
}

LPARAM KeyMessageLParam(bool down, bool repeat, bool altHeld)
{
    uint32_t bits = 1; // repeat count
    if (altHeld)
        bits |= 1u << 29;
    if (repeat || !down)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    return static_cast<LPARAM>(bits);
}

void CorePostKey(HWND window, int virtualKey, bool down, bool repeat, bool altHeld, bool ctrlHeld)
{
    if (virtualKey == 0)
        return;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (CoreIsSystemKey(virtualKey, altHeld, ctrlHeld))
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    CorePostMessage(window, message, static_cast<WPARAM>(virtualKey),
                    KeyMessageLParam(down, repeat, altHeld));
}
