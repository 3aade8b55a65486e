// Tests of the headless audio backend: opening the music, error codes, and the rules
// the played position follows.
#include "bass.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

namespace {

// The audio backend and the virtual clock are shared by all tests, so the state is reset both
// before and after each one. Tests put their music files in a temporary folder of their own.
class VirtualAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("audio");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test builds paths
        // from an empty folder name.
        ASSERT_FALSE(folder.empty());
        ResetHeadlessShow();
    }
    void TearDown() override
    {
        ResetHeadlessShow();
        RemoveFolder(folder);
    }

    // Init, open path, play at clock start; the stream handle (0 when it failed).
    HSTREAM OpenAndPlay(const std::string& path, DWORD startTick = 1000)
    {
        // A non-fatal check, so the helper carries on and still returns the stream handle to the
        // caller.
        EXPECT_TRUE(BASS_Init(-1, 44100, 16, NULL));
        const HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0x20000);
        // The clock must be set before the play call, since the position counts from the tick at
        // which play was called.
        VirtualSetTickCount(startTick);
        BASS_Start();
        BASS_StreamPlay(stream, 0, 0);
        return stream;
    }

    std::string folder;
};

TEST_F(VirtualAudioTest, VersionIsTheOneTheShowExpectsUnlessTheDriverSetsAnother)
{
    EXPECT_EQ(BASS_GetVersion(), 0x80000u);
    // The override lasts until VirtualAudioReset, which restores 0x80000.
    VirtualAudioSetVersion(0x70000);
    EXPECT_EQ(BASS_GetVersion(), 0x70000u);
    VirtualAudioReset();
    EXPECT_EQ(BASS_GetVersion(), 0x80000u);
}

// The calls the caller made, in its order: BASS_Free's own stop is not one of them.
TEST_F(VirtualAudioTest, KeepsTheNameOfEveryCallInOrder)
{
    BASS_Init(-1, 44100, 16, NULL);
    BASS_Free();
    BASS_Stop();
    EXPECT_EQ(VirtualAudioCalls(), (std::vector<std::string>{"BASS_Init", "BASS_Free", "BASS_Stop"}));
    VirtualAudioReset();
    EXPECT_TRUE(VirtualAudioCalls().empty());
}

TEST_F(VirtualAudioTest, RealMp3PlaysAndItsPositionFollowsTheClockAtItsByteRate)
{
    // 22050 samples of one 16-bit channel make 44100 bytes a second. That differs from the 176400
    // seen elsewhere, so the rate has to come from the file.
    TestMp3Options mono;
    mono.sampleRate = 22050;
    mono.channels = 1;
    ASSERT_TRUE(WriteTestMp3(folder + "/mono.mp3", mono));
    const HSTREAM stream = OpenAndPlay(folder + "/mono.mp3");
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_TRUE(VirtualAudioPlaying());
    EXPECT_EQ(VirtualAudioByteRate(), 44100u);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
    // 250 ms at 44100 bytes a second is 11025 bytes.
    VirtualSetTickCount(1000 + 250);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 44100u / 4);
    // Past the end of the one-second music the position keeps growing at the same rate.
    VirtualSetTickCount(1000 + 10000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 441000u);
}

// name is both the file name and the test's suffix, so it is limited to characters allowed in a
// test name.
struct OpenFailure {
    const char* name;
    const char* contents; // null: no file
    int error;
};

class VirtualAudioOpenTest : public VirtualAudioTest,
                             public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(VirtualAudioOpenTest, FailsWithItsCodeAndThePositionStillFollowsTheClock)
{
    const std::string path = folder + "/" + GetParam().name;
    if (GetParam().contents) {
        ASSERT_TRUE(WriteTextFile(path, GetParam().contents));
    }
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0x20000);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), GetParam().error);
    // Playing the null handle fails, yet it still starts the position at tick 500.
    VirtualSetTickCount(500);
    EXPECT_FALSE(BASS_StreamPlay(stream, 0, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(VirtualAudioPlaying());
    // With no file to take a rate from, it is that of 44100 Hz, two channels and 16 bits: 44100 *
    // 2 * 2 = 176400. Two seconds then give 352800.
    EXPECT_EQ(VirtualAudioByteRate(), 176400u);
    VirtualSetTickCount(500 + 2000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 352800u);
}

INSTANTIATE_TEST_SUITE_P(Files, VirtualAudioOpenTest,
                         ::testing::Values(OpenFailure{"missing", nullptr, BASS_ERROR_FILEOPEN},
                                           OpenFailure{"text", "not music at all\n", BASS_ERROR_FORMAT}),
                         [](const ::testing::TestParamInfo<OpenFailure>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(VirtualAudioTest, WithoutADeviceStreamsStillOpenAndRun)
{
    ASSERT_TRUE(WriteTestMp3(folder + "/music.mp3"));
    // Only the device start fails here. Opening and playing still work, unlike after BASS_Free,
    // where opening a stream gives BASS_ERROR_INIT.
    VirtualAudioFailInit(true);
    EXPECT_FALSE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    const HSTREAM stream = BASS_StreamCreateFile(0, (folder + "/music.mp3").c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    VirtualSetTickCount(0);
    EXPECT_TRUE(BASS_StreamPlay(stream, 0, 0));
    VirtualSetTickCount(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u);
}

TEST_F(VirtualAudioTest, PositionNeverGoesBack)
{
    ASSERT_TRUE(WriteTestMp3(folder + "/music.mp3"));
    const HSTREAM stream = OpenAndPlay(folder + "/music.mp3", 0);
    // An explicit position replaces the clock until VirtualAudioFollowClock. The highest position
    // reported so far acts as a floor, so the later 20000 still reads as 50000.
    VirtualAudioSetPosition(50000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 50000u);
    VirtualAudioSetPosition(20000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 50000u);
    // Back on the clock, which is behind what was already reported.
    VirtualAudioFollowClock();
    // At 100 ms the clock gives 17640, below the floor of 50000, so the floor is reported. At 1000
    // ms it gives 176400 and takes over.
    VirtualSetTickCount(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 50000u);
    VirtualSetTickCount(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u);
}

TEST_F(VirtualAudioTest, ClockWrapBetweenPlayAndNowStillCountsForward)
{
    ASSERT_TRUE(WriteTestMp3(folder + "/music.mp3"));
    // The start lies 256 ticks before the 32-bit wrap and the next reading 256 after it. Unsigned
    // subtraction gives 512 ms, and 512 * 176400 / 1000 rounds down to 90316.
    const HSTREAM stream = OpenAndPlay(folder + "/music.mp3", 0xFFFFFF00u);
    VirtualSetTickCount(0x00000100u);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 512u * 176400u / 1000u);
}

TEST_F(VirtualAudioTest, ExplicitPositionReportsItsLow32Bits)
{
    ASSERT_TRUE(WriteTestMp3(folder + "/music.mp3"));
    const HSTREAM stream = OpenAndPlay(folder + "/music.mp3");
    // The position is set in 64 bits but reported as a 32-bit DWORD, so 2^32 + 5 reads as 5.
    VirtualAudioSetPosition((uint64_t{1} << 32) + 5);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 5u);
}

TEST_F(VirtualAudioTest, StopHoldsThePositionAndFreeEndsEverything)
{
    ASSERT_TRUE(WriteTestMp3(folder + "/music.mp3"));
    const HSTREAM stream = OpenAndPlay(folder + "/music.mp3", 0);
    VirtualSetTickCount(1000);
    // Stopping at 1000 ms freezes the position at 176400; the two further seconds on the clock add
    // nothing.
    EXPECT_TRUE(BASS_Stop());
    EXPECT_FALSE(VirtualAudioPlaying());
    VirtualSetTickCount(3000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(VirtualAudioFreed());
    // The file is still there, so the failure comes from the freed library, as the error code
    // confirms.
    EXPECT_EQ(BASS_StreamCreateFile(0, (folder + "/music.mp3").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

TEST_F(VirtualAudioTest, NothingPlaysBeforeStreamPlay)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    VirtualSetTickCount(5000);
    // The clock alone moves nothing: until a play call there is no start tick to count from, and
    // the position stays 0.
    EXPECT_EQ(BASS_ChannelGetPosition(0), 0u);
    // A second init without a BASS_Free between them is refused with its own code.
    EXPECT_FALSE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
}

} // namespace
