// The windowing subset the show is written against: window class and window,
// message queue, keys, display mode, pixel format, GL context, buffer swap,
// cursor, message boxes and the millisecond clock. Our own declarations; on
// Windows the build puts platform/windows/ on the include path instead, whose
// win32.h is the system's own headers.
//
// On Linux two parts answer for it. The platform core (platform/core/) does what is
// the same on every backend: window classes and windows, device contexts, the cursor
// count and the focus, the message queue, dispatch, the default window procedure and
// the key-message rules; each section below marked "core" is its part. Each backend
// (platform/sdl/, platform/virtual/) supplies the sections marked "backend": message
// boxes, the display mode, pixel format and GL context, presenting and the clock, and
// feeds input into the core (platform/core/platform_core.h says how).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#ifndef APIENTRY
#define APIENTRY
#endif
#define WINGDIAPI

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef unsigned short ATOM;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. Each backend defines the records behind them.
typedef struct VqWindowRecord* HWND;
typedef struct VqDeviceContextRecord* HDC;
typedef struct VqGlContextRecord* HGLRC;
typedef struct VqInstanceRecord* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct VqCursorRecord* HCURSOR;
typedef struct VqIconRecord* HICON;
typedef struct VqBrushRecord* HBRUSH;
typedef struct VqMenuRecord* HMENU;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELPARAM(lo, hi) ((LPARAM)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKEINTRESOURCEA(i) ((LPCSTR)((uintptr_t)((WORD)(i))))
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112

// System commands carried by WM_SYSCOMMAND.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// Virtual-key codes (letters and digits are their ASCII upper-case codes).
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

// Class styles, window styles, show commands.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define SW_HIDE 0
#define SW_SHOW 5

// Message queue.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Message boxes.
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define IDOK 1

// Display settings.
#define CDS_FULLSCREEN 0x00000004u
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFREQUENCY 0x00400000u

// Pixel format.
#define PFD_DOUBLEBUFFER 0x00000001u
#define PFD_DRAW_TO_WINDOW 0x00000004u
#define PFD_SUPPORT_OPENGL 0x00000020u
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};

// The display-mode record: only the members the show sets are meaningful here.
struct DEVMODEA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};

// --- Window class and window (core) ----------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Registers a class; 0 on failure (null class, no name or procedure, name taken).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// A shared system cursor; the show only passes it to the class.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
// Creates the window hidden unless WS_VISIBLE; WM_CREATE reaches the class's window
// procedure synchronously before this returns. NULL when the class is unknown.
BOOL ShowWindow(HWND window, int command);
// Makes the window visible (SW_SHOW) or hides it, sending WM_SHOWWINDOW when that changes
// and WM_SIZE with the client size on the first showing; non-zero if it was visible before.
BOOL UpdateWindow(HWND window);
// Flushes pending painting; non-zero on success.
HWND SetFocus(HWND window);
// Gives the window the keyboard focus; returns the window that had it.
BOOL GetClientRect(HWND window, RECT* rect);
// Client area with left = top = 0 and right, bottom = width, height.
int ShowCursor(BOOL show);
// Shows or hides the mouse cursor; returns the new display count.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The instance handle of the program (moduleName NULL).

// --- Messages (core) ---------------------------------------------------------------

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Non-zero when a message is waiting (copied into *message); PM_NOREMOVE leaves it queued.
// Also collects input from the system into the queue first.
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Takes the next message; 0 when it is WM_QUIT. Waits when the queue is empty.
BOOL TranslateMessage(const MSG* message);
// Character translation of key messages; has no effect the show relies on.
LRESULT DispatchMessageA(const MSG* message);
// Calls the window procedure of message->hwnd with the message and returns its result.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure synchronously and returns its result.
void PostQuitMessage(int exitCode);
// Queues WM_QUIT, which GetMessageA reports by returning 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Default handling: WM_CLOSE destroys the window (WM_DESTROY first), WM_SYSCOMMAND
// SC_CLOSE sends WM_CLOSE, WM_SYSKEYDOWN of F4 (Alt+F4) sends WM_SYSCOMMAND SC_CLOSE;
// everything returns 0.

// --- Message boxes (backend) -----------------------------------------------------------

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Shows a modal box (leaving fullscreen first so it is visible) and writes it to stderr;
// returns IDOK.

// --- Display mode (backend) ------------------------------------------------------------

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// With a mode: switch the display to its width and height (CDS_FULLSCREEN), or emulate the
// switch where the desktop cannot change; with NULL: restore the desktop mode.
// DISP_CHANGE_SUCCESSFUL or a negative DISP_CHANGE_ code.

// --- Device context (core) -------------------------------------------------------------

HDC GetDC(HWND window);
// The window's own device context (the same handle on every call).
int ReleaseDC(HWND window, HDC dc);
// 1 when released, 0 when it was not the window's context or already released.

// --- Pixel format, GL context and presenting (backend) ------------------------------------

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format);
// Index (1 or more) of the supported format nearest to *format; 0 when none.
BOOL SetPixelFormat(HDC dc, int formatIndex, const PIXELFORMATDESCRIPTOR* format);
// Fixes the window's pixel format; FALSE on failure or when already set differently.
HGLRC wglCreateContext(HDC dc);
// A new GL rendering context for the window; NULL on failure.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
// Binds the context to this thread (context NULL unbinds); FALSE on failure.
BOOL wglDeleteContext(HGLRC context);
// Deletes the context, unbinding it first if it is current; FALSE for an unknown handle.
BOOL SwapBuffers(HDC dc);
// Presents the back buffer (vsync where the display paces it); FALSE without a context.

// --- Time (backend) ----------------------------------------------------------------------

DWORD GetTickCount();
// Milliseconds since an arbitrary origin, wrapping at 2^32.
void Sleep(DWORD milliseconds);
// Waits that long (on a virtual clock: moves it on by that much).
