// The SDL audio backend on SDL's dummy driver (which plays in real time) and with no
// device at all: stream creation errors, and the rules of the playback position.
#include "bass.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Bounds for a position that follows the wall clock from a moment between playStart and
// playEnd, read between readStart and readEnd (all SDL_GetTicks64 milliseconds).
struct ClockWindow {
    uint64_t low;
    uint64_t high;
};

ClockWindow ExpectedClockBytes(uint64_t playEnd, uint64_t playStart, uint64_t readStart,
                               uint64_t readEnd, uint32_t byteRate)
{
    const uint64_t shortest = readStart > playEnd ? readStart - playEnd : 0;
    return ClockWindow{shortest * byteRate / 1000, (readEnd - playStart + 1) * byteRate / 1000};
}

// Interleaved 16-bit samples of a raw file.
std::vector<int16_t> ReadPcm(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class SdlAudio : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTempFolder("sdl-audio");
        ASSERT_FALSE(folder_.empty());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    void TearDown() override
    {
        BASS_Free();
        RemoveFolder(folder_);
    }

    std::string WriteMp3(const char* name, int sampleRate, int channels, double seconds)
    {
        TestMp3Options options;
        options.sampleRate = sampleRate;
        options.channels = channels;
        options.seconds = seconds;
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(WriteTestMp3(path, options));
        return path;
    }

    // Plays the stream and checks, until the position is past limit, that it never goes
    // back and never runs ahead of the wall clock at byteRate (plus a tenth of a second:
    // the few device buffers the estimate may lead by).
    void FollowPositionPast(HSTREAM stream, uint64_t limit, uint32_t byteRate)
    {
        const uint64_t playStart = SDL_GetTicks64();
        ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
        uint64_t previous = 0;
        const uint64_t bufferBytes = byteRate / 10;
        while (previous <= limit) {
            ASSERT_LT(SDL_GetTicks64() - playStart, 20000u) << "stuck at " << previous;
            const DWORD position = BASS_ChannelGetPosition(stream);
            const uint64_t readEnd = SDL_GetTicks64();
            ASSERT_GE(position, previous);
            ASSERT_LE(position, (readEnd - playStart + 1) * byteRate / 1000 + bufferBytes);
            previous = position;
            SDL_Delay(5);
        }
    }

    std::string folder_;
};

TEST_F(SdlAudio, StreamCreationReportsWhyItFailed)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_StreamCreateFile(0, (folder_ + "/none.mp3").c_str(), 0, 0, 0x20000), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    const std::string text = folder_ + "/text.mp3";
    ASSERT_TRUE(WriteTextFile(text, "this is not music\n"));
    EXPECT_EQ(BASS_StreamCreateFile(0, text.c_str(), 0, 0, 0x20000), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
    const std::string music = WriteMp3("music.mp3", 44100, 2, 0.2);
    EXPECT_NE(BASS_StreamCreateFile(0, music.c_str(), 0, 0, 0x20000), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

TEST_F(SdlAudio, SecondInitIsRefused)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_FALSE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
}

TEST_F(SdlAudio, PositionIsZeroUntilPlayStarts)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 44100, 2, 0.2).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    SDL_Delay(50);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
}

TEST_F(SdlAudio, PlaysOnTheDeviceAndGoesOnPastTheEnd)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 44100, 2, 0.25).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Start());
    // 0.25 s of music is 44 100 bytes; follow it to twice that.
    FollowPositionPast(stream, 88200, 176400);
}

TEST_F(SdlAudio, CountsInTheStreamsOwnFormat)
{
    // 22.05 kHz mono: the device is reopened at that format; 44 100 bytes a second.
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 22050, 1, 0.25).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Start());
    FollowPositionPast(stream, 22050, 44100);
}

TEST_F(SdlAudio, StoppedOutputHoldsThePosition)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 44100, 2, 0.2).c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_Start());
    FollowPositionPast(stream, 10000, 176400);
    ASSERT_TRUE(BASS_Stop());
    // The buffer the device held when it stopped may still be counted; then nothing.
    SDL_Delay(100);
    const DWORD held = BASS_ChannelGetPosition(stream);
    SDL_Delay(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), held);
}

TEST_F(SdlAudio, WithoutADeviceTheStreamFollowsTheClockAtItsOwnRate)
{
    setenv("SDL_AUDIODRIVER", "vorlak-no-such-driver", 1);
    EXPECT_FALSE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 22050, 1, 0.1).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    BASS_Start();
    const uint64_t playStart = SDL_GetTicks64();
    EXPECT_TRUE(BASS_StreamPlay(stream, 0, 0));
    const uint64_t playEnd = SDL_GetTicks64();
    // 0.1 s of music, read at 0.3 s: the position went on past the end by the clock.
    SDL_Delay(300);
    const uint64_t readStart = SDL_GetTicks64();
    const DWORD position = BASS_ChannelGetPosition(stream);
    const ClockWindow expected =
        ExpectedClockBytes(playEnd, playStart, readStart, SDL_GetTicks64(), 44100);
    EXPECT_GE(position, expected.low);
    EXPECT_LE(position, expected.high);
    EXPECT_GT(position, 4410u);
}

TEST_F(SdlAudio, WithoutAStreamTheClockRunsAt176400BytesASecond)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    EXPECT_EQ(BASS_StreamCreateFile(0, (folder_ + "/qnd.mp3").c_str(), 0, 0, 0x20000), 0u);
    BASS_Start();
    const uint64_t playStart = SDL_GetTicks64();
    EXPECT_FALSE(BASS_StreamPlay(0, 0, 0));
    const uint64_t playEnd = SDL_GetTicks64();
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    DWORD previous = 0;
    for (int read = 0; read < 5; ++read) {
        SDL_Delay(40);
        const uint64_t readStart = SDL_GetTicks64();
        const DWORD position = BASS_ChannelGetPosition(0);
        const ClockWindow expected =
            ExpectedClockBytes(playEnd, playStart, readStart, SDL_GetTicks64(), 176400);
        EXPECT_GE(position, expected.low);
        EXPECT_LE(position, expected.high);
        EXPECT_GE(position, previous);
        previous = position;
    }
}

TEST_F(SdlAudio, PlayingAgainStartsFromZero)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 44100, 2, 0.3).c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_Start());
    FollowPositionPast(stream, 40000, 176400);
    FollowPositionPast(stream, 20000, 176400);
}

// Played again while it plays (the show on repeat), the music jumps to its new start
// without a click: SDL's disk driver writes what the device was given, and no step from
// one sample to the next there is much steeper than the tone's own steepest. Each new
// start is at a peak of the 100 Hz tone, so cutting from wherever the music was would
// step by up to its whole amplitude.
TEST_F(SdlAudio, PlayingAgainWhileItPlaysFadesTheJumpInsteadOfCuttingIt)
{
    const std::string written = folder_ + "/device.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    TestMp3Options tone;
    tone.frequency = 100.0;
    tone.seconds = 3.0;
    const std::string path = folder_ + "/tone.mp3";
    ASSERT_TRUE(WriteTestMp3(path, tone));
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Start());
    ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
    constexpr uint32_t kPeriod = 441; // frames of the tone at 44.1 kHz
    for (uint32_t periods : {20u, 50u, 80u, 110u}) {
        SDL_Delay(100 + periods / 3);
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, (periods * kPeriod + kPeriod / 4) * 4u));
        ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
    }
    SDL_Delay(150);
    ASSERT_TRUE(BASS_Free());
    unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<int16_t> played = ReadPcm(written);
    ASSERT_GT(played.size(), 2u * 44100u / 4u) << "a quarter of a second at least";
    const auto steepest = [](const std::vector<int16_t>& pcm) {
        int step = 0;
        for (size_t i = 2; i < pcm.size(); i += 2)
            step = std::max(step, std::abs(pcm[i] - pcm[i - 2]));
        return step;
    };
    const int own = steepest(TestTone(tone));
    EXPECT_GT(steepest(played), own / 2) << "the tone was played";
    EXPECT_LE(steepest(played), 2 * own);
}

TEST_F(SdlAudio, FreeEndsTheLibraryAndItsStreams)
{
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    const HSTREAM stream = BASS_StreamCreateFile(0, WriteMp3("m.mp3", 44100, 2, 0.2).c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_Start());
    ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_StreamPlay(stream, 0, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    // And it can start again.
    EXPECT_TRUE(BASS_Init(-1, 44100, 16, NULL));
}

} // namespace
