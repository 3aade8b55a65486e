// The screenshot: pixel order, the TGA bytes, the file kept intact when it cannot be
// written, and the Up key during a scene.
#include "frame_loop.h"
#include "screenshot.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// An 18-byte header plus 640 * 480 pixels of 3 bytes: 18 + 921600 = 921618.
constexpr size_t kShotSize = 921618;
// The length 18 is passed because the header starts with a zero byte, at which a plain C string
// would end. The sizes are stored low byte first: 80 02 is 0x0280 = 640, E0 01 is 0x01E0 = 480,
// and 18 hex is 24 bits per pixel.
const std::string kShotHeader("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x02\xE0\x01\x18\x00", 18);

// Test pixels in which neighbouring bytes differ, so a swapped channel or a shifted row shows up.
// The first pixel is 0, 7, 14 and the second 22, 29, 36; larger sums wrap to a byte.
std::vector<uint8_t> Pattern(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + i / 3);
    return pixels;
}

// The pixel bytes of a TGA as the frame they came from: RGB again, bottom row first.
std::vector<uint8_t> TgaAsFrame(const std::string& tga)
{
    // The swap undoes itself, so the call that made BGR from RGB also turns it back. The rows need
    // no flip, as both sides start at the bottom. The string must hold at least the 18 header
    // bytes, so callers assert the file size first.
    std::vector<uint8_t> frame(tga.begin() + 18, tga.end());
    SwapRedBlue(frame.data(), static_cast<int32_t>(frame.size() / 3));
    return frame;
}

TEST(SwapRedBlueTest, ExchangesFirstAndThirdByteOfEachPixel)
{
    // Seven bytes hold two whole pixels and one spare; the spare 7 must survive, which shows that
    // the count is in pixels and nothing past them is touched.
    uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7};
    SwapRedBlue(pixels, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 7), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 7}));
    // A count of zero changes nothing, so the 3 from the first swap is still in front.
    SwapRedBlue(pixels, 0);
    EXPECT_EQ(pixels[0], 3);
}

class TgaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("tga");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { RemoveFolder(folder); }
    std::string folder;
};

TEST_F(TgaTest, WritesHeaderThenBgrPixelsBottomRowFirst)
{
    std::vector<uint8_t> pixels = Pattern(640, 480);
    // WriteTga swaps the bytes in the caller's buffer, so the comparison needs a copy taken before
    // the call.
    const std::vector<uint8_t> original = pixels;
    const std::string path = folder + "/shot.tga";
    EXPECT_EQ(WriteTga(path.c_str(), pixels.data(), 640, 480), 1);
    const std::string file = ReadWholeFile(path);
    // Fatal on a mismatch, because the lines below index into the file and would run past the end
    // of a short or empty one.
    ASSERT_EQ(file.size(), kShotSize);
    EXPECT_EQ(file.substr(0, 18), kShotHeader);
    EXPECT_EQ(static_cast<uint8_t>(file[18]), original[2]);
    EXPECT_EQ(static_cast<uint8_t>(file[19]), original[1]);
    EXPECT_EQ(static_cast<uint8_t>(file[20]), original[0]);
    EXPECT_EQ(TgaAsFrame(file), original);
    // The caller's buffer was reordered in place.
    EXPECT_EQ(pixels[0], original[2]);
    // The bytes are first written to a ".part" file beside the target, and no such file may remain
    // after a success.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(TgaTest, SizeFieldsAreLowByteThenHighByte)
{
    // A width of 300 is 0x012C, so both of its bytes are non-zero and differ: 2C then 01. Swapped
    // bytes cannot pass unnoticed.
    std::vector<uint8_t> pixels = Pattern(300, 2);
    const std::string path = folder + "/small.tga";
    ASSERT_EQ(WriteTga(path.c_str(), pixels.data(), 300, 2), 1);
    const std::string file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 18u + 300 * 2 * 3);
    EXPECT_EQ(file.substr(12, 6), std::string("\x2C\x01\x02\x00\x18\x00", 6));
}

TEST_F(TgaTest, UnwritableTargetLeavesAGoodFileIntact)
{
    const std::string path = folder + "/shot.tga";
    std::vector<uint8_t> good = Pattern(640, 480);
    ASSERT_EQ(WriteTga(path.c_str(), good.data(), 640, 480), 1);
    const std::string before = ReadWholeFile(path);
    // The temporary file beside it cannot be created (even by root): a folder is there.
    ASSERT_TRUE(std::filesystem::create_directory(path + ".part"));
    // A flat fill unlike Pattern's bytes, so that even a partial overwrite of the good file would
    // show in the comparison.
    std::vector<uint8_t> other(640 * 480 * 3, 0x55);
    EXPECT_EQ(WriteTga(path.c_str(), other.data(), 640, 480), 0);
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST_F(TgaTest, TargetThatCannotBeReplacedLeavesNoTemporaryFile)
{
    const std::string path = folder + "/shot.tga";
    // A file cannot be renamed over a folder, so here the temporary file can be written and the
    // last step fails. The file inside also keeps the folder from being removed as an empty one.
    ASSERT_TRUE(std::filesystem::create_directory(path));
    ASSERT_TRUE(WriteTextFile(path + "/keep", "x"));
    std::vector<uint8_t> pixels = Pattern(640, 480);
    EXPECT_EQ(WriteTga(path.c_str(), pixels.data(), 640, 480), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Not in the fixture: the fresh process reruns the whole test, and would leave a
// folder of its own behind. Nothing can be created under /dev/null.
TEST(TgaReportTest, RepeatedFailuresPrintOneLine)
{
    // A fresh process: the report is once per process, and no renderer threads are forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<uint8_t> pixels(640 * 480 * 3);
            for (int i = 0; i < 3; ++i)
                WriteTga("/dev/null/shot.tga", pixels.data(), 640, 480);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^vorlak: cannot write /dev/null/shot.tga\n$");
}

class ScreenshotTest : public HeadlessShowTest {
protected:
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_EQ(HeadlessStartShow(), 1);
    }
};

TEST_F(ScreenshotTest, ReadsTheWholeWindowFromTheBottomLeft)
{
    // Red bottom-left pixel, blue top-right pixel, black elsewhere.
    glDisable(GL_SCISSOR_TEST);
    // Start-up leaves the scissor on for the picture band. With it off, this clear also reaches
    // the bars, where both coloured pixels lie.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(639, 479, 1, 1);
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(SaveScreenshot("shot.tga", 640, 480), 1);
    const std::string file = ReadWholeFile("shot.tga");
    ASSERT_EQ(file.size(), kShotSize);
    // Red is stored as blue, green, red: 00 00 FF. The next three bytes are the black pixel to its
    // right.
    EXPECT_EQ(file.substr(18, 6), std::string("\x00\x00\xFF\x00\x00\x00", 6));
    EXPECT_EQ(file.substr(kShotSize - 3), std::string("\xFF\x00\x00", 3));
}

// Rename events of shot.tga in the folder since the last call, one per finished write
// (read every frame: unread identical events would be merged).
int CountShotWrites(int watch)
{
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[8192];
    int writes = 0;
    ssize_t got;
    // The descriptor is non-blocking: once the queue is empty, read returns -1 and the loop ends
    // instead of waiting.
    while ((got = read(watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "shot.tga")
                ++writes;
            // The length includes the padding after the name, so this step lands on the start of
            // the next record.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return writes;
}

TEST_F(ScreenshotTest, HoldingUpRewritesTheShotEveryFrameWithTheLastPresentedFrame)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The finished file arrives under its name by a rename, so this event counts whole shots and
    // not the writes to the temporary file.
    inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> writes;
    HeadlessDriver driver;
    driver.onFrame = [&](uint64_t frame) {
        writes.push_back(CountShotWrites(watch));
        frames.push_back(ReadFrame());
        // One second per frame is about 17.6 music units, so frame 30 is near 529, well short of
        // the first scene's last cue at 705. The scene ends by the stop below and not by itself.
        SetNextFrameAt(static_cast<uint32_t>(1000 * (frame + 1)));
        if (frame == 20)
            PressKey(VK_UP);
        if (frame == 23)
            ReleaseKey(VK_UP);
        if (frame == 30)
            StopHeadlessShow();
    };
    EXPECT_EQ(HeadlessRunScene(1, driver), 0);
    close(watch);
    // Frames 21, 22 and 23 each wrote the shot before drawing, from what was presented.
    ASSERT_GT(writes.size(), 25u);
    // Entry n belongs to frame n, so the slice covers frames 19 to 25. The key pressed in frame 20
    // first acts in frame 21; the release in frame 23 comes after that frame's shot.
    EXPECT_EQ(std::vector<int>(writes.begin() + 19, writes.begin() + 26),
              (std::vector<int>{0, 0, 1, 1, 1, 0, 0}));
    const std::string file = ReadWholeFile("shot.tga");
    ASSERT_EQ(file.size(), kShotSize);
    EXPECT_EQ(file.substr(0, 18), kShotHeader);
    ASSERT_GT(frames.size(), 22u);
    // The last shot was taken in frame 23 before it drew, so it shows frame 22.
    EXPECT_EQ(TgaAsFrame(file), frames[22]);
    EXPECT_TRUE(BarsAreBlack(TgaAsFrame(file)));
}

} // namespace
