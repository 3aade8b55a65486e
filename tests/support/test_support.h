// Helpers for the project's tests: scratch files, fixture assets, small real MP3s,
// and the show run headless on the virtual platform and audio backends.
//
// A typical scene test:
//
//   class Scene3Test : public HeadlessShowTest {};      // assets made, cwd inside
//   TEST_F(Scene3Test, EndsAtItsLastCue) {
//       ASSERT_EQ(HeadlessStartShow(), 1);             // start-up, as the show does
//       HeadlessDriver driver;
//       driver.onFrame = [](uint64_t frame) {           // after each present
//           SetNextFrameTime(10 * (frame + 1));         // clock of the next frame
//           SetNextMusicPos(1700 + frame);              // music position of the next frame
//       };
//       EXPECT_EQ(HeadlessRunScene(3, driver), 1);
//       const std::vector<uint8_t> frame = ReadFrame(); // last presented frame
//       SaveFramePng("scene3.png", frame);              // to look at it
//   }
//
// Each present of a run calls the driver once; what it sets takes effect in the
// frames after it (the next frame reads the clock, keys and music position). A run
// stops with a quit message after frameLimit presents, so a scene that never ends
// fails its test instead of hanging; HeadlessFrameLimitHit() tells.
//
// The virtual backends start from a reset (ResetHeadlessShow): clock 0, no keys,
// no windows, music position following the clock. Message boxes are recorded
// (VirtualMessageBoxes()) and kept off stderr. Everything else a test needs from
// the backends is in virtual_platform.h and virtual_audio.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- Scratch files ---------------------------------------------------------------------

std::string MakeTempFolder(const std::string& tag);
// A new empty folder under the system's temporary directory, named after tag; "" on
// failure. The caller removes it with RemoveFolder.
void RemoveFolder(const std::string& folder);
// Deletes the folder and everything in it; errors are ignored.
bool WriteTextFile(const std::string& path, const std::string& text);
// Writes text (any bytes) to path, replacing it; false on failure.
std::string ReadWholeFile(const std::string& path);
// The file's bytes, or "" when it cannot be read.
std::string EnterFolder(const std::string& folder);
// Makes folder the working directory and returns the previous one; "" on failure.
void LeaveFolder(const std::string& previous);
// Returns to a folder EnterFolder gave back ("" does nothing).

// --- Music ------------------------------------------------------------------------------

struct TestMp3Options {
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    double amplitude = 8000.0; // peak of the 16-bit tone
};

std::vector<int16_t> TestTone(const TestMp3Options& options);
// The interleaved 16-bit PCM WriteTestMp3 encodes: the same sine tone on every channel,
// seconds x sampleRate sample frames.
bool WriteTestMp3(const std::string& path, const TestMp3Options& options = {});
// Encodes TestTone(options) with LAME as a CBR 128 kbit/s MP3 with the info frame that
// carries the encoder delay and padding, so a gapless decoder gives back exactly
// TestTone's length. False on any failure.

// --- Asset folders -----------------------------------------------------------------------

struct TestAssetOptions {
    std::vector<std::string> omit; // mesh files not written, e.g. {"3.ase"}
    std::string meshFolder;        // when not empty, the meshes are copied from here
    std::string dataFile;          // copied in as "data" when not empty
    bool music = true;             // writes "qnd.mp3" from musicOptions
    TestMp3Options musicOptions;
};

std::string TestAseText(int meshNumber);
// A valid ASE file in the exporter's layout: a box of 8 vertices and 12 faces with
// texture vertices and faces and vertex normals; its half-size is 4 + 2 x meshNumber
// file units.
std::string MakeTestAssetFolder(const TestAssetOptions& options = {});
// A new temporary folder with "1.ase" ... "6.ase" (TestAseText or copies from
// meshFolder, less the omitted), and "data" and "qnd.mp3" as asked. "" on failure.
// Remove it with RemoveFolder.

std::string MakeShowAssetFolder(const std::string& showFolder);
// MakeTestAssetFolder with the meshes and "data" of the default set in showFolder when
// the build made them there, else the test meshes; a real "qnd.mp3" either way.

// --- The headless show ---------------------------------------------------------------------

void ResetHeadlessShow();
// Resets both virtual backends (boxes quiet) and the shell's process-wide state
// (keys, handles, stream, start tick, music position, the shared random generator),
// and frees the six meshes an earlier run loaded.

struct HeadlessDriver {
    std::function<void(uint64_t frame)> onFrame; // after every present; frame counts from 0
    uint64_t frameLimit = 100000;                // presents before the run is stopped
};

void SetNextFrameTime(uint32_t milliseconds);
// GetTickCount() reads g_startTick + milliseconds from now on: the time since the
// music started (before start-up, g_startTick is 0 and this is the clock itself).
void SetNextAudioBytes(uint64_t bytes);
// The music position reads this many bytes from now on (never going back).
void SetNextMusicPos(uint32_t musicPos);
// The music position reads musicPos x 10 000 bytes, so g_musicPos becomes musicPos.
void SetNextFrameAt(uint32_t milliseconds);
// Both: the clock at milliseconds and the music at the same moment (stream byte rate).
void PressKey(int virtualKey);
void ReleaseKey(int virtualKey);
// Queue a key press or release; the next frame's message pump delivers it.
void StopHeadlessShow();
// Queues a quit message: the running scene returns 0 at its next message pump.

int HeadlessStartShow(const HeadlessDriver& driver = {});
// StartShow with the driver called for start-up's own presents; its result.
int HeadlessRunScene(int scene, const HeadlessDriver& driver);
// RunScene1 ... RunScene8 (scene 1 to 8) under the driver; its result (1 at the last
// cue, 0 when stopped).
int HeadlessRunRoutine(int (*routine)(), const HeadlessDriver& driver);
// Any routine of the show's shape (a scene's, or a stand-in for one) under the driver;
// its result.
void HeadlessRunShow(const HeadlessDriver& driver);
// RunShow (all scenes in order, Escape cleared after each) under the driver.
void HeadlessEndShow();
// EndShow: audio stopped and freed, the window closed, the display restored.
int HeadlessWinMain(const HeadlessDriver& driver);
// The whole program, WinMain, under the driver (frames count from start-up's first
// present); its result.
bool HeadlessFrameLimitHit();
// The last run was stopped by its frame limit.

// --- Frames ----------------------------------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::vector<uint8_t> ReadFrame();
// The whole frame as presented last (640x480 unless the test set another output): RGB,
// bottom row first (GL order). The helpers below take the show's own 640x480 frame.
Rgb FramePixel(const std::vector<uint8_t>& frame, int x, int yFromTop);
// One pixel, counting rows from the top of the window as a viewer does.
bool RowsAreBlack(const std::vector<uint8_t>& frame, int firstRowFromTop, int rowCount);
// Every pixel of these rows is (0, 0, 0).
bool BarsAreBlack(const std::vector<uint8_t>& frame);
// The letterbox bars, the top and bottom 100 rows, are all black.
bool SaveFramePng(const std::string& path, const std::vector<uint8_t>& frame);
// Writes the frame as a 640x480 RGB PNG, top row first; false on failure.

// --- Fixture -----------------------------------------------------------------------------------

class HeadlessShowTest : public ::testing::Test {
protected:
    // Makes the asset folder (AssetOptions), enters it and resets the headless show;
    // TearDown resets again (contexts deleted), leaves and removes the folder.
    void SetUp() override;
    void TearDown() override;
    virtual TestAssetOptions AssetOptions() const;

    std::string folder;
    std::string previousFolder;
};
