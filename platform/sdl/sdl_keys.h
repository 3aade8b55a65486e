// Keyboard translation: SDL keys to the Windows virtual-key codes the show reads.
#pragma once

#include "win32.h"

#include <SDL.h>

int VirtualKeyFromSdl(SDL_Keycode key);
// The Windows virtual-key code of an SDL key (letters and digits as their upper-case
// ASCII codes, F1..F24, arrows, editing, keypad, modifier and punctuation keys);
// 0 for a key with no code, which is then not delivered.
