// The real vorlak program under Xvfb with SDL's dummy audio driver, tried as a person
// would: the window appears, holding Up writes shot.tga, Escape ends it with status 0,
// SIGINT and SIGTERM with 130 and 143, a show that cannot start with 1, damaged assets
// are named on stderr while the show plays, and left alone the whole show plays to its
// end.
#include "test_support.h"
#include "version.h"
#include "x_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Vorlak Quendral 2000";
constexpr size_t kShotBytes = 921618;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// One textured triangle in the exporter's layout; every mesh file of the show reads it.
constexpr const char* kTriangleAse =
    "*3DSMAX_ASCIIEXPORT\t200\n"
    "*GEOMOBJECT {\n"
    "\t*NODE_NAME \"Triangle\"\n"
    "\t*MESH {\n"
    "\t\t*MESH_NUMVERTEX 3\n"
    "\t\t*MESH_NUMFACES 1\n"
    "\t\t*MESH_VERTEX_LIST {\n"
    "\t\t\t*MESH_VERTEX    0\t0.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    1\t10.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    2\t0.0000\t10.0000\t0.0000\n"
    "\t\t}\n"
    "\t\t*MESH_FACE_LIST {\n"
    "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    1\t "
    "*MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
    "\t\t}\n"
    "\t\t*MESH_NUMTVERTEX 3\n"
    "\t\t*MESH_TVERTLIST {\n"
    "\t\t\t*MESH_TVERT 0\t0.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 1\t1.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 2\t0.0000\t1.0000\t0.0000\n"
    "\t\t}\n"
    "\t\t*MESH_NUMTVFACES 1\n"
    "\t\t*MESH_TFACELIST {\n"
    "\t\t\t*MESH_TFACE 0\t0\t1\t2\n"
    "\t\t}\n"
    "\t}\n"
    "}\n";

bool AllBlack(const std::string& rgb, size_t first, size_t count, size_t stride)
{
    for (size_t i = 0; i < count; ++i) {
        const size_t at = first + i * stride;
        if (rgb[at] != 0 || rgb[at + 1] != 0 || rgb[at + 2] != 0)
            return false;
    }
    return true;
}

// Rows of a bottom-up 24-bit image, from row first for count rows.
bool RowsBlack(const std::string& pixels, int width, int first, int count)
{
    return AllBlack(pixels, static_cast<size_t>(first) * width * 3,
                    static_cast<size_t>(count) * width, 3);
}

class ShowEndToEnd : public testing::Test {
protected:
    void TearDown() override
    {
        EndChild(&show_);
        EndXDisplay(&display_);
        if (HasFailure())
            std::fprintf(stderr, "vorlak's output:\n%s\n", ReadWholeFile(outputPath_).c_str());
        RemoveFolder(folder_);
    }

    // A folder with the six meshes and a short music file, and the display to show on.
    void Prepare(int screenWidth, int screenHeight, double musicSeconds)
    {
        folder_ = MakeTempFolder("e2e");
        ASSERT_FALSE(folder_.empty());
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(WriteTextFile(folder_ + "/" + std::to_string(i) + ".ase", kTriangleAse));
        TestMp3Options music;
        music.seconds = musicSeconds;
        ASSERT_TRUE(WriteTestMp3(folder_ + "/qnd.mp3", music));
        ASSERT_TRUE(StartXDisplay(screenWidth, screenHeight, &display_)) << "Xvfb did not start";
        // Without a window manager the decoration hint's atom would not exist, and SDL
        // would leave the hint out; made here so the window carries it.
        RunTool(display_, "xprop -root -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS 0");
    }

    // Runs vorlak with the options given, in the folder given (default: the assets').
    void StartShow(const std::vector<std::string>& options = {}, std::string workingFolder = "")
    {
        outputPath_ = folder_ + "/output.txt";
        std::vector<std::string> argv = {VORLAK_BINARY};
        argv.insert(argv.end(), options.begin(), options.end());
        show_ = StartChild(argv, {"DISPLAY=" + display_.name, "SDL_AUDIODRIVER=dummy"},
                           workingFolder.empty() ? folder_ : workingFolder, outputPath_);
        ASSERT_GT(show_.pid, 0);
        window_ = FindWindowByTitle(display_, kTitle, 30000);
        ASSERT_FALSE(window_.empty()) << "no window titled " << kTitle;
    }

    // Holds Up until shot.tga is a width x height shot showing its band (rows bandY to
    // bandY + bandHeight from the bottom), and returns its last bytes. The first frames'
    // shots may be black: a shot reads the frame before it is drawn.
    std::string HoldUpForShotOfSize(int width, int height, int bandY, int bandHeight, std::string shotFolder = "")
    {
        const std::string shotPath = (shotFolder.empty() ? folder_ : shotFolder) + "/shot.tga";
        std::remove(shotPath.c_str());
        RunTool(display_, "xdotool keydown Up");
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        const size_t bytes = 18 + static_cast<size_t>(width) * height * 3;
        std::string shot;
        while (Clock::now() < deadline) {
            shot = ReadWholeFile(shotPath);
            if (shot.size() == bytes && !RowsBlack(shot.substr(18), width, bandY, bandHeight))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        RunTool(display_, "xdotool keyup Up");
        return shot;
    }

    std::string HoldUpForShot(std::string shotFolder = "")
    {
        return HoldUpForShotOfSize(kFrameWidth, kFrameHeight, 100, 280, shotFolder);
    }

    // A shot of the size being drawn: its header, black outside the band's rows, the band
    // showing the show.
    void ExpectShotWithBand(const std::string& shot, int width, int height, int bandY, int bandHeight)
    {
        ASSERT_EQ(shot.size(), 18 + static_cast<size_t>(width) * height * 3);
        EXPECT_EQ(static_cast<uint8_t>(shot[12]) | static_cast<uint8_t>(shot[13]) << 8, width);
        EXPECT_EQ(static_cast<uint8_t>(shot[14]) | static_cast<uint8_t>(shot[15]) << 8, height);
        const std::string pixels = shot.substr(18);
        EXPECT_TRUE(RowsBlack(pixels, width, 0, bandY)) << "bottom bar";
        EXPECT_TRUE(RowsBlack(pixels, width, bandY + bandHeight, height - bandY - bandHeight)) << "top bar";
        EXPECT_FALSE(RowsBlack(pixels, width, bandY, bandHeight)) << "the band shows nothing";
    }

    void ExpectShotOfTheLetterboxedFrame(const std::string& shot)
    {
        ASSERT_EQ(shot.size(), kShotBytes);
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 0x18, 0};
        EXPECT_EQ(shot.compare(0, 18, std::string(reinterpret_cast<const char*>(header), 18)), 0);
        const std::string pixels = shot.substr(18);
        EXPECT_TRUE(RowsBlack(pixels, kFrameWidth, 0, 100)) << "bottom bar";
        EXPECT_TRUE(RowsBlack(pixels, kFrameWidth, 380, 100)) << "top bar";
        EXPECT_FALSE(RowsBlack(pixels, kFrameWidth, 100, 280)) << "the band shows nothing";
    }

    // Held down until the show has gone, as a person holds a key for several frames.
    void PressEscapeAndExpectCleanExit()
    {
        RunTool(display_, "xdotool keydown Escape");
        int status = -1;
        const bool ended = WaitForExit(&show_, 20000, &status);
        RunTool(display_, "xdotool keyup Escape");
        ASSERT_TRUE(ended) << "still running after Escape";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // No message box was shown (each one is also written to stderr).
    void ExpectNoErrorBoxes()
    {
        EXPECT_EQ(ReadWholeFile(outputPath_).find("Error:"), std::string::npos);
    }

    XDisplay display_;
    ChildProcess show_;
    std::string folder_;
    std::string outputPath_;
    std::string window_;
};

TEST_F(ShowEndToEnd, WindowScreenshotAndEscape)
{
    Prepare(640, 480, 2.0);
    StartShow();
    const WindowGeometry geometry = QueryGeometry(display_, window_);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 480);
    // Motif hints: flags 0x2 (decorations given), functions 0, decorations 0 (none).
    const std::string hints = RunTool(display_, "xprop -id " + window_ + " _MOTIF_WM_HINTS");
    EXPECT_NE(hints.find("= 0x2, 0x0, 0x0,"), std::string::npos) << hints;
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

// --size native on a 1920x1080 screen: drawn at the screen's size, no mode switch, the
// band 1920x840 at rows 120 to 960 of the screen and of the full-size shot.
TEST_F(ShowEndToEnd, NativeSizeFillsTheScreenWithTheBandAndShootsAtThatSize)
{
    Prepare(1920, 1080, 2.0);
    StartShow({"--size", "native"});
    const WindowGeometry geometry = QueryGeometry(display_, window_);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 1920);
    EXPECT_EQ(geometry.height, 1080);
    ExpectShotWithBand(HoldUpForShotOfSize(1920, 1080, 120, 840), 1920, 1080, 120, 840);
    const std::string capturePath = folder_ + "/screen.rgb";
    int exitCode = -1;
    RunTool(display_, "ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i " + display_.name +
                          " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + capturePath,
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::string screen = ReadWholeFile(capturePath);
    ASSERT_EQ(screen.size(), 1920u * 1080u * 3u);
    EXPECT_TRUE(AllBlack(screen, 0, 1920 * 120, 3)) << "above the band";
    EXPECT_TRUE(AllBlack(screen, 960 * 1920 * 3, 1920 * 120, 3)) << "below the band";
    EXPECT_FALSE(AllBlack(screen, 120 * 1920 * 3, 1920 * 840, 3)) << "the band shows nothing";
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

// --size 1280x720 on a 1920x1080 screen: drawn at 1280x720 (the band 1280x560 at row 80),
// shown over the whole screen without a mode switch.
TEST_F(ShowEndToEnd, FixedSizeIsDrawnAtThatSizeAndShownFullScreen)
{
    Prepare(1920, 1080, 2.0);
    StartShow({"--size", "1280x720"});
    const WindowGeometry geometry = QueryGeometry(display_, window_);
    EXPECT_EQ(geometry.width, 1920);
    EXPECT_EQ(geometry.height, 1080);
    ExpectShotWithBand(HoldUpForShotOfSize(1280, 720, 80, 560), 1280, 720, 80, 560);
    PressEscapeAndExpectCleanExit();
}

// --window: a decorated, resizable window that opens the band's own shape (1280x560 on a
// 1920x1080 screen), and, resized to 1000x700, draws the band 1000x438 centred in it.
TEST_F(ShowEndToEnd, WindowFollowsItsSizeAndKeepsTheBandsShape)
{
    Prepare(1920, 1080, 4.0);
    StartShow({"--window", "--msaa", "4"});
    const WindowGeometry opened = QueryGeometry(display_, window_);
    EXPECT_EQ(opened.width, 1280);
    EXPECT_EQ(opened.height, 560);
    ExpectShotWithBand(HoldUpForShotOfSize(1280, 560, 0, 560), 1280, 560, 0, 560);
    RunTool(display_, "xdotool windowsize " + window_ + " 1000 700");
    const WindowGeometry resized = QueryGeometry(display_, window_);
    EXPECT_EQ(resized.width, 1000);
    EXPECT_EQ(resized.height, 700);
    ExpectShotWithBand(HoldUpForShotOfSize(1000, 700, 131, 438), 1000, 700, 131, 438);
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

// --window WxH: the window opens at that size, the band 1000x438 centred in 1000x700.
TEST_F(ShowEndToEnd, WindowOpensAtTheSizeAskedFor)
{
    Prepare(1920, 1080, 2.0);
    StartShow({"--window", "1000x700"});
    const WindowGeometry opened = QueryGeometry(display_, window_);
    EXPECT_EQ(opened.width, 1000);
    EXPECT_EQ(opened.height, 700);
    ExpectShotWithBand(HoldUpForShotOfSize(1000, 700, 131, 438), 1000, 700, 131, 438);
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

TEST_F(ShowEndToEnd, WideScreenShowsTheFrameScaledWithBlackBorders)
{
    // 1600x900 has no 640x480 mode: the frame is scaled to 1200x900 at x = 200, and the
    // band (frame rows 100 to 380) lands on screen rows 187 to 712.
    Prepare(1600, 900, 2.0);
    StartShow();
    const WindowGeometry geometry = QueryGeometry(display_, window_);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 1600);
    EXPECT_EQ(geometry.height, 900);
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());

    const std::string capturePath = folder_ + "/screen.rgb";
    int exitCode = -1;
    RunTool(display_, "ffmpeg -loglevel error -y -f x11grab -video_size 1600x900 -i " + display_.name +
                          " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + capturePath,
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    const std::string screen = ReadWholeFile(capturePath);
    ASSERT_EQ(screen.size(), 1600u * 900u * 3u);
    const size_t row = 1600 * 3;
    for (size_t y = 0; y < 900; ++y) {
        ASSERT_TRUE(AllBlack(screen, y * row, 196, 3)) << "left border, row " << y;
        ASSERT_TRUE(AllBlack(screen, y * row + 1404 * 3, 196, 3)) << "right border, row " << y;
    }
    EXPECT_TRUE(AllBlack(screen, 0, 1600 * 183, 3)) << "above the band";
    EXPECT_TRUE(AllBlack(screen, 717 * row, 1600 * 183, 3)) << "below the band";
    EXPECT_FALSE(AllBlack(screen, 200 * row, 1600 * 500, 3)) << "the band shows nothing";
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

// vorlak --assets DIR, run from another folder: the show plays DIR's files and the
// shot is written where it runs, never into DIR.
TEST_F(ShowEndToEnd, AssetFolderOptionPlaysThereAndTheShotStaysInTheCurrentFolder)
{
    Prepare(640, 480, 2.0);
    const std::string current = folder_ + "/elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(current));
    StartShow({"--assets", folder_}, current);
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot(current));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/shot.tga"));
    PressEscapeAndExpectCleanExit();
    ExpectNoErrorBoxes();
}

// A bad command line is one line on stderr and status 2, before any window or sound.
TEST_F(ShowEndToEnd, BadCommandLineIsRefusedInOneLineAndVersionIsPrinted)
{
    folder_ = MakeTempFolder("e2e");
    ASSERT_FALSE(folder_.empty());
    outputPath_ = folder_ + "/output.txt";
    struct Run {
        std::vector<std::string> options;
        int status;
        std::string output;
    };
    const Run runs[] = {
        {{"--frobnicate"}, 2, "vorlak: unknown option --frobnicate (see --help)\n"},
        {{"--assets", folder_ + "/none"}, 2, "vorlak: --assets: \"" + folder_ + "/none\" is not a folder\n"},
        {{"--version"}, 0, std::string("vorlak ") + VORLAK_VERSION + "\n"},
    };
    for (const Run& run : runs) {
        std::vector<std::string> argv = {VORLAK_BINARY};
        argv.insert(argv.end(), run.options.begin(), run.options.end());
        show_ = StartChild(argv, {"DISPLAY", "SDL_AUDIODRIVER=dummy"}, folder_, outputPath_);
        int status = -1;
        ASSERT_TRUE(WaitForExit(&show_, 20000, &status)) << run.options[0];
        EXPECT_EQ(WEXITSTATUS(status), run.status) << run.options[0];
        EXPECT_EQ(ReadWholeFile(outputPath_), run.output);
    }
}

// SIGINT and SIGTERM close the show as a close from outside does, and its status is
// the shell's for that signal, so a script can tell them from the show's end.
TEST_F(ShowEndToEnd, CloseSignalsEndTheShowWithTheirOwnStatus)
{
    Prepare(640, 480, 2.0);
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& [signal, expected] : cases) {
        StartShow();
        ASSERT_EQ(kill(show_.pid, signal), 0);
        int status = -1;
        ASSERT_TRUE(WaitForExit(&show_, 20000, &status)) << "still running after signal " << signal;
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), expected) << signal;
        ExpectNoErrorBoxes();
    }
}

// The lines "vorlak: warning: NAME: FAULT" the show should print: one per fault line
// "  NAME: FAULT" that vorlak-assets check prints for the folder.
std::vector<std::string> WarningsAsTheCheckWordsThem(const std::string& folder)
{
    std::FILE* pipe = popen((std::string(VORLAK_ASSETS_TOOL) + " check " + folder + " 2>/dev/null").c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t count;
    while (pipe && (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    if (pipe)
        pclose(pipe);
    std::vector<std::string> warnings;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0)
            warnings.push_back("vorlak: warning: " + folder + "/" + line.substr(2));
    }
    return warnings;
}

std::vector<std::string> WarningLines(const std::string& output)
{
    std::vector<std::string> warnings;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("vorlak: warning: ", 0) == 0)
            warnings.push_back(line);
    }
    return warnings;
}

// No archive, a mesh whose counts promise a vertex it lacks: each fault one line on
// stderr as the check words it, and the show plays as it always has.
TEST_F(ShowEndToEnd, DamagedAssetsAreNamedAndTheShowPlays)
{
    Prepare(640, 480, 2.0);
    std::string cut = kTriangleAse;
    cut.erase(cut.find("\t\t\t*MESH_VERTEX    2"), cut.find("\t\t}\n\t\t*MESH_FACE_LIST") - cut.find("\t\t\t*MESH_VERTEX    2"));
    ASSERT_TRUE(WriteTextFile(folder_ + "/4.ase", cut));
    const std::vector<std::string> expected = WarningsAsTheCheckWordsThem(folder_);
    ASSERT_EQ(expected.size(), 2u) << "the check should find the missing archive and the cut mesh";
    StartShow({"--assets", folder_});
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());
    PressEscapeAndExpectCleanExit();
    EXPECT_EQ(WarningLines(ReadWholeFile(outputPath_)), expected) << ReadWholeFile(outputPath_);
    ExpectNoErrorBoxes();
}

// A show that cannot start says why in its box (also on stderr) and ends with status 1.
TEST_F(ShowEndToEnd, MissingMeshShowsItsBoxAndFails)
{
    Prepare(640, 480, 2.0);
    std::remove((folder_ + "/3.ase").c_str());
    outputPath_ = folder_ + "/output.txt";
    show_ = StartChild({VORLAK_BINARY}, {"DISPLAY=" + display_.name, "SDL_AUDIODRIVER=dummy"}, folder_, outputPath_);
    ASSERT_GT(show_.pid, 0);
    // Where SDL can draw its box (it needs the server's fonts) it waits for a key; where
    // it cannot, the text is on stderr alone and the program goes on at once.
    int status = -1;
    bool ended = false;
    for (int round = 0; round < 100 && !(ended = WaitForExit(&show_, 200, &status)); ++round) {
        EXPECT_TRUE(FindWindowByTitle(display_, kTitle, 1).empty()) << "a show window was made";
        const std::string box = FindWindowByTitle(display_, "Error", 1);
        if (!box.empty())
            RunTool(display_, "xdotool windowfocus --sync " + box + " key Return");
    }
    ASSERT_TRUE(ended) << "still running";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string output = ReadWholeFile(outputPath_);
    EXPECT_NE(output.find("vorlak: warning: 3.ase: is missing\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Error: Can't open file\n"), std::string::npos) << output;
}

TEST_F(ShowEndToEnd, WithoutADisplayItSaysSoAndFails)
{
    folder_ = MakeTempFolder("e2e");
    ASSERT_FALSE(folder_.empty());
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(WriteTextFile(folder_ + "/" + std::to_string(i) + ".ase", kTriangleAse));
    outputPath_ = folder_ + "/output.txt";
    show_ = StartChild({VORLAK_BINARY},
                       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                       folder_, outputPath_);
    int status = -1;
    ASSERT_TRUE(WaitForExit(&show_, 20000, &status)) << "runs on without a display";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string output = ReadWholeFile(outputPath_);
    EXPECT_NE(output.find("cannot open the display"), std::string::npos) << output;
    EXPECT_NE(output.find("Error: Can't set the pixelformat!"), std::string::npos) << output;
}

// --from 4:05, ten seconds before the show's end (4:15.15): the frames before it run
// unseen, the show is seen from there (long enough for a loaded machine to hold Up
// and see the shot) and ends by itself with status 0.
TEST_F(ShowEndToEnd, LaterStartShowsTheShowFromThereToItsEnd)
{
    Prepare(640, 480, 2.0);
    StartShow({"--from", "4:05"});
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());
    int status = -1;
    ASSERT_TRUE(WaitForExit(&show_, 60000, &status)) << "still running ten seconds from the end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectNoErrorBoxes();
}

// Space five seconds before the end: the show holds, the screen stays still, Up still
// writes the shot; Space again and it plays its last seconds and ends with status 0.
TEST_F(ShowEndToEnd, SpacePausesAndResumes)
{
    Prepare(640, 480, 2.0);
    StartShow({"--from", "4:10"});
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());
    RunTool(display_, "xdotool key space");
    std::this_thread::sleep_for(std::chrono::seconds(7));
    ASSERT_TRUE(ChildRunning(&show_)) << "the paused show went on to its end";
    const std::string before = folder_ + "/before.rgb", after = folder_ + "/after.rgb";
    for (const std::string& path : {before, after}) {
        RunTool(display_, "ffmpeg -loglevel error -y -f x11grab -video_size 640x480 -i " + display_.name +
                              " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + path);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_EQ(ReadWholeFile(before).size(), 640u * 480u * 3u);
    EXPECT_TRUE(ReadWholeFile(before) == ReadWholeFile(after)) << "the screen moved while paused";
    ExpectShotOfTheLetterboxedFrame(HoldUpForShot());
    RunTool(display_, "xdotool key space");
    int status = -1;
    ASSERT_TRUE(WaitForExit(&show_, 60000, &status)) << "still running after the pause";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --loop from 4:13: every pass ends the show and starts it again; while the frames
// before 4:13 run unseen the band is black, so each pass shows as the band turning
// from black to the show's white. Escape ends it with status 0.
TEST_F(ShowEndToEnd, LoopPassesTheEndAgainAndAgainUntilEscape)
{
    Prepare(640, 480, 2.0);
    StartShow({"--from", "4:13", "--loop"});
    // Ten seconds of the band at a time, until three passes were seen (each pass runs
    // its unseen frames again, which takes far longer on a busy machine) or for at most
    // four minutes.
    const std::string capture = folder_ + "/band.gray";
    const size_t pixels = 16 * 7;
    int passes = 0;
    bool wasBlack = true;
    for (int stretch = 0; stretch < 24 && passes < 3; ++stretch) {
        int exitCode = -1;
        RunTool(display_, "ffmpeg -loglevel error -y -f x11grab -framerate 20 -video_size 640x480 -i " +
                              display_.name + " -t 10 -vf crop=640:280:0:100,scale=16:7 -f rawvideo -pix_fmt gray " +
                              capture,
                &exitCode);
        ASSERT_EQ(exitCode, 0);
        ASSERT_TRUE(ChildRunning(&show_)) << "the show on repeat ended by itself";
        const std::string band = ReadWholeFile(capture);
        for (size_t at = 0; at + pixels <= band.size(); at += pixels) {
            bool black = true;
            for (size_t i = 0; i < pixels; ++i)
                black = black && static_cast<uint8_t>(band[at + i]) < 16;
            passes += wasBlack && !black;
            wasBlack = black;
        }
    }
    EXPECT_GE(passes, 3) << "passes seen in four minutes";
    PressEscapeAndExpectCleanExit();
}

TEST_F(ShowEndToEnd, WholeShowPlaysToItsEnd)
{
    // Three seconds of music; the position goes on past it and the last cue (4500, that
    // is 45 000 000 bytes at 176 400 a second) comes after 255 s.
    Prepare(640, 480, 3.0);
    const auto start = Clock::now();
    StartShow();
    int status = -1;
    ASSERT_TRUE(WaitForExit(&show_, 380000, &status)) << "the show did not end";
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(seconds, 250) << "ended before the music reached the last cue";
    ExpectNoErrorBoxes();
}

} // namespace
