// Start-up on the virtual backends: meshes, window, display, audio boxes, the view.
#include "asset_folder.h"
#include "assets.h"
#include "gl_record.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

namespace {

// The names of files opened in a folder while it is watched.
class OpenWatch {
public:
    // Only opens after this point are recorded, so a test makes the watch before it starts the
    // show.
    explicit OpenWatch(const std::string& folder)
    {
        // Non-blocking mode lets the read loop in OpenedInOrder end once the queue is empty; a
        // blocking descriptor would wait there for another open.
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            inotify_add_watch(fd, folder.c_str(), IN_OPEN);
    }
    // Closing the inotify descriptor also removes the watch on the folder.
    ~OpenWatch()
    {
        if (fd >= 0)
            close(fd);
    }
    // Tests assert this first: without a descriptor the lists would stay empty, and a check that a
    // file was not opened would pass for the wrong reason.
    bool Ready() const { return fd >= 0; }
    // Every open so far, in the order the files were opened.
    std::vector<std::string> OpenedInOrder()
    {
        // The buffer is read through inotify_event pointers, so it needs that type's alignment
        // rather than a char array's.
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        // One read can return several events, and a long start-up may need several reads; the loop
        // stops at the first read that returns nothing or fails.
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                // An event about the watched folder itself carries no name and has a length of 0.
                if (event->len > 0)
                    opened.push_back(event->name);
                // Records vary in size: len counts the name with its padding zeros, so the next
                // record starts after the header plus len. Stepping by the header alone would land
                // inside the name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        // Reading removes events from the queue, so the names are gathered in the member; a second
        // call returns the earlier names followed by the new ones.
        return opened;
    }
    // Drops order and repeats, for tests that ask which files were opened and not how often.
    std::set<std::string> Opened()
    {
        const std::vector<std::string> inOrder = OpenedInOrder();
        return std::set<std::string>(inOrder.begin(), inOrder.end());
    }

private:
    int fd;
    std::vector<std::string> opened;
};

// Adds nothing to the base; it gives the plain start-up tests a suite name of their own.
class StartupTest : public HeadlessShowTest {};

class MissingMeshTest : public HeadlessShowTest {
protected:
    // Meshes are read in the order 2, 6, 4, 3, 1, 5, so leaving out the fourth gives the test
    // files on both sides of the failure.
    TestAssetOptions AssetOptions() const override
    {
        TestAssetOptions options;
        options.omit = {"3.ase"};
        return options;
    }
};

TEST_F(MissingMeshTest, OneBoxNoWindowAndTheLaterMeshesAreNotTried)
{
    // Made before WinMain runs, since the meshes are read during start-up.
    OpenWatch watch(folder);
    ASSERT_TRUE(watch.Ready());
    EXPECT_EQ(HeadlessWinMain({}), 1);
    ASSERT_EQ(VirtualMessageBoxes().size(), 1u);
    EXPECT_EQ(VirtualMessageBoxes()[0].text, "Can't open file");
    EXPECT_EQ(VirtualMessageBoxes()[0].caption, "Error");
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    // The meshes are read before the window is created, so this failure leaves no window and no
    // display switch to undo.
    EXPECT_FALSE(VirtualWindow().exists);
    EXPECT_EQ(VirtualDisplaySwitchCount(), 0);
    // An absent file cannot produce an open event, so the set shows where loading stopped: the
    // three meshes before 3.ase are in it and the two after it are not.
    const std::set<std::string> opened = watch.Opened();
    EXPECT_TRUE(opened.count("2.ase") && opened.count("6.ase") && opened.count("4.ase"));
    EXPECT_FALSE(opened.count("1.ase"));
    EXPECT_FALSE(opened.count("5.ase"));
}

TEST_F(StartupTest, WindowIsABorderless640x480PopupAtTheOriginWithTheDisplaySwitched)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    EXPECT_TRUE(VirtualMessageBoxes().empty());
    const VirtualWindowState window = VirtualWindow();
    EXPECT_TRUE(window.exists);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    EXPECT_EQ(window.title, "Vorlak Quendral 2000");
    EXPECT_EQ(window.className, "OpenGL WinClass");
    EXPECT_EQ(window.classStyle, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    EXPECT_EQ(window.style, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    EXPECT_TRUE(VirtualDisplaySwitched());
    // The final state alone would look the same in either order, so the virtual window notes
    // whether the display was already switched when it was shown.
    EXPECT_TRUE(window.displaySwitchedWhenShown) << "the window was shown before the display was switched";
    EXPECT_TRUE(VirtualCursorHidden());
    EXPECT_TRUE(VirtualContextCurrent());
    EXPECT_TRUE(VirtualAudioPlaying());
}

// A float as it would be written in the source: "0.13".
std::string ShortestText(float value)
{
    char text[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, so 0.13f gives "0.13" and not the longer digits of its value as a double. It adds no
    // terminating zero, hence the string built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The fixture's meshes are boxes of half-size 4 + 2n file units ("n.ase"): start-up reads
// them in its order and scales each by its factor, and the lists are compiled from the
// scaled corners.
TEST_F(StartupTest, MeshesAreReadInTheirOrderAndScaledByTheirFactors)
{
    OpenWatch watch(folder);
    ASSERT_TRUE(watch.Ready());
    ASSERT_EQ(HeadlessStartShow(), 1);
    std::vector<std::string> meshes;
    for (const std::string& name : watch.OpenedInOrder()) {
        // The length test comes first because size() - 4 would wrap round for a shorter name and
        // compare would throw. The filter drops the other files opened in the folder, such as the
        // music.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ase") == 0)
            meshes.push_back(name);
    }
    EXPECT_EQ(meshes, (std::vector<std::string>{"2.ase", "6.ase", "4.ase", "3.ase", "1.ase", "5.ase"}));

    struct Row {
        const char* list;
        GLuint name;
        float halfSize; // in file units
        float scale;
    };
    // Filled in after start-up, because the list names are globals that are read here by value.
    // The half-sizes follow 4 + 2n: list 1 has 6 and list 6 has 16. Only list 2 uses the factor
    // 0.11.
    const Row rows[] = {
        {"g_listAse1", g_listAse1, 6, 0.13f}, {"g_listAse2", g_listAse2, 8, 0.11f},
        {"g_listAse3", g_listAse3, 10, 0.13f}, {"g_listAse4", g_listAse4, 12, 0.13f},
        {"g_listAse5", g_listAse5, 14, 0.13f}, {"g_listAse6", g_listAse6, 16, 0.13f},
    };
    for (const Row& row : rows) {
        const std::vector<GlPrimitive> drawn = GlListPrimitives(row.name);
        ASSERT_EQ(drawn.size(), 1u) << row.list;
        // A box has 6 faces of 2 triangles with 3 corners each, which makes 36 vertices.
        ASSERT_EQ(drawn[0].vertices.size(), 36u) << row.list;
        // Multiplied as floats, so that the result can be compared exactly, without a tolerance.
        // For g_listAse2 this is 8 * 0.11f, about 0.88.
        const float expected = row.halfSize * row.scale;
        for (size_t i = 0; i < drawn[0].vertices.size(); ++i) {
            const GlVertex& v = drawn[0].vertices[i];
            // Corners lie at plus or minus the half-size on each axis, so the signs are dropped
            // and all three coordinates must equal the same number. A factor applied to one axis
            // only would fail here.
            EXPECT_EQ(std::vector<float>({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}),
                      std::vector<float>(3, expected))
                << row.list << " corner " << i << ": expected the box of half-size " << row.halfSize
                << " scaled by " << ShortestText(row.scale);
        }
    }
}

// Each member that differs from the show's pixel format, as "member: got, expected".
std::vector<std::string> PixelFormatDifferences(const PIXELFORMATDESCRIPTOR& f)
{
    // The members are bytes, words and double words; widening them all to uint32_t lets one table
    // and one loop compare them. Naming each member makes a failure say which one differs, which a
    // comparison of raw bytes could not.
    const std::tuple<const char*, uint32_t, uint32_t> members[] = {
        {"nSize", f.nSize, 40},
        {"nVersion", f.nVersion, 1},
        {"dwFlags", f.dwFlags, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER},
        {"iPixelType", f.iPixelType, PFD_TYPE_RGBA},
        {"cColorBits", f.cColorBits, 16},
        {"cRedBits", f.cRedBits, 0}, {"cRedShift", f.cRedShift, 0},
        {"cGreenBits", f.cGreenBits, 0}, {"cGreenShift", f.cGreenShift, 0},
        {"cBlueBits", f.cBlueBits, 0}, {"cBlueShift", f.cBlueShift, 0},
        {"cAlphaBits", f.cAlphaBits, 0}, {"cAlphaShift", f.cAlphaShift, 0},
        {"cAccumBits", f.cAccumBits, 0}, {"cAccumRedBits", f.cAccumRedBits, 0},
        {"cAccumGreenBits", f.cAccumGreenBits, 0}, {"cAccumBlueBits", f.cAccumBlueBits, 0},
        {"cAccumAlphaBits", f.cAccumAlphaBits, 0},
        {"cDepthBits", f.cDepthBits, 16},
        {"cStencilBits", f.cStencilBits, 0},
        {"cAuxBuffers", f.cAuxBuffers, 0},
        {"iLayerType", f.iLayerType, PFD_MAIN_PLANE},
        {"bReserved", f.bReserved, 0},
        {"dwLayerMask", f.dwLayerMask, 0}, {"dwVisibleMask", f.dwVisibleMask, 0},
        {"dwDamageMask", f.dwDamageMask, 0},
    };
    std::vector<std::string> differences;
    for (const auto& [name, got, expected] : members) {
        if (got != expected)
            differences.push_back(std::string(name) + ": " + std::to_string(got) + ", expected " +
                                  std::to_string(expected));
    }
    // An empty list means that the format matches in each member of the table.
    return differences;
}

// A double-buffered 16-bit RGBA format with a 16-bit depth buffer and nothing else,
// and it is what the window's set-up asks for.
TEST_F(StartupTest, PixelFormatIsDoubleBufferedRgbaWithSixteenColourAndDepthBits)
{
    // The nSize member has to hold the size of the structure, so the type itself must be 40 bytes
    // here as well.
    EXPECT_EQ(sizeof(PIXELFORMATDESCRIPTOR), 40u);
    // Checked before start-up, so the global must hold the full format from the beginning and not
    // be filled in on the way.
    EXPECT_EQ(PixelFormatDifferences(g_pixelFormat), std::vector<std::string>{});
    ASSERT_EQ(HeadlessStartShow(), 1);
    const std::vector<PIXELFORMATDESCRIPTOR>& requests = VirtualPixelFormatRequests();
    // Asserted before indexing. The two requests come in call order, and both must carry the same
    // format, so a change made between choosing and setting would show.
    ASSERT_EQ(requests.size(), 2u) << "ChoosePixelFormat and SetPixelFormat";
    EXPECT_EQ(PixelFormatDifferences(requests[0]), std::vector<std::string>{}) << "ChoosePixelFormat";
    EXPECT_EQ(PixelFormatDifferences(requests[1]), std::vector<std::string>{}) << "SetPixelFormat";
}

TEST_F(StartupTest, AudioIsCheckedInitialisedOpenedAndStartedInOrder)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    // The whole list is compared, so an extra, repeated or reordered call fails too. No scene has
    // run yet, so position queries must not appear.
    EXPECT_EQ(VirtualAudioCalls(), (std::vector<std::string>{"BASS_GetVersion", "BASS_Init",
                                                             "BASS_StreamCreateFile", "BASS_Start",
                                                             "BASS_StreamPlay"}));
}

class WrongVersionTest : public HeadlessShowTest, public ::testing::WithParamInterface<uint32_t> {};

// Any version but 0.8 stops start-up once the window is shown: one box, the display
// given back, no audio started, nothing drawn, and WinMain returns 1.
TEST_P(WrongVersionTest, ShowsItsBoxRestoresTheDisplayAndFails)
{
    // Set before WinMain, because the version is the first thing start-up asks of the audio
    // library.
    VirtualAudioSetVersion(GetParam());
    EXPECT_EQ(HeadlessWinMain({}), 1);
    ASSERT_EQ(VirtualMessageBoxes().size(), 1u);
    EXPECT_EQ(VirtualMessageBoxes()[0].text, "BASS version 0.8 was not loaded");
    EXPECT_EQ(VirtualMessageBoxes()[0].caption, "Incorrect BASS.DLL");
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(VirtualDisplaySwitchCount(), 1);
    EXPECT_EQ(VirtualDisplayRestoreCount(), 1);
    EXPECT_FALSE(VirtualDisplaySwitched());
    EXPECT_EQ(VirtualLiveContextCount(), 0);
    // The version query is the only audio call: start-up stops before BASS_Init, and the shutdown
    // path does not call BASS_Stop or BASS_Free either.
    EXPECT_EQ(VirtualAudioCalls(), std::vector<std::string>{"BASS_GetVersion"});
    EXPECT_EQ(VirtualPresentCount(), 0u);
}

// The values lie on both sides of the accepted version. 0x80001 also has 8 in its upper half, so a
// check of that half alone would wrongly let it through.
INSTANTIATE_TEST_SUITE_P(Versions, WrongVersionTest, ::testing::Values(0u, 0x70000u, 0x80001u, 0x90000u, 0x2040000u),
                         [](const ::testing::TestParamInfo<uint32_t>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which "0x80001" satisfies. The longest 32-bit value takes 10
                             // characters and the terminating zero, so 16 bytes are enough.
                             char name[16];
                             std::snprintf(name, sizeof name, "0x%X", param.param);
                             return std::string(name);
                         });

// The expected perspective is the full text of the recorded call, so the aspect is compared to its
// last printed digit.
struct ResizeCase {
    const char* name;
    int32_t width, height;
    const char* perspective;
};

class ResizeViewportTest : public HeadlessShowTest, public ::testing::WithParamInterface<ResizeCase> {};

// 45 degrees over the floating-point aspect, a height of 0 taken as 1; the projection
// is replaced and the viewport left alone.
TEST_P(ResizeViewportTest, ReplacesTheProjectionOnly)
{
    // The show is started before recording begins, so there is a current context and start-up's
    // own projection calls stay out of the list.
    ASSERT_EQ(HeadlessStartShow(), 1);
    GlRecordStart(false);
    ResizeViewport(GetParam().width, GetParam().height);
    std::vector<std::string> calls;
    for (const GlCall& call : GlRecordTake())
        calls.push_back(FormatGlCall(call));
    GlRecordStop();
    // The list must match completely, so a glViewport call would show up as an extra entry. The
    // last call returns to the modelview matrix; otherwise later transforms would be applied to
    // the projection.
    EXPECT_EQ(calls, (std::vector<std::string>{"glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
                                               GetParam().perspective, "glMatrixMode(GL_MODELVIEW)"}));
}

// 5 by 2 tells the kinds of division apart: in integers the aspect would be 2, not 2.5. A height
// of 0 is divided as 1, giving 640 / 1 = 640. The near plane is the float 0.1 widened to a double,
// which prints as 0.10000000149011612.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeViewportTest,
    ::testing::Values(
        ResizeCase{"Window", 640, 480, "gluPerspective(45, 1.3333333333333333, 0.10000000149011612, 100)"},
        ResizeCase{"Band", 640, 280, "gluPerspective(45, 2.2857142857142856, 0.10000000149011612, 100)"},
        ResizeCase{"Fraction", 5, 2, "gluPerspective(45, 2.5, 0.10000000149011612, 100)"},
        ResizeCase{"Tall", 280, 640, "gluPerspective(45, 0.4375, 0.10000000149011612, 100)"},
        ResizeCase{"NoHeight", 640, 0, "gluPerspective(45, 640, 0.10000000149011612, 100)"}),
    [](const ::testing::TestParamInfo<ResizeCase>& param) { return std::string(param.param.name); });

TEST_F(StartupTest, ViewIsTheLetterboxedBandWithAspectTwoAndAWhiteClear)
{
    // Recording starts before the show does, because here the calls made during start-up are what
    // is examined.
    GlRecordStart(false);
    ASSERT_EQ(HeadlessStartShow(), 1);
    std::vector<std::string> calls;
    for (const GlCall& call : GlRecordTake())
        calls.push_back(FormatGlCall(call));
    GlRecordStop();
    // The render resources' projection, the first showing's WM_SIZE, then the view.
    std::vector<std::string> perspectives;
    for (const std::string& call : calls) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (call.rfind("gluPerspective", 0) == 0)
            perspectives.push_back(call);
    }
    EXPECT_EQ(perspectives, (std::vector<std::string>{"gluPerspective(100, 1, 0.10000000149011612, 100)",
                                                      "gluPerspective(45, 1.3333333333333333, 0.10000000149011612, 100)",
                                                      "gluPerspective(100, 2, 0.10000000149011612, 100)"}));
    // The order matters. A clear ignores the viewport but obeys the scissor box, so the black
    // clears come before the scissor test is enabled and cover the bars too. Afterwards the box
    // keeps later clears inside rows 100 to 379, leaving 100 black rows below and 100 above.
    const std::vector<std::string> view = {
        "glClearColor(0, 0, 0, 0)", "glClear(GL_COLOR_BUFFER_BIT)", "glClear(GL_COLOR_BUFFER_BIT)",
        "glViewport(0, 100, 640, 280)", "glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
        "gluPerspective(100, 2, 0.10000000149011612, 100)", "glMatrixMode(GL_MODELVIEW)",
        "glClearColor(1, 1, 1, 0)", "glScissor(0, 100, 640, 280)", "glEnable(GL_SCISSOR_TEST)",
    };
    // Without this check, stepping back from end() could pass the beginning of a shorter list.
    ASSERT_GE(calls.size(), view.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(view.size()), calls.end()), view);
    // The recorded calls show what was asked for; these queries show the state that the GL really
    // ended up with.
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 100, 640, 280}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 100, 640, 280}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A perspective matrix holds f / aspect and f on its diagonal.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Dividing f by f / aspect leaves the aspect, so the field of view need not be known. The band
    // itself is 640 / 280, about 2.29; the show uses 2 all the same.
    EXPECT_NEAR(projection[5] / projection[0], 2.0, 1e-6);
    GLint matrixMode;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{1, 1, 1, 0}));
    // Start-up's own presents leave the whole window black.
    const std::vector<uint8_t> frame = ReadFrame();
    // The clear colour is already white, but setting it draws nothing, so the frame stays black
    // until a scene clears.
    EXPECT_TRUE(RowsAreBlack(frame, 0, 480));
}

// The boxes member lists the expected message texts in the order in which they appear.
struct AudioFailureCase {
    const char* name;
    bool initFails;
    bool music;            // a real "qnd.mp3"
    const char* musicText; // else, when not null, "qnd.mp3" holds this text
    std::vector<std::string> boxes;
};

class AudioFailureTest : public HeadlessShowTest,
                         public ::testing::WithParamInterface<AudioFailureCase> {
protected:
    TestAssetOptions AssetOptions() const override
    {
        TestAssetOptions options;
        options.music = GetParam().music;
        return options;
    }
};

TEST_P(AudioFailureTest, ShowsEachFailureWithItsCodeAndTheShowStillRuns)
{
    // Written before the show starts and under a relative name, because the show opens "qnd.mp3"
    // in the current folder when no asset folder is set.
    if (GetParam().musicText) {
        ASSERT_TRUE(WriteTextFile("qnd.mp3", GetParam().musicText));
    }
    VirtualAudioFailInit(GetParam().initFails);
    // Start-up still reports success: these audio failures are shown but, unlike a wrong library
    // version, do not stop the show.
    ASSERT_EQ(HeadlessStartShow(), 1);
    std::vector<std::string> texts;
    for (const VirtualMessageBox& box : VirtualMessageBoxes()) {
        texts.push_back(box.text);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
    EXPECT_EQ(texts, GetParam().boxes);

    // The music position follows the clock, so the first scene runs and ends on time.
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) { SetNextFrameTime(static_cast<uint32_t>(500 * (frame + 1))); };
    // A scene returns 1 when it runs past its last cue and 0 when it is stopped early.
    EXPECT_EQ(HeadlessRunScene(1, driver), 1);
    EXPECT_GT(g_musicPos, 705u);
    // The scene ends on the first frame past 705, so it may overshoot by one frame at most. 500 ms
    // is 500 * 176400 / 1000 / 10000 = 8.82 units, cut to 8 by the integer division; the added 1
    // makes up for the cut, so the limit is 714.
    EXPECT_LE(g_musicPos, 705u + 500u * 176400u / 1000u / 10000u + 1u);
}

// Without a usable stream there are two boxes, since playing is still tried after creating has
// failed. When the sound system itself cannot start, there is one box although a real music file
// is present.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioFailureTest,
    ::testing::Values(
        AudioFailureCase{"MissingMusic", false, false, nullptr,
                         {"Can't create stream\n(error code: 2)", "Can't play stream\n(error code: 5)"}},
        AudioFailureCase{"NotAnMp3", false, false, "just text\n",
                         {"Can't create stream\n(error code: 6)", "Can't play stream\n(error code: 5)"}},
        AudioFailureCase{"NoSoundDevice", true, true, nullptr,
                         {"Can't initialize digital sound system\n(error code: 3)"}}),
    [](const ::testing::TestParamInfo<AudioFailureCase>& param) { return std::string(param.param.name); });

// windowMade tells whether the window is expected to exist after WinMain has returned.
struct WindowFailureCase {
    const char* name;
    VirtualFailure failure;
    const char* box;
    bool windowMade;
};

class WindowFailureTest : public HeadlessShowTest,
                          public ::testing::WithParamInterface<WindowFailureCase> {};

// Failures inside window creation are shown and stop the show at the first message pump;
// failures before it stop start-up at once. Either way the display ends as it began
// and WinMain returns 1.
TEST_P(WindowFailureTest, ShowsItsBoxAndEndsWithTheDisplayRestored)
{
    // Set up before WinMain, since the failing call happens during start-up.
    VirtualFailNext(GetParam().failure);
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) { SetNextFrameAt(static_cast<uint32_t>(1000 * (frame + 1))); };
    EXPECT_EQ(HeadlessWinMain(driver), 1);
    ASSERT_FALSE(VirtualMessageBoxes().empty());
    // Only the first box is compared, the one for the failure that was provoked; the test does not
    // limit how many follow.
    EXPECT_EQ(VirtualMessageBoxes()[0].text, GetParam().box);
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    // The display and the context are given back in each case, but a window that was created still
    // exists at the end.
    EXPECT_EQ(VirtualWindow().exists, GetParam().windowMade);
    EXPECT_FALSE(VirtualDisplaySwitched());
    EXPECT_EQ(VirtualLiveContextCount(), 0);
    // The first scene stopped at its first message pump, before reading the music.
    EXPECT_EQ(g_musicPos, 0u);
}

// The first two cases fail before there is a window. The other four fail while it is being
// created, after the window itself has been made.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowFailureTest,
    ::testing::Values(
        WindowFailureCase{"RegisterClass", VirtualFailure::RegisterClass, "Failed to register the window class!", false},
        WindowFailureCase{"CreateWindow", VirtualFailure::CreateWindow, "Window creation error", false},
        WindowFailureCase{"ChoosePixelFormat", VirtualFailure::ChoosePixelFormat, "Can't find a suitable pixelformat!", true},
        WindowFailureCase{"SetPixelFormat", VirtualFailure::SetPixelFormat, "Can't set the pixelformat!", true},
        WindowFailureCase{"CreateContext", VirtualFailure::CreateContext, "Can't create a gl rendering context!", true},
        WindowFailureCase{"MakeCurrent", VirtualFailure::MakeCurrent, "Can't activate GLRC!", true}),
    [](const ::testing::TestParamInfo<WindowFailureCase>& param) { return std::string(param.param.name); });

// With an asset folder set (vorlak --assets DIR), every file of the show is opened
// there and nothing in the current folder, where the screenshot still goes.
class AssetFolderTest : public HeadlessShowTest {
protected:
    // The base makes the folder with the assets; the test then moves to a second, empty folder and
    // sets the prefix. Keeping the two apart shows which of them a file name was resolved against.
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        // The show tries to open "data", so a file of that name must exist for the open to be
        // seen. Its text is not an archive, and start-up must still go through without a message
        // box.
        ASSERT_TRUE(WriteTextFile(folder + "/data", "not an archive"));
        elsewhere = MakeTempFolder("elsewhere");
        ASSERT_FALSE(elsewhere.empty());
        EnterFolder(elsewhere);
        SetAssetFolder(folder);
    }
    void TearDown() override
    {
        // The prefix is shared by the whole process, so it is cleared before the folder it names
        // goes away.
        SetAssetFolder("");
        HeadlessShowTest::TearDown();
        RemoveFolder(elsewhere);
    }
    std::string elsewhere;
};

TEST_F(AssetFolderTest, TheShowReadsTheFolderAndWritesItsShotInTheCurrentOne)
{
    OpenWatch assets(folder), current(elsewhere);
    ASSERT_TRUE(assets.Ready() && current.Ready());
    ASSERT_EQ(HeadlessStartShow(), 1);
    EXPECT_TRUE(VirtualMessageBoxes().empty());
    // The exact set means that no file is skipped and nothing else in the folder is opened.
    EXPECT_EQ(assets.Opened(), (std::set<std::string>{"1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase",
                                                       "data", "qnd.mp3"}));
    // Checked before the scene runs, because writing the screenshot opens a file in the current
    // folder and would add to this list.
    EXPECT_TRUE(current.Opened().empty());
    HeadlessDriver driver;
    // The key pressed in frame 2 takes effect in the following frame, which writes the shot before
    // the stop in frame 4.
    driver.onFrame = [](uint64_t frame) {
        SetNextFrameAt(static_cast<uint32_t>(100 * (frame + 1)));
        if (frame == 2)
            PressKey(VK_UP);
        if (frame == 4)
            StopHeadlessShow();
    };
    EXPECT_EQ(HeadlessRunScene(1, driver), 0);
    // The size is the 18-byte header plus 640 * 480 * 3 = 921600 bytes of pixels, so the file is
    // complete.
    EXPECT_EQ(ReadWholeFile(elsewhere + "/shot.tga").size(), 921618u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/shot.tga"));
}

} // namespace
