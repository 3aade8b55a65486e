// On Windows the show's windowing calls are the system's own. The few that the live
// show's display options change (a window, a size of its own, antialiasing) go through
// the presentation layer (windows_present.h), which passes each straight on to the
// system when no option was given.
#pragma once

#include <windows.h>

#include "windows_present.h"

#define CreateWindowExA ShowCreateWindowExA
#define ChangeDisplaySettingsA ShowChangeDisplaySettingsA
#define GetClientRect ShowGetClientRect
#define wglMakeCurrent ShowWglMakeCurrent
#define SwapBuffers ShowSwapBuffers
