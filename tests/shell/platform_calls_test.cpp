// Start-up and shutdown call by call: every windowing call the program makes, with
// every member of the display mode, pixel format and window class it passes, held
// against the lines the show's own sequence gives, on the main path and on the paths
// that stop early.
#include "platform_record.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

const std::string kPixelFormat =
    "{nSize=sizeof, nVersion=1, dwFlags=PFD_DOUBLEBUFFER|PFD_DRAW_TO_WINDOW|PFD_SUPPORT_OPENGL, "
    "iPixelType=PFD_TYPE_RGBA, cColorBits=16, cRedBits=0, cRedShift=0, cGreenBits=0, cGreenShift=0, cBlueBits=0, "
    "cBlueShift=0, cAlphaBits=0, cAlphaShift=0, cAccumBits=0, cAccumRedBits=0, cAccumGreenBits=0, "
    "cAccumBlueBits=0, cAccumAlphaBits=0, cDepthBits=16, cStencilBits=0, cAuxBuffers=0, iLayerType=PFD_MAIN_PLANE, "
    "bReserved=0, dwLayerMask=0, dwVisibleMask=0, dwDamageMask=0}";

const std::string kSwitch =
    "ChangeDisplaySettingsA({dmDeviceName=\"\", dmSpecVersion=0, dmDriverVersion=0, dmSize=sizeof, "
    "dmDriverExtra=0, dmFields=DM_PELSWIDTH|DM_PELSHEIGHT, dmBitsPerPel=0, dmPelsWidth=640, dmPelsHeight=480, "
    "dmDisplayFlags=0, dmDisplayFrequency=0}, CDS_FULLSCREEN)";

const std::vector<std::string> kWindowClass = {
    "LoadCursorA(NULL, IDC_ARROW) -> cursor1",
    "RegisterClassA({style=CS_VREDRAW|CS_HREDRAW|CS_OWNDC, lpfnWndProc=WndProc, cbClsExtra=0, cbWndExtra=0, "
    "hInstance=instance1, hIcon=NULL, hCursor=cursor1, hbrBackground=NULL, lpszMenuName=NULL, "
    "lpszClassName=\"OpenGL WinClass\"}) -> atom",
};

const std::string kCreateWindow = "CreateWindowExA(0, \"OpenGL WinClass\", \"Vorlak Quendral 2000\", "
                                  "WS_POPUP|WS_CLIPSIBLINGS|WS_CLIPCHILDREN, 0, 0, 640, 480, NULL, NULL, "
                                  "instance1, NULL) -> window1";

// Window creation with its WM_CREATE up to the failing step, when there is one.
std::vector<std::string> WindowCreation(const std::string& failing = "", const std::string& box = "")
{
    std::vector<std::string> lines = kWindowClass;
    lines.push_back(kCreateWindow);
    const std::vector<std::string> steps = {
        "GetDC(window1) -> dc1",
        "ChoosePixelFormat(dc1, " + kPixelFormat + ") -> format1",
        "SetPixelFormat(dc1, format1, " + kPixelFormat + ")",
        "wglCreateContext(dc1) -> context1",
        "wglMakeCurrent(dc1, context1)",
        "ShowCursor(FALSE)",
        "GetClientRect(window1) -> {0, 0, 640, 480}",
    };
    for (const std::string& step : steps) {
        if (!failing.empty() && step.rfind(failing, 0) == 0) {
            lines.push_back(failing == "ChoosePixelFormat" ? "ChoosePixelFormat(dc1, " + kPixelFormat + ") -> 0"
                            : failing == "wglCreateContext" ? "wglCreateContext(dc1) -> NULL"
                                                            : step);
            lines.push_back("MessageBoxA(NULL, \"" + box + "\", \"Error\", MB_ICONERROR)");
            lines.push_back("PostQuitMessage(0)");
            return lines;
        }
        lines.push_back(step);
    }
    return lines;
}

// The display switched, the window shown and focused, the context made current again.
std::vector<std::string> Shown(const std::string& context = "context1")
{
    return {kSwitch, "ShowWindow(window1, SW_SHOW)", "UpdateWindow(window1)", "SetFocus(window1)",
            "wglMakeCurrent(dc1, " + context + ")"};
}

// The close message and its handling.
std::vector<std::string> Closed(bool withContext = true)
{
    std::vector<std::string> lines = {"SendMessageA(window1, WM_CLOSE, 0, 0)", "ChangeDisplaySettingsA(NULL, 0)"};
    if (withContext)
        lines.insert(lines.end(), {"wglMakeCurrent(dc1, NULL)", "wglDeleteContext(context1)"});
    lines.insert(lines.end(), {"ReleaseDC(window1, dc1)", "PostQuitMessage(0)"});
    return lines;
}

// Each scene routine takes the window's device context on its first run in the process
// and keeps it; the routines that ran in earlier tests of this process take none.
std::set<int> g_routinesRun;

std::vector<std::string> SceneRoutines(int count)
{
    std::vector<std::string> lines;
    for (int scene = 1; scene <= count; ++scene) {
        if (g_routinesRun.insert(scene).second)
            lines.push_back("GetDC(window1) -> dc1");
    }
    return lines;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> lines;
    for (const std::vector<std::string>& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// Line by line; the message walks the two lists as a diff: each call expected and not
// made, each call made and not expected, and a call made in place of another, each with
// its number in the expected list.
::testing::AssertionResult CallsAre(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    const size_t n = expected.size(), m = got.size();
    std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == got[j] ? common[i + 1][j + 1] + 1
                                                 : std::max(common[i + 1][j], common[i][j + 1]);
    }
    std::ostringstream out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == got[j]) {
            ++i, ++j;
        } else if (i < n && j < m && common[i + 1][j + 1] == common[i][j]) {
            out << "\n  call " << i + 1 << ":\n    expected " << expected[i] << "\n    got      " << got[j];
            ++i, ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            out << "\n  call " << i + 1 << " not made: " << expected[i];
            ++i;
        } else {
            out << "\n  before call " << i + 1 << ", not expected: " << got[j];
            ++j;
        }
    }
    if (out.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the windowing calls differ:" << out.str();
}

// Every scene ends at its first frame: the show runs through to its end at once.
HeadlessDriver Hurried()
{
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) {
        SetNextFrameTime(static_cast<uint32_t>(10 * (frame + 1)));
        SetNextMusicPos(5000);
    };
    return driver;
}

class PlatformCallsTest : public HeadlessShowTest {
protected:
    int RecordWinMain()
    {
        PlatformRecordStart();
        const int result = HeadlessWinMain(Hurried());
        PlatformRecordStop();
        return result;
    }
};

} // namespace

TEST_F(PlatformCallsTest, StartUpTheShowAndItsEndMakeTheseCallsInThisOrder)
{
    EXPECT_EQ(RecordWinMain(), 0);
    EXPECT_TRUE(CallsAre(PlatformRecordedCalls(), Joined({WindowCreation(), Shown(), SceneRoutines(8), Closed()})));
}

TEST_F(PlatformCallsTest, AWrongAudioVersionShowsItsBoxAfterTheWindowIsShownThenCloses)
{
    VirtualAudioSetVersion(0x70000);
    EXPECT_EQ(RecordWinMain(), 1);
    EXPECT_TRUE(CallsAre(
        PlatformRecordedCalls(),
        Joined({WindowCreation(), Shown(),
                {"MessageBoxA(NULL, \"BASS version 0.8 was not loaded\", \"Incorrect BASS.DLL\", MB_OK)"}, Closed()})));
}

namespace {

class MissingMeshCallsTest : public PlatformCallsTest {
protected:
    TestAssetOptions AssetOptions() const override
    {
        TestAssetOptions options;
        options.omit = {"4.ase"};
        return options;
    }
};

} // namespace

TEST_F(MissingMeshCallsTest, OneBoxAndNoWindowCall)
{
    EXPECT_EQ(RecordWinMain(), 1);
    EXPECT_TRUE(CallsAre(PlatformRecordedCalls(), {"MessageBoxA(NULL, \"Can't open file\", \"Error\", MB_ICONERROR)"}));
}

namespace {

struct CreateFailureCase {
    const char* name;
    VirtualFailure failure;
    const char* failingCall; // the WM_CREATE step that fails
    const char* box;
    bool contextMade;
};

void PrintTo(const CreateFailureCase& row, std::ostream* out)
{
    *out << row.failingCall << " fails";
}

class CreateFailureCallsTest : public PlatformCallsTest, public ::testing::WithParamInterface<CreateFailureCase> {};

} // namespace

// A failure inside WM_CREATE shows its box, posts the quit message and skips the rest of
// WM_CREATE; start-up goes on, the first scene meets the quit message, and the show ends
// with the close handling, failed.
TEST_P(CreateFailureCallsTest, ShowsItsBoxSkipsTheRestAndStillClosesDown)
{
    const CreateFailureCase& row = GetParam();
    VirtualFailNext(row.failure);
    EXPECT_EQ(RecordWinMain(), 1);
    const std::string context = row.contextMade ? "context1" : "NULL";
    EXPECT_TRUE(CallsAre(PlatformRecordedCalls(),
                         Joined({WindowCreation(row.failingCall, row.box), Shown(context), SceneRoutines(1),
                                 Closed(row.contextMade)})));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CreateFailureCallsTest,
    ::testing::Values(
        CreateFailureCase{"ChoosePixelFormat", VirtualFailure::ChoosePixelFormat, "ChoosePixelFormat",
                          "Can't find a suitable pixelformat!", false},
        CreateFailureCase{"SetPixelFormat", VirtualFailure::SetPixelFormat, "SetPixelFormat",
                          "Can't set the pixelformat!", false},
        CreateFailureCase{"CreateContext", VirtualFailure::CreateContext, "wglCreateContext",
                          "Can't create a gl rendering context!", false},
        CreateFailureCase{"MakeCurrent", VirtualFailure::MakeCurrent, "wglMakeCurrent", "Can't activate GLRC!",
                          true}),
    [](const ::testing::TestParamInfo<CreateFailureCase>& param) { return std::string(param.param.name); });
