// Keyboard translation: SDL keys to the Windows virtual-key codes the show reads, and
// which presses count as system keys.
#pragma once

#include "win32.h"

#include <SDL.h>

int VirtualKeyFromSdl(SDL_Keycode key);
// The Windows virtual-key code of an SDL key (letters and digits as their upper-case
// ASCII codes, F1..F24, arrows, editing, keypad, modifier and punctuation keys);
// 0 for a key with no code, which is then not delivered.
bool IsSystemKey(int virtualKey, Uint16 modifiers);
// True when the press or release is a system key: Alt itself, F10, or any key while
// Alt is held without Ctrl (Ctrl+Alt, as AltGr sends it, stays an ordinary key).
LPARAM KeyMessageLParam(bool down, bool repeat, bool altHeld);
// The lParam of a key message: repeat count 1, the Alt context bit (29), the previous
// state bit (30, set on repeats and releases) and the transition bit (31, releases).
