// The show window's procedure: GL set-up on creation, the key table, and the close
// handling that restores the display.
#include "assets.h"
#include "shell.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// Pixel format, GL context and render resources. A failure is shown and posts the
// quit message; creation of the window still goes on.
void CreateGlResources(HWND window)
{
    const char* failure = nullptr;
    g_hdc = GetDC(window);
    const int format = ChoosePixelFormat(g_hdc, &g_pixelFormat);
    if (format == 0)
        failure = "Can't find a suitable pixelformat!";
    else if (!SetPixelFormat(g_hdc, format, &g_pixelFormat))
        failure = "Can't set the pixelformat!";
    else if (!(g_hglrc = wglCreateContext(g_hdc)))
        failure = "Can't create a gl rendering context!";
    else if (!wglMakeCurrent(g_hdc, g_hglrc))
        failure = "Can't activate GLRC!";
    if (failure) {
        g_windowSetUpFailed = true;
        MessageBoxA(NULL, failure, "Error", MB_ICONERROR);
        PostQuitMessage(0);
        return;
    }
    ShowCursor(FALSE);
    RECT client;
    GetClientRect(window, &client);
    InitRenderResources(client.right, client.bottom);
}

// Runs for WM_CLOSE and WM_DESTROY, as often as they come: what was released once is
// not released again.
void CloseDown(HWND window)
{
    ChangeDisplaySettingsA(NULL, 0);
    if (g_hglrc) {
        wglMakeCurrent(g_hdc, NULL);
        wglDeleteContext(g_hglrc);
        g_hglrc = NULL;
    }
    if (g_hdc) {
        ReleaseDC(window, g_hdc);
        g_hdc = NULL;
    }
    PostQuitMessage(0);
}

} // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateGlResources(window);
        return 0;
    case WM_SIZE:
        ResizeViewport(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        CloseDown(window);
        return 0;
    case WM_KEYDOWN:
        if (wParam < sizeof g_keys)
            g_keys[wParam] = 1;
        return 0;
    case WM_KEYUP:
        if (wParam < sizeof g_keys)
            g_keys[wParam] = 0;
        return 0;
    case WM_SYSCOMMAND:
        // Screen saver, monitor power-down, the window menu and Alt+F4 do nothing.
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ResizeViewport(int32_t width, int32_t height)
{
    if (height == 0)
        height = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height),
                   static_cast<double>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
}
