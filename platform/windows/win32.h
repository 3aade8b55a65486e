// On Windows the show's windowing calls are the system's own. The few that the live
// show's display options change (a window, a size of its own, antialiasing) go through
// the presentation layer (windows_present.h), which passes each straight on to the
// system when no option was given; the other calls of start-up and shutdown go through
// their log (windows_call_log.h), which writes them down only when asked.
#pragma once

#include <windows.h>

#include "windows_call_log.h"
#include "windows_present.h"

#define CreateWindowExA ShowCreateWindowExA
#define ChangeDisplaySettingsA ShowChangeDisplaySettingsA
#define GetClientRect ShowGetClientRect
#define wglMakeCurrent ShowWglMakeCurrent
#define SwapBuffers ShowSwapBuffers

#define LoadCursorA LoggedLoadCursorA
#define RegisterClassA LoggedRegisterClassA
#define GetDC LoggedGetDC
#define ReleaseDC LoggedReleaseDC
#define ChoosePixelFormat LoggedChoosePixelFormat
#define SetPixelFormat LoggedSetPixelFormat
#define wglCreateContext LoggedWglCreateContext
#define wglDeleteContext LoggedWglDeleteContext
#define ShowCursor LoggedShowCursor
#define ShowWindow LoggedShowWindow
#define UpdateWindow LoggedUpdateWindow
#define SetFocus LoggedSetFocus
#define MessageBoxA LoggedMessageBoxA
#define SendMessageA LoggedSendMessageA
#define PostQuitMessage LoggedPostQuitMessage
