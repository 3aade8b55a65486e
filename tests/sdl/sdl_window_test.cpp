// The SDL windowing backend on SDL's offscreen video driver (GL through EGL, no display):
// window creation, the message queue, keys, signals, the emulated display mode's frame,
// GL contexts and message boxes.
#include "sdl_keys.h"
#include "sdl_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// No display for the whole run: offscreen windows, and message boxes that cannot show.
[[maybe_unused]] const bool g_headless = [] {
    // This runs during static initialisation, before main, because SDL reads the driver name when
    // its video subsystem starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return true;
}();

constexpr const char* kClassName = "Vorlak test class";
constexpr GLenum kFramebufferBinding = 0x8CA6; // GL_FRAMEBUFFER_BINDING

// One message as the window procedure received it. The flag tells messages sent inside
// CreateWindowExA from those that came after it returned.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool duringCreate;
};

// Global because the window procedure is a plain function with no access to the fixture. Tests
// that count messages clear it first.
std::vector<Seen> g_seen;
bool g_duringCreate;
HWND g_createHandle;
HDC g_dc;
// NULL whenever no context exists; TearDown relies on that to decide whether there is one to
// delete.
HGLRC g_context;

// What the show does in WM_CREATE: device context, pixel format, GL context.
void CreateGl(HWND window)
{
    // Double-buffered RGBA with 16 colour bits and 16 depth bits; the zero fields state no
    // preference.
    static const PIXELFORMATDESCRIPTOR format = {
        sizeof(PIXELFORMATDESCRIPTOR), 1, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
        PFD_TYPE_RGBA, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, PFD_MAIN_PLANE, 0, 0, 0, 0};
    g_dc = GetDC(window);
    const int index = ChoosePixelFormat(g_dc, &format);
    // The pixel format has to be set before a context can be created. A failure here leaves
    // g_context NULL, which SetUp then reports.
    if (index == 0 || !SetPixelFormat(g_dc, index, &format))
        return;
    g_context = wglCreateContext(g_dc);
    if (g_context)
        wglMakeCurrent(g_dc, g_context);
}

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before any handling, so messages that the default procedure sends in turn appear
    // after the one that caused them.
    g_seen.push_back(Seen{message, wParam, lParam, g_duringCreate});
    if (message != WM_CREATE)
        return DefWindowProcA(window, message, wParam, lParam);
    // Kept so a test can compare the handle seen during creation with the one CreateWindowExA
    // returns.
    g_createHandle = window;
    CreateGl(window);
    return 0;
}

bool SawMessage(UINT message)
{
    for (const Seen& seen : g_seen) {
        if (seen.message == message)
            return true;
    }
    return false;
}

// Gives each test a new window with a current GL context, and afterwards undoes the display mode,
// the context, the window and any queued messages, which would otherwise reach the next test.
class SdlWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The class is registered once per process, since registering the same name again fails.
        // The result is kept, so a failure stops every test here and not just the first.
        static const bool registered = [] {
            WNDCLASSA windowClass = {};
            windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
            windowClass.lpfnWndProc = TestProcedure;
            windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
            windowClass.lpszClassName = kClassName;
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        g_seen.clear();
        // Raised only around CreateWindowExA, so a WM_CREATE delivered later would be recorded
        // with false.
        g_duringCreate = true;
        window_ = CreateWindowExA(0, kClassName, "Vorlak Quendral 2000",
                                  WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 640, 480, NULL,
                                  NULL, GetModuleHandleA(NULL), NULL);
        g_duringCreate = false;
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(window_->backend->sdlWindow, nullptr);
        ASSERT_NE(g_context, nullptr);
    }

    void TearDown() override
    {
        // The display mode goes back first, while the window and its context still exist. The
        // context is then made not current, deleted and cleared before the window closes.
        ChangeDisplaySettingsA(NULL, 0);
        if (g_context) {
            wglMakeCurrent(g_dc, NULL);
            wglDeleteContext(g_context);
            g_context = NULL;
        }
        SendMessageA(window_, WM_CLOSE, 0, 0);
        MSG message;
        // Messages left in the queue would be counted by the next test's Pump.
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        }
    }

    void PushKey(Uint32 type, SDL_Keycode key, Uint16 modifiers, bool repeat)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.type = type;
        // The window id ties the event to the test window; the tests expect its handle in the
        // resulting message.
        event.key.windowID = SDL_GetWindowID(window_->backend->sdlWindow);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void PushWindowEvent(Uint8 windowEvent)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window_->backend->sdlWindow);
        event.window.event = windowEvent;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Every message waiting now, taken as the show's pump does.
    std::vector<MSG> Pump()
    {
        std::vector<MSG> taken;
        MSG message;
        // Peeking first keeps GetMessageA from waiting on an empty queue. Messages are taken but
        // not dispatched, so Pump itself does not run the window procedure on them. A WM_QUIT is
        // added to the list before the loop ends.
        while (PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE)) {
            const BOOL notQuit = GetMessageA(&message, NULL, 0, 0);
            taken.push_back(message);
            if (!notQuit)
                break;
        }
        return taken;
    }

    HWND window_ = NULL;
};

TEST_F(SdlWindow, CreationRunsWmCreateInsideAndMakesAHiddenBorderlessGlWindow)
{
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_TRUE(g_seen[0].duringCreate);
    EXPECT_EQ(g_createHandle, window_);
    const Uint32 flags = SDL_GetWindowFlags(window_->backend->sdlWindow);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_STREQ(SDL_GetWindowTitle(window_->backend->sdlWindow), "Vorlak Quendral 2000");
    // The starting values differ from the expected ones, so a call that wrote nothing would fail
    // the checks.
    int x = -1, y = -1, width = 0, height = 0;
    SDL_GetWindowPosition(window_->backend->sdlWindow, &x, &y);
    SDL_GetWindowSize(window_->backend->sdlWindow, &width, &height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

TEST_F(SdlWindow, FirstShowSendsTheClientSizeOnce)
{
    g_seen.clear();
    // ShowWindow returns whether the window was visible before: false the first time, true the
    // second, when no further message may be sent.
    EXPECT_FALSE(ShowWindow(window_, SW_SHOW));
    EXPECT_FALSE(SDL_GetWindowFlags(window_->backend->sdlWindow) & SDL_WINDOW_HIDDEN);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(g_seen[1].message, WM_SIZE);
    // The size is packed into one value, width in the low word and height in the high word: 640 by
    // 480 is 0x01E00280.
    EXPECT_EQ(LOWORD(g_seen[1].lParam), 640);
    EXPECT_EQ(HIWORD(g_seen[1].lParam), 480);
    EXPECT_TRUE(ShowWindow(window_, SW_SHOW));
    EXPECT_EQ(g_seen.size(), 2u);
    // SetFocus returns the window that had the focus before, so only the second call has a known
    // answer.
    SetFocus(window_);
    EXPECT_EQ(SetFocus(window_), window_);
}

TEST_F(SdlWindow, ClassesAndWindowsAreChecked)
{
    // No window procedure is set, which alone must make registration fail.
    WNDCLASSA incomplete = {};
    incomplete.lpszClassName = "no procedure";
    EXPECT_EQ(RegisterClassA(&incomplete), 0);
    EXPECT_EQ(RegisterClassA(NULL), 0);
    WNDCLASSA again = {};
    again.lpfnWndProc = TestProcedure;
    again.lpszClassName = kClassName;
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL,
                              NULL),
              nullptr);
}

TEST_F(SdlWindow, KeysArriveWithVirtualKeyCodesAndAltMakesThemSystemKeys)
{
    PushKey(SDL_KEYDOWN, SDLK_UP, KMOD_NONE, false);
    PushKey(SDL_KEYDOWN, SDLK_UP, KMOD_NONE, true);
    PushKey(SDL_KEYUP, SDLK_UP, KMOD_NONE, false);
    // Alt comes from the event's own modifiers; no Alt key press is queued before it.
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_LALT, false);
    PushKey(SDL_KEYDOWN, SDLK_AUDIOPLAY, KMOD_NONE, false); // no code: not delivered
    const std::vector<MSG> taken = Pump();
    ASSERT_EQ(taken.size(), 4u);
    const UINT messages[] = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN};
    const WPARAM keys[] = {VK_UP, VK_UP, VK_UP, VK_ESCAPE};
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].hwnd, window_);
        EXPECT_EQ(taken[i].message, messages[i]) << i;
        EXPECT_EQ(taken[i].wParam, keys[i]) << i;
    }
    EXPECT_EQ(static_cast<uint32_t>(taken[1].lParam) & (1u << 30), 1u << 30); // a repeat
    g_seen.clear();
    // Pump only collected the messages, so this dispatch is what brings the first one to the
    // window procedure.
    DispatchMessageA(&taken[0]);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(VK_UP));
}

TEST_F(SdlWindow, QuitMessageWaitsForTheQueueAndEndsGetMessage)
{
    // Posted before the key, yet the key must come out first: WM_QUIT is given only once nothing
    // else is waiting.
    PostQuitMessage(0);
    PushKey(SDL_KEYDOWN, SDLK_a, KMOD_NONE, false);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(GetMessageA(&message, NULL, 0, 0));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>('A'));
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    // GetMessageA returns false for WM_QUIT but still fills in the message and removes it, so the
    // last peek finds nothing.
    EXPECT_FALSE(GetMessageA(&message, NULL, 0, 0));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_FALSE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(SdlWindow, WindowManagerCloseIsASystemCommandAndQuitEventsAreNotMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const std::vector<MSG> taken = Pump();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(SdlWindow, SignalsArriveAsWmCloseAtTheNextPump)
{
    for (int signal : {SIGTERM, SIGINT}) {
        // raise returns only after the handler has run, so the pump that follows must find the
        // message. It is not dispatched, so the window is still open for the second signal.
        std::raise(signal);
        const std::vector<MSG> taken = Pump();
        ASSERT_EQ(taken.size(), 1u) << signal;
        EXPECT_EQ(taken[0].message, WM_CLOSE);
        EXPECT_EQ(taken[0].hwnd, window_);
    }
}

TEST_F(SdlWindow, DefaultHandlingClosesOnAltF4AndSystemClose)
{
    g_seen.clear();
    // VK_F1 + 3 is 0x73, the code of F4. The system command, close and destroy messages must all
    // pass through the window procedure before this call returns.
    DefWindowProcA(window_, WM_SYSKEYDOWN, VK_F1 + 3, KeyMessageLParam(true, false, true));
    EXPECT_TRUE(SawMessage(WM_SYSCOMMAND));
    EXPECT_TRUE(SawMessage(WM_CLOSE));
    EXPECT_TRUE(SawMessage(WM_DESTROY));
    RECT client;
    // The window is destroyed by now, so its handle must be refused.
    EXPECT_FALSE(GetClientRect(window_, &client));
}

TEST_F(SdlWindow, EmulatedModeDrawsIntoThe640By480FrameAndRestores)
{
    ShowWindow(window_, SW_SHOW);
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // The offscreen display is 1024x768 and cannot switch: the window covers it.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_->backend->sdlWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    GLint framebuffer = 0;
    glGetIntegerv(kFramebufferBinding, &framebuffer);
    // A binding other than 0 means drawing goes to a framebuffer object and not straight to the
    // window.
    EXPECT_NE(framebuffer, 0);

    // A band drawn into the frame is read back where the show put it, also after a present.
    glClearColor(1, 0, 0, 0);
    // Rows 100 to 379 turn red. Row 50 lies outside and must stay black, while (639, 379) is the
    // last pixel inside, so a shifted or scaled frame would show.
    glScissor(0, 100, 640, 280);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(g_dc));
    // The bar starts at 1 so that reading 0 proves glReadPixels wrote it.
    uint8_t band[3] = {}, bar[3] = {1, 1, 1}, corner[3] = {};
    glReadPixels(320, 240, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, band);
    glReadPixels(320, 50, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, bar);
    glReadPixels(639, 379, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(band[0], 255);
    EXPECT_EQ(band[1], 0);
    EXPECT_EQ(bar[0], 0);
    EXPECT_EQ(corner[0], 255);
    // Presenting leaves the show's GL state as it was.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_EQ(clearColour[0], 1.0f);
    EXPECT_EQ(clearColour[1], 0.0f);
    glGetIntegerv(kFramebufferBinding, &framebuffer);
    EXPECT_NE(framebuffer, 0);

    EXPECT_EQ(ChangeDisplaySettingsA(NULL, 0), DISP_CHANGE_SUCCESSFUL);
    SDL_GetWindowSize(window_->backend->sdlWindow, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(SdlWindow, DisplayModeNeedsBothSizes)
{
    DEVMODEA mode = {};
    mode.dmPelsWidth = 640;
    mode.dmFields = DM_PELSWIDTH;
    // Refused first because the height is not flagged as given, then because it is flagged but
    // still zero.
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
}

TEST_F(SdlWindow, PresentingNeedsTheWindowsContextCurrent)
{
    EXPECT_TRUE(SwapBuffers(g_dc));
    // A NULL context leaves none current, so presenting must fail until the window's own is
    // current again.
    ASSERT_TRUE(wglMakeCurrent(g_dc, NULL));
    EXPECT_FALSE(SwapBuffers(g_dc));
    ASSERT_TRUE(wglMakeCurrent(g_dc, g_context));
    EXPECT_TRUE(SwapBuffers(g_dc));
    EXPECT_TRUE(wglDeleteContext(g_context));
    EXPECT_FALSE(wglDeleteContext(g_context));
    // Cleared so that TearDown does not delete the context again.
    g_context = NULL;
    EXPECT_FALSE(SwapBuffers(g_dc));
    EXPECT_EQ(GetDC(window_), g_dc);
    // GetDC was called in CreateGl and again above, yet one release is enough and the second
    // reports 0.
    EXPECT_EQ(ReleaseDC(window_, g_dc), 1);
    EXPECT_EQ(ReleaseDC(window_, g_dc), 0);
}

TEST_F(SdlWindow, MessageBoxGoesToStderrWithoutADisplay)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(NULL, "Can't create stream\n(error code: 2)", "Error", MB_OK), IDOK);
    const std::string written = testing::internal::GetCapturedStderr();
    // The expected text is the caption, a colon and a space, then the message with its line break
    // kept, and a final newline.
    EXPECT_NE(written.find("Error: Can't create stream\n(error code: 2)\n"), std::string::npos)
        << written;
}

TEST_F(SdlWindow, MessageBoxReturnsToTheDisplayModeAfterwards)
{
    ShowWindow(window_, SW_SHOW);
    DEVMODEA mode = {};
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // Captured only to keep the message out of the test output; the window size is what matters
    // here.
    testing::internal::CaptureStderr();
    MessageBoxA(NULL, "Can't play stream", "Error", MB_OK);
    testing::internal::GetCapturedStderr();
    int width = 0, height = 0;
    SDL_GetWindowSize(window_->backend->sdlWindow, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

TEST(SdlClock, GetTickCountIsSdlsMillisecondsInThirtyTwoBits)
{
    const uint64_t before = SDL_GetTicks64();
    const DWORD now = GetTickCount();
    const uint64_t after = SDL_GetTicks64();
    // The subtraction is done in 32 bits so that it holds across a wrap: from 0xFFFFFFF0 to 5 is
    // 21 milliseconds.
    EXPECT_LE(static_cast<DWORD>(now - static_cast<DWORD>(before)), static_cast<DWORD>(after - before));
}

} // namespace
