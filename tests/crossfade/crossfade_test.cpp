// The crossfade under a jump of the music: from the music that would have followed to
// the new start without a step, mixed the same however the output asks for it.
#include "crossfade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;

// A stereo 100 Hz sine of amplitude 16000 from the given phase (radians).
std::vector<int16_t> Sine(size_t frames, double phase)
{
    std::vector<int16_t> samples;
    for (size_t frame = 0; frame < frames; ++frame) {
        const auto value =
            static_cast<int16_t>(std::lround(16000 * std::sin(phase + 2 * M_PI * 100.0 * frame / kRate)));
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

int SteepestStep(const std::vector<int16_t>& samples)
{
    int step = 0;
    for (size_t i = 2; i < samples.size(); i += 2)
        step = std::max(step, std::abs(samples[i] - samples[i - 2]));
    return step;
}

// The old music from phase `from` jumps to the new one at a peak, `tailFrames` of the
// old music given; the new music is mixed in pieces of `piece` frames.
std::vector<int16_t> Jump(double from, uint32_t tailFrames, size_t piece, size_t frames)
{
    Crossfade fade;
    const std::vector<int16_t> tail = Sine(tailFrames, from);
    std::copy(tail.begin(), tail.end(), fade.Tail());
    fade.Begin(tailFrames, 2);
    std::vector<int16_t> music = Sine(frames, M_PI / 2);
    for (size_t at = 0; at < frames; at += piece)
        fade.MixInto(music.data() + 2 * at, std::min(piece, frames - at));
    EXPECT_FALSE(fade.Active());
    return music;
}

TEST(Crossfade, GoesFromTheOldMusicToTheNewWithoutAStepInAnyPieces)
{
    const uint32_t tailFrames = Crossfade::TailFrames(kRate);
    ASSERT_EQ(tailFrames, 441u) << "10 ms";
    const size_t frames = 2000;
    const std::vector<int16_t> newMusic = Sine(frames, M_PI / 2);
    const int own = SteepestStep(newMusic);
    // From a trough to a peak: the hardest jump the tone has.
    const std::vector<int16_t> whole = Jump(-M_PI / 2, tailFrames, frames, frames);
    // The first frame is nearly all old music; from the end of the fade on, all new.
    EXPECT_NEAR(whole[0], -16000, 50);
    EXPECT_TRUE(std::equal(whole.begin() + 2 * tailFrames, whole.end(), newMusic.begin() + 2 * tailFrames));
    EXPECT_LE(SteepestStep(whole), 4 * own) << "a cut would step by " << 32000;
    // An output that asks frame by frame, or in odd pieces, hears the same.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{440}, size_t{441}, size_t{1000}})
        EXPECT_EQ(Jump(-M_PI / 2, tailFrames, piece, frames), whole) << "pieces of " << piece;
}

TEST(Crossfade, AShortTailFadesOverItsOwnLengthAndNothingFadesWithoutOne)
{
    const size_t frames = 600;
    const std::vector<int16_t> newMusic = Sine(frames, M_PI / 2);
    // Where the old music ended within the fade: its last frames fade out all the same.
    const std::vector<int16_t> shortTail = Jump(-M_PI / 2, 100, 64, frames);
    EXPECT_NEAR(shortTail[0], -16000, 2000);
    EXPECT_TRUE(std::equal(shortTail.begin() + 200, shortTail.end(), newMusic.begin() + 200));
    EXPECT_NE(shortTail[2 * 50], newMusic[2 * 50]);
    // No tail, or more channels than a tail holds: the new music as it is.
    EXPECT_EQ(Jump(0.0, 0, frames, frames), newMusic);
    Crossfade fade;
    fade.Begin(441, 6);
    EXPECT_FALSE(fade.Active());
    std::vector<int16_t> music = newMusic;
    fade.MixInto(music.data(), frames / 3);
    EXPECT_EQ(music, newMusic);
}

} // namespace
