// The Windows build's log of the system calls of start-up and shutdown: with the
// environment variable VORLAK_CALL_LOG naming a file, every call below, and the four of
// the presentation layer (window creation, display mode, client rectangle, make-current),
// is written there as one line with every member of what the show passes
// (platform/call_text.h), in the order the show makes them; each call is then the
// system's own. Without it nothing is written and every call goes straight through.
#pragma once

#include <windows.h>

#include <string>

size_t LogCallBegin(const std::string& call);
// Places a call's line (SIZE_MAX when there is no log); calls made inside it follow it.
void LogCallResult(size_t line, const std::string& result);
// Adds " -> result" to the line.
std::string LogCallName(const char* kind, const void* handle);
// The handle's name in the log: "window1", "dc1", ...

HCURSOR LoggedLoadCursorA(HINSTANCE instance, LPCSTR name);
ATOM LoggedRegisterClassA(const WNDCLASSA* windowClass);
HDC LoggedGetDC(HWND window);
int LoggedReleaseDC(HWND window, HDC dc);
int LoggedChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format);
BOOL LoggedSetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format);
HGLRC LoggedWglCreateContext(HDC dc);
BOOL LoggedWglDeleteContext(HGLRC context);
int LoggedShowCursor(BOOL show);
BOOL LoggedShowWindow(HWND window, int command);
BOOL LoggedUpdateWindow(HWND window);
HWND LoggedSetFocus(HWND window);
int LoggedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
LRESULT LoggedSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LoggedPostQuitMessage(int exitCode);
// Each the system's call of the same name, logged.
