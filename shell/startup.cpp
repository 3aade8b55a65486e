// Process entry: loads the meshes, creates the window, starts the music, runs the
// eight scenes in order and shuts down.
#include "asset_folder.h"
#include "assets.h"
#include "bass.h"
#include "scenes.h"
#include "shell.h"
#include "show_timeline.h"
#include "show_viewing.h"

#include "show_gl.h"
#include "show_output.h"

#include <cstdio>

const int32_t g_screenWidth = kShowFrameWidth;
const int32_t g_screenHeight = kShowFrameHeight;
const int32_t g_viewportHeight = kShowBandHeight;

const PIXELFORMATDESCRIPTOR g_pixelFormat = {
    sizeof(PIXELFORMATDESCRIPTOR),
    1,
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    PFD_TYPE_RGBA,
    16,                     // colour bits
    0, 0, 0, 0, 0, 0,       // colour bits and shifts per channel
    0, 0,                   // no alpha
    0, 0, 0, 0, 0,          // no accumulation buffer
    16,                     // depth bits
    0,                      // no stencil
    0,                      // no auxiliary buffers
    PFD_MAIN_PLANE,
    0, 0, 0, 0};

HWND g_hwnd;
HDC g_hdc;
HGLRC g_hglrc;
uint8_t g_keys[256];
HSTREAM g_stream;
uint32_t g_startTick;
bool g_windowSetUpFailed;

namespace {

constexpr const char* kClassName = "OpenGL WinClass";
constexpr const char* kWindowTitle = "Vorlak Quendral 2000";
constexpr const char* kMusicFileName = "qnd.mp3";
constexpr DWORD kStreamFlags = 0x20000;

// Reads the six meshes in load order; the first one that cannot be read ends start-up.
int LoadMeshes()
{
    struct MeshLoad {
        const char* fileName;
        Mesh* mesh;
        float scale;
    };
    const MeshLoad loads[] = {
        {"2.ase", &g_meshAse2, 0.11f}, {"6.ase", &g_meshAse6, 0.13f},
        {"4.ase", &g_meshAse4, 0.13f}, {"3.ase", &g_meshAse3, 0.13f},
        {"1.ase", &g_meshAse1, 0.13f}, {"5.ase", &g_meshAse5, 0.13f},
    };
    for (const MeshLoad& load : loads) {
        if (!LoadAseMesh(AssetPath(load.fileName).c_str(), load.mesh, load.scale)) {
            MessageBoxA(NULL, "Can't open file", "Error", MB_ICONERROR);
            return 0;
        }
    }
    return 1;
}

ATOM RegisterShowClass(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
}

void SwitchDisplayMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmPelsWidth = static_cast<DWORD>(g_screenWidth);
    mode.dmPelsHeight = static_cast<DWORD>(g_screenHeight);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
}

void StartAudio()
{
    if (!BASS_Init(-1, kMusicSampleRate, 16, g_hwnd))
        ReportAudioError("Can't initialize digital sound system");
    g_stream = BASS_StreamCreateFile(0, AssetPath(kMusicFileName).c_str(), 0, 0, kStreamFlags);
    if (g_stream == 0)
        ReportAudioError("Can't create stream");
}

// Blacks out the whole window in both buffers, then confines every later clear to the
// white letterboxed band.
void PrepareView()
{
    const int32_t bandBottom = (g_screenHeight - g_viewportHeight) / 2;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(g_hdc);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, bandBottom, g_screenWidth, g_viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100.0, static_cast<double>(g_screenWidth / g_viewportHeight),
                   static_cast<double>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(1, 1, 1, 0);
    glScissor(0, bandBottom, g_screenWidth, g_viewportHeight);
    glEnable(GL_SCISSOR_TEST);
    SwapBuffers(g_hdc);
}

// What the scenes change of the GL state start-up leaves, set back to it (the rest no
// scene touches).
void RestoreStartGlState()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    const GLfloat noFog[4] = {0, 0, 0, 0};
    glFogfv(GL_FOG_COLOR, noFog);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

// The scenes in show order. A scene that stops the show skips the rest; the Escape
// entry is cleared after every step, so a press in a scene's last frame is forgotten.
int RunScenesTo(int lastScene)
{
    int result = RunScene1();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 2)
        result = RunScene2();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 3)
        result = RunScene3();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 4)
        result = RunScene4();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 5)
        result = RunScene5();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 6)
        result = RunScene6();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 7)
        result = RunScene7();
    g_keys[VK_ESCAPE] = 0;
    if (result == 1 && lastScene >= 8)
        result = RunScene8();
    g_keys[VK_ESCAPE] = 0;
    return result;
}

void RunShow()
{
    RunScenesTo(kSceneCount);
}

void RestartShowView()
{
    RestoreStartGlState();
    glDisable(GL_SCISSOR_TEST);
    PrepareView();
}

int OpenShowWindow(HINSTANCE instance)
{
    if (!LoadMeshes())
        return 0;
    if (!RegisterShowClass(instance)) {
        MessageBoxA(NULL, "Failed to register the window class!", "Error", MB_ICONERROR);
        return 0;
    }
    g_hwnd = CreateWindowExA(0, kClassName, kWindowTitle,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, g_screenWidth,
                             g_screenHeight, NULL, NULL, instance, NULL);
    if (!g_hwnd) {
        MessageBoxA(NULL, "Window creation error", "Error", MB_ICONERROR);
        return 0;
    }
    return 1;
}

int StartShow(HINSTANCE instance)
{
    if (!OpenShowWindow(instance))
        return 0;
    SwitchDisplayMode();
    ShowWindow(g_hwnd, SW_SHOW);
    UpdateWindow(g_hwnd);
    SetFocus(g_hwnd);
    wglMakeCurrent(g_hdc, g_hglrc);

    if (BASS_GetVersion() != BASS_VERSION_EXPECTED) {
        MessageBoxA(NULL, "BASS version 0.8 was not loaded", "Incorrect BASS.DLL", MB_OK);
        // Leave the desktop as it was found: the close handling restores the display.
        SendMessageA(g_hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    StartAudio();
    PrepareView();
    StartShowMusic();
    return 1;
}

void EndShow()
{
    BASS_Stop();
    BASS_Free();
    SendMessageA(g_hwnd, WM_CLOSE, 0, 0);
}

// 1 when start-up stopped or the window's GL set-up failed (its box already shown), so
// that a script can tell a failure from the end of the show; 0 otherwise.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    if (!StartShow(instance))
        return 1;
    RunViewedShow();
    EndShow();
    return g_windowSetUpFailed ? 1 : 0;
}

void ReportAudioError(const char* text)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "%s\n(error code: %d)", text, BASS_ErrorGetCode());
    MessageBoxA(NULL, buffer, "Error", MB_OK);
}
