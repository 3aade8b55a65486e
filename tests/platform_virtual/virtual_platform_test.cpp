// Tests of the headless platform backend on its own, with a window procedure of the
// test's making.
#include "test_support.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the headless Win32 and WGL backend through ordinary system calls and checks the results,
// the messages sent and the state it reports. RecordingProc appends each message to g_seen before
// default handling, so a test can tell what a call sent before it returned. The fixture resets the
// backend around each test, because windows, contexts, clock and counters are shared by the whole
// process. Drawing tests follow a fixed order: class, window, pixel format, context, current
// context, and then a buffer swap. The parameterised test walks that chain with one step made to
// fail.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen> g_seen;
// Set by MakeWindow only once CreateWindowExA is back, so RecordingProc can tell whether WM_CREATE
// arrived inside the call.
bool g_createReturned;
bool g_createdBeforeReturn;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, which can send further messages through this same
    // procedure; the other way round, a nested WM_CLOSE would be listed ahead of the WM_SYSCOMMAND
    // that caused it.
    g_seen.push_back({message, wParam, lParam});
    if (message == WM_CREATE)
        g_createdBeforeReturn = !g_createReturned;
    return DefWindowProcA(window, message, wParam, lParam);
}

class VirtualPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHeadlessShow();
        // These globals outlive a test, so leftovers from the one before would upset the message
        // counts.
        g_seen.clear();
        g_createReturned = false;
        g_createdBeforeReturn = false;
    }
    void TearDown() override { ResetHeadlessShow(); }

    HWND MakeWindow(DWORD style = WS_POPUP)
    {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "test class";
        // The result is ignored on purpose of reuse: a second MakeWindow in one test finds the
        // name taken, registration returns 0, and the window is made from the class already there.
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "test class", "test window", style, 0, 0, 640, 480, NULL,
                                      NULL, GetModuleHandleA(NULL), NULL);
        g_createReturned = true;
        return window;
    }

    // A window with its pixel format set and a context current.
    HGLRC MakeCurrentContext(HWND window)
    {
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR format = {};
        format.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        // EveryContextStartsFromGlDefaults comes here twice with one window, so setting the same
        // format on it again has to succeed.
        EXPECT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
        HGLRC context = wglCreateContext(dc);
        EXPECT_NE(context, nullptr);
        EXPECT_TRUE(wglMakeCurrent(dc, context));
        return context;
    }

    bool SawMessage(UINT message) const
    {
        for (const Seen& seen : g_seen) {
            if (seen.message == message)
                return true;
        }
        return false;
    }
};

TEST_F(VirtualPlatformTest, WindowProcedureRunsCreationBeforeCreateReturns)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(g_createdBeforeReturn);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().message, static_cast<UINT>(WM_CREATE));
    // The window was made without WS_VISIBLE and ShowWindow has not run, so it exists but is not
    // visible.
    const VirtualWindowState state = VirtualWindow();
    EXPECT_TRUE(state.exists);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(state.title, "test window");
    EXPECT_EQ(state.className, "test class");
    EXPECT_EQ(state.classStyle, static_cast<UINT>(CS_OWNDC));
    EXPECT_EQ(state.width, 640);
    EXPECT_EQ(state.height, 480);
}

TEST_F(VirtualPlatformTest, UnknownClassOrTakenNameFails)
{
    // No class of this name was registered, so creation returns null.
    EXPECT_EQ(CreateWindowExA(0, "nobody", "x", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL), nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "once";
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    // A name can be registered once; the second attempt returns 0, as does a null name below.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
}

TEST_F(VirtualPlatformTest, FirstShowingSendsTheSizeAndReportsEarlierVisibility)
{
    HWND window = MakeWindow();
    // Drops the creation messages, so that the counts below cover the showing alone.
    g_seen.clear();
    // ShowWindow returns whether the window was visible before the call, hence false now and true
    // the second time.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_SIZE));
    // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
    EXPECT_EQ(LOWORD(g_seen[1].lParam), 640);
    EXPECT_EQ(HIWORD(g_seen[1].lParam), 480);
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    // Still two: showing a window that is already visible sends nothing more.
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_TRUE(VirtualWindow().visible);
    // SetFocus returns the window that had the focus before, and here there was none.
    EXPECT_EQ(SetFocus(window), nullptr);
    EXPECT_TRUE(VirtualWindow().focused);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

// Whether the display was switched is taken when the window first shows, not later.
TEST_F(VirtualPlatformTest, TellsWhetherTheDisplayWasSwitchedWhenTheWindowFirstShowed)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOW);
    // The switch comes after the first showing, so showing the same window again must leave its
    // flag false.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    ShowWindow(window, SW_SHOW);
    EXPECT_FALSE(VirtualWindow().displaySwitchedWhenShown);
    // A new window has a first showing of its own, this time with the display already switched,
    // and VirtualWindow now describes this one.
    HWND second = MakeWindow();
    ShowWindow(second, SW_SHOW);
    EXPECT_TRUE(VirtualWindow().displaySwitchedWhenShown);
}

TEST_F(VirtualPlatformTest, PeekWithoutRemovingLeavesTheMessageAndQuitComesLast)
{
    HWND window = MakeWindow();
    VirtualKeyDown(VK_UP);
    // Posted between the two key messages, yet WM_QUIT is handed out only once the queue is
    // otherwise empty, so the key release below still comes first.
    PostQuitMessage(0);
    VirtualKeyUp(VK_UP);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));

    ASSERT_TRUE(GetMessageA(&message, NULL, 0, 0));
    // The key message is addressed to the window although it was neither shown nor given the
    // focus.
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(VK_UP));
    // Taking a message does not run the window procedure; clearing here shows that the dispatch
    // delivers exactly one.
    g_seen.clear();
    DispatchMessageA(&message);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KEYDOWN));

    ASSERT_TRUE(GetMessageA(&message, NULL, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYUP));
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    // GetMessageA returns false for WM_QUIT but still fills in the message and removes it, so the
    // last peek finds nothing.
    EXPECT_FALSE(GetMessageA(&message, NULL, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(VirtualPlatformTest, DefaultHandlingClosesOnAltF4AndOnTheCloseCommand)
{
    HWND window = MakeWindow();
    // VK_F1 + 3 is F4. One dispatch runs the whole chain through DefWindowProcA: the system key
    // becomes WM_SYSCOMMAND, then WM_CLOSE, then WM_DESTROY.
    VirtualSysKeyDown(VK_F1 + 3);
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, NULL, 0, 0));
    DispatchMessageA(&message);
    EXPECT_TRUE(SawMessage(WM_SYSCOMMAND));
    EXPECT_TRUE(SawMessage(WM_CLOSE));
    EXPECT_TRUE(SawMessage(WM_DESTROY));
    EXPECT_FALSE(VirtualWindow().exists);
    // The handle is stale by now; sending to it returns 0.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
}

TEST_F(VirtualPlatformTest, DisplayModeSwitchesOnlyTo640x480AndRestoresOnce)
{
    DEVMODEA mode = {};
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_FALSE(VirtualDisplaySwitched());
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(VirtualDisplaySwitched());
    // A null mode restores the desktop's own. Repeating it succeeds too, but the restore count
    // below stays at 1.
    EXPECT_EQ(ChangeDisplaySettingsA(NULL, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(NULL, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(VirtualDisplaySwitched());
    // The refused 800x600 request is not counted as a switch.
    EXPECT_EQ(VirtualDisplaySwitchCount(), 1);
    EXPECT_EQ(VirtualDisplayRestoreCount(), 1);
}

TEST_F(VirtualPlatformTest, MessageBoxesAreRecordedAndPrintedUnlessQuiet)
{
    VirtualSetQuiet(false);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(NULL, "first", "Error", MB_ICONERROR), IDOK);
    VirtualSetQuiet(true);
    MessageBoxA(NULL, "second", "Other", MB_OK);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Printed as caption, colon, text and newline; the second box is missing because quiet was on.
    EXPECT_EQ(printed, "Error: first\n");
    // Quiet stops the printing only, so both boxes are recorded.
    ASSERT_EQ(VirtualMessageBoxes().size(), 2u);
    EXPECT_EQ(VirtualMessageBoxes()[0].text, "first");
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(VirtualMessageBoxes()[1].caption, "Other");
}

TEST_F(VirtualPlatformTest, ContextIsEightBitRgbWithDepthAndNoAlpha)
{
    // glGetIntegerv answers for the current context, so one must be current before the queries.
    MakeCurrentContext(MakeWindow());
    GLint red, green, blue, alpha, depth;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(green, 8);
    EXPECT_EQ(blue, 8);
    EXPECT_EQ(alpha, 0);
    // A lower bound, since a GL implementation may give a deeper buffer than 16 bits.
    EXPECT_GE(depth, 16);
    EXPECT_TRUE(VirtualContextCurrent());
    EXPECT_EQ(VirtualLiveContextCount(), 1);
}

TEST_F(VirtualPlatformTest, PixelFormatNeedsSettingBeforeAContextAndOnlyOnce)
{
    HWND window = MakeWindow();
    HDC dc = GetDC(window);
    EXPECT_EQ(GetDC(window), dc);
    // Without a pixel format on the device context no GL context can be made.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    PIXELFORMATDESCRIPTOR format = {};
    format.cDepthBits = 16;
    // Pixel format indices start at 1, and 0 means failure; index 2 is refused below.
    EXPECT_EQ(ChoosePixelFormat(dc, &format), 1);
    format.cDepthBits = 24;
    EXPECT_FALSE(SetPixelFormat(dc, 2, &format));
    EXPECT_TRUE(SetPixelFormat(dc, 1, &format));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    // GetDC was called twice but returned one handle, and a single release gives it up, so the
    // second returns 0.
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    // Every descriptor passed is kept as it was at the call.
    const std::vector<PIXELFORMATDESCRIPTOR>& requests = VirtualPixelFormatRequests();
    // One choose and two sets make three; the refused set with index 2 is kept as well. The first
    // still reads 16 although the variable was changed to 24 afterwards.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].cDepthBits, 16);
    EXPECT_EQ(requests[2].cDepthBits, 24);
}

TEST_F(VirtualPlatformTest, PresentingCallsTheHookAndAStaleDeviceContextStillPresents)
{
    HWND first = MakeWindow();
    HDC staleDc = GetDC(first);
    MakeCurrentContext(first);
    std::vector<uint64_t> presented;
    VirtualSetPresentHook([&](uint64_t frame) { presented.push_back(frame); });
    EXPECT_TRUE(SwapBuffers(staleDc));

    // A later run: new window and context; the first run's handle is all the caller has.
    ResetHeadlessShow();
    // Adding 100 shows in the list which of the two hooks ran.
    VirtualSetPresentHook([&](uint64_t frame) { presented.push_back(frame + 100); });
    // The reset left no current context, so the swap fails, the hook is not called and no frame
    // number is used up.
    EXPECT_FALSE(SwapBuffers(staleDc));
    MakeCurrentContext(MakeWindow());
    EXPECT_TRUE(SwapBuffers(staleDc));
    EXPECT_TRUE(SwapBuffers(staleDc));
    // The first run gives 0. Numbering starts again after the reset, so the two later swaps give 0
    // + 100 and 1 + 100.
    EXPECT_EQ(presented, (std::vector<uint64_t>{0, 100, 101}));
    EXPECT_EQ(VirtualPresentCount(), 2u);
}

TEST_F(VirtualPlatformTest, EveryContextStartsFromGlDefaults)
{
    HWND window = MakeWindow();
    HGLRC context = MakeCurrentContext(window);
    glEnable(GL_FOG);
    glClearColor(1, 0, 0, 1);
    // Deleting the current context also leaves none current; a second delete of the same handle
    // fails.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(wglDeleteContext(context));
    EXPECT_FALSE(VirtualContextCurrent());
    EXPECT_EQ(VirtualLiveContextCount(), 0);

    // Same window, new context: the fog and the red clear colour set above must not carry over.
    MakeCurrentContext(window);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
}

TEST_F(VirtualPlatformTest, FrameReadsBackWhatWasDrawnEvenAfterTheContextIsGone)
{
    HWND window = MakeWindow();
    HGLRC context = MakeCurrentContext(window);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box also limits glClear, so each clear below paints a single pixel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(639, 479, 1, 1);
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(GetDC(window));
    const std::vector<uint8_t> frame = ReadFrame();
    // GL counts rows from the bottom and FramePixel from the top, so the pixel drawn at (0, 0) is
    // read at row 480 - 1 - 0 = 479, and the one at (639, 479) at row 0.
    EXPECT_EQ(FramePixel(frame, 0, 479), (Rgb{255, 0, 0}));
    EXPECT_EQ(FramePixel(frame, 639, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(FramePixel(frame, 1, 479), (Rgb{0, 0, 0}));

    wglDeleteContext(context);
    // With no context left, the pixels have to come from memory the backend kept.
    EXPECT_EQ(ReadFrame(), frame);
    EXPECT_FALSE(VirtualContextCurrent());
}

// The name becomes the last part of the test's own name, so a failing run tells which operation
// was injected.
struct FailureCase {
    VirtualFailure failure;
    const char* name;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time beside the one VirtualPlatformTest already has.
class VirtualFailureTest : public VirtualPlatformTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Each injected failure hits the next call of its operation only.
TEST_P(VirtualFailureTest, FailsTheNextCallOnly)
{
    // Armed once, before the first step. Each step below must fail exactly when it is the chosen
    // one, and is then tried again so that the chain can go on.
    VirtualFailNext(GetParam().failure);
    const VirtualFailure failure = GetParam().failure;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "failing";
    const bool registered = RegisterClassA(&windowClass) != 0;
    EXPECT_EQ(registered, failure != VirtualFailure::RegisterClass);
    if (!registered) {
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    HWND window = CreateWindowExA(0, "failing", "", 0, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    EXPECT_EQ(window != nullptr, failure != VirtualFailure::CreateWindow);
    if (!window)
        window = CreateWindowExA(0, "failing", "", 0, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = {};
    const int index = ChoosePixelFormat(dc, &format);
    EXPECT_EQ(index == 0, failure == VirtualFailure::ChoosePixelFormat);
    // Passes 1 rather than index, which is 0 in the run where choosing fails.
    EXPECT_EQ(!SetPixelFormat(dc, 1, &format), failure == VirtualFailure::SetPixelFormat);
    // Sets the format in the run where the line above failed; in the others it sets the same
    // format again.
    SetPixelFormat(dc, 1, &format);
    HGLRC context = wglCreateContext(dc);
    EXPECT_EQ(context == nullptr, failure == VirtualFailure::CreateContext);
    if (!context)
        context = wglCreateContext(dc);
    EXPECT_EQ(!wglMakeCurrent(dc, context), failure == VirtualFailure::MakeCurrent);
    // Succeeds in every run, because an injected failure is spent after one call.
    EXPECT_TRUE(wglMakeCurrent(dc, context));
}

// The lambda names each instance after its operation, giving for example
// FailsTheNextCallOnly/CreateWindow.
INSTANTIATE_TEST_SUITE_P(
    Operations, VirtualFailureTest,
    ::testing::Values(FailureCase{VirtualFailure::RegisterClass, "RegisterClass"},
                      FailureCase{VirtualFailure::CreateWindow, "CreateWindow"},
                      FailureCase{VirtualFailure::ChoosePixelFormat, "ChoosePixelFormat"},
                      FailureCase{VirtualFailure::SetPixelFormat, "SetPixelFormat"},
                      FailureCase{VirtualFailure::CreateContext, "CreateContext"},
                      FailureCase{VirtualFailure::MakeCurrent, "MakeCurrent"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(VirtualPlatformTest, ClockAndCursorAreWhatTheDriverAndCallerMadeThem)
{
    EXPECT_EQ(GetTickCount(), 0u);
    // This is 16 ms short of the point where the 32-bit tick count wraps to 0, and it must come
    // back unchanged.
    VirtualSetTickCount(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_FALSE(VirtualCursorHidden());
    // ShowCursor returns its display counter, which goes from 0 to -1; the cursor is hidden while
    // the counter is below 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_TRUE(VirtualCursorHidden());
    ResetHeadlessShow();
    EXPECT_EQ(GetTickCount(), 0u);
    EXPECT_FALSE(VirtualCursorHidden());
}

} // namespace
