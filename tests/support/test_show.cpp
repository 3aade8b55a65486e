// The show run headless on the virtual backends, frame by frame under a driver.
#include "test_support.h"

#include "assets.h"
#include "bass.h"
#include "frame_loop.h"
#include "gl_record.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <stb_image_write.h>

#include <cstring>

namespace {

// Runs the show's own routines against virtual platform, audio and GL recording backends, so a
// test can steer them frame by frame. The runners that take a driver install a present hook, call
// the routine and then remove the hook. Between presents the driver uses the setters here to move
// the clock, the music or the keys, which later frames read. g_frameLimitHit is written by the
// hook and outlives the run, until the next run or reset clears it. The frame helpers read back
// what was presented, bottom row first.
bool g_frameLimitHit;

// Hands every present of one run to the driver, counting from 0, and stops the run
// with a quit message once the limit is reached.
void InstallDriver(const HeadlessDriver& driver)
{
    g_frameLimitHit = false;
    // The hook owns copies of the driver and of the counter, so each installation counts from 0
    // whatever number the backend passes in.
    VirtualSetPresentHook([driver, frame = uint64_t{0}](uint64_t) mutable {
        if (driver.onFrame)
            driver.onFrame(frame);
        ++frame;
        // With a limit of 3, frames 0, 1 and 2 reach onFrame before the quit is posted. The flag
        // keeps later presents from posting another, and a limit of 0 stops like a limit of 1.
        if (frame >= driver.frameLimit && !g_frameLimitHit) {
            g_frameLimitHit = true;
            VirtualPostMessage(WM_QUIT, 0, 0);
        }
    });
}

int RunSceneNumber(int scene)
{
    switch (scene) {
    case 1: return RunScene1();
    case 2: return RunScene2();
    case 3: return RunScene3();
    case 4: return RunScene4();
    case 5: return RunScene5();
    case 6: return RunScene6();
    case 7: return RunScene7();
    case 8: return RunScene8();
    // Lies outside the 1 and 0 that scenes return, so a wrong number is not taken for a stopped
    // scene.
    default: return -1;
    }
}

} // namespace

void ResetHeadlessShow()
{
    VirtualReset();
    VirtualAudioReset();
    VirtualSetQuiet(true);
    GlRecordReset();
    std::memset(g_keys, 0, sizeof g_keys);
    g_hwnd = NULL;
    g_hdc = NULL;
    g_hglrc = NULL;
    g_stream = 0;
    g_startTick = 0;
    g_musicPos = 0;
    g_randomState = 1;
    g_frameLimitHit = false;
    g_windowSetUpFailed = false;
    for (Mesh* mesh : {&g_meshAse1, &g_meshAse2, &g_meshAse3, &g_meshAse4, &g_meshAse5, &g_meshAse6})
        FreeMesh(mesh);
}

void SetNextFrameTime(uint32_t milliseconds)
{
    // g_startTick is read at this call, so a time set before start-up does not shift when the
    // music starts.
    VirtualSetTickCount(g_startTick + milliseconds);
}

void SetNextAudioBytes(uint64_t bytes)
{
    VirtualAudioSetPosition(bytes);
}

void SetNextMusicPos(uint32_t musicPos)
{
    // Widened before multiplying: from 429497 on, the product no longer fits 32 bits.
    VirtualAudioSetPosition(static_cast<uint64_t>(musicPos) * 10000u);
}

void SetNextFrameAt(uint32_t milliseconds)
{
    SetNextFrameTime(milliseconds);
    // Multiplying before dividing keeps short times: at 176400 bytes a second, 10 ms gives 1764.
    VirtualAudioSetPosition(static_cast<uint64_t>(milliseconds) * VirtualAudioByteRate() / 1000u);
}

void PressKey(int virtualKey)
{
    VirtualKeyDown(virtualKey);
}

void ReleaseKey(int virtualKey)
{
    VirtualKeyUp(virtualKey);
}

void StopHeadlessShow()
{
    // g_frameLimitHit stays false here, which tells this stop from one by the limit.
    VirtualPostMessage(WM_QUIT, 0, 0);
}

bool HeadlessFrameLimitHit()
{
    return g_frameLimitHit;
}

int HeadlessStartShow(const HeadlessDriver& driver)
{
    InstallDriver(driver);
    const int result = StartShow(GetModuleHandleA(NULL));
    // Presents after the run must not reach a driver whose callback may refer to the test's
    // locals.
    VirtualSetPresentHook(nullptr);
    return result;
}

int HeadlessRunScene(int scene, const HeadlessDriver& driver)
{
    InstallDriver(driver);
    const int result = RunSceneNumber(scene);
    VirtualSetPresentHook(nullptr);
    return result;
}

int HeadlessRunRoutine(int (*routine)(), const HeadlessDriver& driver)
{
    InstallDriver(driver);
    const int result = routine();
    VirtualSetPresentHook(nullptr);
    return result;
}

void HeadlessRunShow(const HeadlessDriver& driver)
{
    InstallDriver(driver);
    RunShow();
    VirtualSetPresentHook(nullptr);
}

void HeadlessEndShow()
{
    EndShow();
}

int HeadlessWinMain(const HeadlessDriver& driver)
{
    InstallDriver(driver);
    const int result = WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
    VirtualSetPresentHook(nullptr);
    return result;
}

std::vector<uint8_t> ReadFrame()
{
    std::vector<uint8_t> frame(static_cast<size_t>(VirtualOutputWidth()) * VirtualOutputHeight() * 3);
    VirtualReadFrame(frame.data());
    return frame;
}

Rgb FramePixel(const std::vector<uint8_t>& frame, int x, int yFromTop)
{
    // Row 0 from the top is stored row 479 of 480. Coordinates are not checked, so they must lie
    // inside the frame.
    const size_t row = static_cast<size_t>(kShowFrameHeight - 1 - yFromTop);
    const uint8_t* pixel = frame.data() + (row * kShowFrameWidth + static_cast<size_t>(x)) * 3;
    return Rgb{pixel[0], pixel[1], pixel[2]};
}

bool RowsAreBlack(const std::vector<uint8_t>& frame, int firstRowFromTop, int rowCount)
{
    for (int y = firstRowFromTop; y < firstRowFromTop + rowCount; ++y) {
        for (int x = 0; x < kShowFrameWidth; ++x) {
            if (!(FramePixel(frame, x, y) == Rgb{0, 0, 0}))
                return false;
        }
    }
    return true;
}

bool BarsAreBlack(const std::vector<uint8_t>& frame)
{
    return RowsAreBlack(frame, 0, 100) && RowsAreBlack(frame, 380, 100);
}

bool SaveFramePng(const std::string& path, const std::vector<uint8_t>& frame)
{
    const int stride = kShowFrameWidth * 3;
    // Bottom row first in the frame, top row first in the picture.
    stbi_flip_vertically_on_write(1);
    const int written = stbi_write_png(path.c_str(), kShowFrameWidth, kShowFrameHeight, 3,
                                       frame.data(), stride);
    // The flip setting is global to stb_image_write and would turn later pictures over.
    stbi_flip_vertically_on_write(0);
    return written != 0;
}

void HeadlessShowTest::SetUp()
{
    folder = MakeTestAssetFolder(AssetOptions());
    ASSERT_FALSE(folder.empty());
    previousFolder = EnterFolder(folder);
    ASSERT_FALSE(previousFolder.empty());
    ResetHeadlessShow();
}

void HeadlessShowTest::TearDown()
{
    ResetHeadlessShow();
    // Leaves before removing, so the working directory is not deleted under the process.
    LeaveFolder(previousFolder);
    RemoveFolder(folder);
}

TestAssetOptions HeadlessShowTest::AssetOptions() const
{
    return TestAssetOptions{};
}
