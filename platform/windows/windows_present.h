// The Windows build's presentation layer: the system calls whose meaning the live show's
// display options change, each with the system's signature. With the default display
// (the switched 640x480 mode, one sample) every one is the system's call itself.
// Otherwise the show's frame is drawn off screen at the size the display asks and
// presented into a window of the layer's choosing:
//   --window          an overlapped, resizable window; the frame follows its size
//   --size WxH        a popup over the screen, the frame drawn at W x H and scaled
//   --size native     a popup over the screen, the frame drawn at the screen's size
// and the show still sees its own 640x480 window: its client rectangle is 640x480, no
// WM_SIZE reaches it after creation, and the display mode is not switched.
#pragma once

#include <windows.h>

HWND ShowCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// The show's window, as the display asks; its procedure sees what the show expects.
LONG ShowChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// Switches (and restores) the mode only for the switched-mode display.
BOOL ShowGetClientRect(HWND window, LPRECT rect);
// 640 x 480 for the show's window under another display; otherwise the system's.
BOOL ShowWglMakeCurrent(HDC dc, HGLRC context);
// Makes the context current and, under another display or with multisampling, binds the
// frame the show is drawn into (made on first use, of the display's size).
BOOL ShowSwapBuffers(HDC dc);
// Presents: the frame scaled onto the window with its aspect kept where there is one,
// then the system's swap; the frame follows the window's size between frames.
