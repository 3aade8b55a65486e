// Start-up on the virtual backends: meshes, window, display, audio boxes, the view.
#include "asset_folder.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace {

// The names of files opened in a folder while it is watched.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            inotify_add_watch(fd, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Ready() const { return fd >= 0; }
    std::set<std::string> Opened()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    opened.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int fd;
    std::set<std::string> opened;
};

class StartupTest : public HeadlessShowTest {};

class MissingMeshTest : public HeadlessShowTest {
protected:
    TestAssetOptions AssetOptions() const override
    {
        TestAssetOptions options;
        options.omit = {"3.ase"};
        return options;
    }
};

TEST_F(MissingMeshTest, OneBoxNoWindowAndTheLaterMeshesAreNotTried)
{
    OpenWatch watch(folder);
    ASSERT_TRUE(watch.Ready());
    EXPECT_EQ(HeadlessWinMain({}), 0);
    ASSERT_EQ(VirtualMessageBoxes().size(), 1u);
    EXPECT_EQ(VirtualMessageBoxes()[0].text, "Can't open file");
    EXPECT_EQ(VirtualMessageBoxes()[0].caption, "Error");
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(VirtualWindow().exists);
    EXPECT_EQ(VirtualDisplaySwitchCount(), 0);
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
    EXPECT_TRUE(VirtualCursorHidden());
    EXPECT_TRUE(VirtualContextCurrent());
    EXPECT_TRUE(VirtualAudioPlaying());
}

TEST_F(StartupTest, ViewIsTheLetterboxedBandWithAspectTwoAndAWhiteClear)
{
    ASSERT_EQ(HeadlessStartShow(), 1);
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 100, 640, 280}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 100, 640, 280}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A perspective matrix holds f / aspect and f on its diagonal.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5] / projection[0], 2.0, 1e-6);
    GLint matrixMode;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{1, 1, 1, 0}));
    // Start-up's own presents leave the whole window black.
    const std::vector<uint8_t> frame = ReadFrame();
    EXPECT_TRUE(RowsAreBlack(frame, 0, 480));
}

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
    if (GetParam().musicText) {
        ASSERT_TRUE(WriteTextFile("qnd.mp3", GetParam().musicText));
    }
    VirtualAudioFailInit(GetParam().initFails);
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
    EXPECT_EQ(HeadlessRunScene(1, driver), 1);
    EXPECT_GT(g_musicPos, 705u);
    EXPECT_LE(g_musicPos, 705u + 500u * 176400u / 1000u / 10000u + 1u);
}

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

struct WindowFailureCase {
    const char* name;
    VirtualFailure failure;
    const char* box;
    bool windowMade;
};

class WindowFailureTest : public HeadlessShowTest,
                          public ::testing::WithParamInterface<WindowFailureCase> {};

// Failures inside window creation are shown and stop the show at the first message pump;
// failures before it stop start-up at once. Either way the display ends as it began.
TEST_P(WindowFailureTest, ShowsItsBoxAndEndsWithTheDisplayRestored)
{
    VirtualFailNext(GetParam().failure);
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) { SetNextFrameAt(static_cast<uint32_t>(1000 * (frame + 1))); };
    EXPECT_EQ(HeadlessWinMain(driver), 0);
    ASSERT_FALSE(VirtualMessageBoxes().empty());
    EXPECT_EQ(VirtualMessageBoxes()[0].text, GetParam().box);
    EXPECT_EQ(VirtualMessageBoxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(VirtualWindow().exists, GetParam().windowMade);
    EXPECT_FALSE(VirtualDisplaySwitched());
    EXPECT_EQ(VirtualLiveContextCount(), 0);
    // The first scene stopped at its first message pump, before reading the music.
    EXPECT_EQ(g_musicPos, 0u);
}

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
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_TRUE(WriteTextFile(folder + "/data", "not an archive"));
        elsewhere = MakeTempFolder("elsewhere");
        ASSERT_FALSE(elsewhere.empty());
        EnterFolder(elsewhere);
        SetAssetFolder(folder);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(assets.Opened(), (std::set<std::string>{"1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase",
                                                       "data", "qnd.mp3"}));
    EXPECT_TRUE(current.Opened().empty());
    HeadlessDriver driver;
    driver.onFrame = [](uint64_t frame) {
        SetNextFrameAt(static_cast<uint32_t>(100 * (frame + 1)));
        if (frame == 2)
            PressKey(VK_UP);
        if (frame == 4)
            StopHeadlessShow();
    };
    EXPECT_EQ(HeadlessRunScene(1, driver), 0);
    EXPECT_EQ(ReadWholeFile(elsewhere + "/shot.tga").size(), 921618u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/shot.tga"));
}

} // namespace
