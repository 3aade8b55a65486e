// What the files of the platform core share among themselves.
#pragma once

#include "platform_core.h"

void CoreDestroyWindow(HWND window);
// WM_DESTROY to the live window's procedure, then the window is dead and hidden and its
// backend part released.
void CoreResetWindows();
// CoreReset's part for classes, windows, focus, cursor and the GetDC count.
void CoreResetMessages();
// CoreReset's part for the queue and the quit message.
