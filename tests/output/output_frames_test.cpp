// The show drawn natively at 1080p, 4K and odd sizes: at every storyboard moment the band,
// box-filtered back to the show's own size, is the 640x480 frame's band within a stated
// tolerance; outside the band everything is black; the shot is the size being drawn.
#include "fixed_clock.h"
#include "shell.h"
#include "show_output.h"
#include "show_timeline.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kUnitsAfterCue = 10;

struct Frame {
    int width, height;
    std::vector<uint8_t> rgb; // bottom row first
};

// The first frame at or after 10 units past each phase's start, as the storyboard takes them.
std::vector<uint64_t> StoryboardFrames(const FrameRate& rate)
{
    std::vector<uint64_t> frames;
    for (const ScenePhases& scene : kShowScenePhases) {
        for (uint32_t start : scene.Starts()) {
            const uint64_t sample = MomentSample(Moment{true, 0, start + uint64_t{kUnitsAfterCue}},
                                                 MusicFormat{kSampleRate, 4});
            frames.push_back(FirstFrameAtSample(sample, rate, kSampleRate));
        }
    }
    return frames;
}

// Plays the show headless at that output on the renderer's timeline, keeping the frames
// asked for; stops after the last of them. With growAtFrame, the show is drawn at 1x1
// until that frame, as a renderer fast-forwards.
std::map<uint64_t, Frame> PlayAt(int width, int height, int samples, const FrameRate& rate,
                                 const std::vector<uint64_t>& keep, int upAtFrame = -1, int growAtFrame = -1)
{
    std::map<uint64_t, Frame> kept;
    ResetHeadlessShow();
    if (growAtFrame > 0)
        VirtualSetOutput(1, 1);
    else
        VirtualSetOutput(width, height, samples);
    VirtualSetTickCount(0);
    EXPECT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
    const uint64_t startUp = VirtualPresentCount();
    const uint64_t last = keep.empty() ? 0 : keep.back();
    VirtualSetTickCount(g_startTick);
    VirtualAudioSetPosition(0);
    VirtualSetPresentHook([&](uint64_t present) {
        const uint64_t frame = present - startUp;
        for (uint64_t wanted : keep) {
            if (wanted == frame) {
                Frame f{VirtualOutputWidth(), VirtualOutputHeight(), {}};
                f.rgb.resize(static_cast<size_t>(f.width) * f.height * 3);
                VirtualReadFrame(f.rgb.data());
                kept[frame] = std::move(f);
            }
        }
        if (static_cast<int64_t>(frame + 1) == upAtFrame)
            VirtualKeyDown(VK_UP);
        if (static_cast<int64_t>(frame) == upAtFrame)
            VirtualKeyUp(VK_UP);
        if (static_cast<int64_t>(frame + 1) == growAtFrame)
            VirtualSetOutput(width, height, samples);
        VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame + 1, rate)));
        VirtualAudioSetPosition(FrameSample(frame + 1, rate, kSampleRate) * 4);
        if (frame >= last)
            VirtualPostMessage(WM_QUIT, 0, 0);
    });
    RunShow();
    VirtualSetPresentHook(nullptr);
    EndShow();
    return kept;
}

// The band of a frame drawn at output scale s (a whole number), each s x s block
// averaged: the 640x280 band at the show's own size, top row first.
std::vector<double> BandBoxFiltered(const Frame& frame)
{
    const ShowOutput output = ShowOutputOfSize(frame.width, frame.height);
    const int s = static_cast<int>(output.scale);
    std::vector<double> band(640 * 280 * 3);
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 640; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int dy = 0; dy < s; ++dy) {
                    // Row y of the band from its top, in bottom-first rows of the output.
                    const int row = output.bandY + output.bandHeight - 1 - (y * s + dy);
                    for (int dx = 0; dx < s; ++dx)
                        sum += frame.rgb[(static_cast<size_t>(row) * frame.width + output.bandX + x * s + dx) * 3 + c];
                }
                band[(static_cast<size_t>(y) * 640 + x) * 3 + c] = sum / (s * s);
            }
        }
    }
    return band;
}

double BandPsnr(const Frame& own, const Frame& large)
{
    const std::vector<double> small = BandBoxFiltered(own);
    const std::vector<double> reduced = BandBoxFiltered(large);
    double squared = 0;
    for (size_t i = 0; i < small.size(); ++i)
        squared += (small[i] - reduced[i]) * (small[i] - reduced[i]);
    const double mse = squared / small.size();
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Every pixel outside the band is black.
::testing::AssertionResult OutsideTheBandIsBlack(const Frame& frame)
{
    const ShowOutput output = ShowOutputOfSize(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const bool inBand = x >= output.bandX && x < output.bandX + output.bandWidth &&
                                y >= output.bandY && y < output.bandY + output.bandHeight;
            const uint8_t* pixel = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
            if (!inBand && (pixel[0] || pixel[1] || pixel[2]))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << " from the bottom) of "
                                                     << frame.width << "x" << frame.height << " is not black";
        }
    }
    return ::testing::AssertionSuccess();
}

class OutputFrames : public ::testing::Test {
protected:
    void SetUp() override { previous = EnterFolder(VORLAK_SHOW_FOLDER); }
    void TearDown() override
    {
        ResetHeadlessShow();
        LeaveFolder(previous);
    }
    std::string previous;
};

// The tolerance. A band drawn three times as large and box-filtered back differs from the
// one drawn at 640x480 only where edges fall differently on the coarser grid: most
// moments lie far above 35 dB, the tunnel of black outlines in scene 6 lowest (about
// 25.6 dB). A band misplaced by one pixel of the show's frame gives about 16 dB.
constexpr double kMinimumPsnr = 24.0;
constexpr double kMinimumMedianPsnr = 35.0;

TEST_F(OutputFrames, At1080pEveryStoryboardMomentIsThe640x480PictureSharperWithBlackAround)
{
    const FrameRate rate{2, 1};
    const std::vector<uint64_t> moments = StoryboardFrames(rate);
    const std::map<uint64_t, Frame> own = PlayAt(640, 480, 1, rate, moments);
    const std::map<uint64_t, Frame> large = PlayAt(1920, 1080, 1, rate, moments);
    ASSERT_EQ(own.size(), moments.size());
    ASSERT_EQ(large.size(), moments.size());
    double worst = 99;
    uint64_t worstFrame = 0;
    std::vector<double> all;
    for (uint64_t frame : moments) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(large.at(frame).width, 1920);
        EXPECT_TRUE(OutsideTheBandIsBlack(large.at(frame)));
        const double psnr = BandPsnr(own.at(frame), large.at(frame));
        if (psnr < worst) {
            worst = psnr;
            worstFrame = frame;
        }
        EXPECT_GE(psnr, kMinimumPsnr);
        all.push_back(psnr);
    }
    std::sort(all.begin(), all.end());
    EXPECT_GE(all[all.size() / 2], kMinimumMedianPsnr);
    std::printf("band PSNR at 1080p: worst %.1f dB (frame %llu at 2 fps), median %.1f dB\n", worst,
                static_cast<unsigned long long>(worstFrame), all[all.size() / 2]);
}

TEST_F(OutputFrames, MultisampledAndOddSizesKeepTheBandWholeAndTheBarsBlack)
{
    const FrameRate rate{1, 1};
    const std::vector<uint64_t> moments = {12, 30}; // scene 1, before and after its picture
    struct Size {
        int width, height, samples;
    };
    for (const Size size : {Size{1920, 1080, 4}, Size{3840, 2160, 1}, Size{1000, 700, 2}, Size{1600, 400, 8}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " with " +
                     std::to_string(size.samples) + " samples");
        const std::map<uint64_t, Frame> frames = PlayAt(size.width, size.height, size.samples, rate, moments);
        ASSERT_EQ(frames.size(), moments.size());
        for (const auto& [frame, picture] : frames) {
            EXPECT_EQ(picture.width, size.width);
            EXPECT_TRUE(OutsideTheBandIsBlack(picture));
        }
    }
}

TEST_F(OutputFrames, TheShotIsTheSizeBeingDrawn)
{
    std::remove("shot.tga");
    PlayAt(1920, 1080, 1, FrameRate{1, 1}, {8}, 6);
    const std::string shot = ReadWholeFile("shot.tga");
    std::remove("shot.tga");
    ASSERT_EQ(shot.size(), 18u + 1920u * 1080u * 3u);
    EXPECT_EQ(static_cast<uint8_t>(shot[12]) | static_cast<uint8_t>(shot[13]) << 8, 1920);
    EXPECT_EQ(static_cast<uint8_t>(shot[14]) | static_cast<uint8_t>(shot[15]) << 8, 1080);
}

// Every frame clears colour and depth before it draws, so a show drawn at 1x1 and then
// at the real size draws from then on exactly what it draws at that size from the start:
// the line widths its scenes set at 1x1 follow the output (scene 3's tiles, width 3).
TEST_F(OutputFrames, AnOutputGrownBetweenFramesDrawsWhatItDrawsFromTheStart)
{
    const FrameRate rate{4, 1};
    const int grow = 300; // scene 3, a few seconds in
    const std::vector<uint64_t> moments = {grow, grow + 1, grow + 9};
    struct Size {
        int width, height, samples;
    };
    for (const Size size : {Size{640, 480, 1}, Size{1280, 720, 4}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::map<uint64_t, Frame> whole = PlayAt(size.width, size.height, size.samples, rate, moments);
        const std::map<uint64_t, Frame> grown = PlayAt(size.width, size.height, size.samples, rate, moments, -1, grow);
        ASSERT_EQ(whole.size(), moments.size());
        ASSERT_EQ(grown.size(), moments.size());
        for (uint64_t frame : moments) {
            EXPECT_EQ(grown.at(frame).width, size.width);
            EXPECT_TRUE(grown.at(frame).rgb == whole.at(frame).rgb) << "frame " << frame;
        }
    }
}

} // namespace
