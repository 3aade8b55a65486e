// The show drawn headless through the fixed-function layer on Mesa's GLES 3 against the
// same show drawn by Mesa's own fixed-function GL: at every storyboard moment and over
// the whole of scene 1 frame by frame, at 25 fps, the band must match within 35 dB PSNR
// in every frame and the bars must be black in both.
#include "fixed_clock.h"
#include "render_storyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs two external frame programs once for the suite and judges their images in pairs.
// SetUpTestSuite merges the frames both tests need into one sorted set; CompareRuns hands it to
// the programs and reads their output in step, keeping the figures and reusing the two image
// buffers. The tests then look up their frames by number in the shared results. A failed run is
// carried in s_error, which has to be checked first, as the results may then be partial.
constexpr double kLeastPsnr = 35.0;
constexpr int kWidth = 640, kHeight = 480, kBandBottom = 100, kBandHeight = 280;
const FrameRate kRate = {25, 1};
constexpr MusicFormat kFormat = {44100, 4};

struct Frame {
    uint64_t number = 0;
    int scene = 0, phase = 0;
    std::vector<uint8_t> rgb; // bottom row first
};

struct Comparison {
    uint64_t frame;
    int scene, phase;
    double psnr;       // of the band, dB (99 when equal)
    bool barsBlack;    // in both
};

// The frames of scene 1: from the first until the music passes 705 units.
std::vector<uint64_t> SceneOneFrames()
{
    // Stops at the first frame past the limit, so the count follows from kRate and kFormat.
    std::vector<uint64_t> frames;
    for (uint64_t n = 0; SampleMusicPos(FrameSample(n, kRate, kFormat.sampleRate), kFormat) <= 705; ++n)
        frames.push_back(n);
    return frames;
}

std::map<uint64_t, std::string> StoryboardFrames()
{
    std::map<uint64_t, std::string> frames;
    // Two shots that fall on the same frame share one entry, and the later label replaces the
    // earlier.
    for (const StoryboardShot& shot : CueStoryboard(kFormat))
        frames[FirstFrameAtSample(shot.sample, kRate, kFormat.sampleRate)] =
            "scene " + std::to_string(shot.row + 1) + " " + shot.heading;
    return frames;
}

std::string FrameList(const std::set<uint64_t>& frames)
{
    // Frames 0, 5 and 12 give "0,5,12", in ascending order because the set is sorted.
    std::string list;
    for (uint64_t frame : frames)
        list += (list.empty() ? "" : ",") + std::to_string(frame);
    return list;
}

bool ReadFrame(std::FILE* stream, Frame* frame)
{
    // A frame is one text line followed directly by 640 x 480 x 3 = 921600 raw bytes. fgets stops
    // after the newline, so fread starts on the first pixel; a short read or another size fails.
    char line[128];
    if (!std::fgets(line, sizeof line, stream))
        return false;
    unsigned long long number;
    int width, height;
    if (std::sscanf(line, "frame %llu scene %d phase %d %dx%d", &number, &frame->scene, &frame->phase, &width,
                    &height) != 5 ||
        width != kWidth || height != kHeight)
        return false;
    frame->number = number;
    frame->rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    return std::fread(frame->rgb.data(), 1, frame->rgb.size(), stream) == frame->rgb.size();
}

double BandPsnr(const Frame& a, const Frame& b)
{
    double sum = 0;
    // Rows run from the bottom up, so the band is bytes 192000 to 729599 of the image.
    const size_t first = static_cast<size_t>(kBandBottom) * kWidth * 3;
    const size_t count = static_cast<size_t>(kBandHeight) * kWidth * 3;
    for (size_t i = first; i < first + count; ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    const double mse = sum / double(count);
    // If every byte is off by 4, the mean square is 16 and the result about 36.1 dB, which passes;
    // off by 5 gives about 34.2 dB, which does not. Equal bands would divide by zero, hence the
    // fixed 99.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool BarsBlack(const Frame& frame)
{
    const size_t band = static_cast<size_t>(kBandBottom) * kWidth * 3;
    const size_t top = static_cast<size_t>(kBandBottom + kBandHeight) * kWidth * 3;
    for (size_t i = 0; i < frame.rgb.size(); ++i)
        if ((i < band || i >= top) && frame.rgb[i] != 0)
            return false;
    return true;
}

// Both programs draw the same frames; they are read side by side as they arrive.
std::vector<Comparison> CompareRuns(const std::set<uint64_t>& frames, std::string* error)
{
    const std::string arguments = std::string(" ") + VORLAK_SHOW_FOLDER + " 25 " + FrameList(frames);
    std::FILE* mesa = popen((std::string(VORLAK_FRAMES_MESA) + arguments).c_str(), "r");
    std::FILE* gles = popen((std::string(VORLAK_FRAMES_GLES) + arguments).c_str(), "r");
    std::vector<Comparison> comparisons;
    Frame fromMesa, fromGles;
    // Ends after one comparison for each requested frame, and is skipped if either program could
    // not be launched; the status -1 below then reports it.
    while (mesa && gles && comparisons.size() < frames.size()) {
        if (!ReadFrame(mesa, &fromMesa) || !ReadFrame(gles, &fromGles) || fromMesa.number != fromGles.number) {
            *error = "the two programs did not give the same frames";
            break;
        }
        comparisons.push_back({fromMesa.number, fromMesa.scene, fromMesa.phase, BandPsnr(fromMesa, fromGles),
                               BarsBlack(fromMesa) && BarsBlack(fromGles)});
    }
    const int mesaStatus = mesa ? pclose(mesa) : -1;
    const int glesStatus = gles ? pclose(gles) : -1;
    // An earlier mismatch message is kept: closing a pipe before its program has finished writing
    // can itself make that program fail.
    if (error->empty() && (mesaStatus != 0 || glesStatus != 0))
        *error = "a frame program failed (Mesa " + std::to_string(mesaStatus) + ", layer " +
                 std::to_string(glesStatus) + ")";
    return comparisons;
}

class GlesAgainstMesa : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A set, since storyboard moments inside scene 1 are in both lists and must be requested
        // once.
        std::set<uint64_t> frames;
        for (uint64_t frame : SceneOneFrames())
            frames.insert(frame);
        for (const auto& [frame, label] : StoryboardFrames())
            frames.insert(frame);
        for (const Comparison& comparison : CompareRuns(frames, &s_error))
            s_results[comparison.frame] = comparison;
    }

    static std::string s_error;
    static std::map<uint64_t, Comparison> s_results;
};

std::string GlesAgainstMesa::s_error;
std::map<uint64_t, Comparison> GlesAgainstMesa::s_results;

TEST_F(GlesAgainstMesa, EveryStoryboardMomentMatches)
{
    ASSERT_EQ(s_error, "");
    const Comparison* worst = nullptr;
    for (const auto& [frame, label] : StoryboardFrames()) {
        // Stops the test here, as the lookup below would throw for an absent frame; the image
        // checks use EXPECT, so that later frames are still reported.
        ASSERT_TRUE(s_results.count(frame)) << label;
        const Comparison& result = s_results.at(frame);
        std::printf("  frame %5llu  %-28s %6.2f dB\n", static_cast<unsigned long long>(frame), label.c_str(),
                    result.psnr);
        EXPECT_GE(result.psnr, kLeastPsnr) << label << ", frame " << frame;
        EXPECT_TRUE(result.barsBlack) << label << ", frame " << frame;
        if (!worst || result.psnr < worst->psnr)
            worst = &result;
    }
    // Fails on an empty storyboard, which would otherwise reach the null pointer below.
    ASSERT_NE(worst, nullptr);
    std::printf("worst storyboard frame: %llu (scene %d, phase %d) at %.2f dB\n",
                static_cast<unsigned long long>(worst->frame), worst->scene, worst->phase, worst->psnr);
}

TEST_F(GlesAgainstMesa, SceneOneMatchesFrameByFrame)
{
    ASSERT_EQ(s_error, "");
    const std::vector<uint64_t> frames = SceneOneFrames();
    // Guards against passing on a list cut short: 900 frames at 25 fps are 36 seconds. It also
    // keeps the mean below from dividing by zero.
    ASSERT_GT(frames.size(), 900u);
    const Comparison* worst = nullptr;
    double total = 0;
    for (uint64_t frame : frames) {
        ASSERT_TRUE(s_results.count(frame)) << "frame " << frame;
        const Comparison& result = s_results.at(frame);
        EXPECT_GE(result.psnr, kLeastPsnr) << "scene 1, phase " << result.phase << ", frame " << frame;
        EXPECT_TRUE(result.barsBlack) << "frame " << frame;
        total += result.psnr;
        if (!worst || result.psnr < worst->psnr)
            worst = &result;
    }
    std::printf("scene 1: %zu frames, mean %.2f dB, worst frame %llu (phase %d) at %.2f dB\n", frames.size(),
                total / double(frames.size()), static_cast<unsigned long long>(worst->frame), worst->phase,
                worst->psnr);
}

} // namespace
