// The SDL audio backend's position arithmetic: latency, clamping, format and clock rates.
#include "sdl_audio_position.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMillisecond = 1000000; // nanoseconds

TEST(EstimatePlayedFrames, NothingBeforeTheSecondBufferIsAskedFor)
{
    // First callback: its buffer is the one the device still holds.
    EXPECT_EQ(EstimatePlayedFrames(0, 1024, 0, 44100), 0u);
    EXPECT_EQ(EstimatePlayedFrames(0, 1024, 50 * kMillisecond, 44100), 0u);
}

TEST(EstimatePlayedFrames, TheHeldBufferPlaysOnAtTheDeviceRate)
{
    // 10 buffers handed over; the tenth is still in the device.
    EXPECT_EQ(EstimatePlayedFrames(10240, 1024, 0, 44100), 9216u);
    EXPECT_EQ(EstimatePlayedFrames(10240, 1024, 10 * kMillisecond, 44100), 9216u + 441u);
    EXPECT_EQ(EstimatePlayedFrames(10240, 1024, 20 * kMillisecond, 48000), 9216u + 960u);
}

TEST(EstimatePlayedFrames, NeverPassesWhatWasHandedOver)
{
    // A late callback (or a paused device) leaves the estimate at the frames handed over.
    EXPECT_EQ(EstimatePlayedFrames(10240, 1024, 30 * kMillisecond, 44100), 10240u);
    EXPECT_EQ(EstimatePlayedFrames(10240, 1024, 3600000 * kMillisecond, 44100), 10240u);
    EXPECT_EQ(EstimatePlayedFrames(500, 1024, 5 * kMillisecond, 44100), 220u);
}

TEST(StreamBytesFromDeviceFrames, CountsTheStreamsOwnBytes)
{
    // Device at the stream's format: frames times 4 bytes of 16-bit stereo.
    EXPECT_EQ(StreamBytesFromDeviceFrames(44100, 44100, 44100, 4), 176400u);
    // A 48 kHz device playing 44.1 kHz music: one second either way.
    EXPECT_EQ(StreamBytesFromDeviceFrames(48000, 48000, 44100, 4), 176400u);
    // 22.05 kHz mono music: 44 100 bytes a second.
    EXPECT_EQ(StreamBytesFromDeviceFrames(96000, 48000, 22050, 2), 88200u);
    EXPECT_EQ(StreamBytesFromDeviceFrames(1000, 0, 44100, 4), 0u);
}

TEST(StreamBytesFromDeviceFrames, KeepsCountingAFullShowAndMore)
{
    // 24 hours at 48 kHz stays exact in 64 bits.
    const uint64_t day = 48000ull * 86400;
    EXPECT_EQ(StreamBytesFromDeviceFrames(day, 48000, 44100, 4), 44100ull * 86400 * 4);
}

TEST(ClockBytes, FollowsTheByteRate)
{
    EXPECT_EQ(ClockBytes(0, 176400), 0u);
    EXPECT_EQ(ClockBytes(1, 176400), 176u);
    EXPECT_EQ(ClockBytes(1000, 176400), 176400u);
    EXPECT_EQ(ClockBytes(255000, 176400), 44982000u); // the whole show
    EXPECT_EQ(ClockBytes(1000, 44100), 44100u);
}

} // namespace
