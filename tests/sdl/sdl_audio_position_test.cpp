// The SDL audio backend's position arithmetic: latency, clamping, format and clock rates,
// and the output latency learnt from the sound server's answers.
#include "sdl_audio_position.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(PlayedFramesWithLatency, TheNewestFrameIsHeardALatencyAfterItsCallback)
{
    struct Case {
        uint64_t handed;
        uint64_t latency;
        uint64_t since;
        uint32_t rate;
        uint64_t played;
    };
    const Case cases[] = {
        {10240, 50 * kMillisecond, 0, 44100, 10240 - 2205},
        {10240, 50 * kMillisecond, 20 * kMillisecond, 44100, 10240 - 1323},
        {48000, 100 * kMillisecond, 30 * kMillisecond, 48000, 48000 - 3360},
        // The latency has run out with no callback since: nothing more was handed over.
        {10240, 50 * kMillisecond, 50 * kMillisecond, 44100, 10240},
        {10240, 50 * kMillisecond, 3600000 * kMillisecond, 44100, 10240},
        // Less handed over than the output holds: nothing heard yet.
        {1024, 50 * kMillisecond, 0, 44100, 0},
        {1024, 50 * kMillisecond, 26 * kMillisecond, 44100, 0},
        {1024, 50 * kMillisecond, 30 * kMillisecond, 44100, 1024 - 882},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayedFramesWithLatency(c.handed, c.latency, c.since, c.rate), c.played)
            << c.handed << " frames, " << c.latency << " ns latency, " << c.since << " ns since";
    }
}

TEST(PlayedFramesWithLatency, ACallbackOnTimeGoesOnWhereThePositionWas)
{
    // 441 frames at 44.1 kHz are 10 ms: just before the next callback and just after it
    // (which hands over those 441) the position is the same.
    for (const uint64_t latency : {15 * kMillisecond, 60 * kMillisecond, 180 * kMillisecond}) {
        const uint64_t before = PlayedFramesWithLatency(44100, latency, 10 * kMillisecond, 44100);
        EXPECT_EQ(PlayedFramesWithLatency(44100 + 441, latency, 0, 44100), before) << latency;
        EXPECT_LT(before, 44100u);
    }
}

TEST(LatencyFromReading, IsTheReportPlusTheCallbacksOwnBuffer)
{
    // A callback at 1 s; asked 5 ms after it began, answered 1 ms later; the server
    // reports 40 ms. Buffers of 1024 frames at 44.1 kHz.
    const uint64_t start = 1000 * kMillisecond;
    const uint64_t buffer = 23219954;
    const LatencyReading usual{10, 10, start, start + 5 * kMillisecond, start + 6 * kMillisecond, 40000, buffer};
    struct Case {
        const char* what;
        void (*change)(LatencyReading&);
        uint64_t latency;
    };
    const Case cases[] = {
        {"usual", [](LatencyReading&) {}, 40 * kMillisecond + buffer},
        // The report does not run down between callbacks: when it was asked does not count.
        {"asked as the callback began", [](LatencyReading& r) { r.asked = r.answered = r.callbackBegun; },
         40 * kMillisecond + buffer},
        {"two buffers since the callback, but no more",
         [](LatencyReading& r) { r.asked = r.answered = r.callbackBegun + 2 * r.bufferNanoseconds; },
         40 * kMillisecond + buffer},
        {"a report of 2 s", [](LatencyReading& r) { r.reportedMicroseconds = 2000000; }, 2000 * kMillisecond + buffer},
        {"a callback running when asked", [](LatencyReading& r) { r.sequenceAsked = r.sequenceAnswered = 11; }, 0},
        {"a callback between asking and the answer", [](LatencyReading& r) { r.sequenceAnswered = 12; }, 0},
        {"no callback yet", [](LatencyReading& r) { r.sequenceAsked = r.sequenceAnswered = 0; }, 0},
        {"a slow answer", [](LatencyReading& r) { r.answered = r.asked + 5 * kMillisecond + 1; }, 0},
        {"an answer before the question", [](LatencyReading& r) { r.answered = r.asked - 1; }, 0},
        {"asked before the callback began", [](LatencyReading& r) { r.asked = r.callbackBegun - 1; }, 0},
        {"no callback for over two buffers",
         [](LatencyReading& r) { r.asked = r.answered = r.callbackBegun + 2 * r.bufferNanoseconds + 1; }, 0},
        {"a report beyond 2 s", [](LatencyReading& r) { r.reportedMicroseconds = 2000001; }, 0},
    };
    for (const Case& c : cases) {
        LatencyReading reading = usual;
        c.change(reading);
        EXPECT_EQ(LatencyFromReading(reading), c.latency) << c.what;
    }
}

TEST(LearntLatency, IsTheMedianOfAtLeastThreeReadings)
{
    EXPECT_EQ(LearntLatency({}), 0u);
    EXPECT_EQ(LearntLatency({40, 41}), 0u);
    EXPECT_EQ(LearntLatency({50, 30, 40}), 40u);
    // One reading far off (the server answered late, say) does not move it.
    EXPECT_EQ(LearntLatency({40, 41, 39, 400, 40}), 40u);
    EXPECT_EQ(LearntLatency({1, 40, 41, 39, 40, 2, 40, 42, 39}), 40u);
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
