// The renderer's pieces in-process: timeline arithmetic, options, WAV, music reading,
// the storyboard plan and tiles.
#include "fixed_clock.h"
#include "render_audio.h"
#include "render_options.h"
#include "render_storyboard.h"
#include "render_yuv.h"
#include "show_cues.h"
#include "show_output.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Pins exact results for the code that turns command-line text into rates and moments, moments
// into samples and frames, and drawn frames into storyboard tiles and YUV planes. One piece of
// arithmetic runs through much of it: a position unit is 10 000 bytes of decoded music, so at 4
// bytes a sample frame 705u is sample 1762500, and frame numbers follow from samples at the chosen
// rate. The parsing tests are tables in which a row gives a text and either the accepted outcome
// or its refusal. The audio tests work in a temporary folder made and removed around each of them.
struct RateCase {
    const char* text;
    bool valid;
    // Compared only for accepted texts; refused rows fill both numbers with 0.
    uint64_t numerator;
    uint64_t denominator;
};

class FrameRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRateTest, ParsesWholeFractionAndDecimalRatesWithinBounds)
{
    // Starts at 0/0, which no accepted row expects, so a parser that returned true without setting
    // the rate would be caught.
    FrameRate rate = {0, 0};
    EXPECT_EQ(ParseFrameRate(GetParam().text, &rate), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(rate.numerator, GetParam().numerator);
        EXPECT_EQ(rate.denominator, GetParam().denominator);
    }
}

// Rates come back in lowest terms: 120/2 is 60/1, and 29.96 is 2996/100, so 749/25. Decimals that
// round an NTSC rate become that rate (30000/1001 is 29.97003), but the fraction 2997/100 is kept
// as written and 29.9 is too far off to count. The bounds are 1 and 1000, both included: 1001 is
// refused, and so is 1001/60000, which is below 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameRateTest,
    ::testing::Values(RateCase{"60", true, 60, 1}, RateCase{"60000/1001", true, 60000, 1001},
                      RateCase{"120/2", true, 60, 1},
                      // The NTSC rates as decimals are the exact rates, whatever the places.
                      RateCase{"29.97", true, 30000, 1001}, RateCase{"23.976", true, 24000, 1001},
                      RateCase{"59.94", true, 60000, 1001}, RateCase{"23.98", true, 24000, 1001},
                      RateCase{"29.970", true, 30000, 1001}, RateCase{"2997/100", true, 2997, 100},
                      // Other decimals stay what they say.
                      RateCase{"12.5", true, 25, 2}, RateCase{"30.00", true, 30, 1}, RateCase{"29.9", true, 299, 10},
                      RateCase{"29.96", true, 749, 25},
                      RateCase{"1", true, 1, 1}, RateCase{"1000", true, 1000, 1},
                      RateCase{"0", false, 0, 0}, RateCase{"1001/60000", false, 0, 0},
                      RateCase{"1001", false, 0, 0}, RateCase{"60/0", false, 0, 0},
                      RateCase{"abc", false, 0, 0}, RateCase{"-5", false, 0, 0},
                      RateCase{"", false, 0, 0}, RateCase{"1.2.3", false, 0, 0},
                      RateCase{"30/", false, 0, 0}));

TEST(MomentTest, SecondsClockTimesOrUnits)
{
    // One Moment is reused for all the texts. It is left in units by "705u", so the checks that
    // follow also show that a time in seconds clears that flag.
    Moment moment;
    ASSERT_TRUE(ParseMoment("705u", &moment));
    EXPECT_TRUE(moment.inUnits);
    EXPECT_EQ(moment.units, 705u);
    // The first field of a clock time may exceed 59, so 75:00 is 4500 s. With three fields the
    // first is hours: 1:02:03.5 is 3600 + 120 + 3.5 = 3723.5 s.
    const std::pair<const char*, double> times[] = {{"12.5", 12.5},     {"1:30", 90},        {"4:15.15", 255.15},
                                                    {"0:03.45", 3.45},  {"75:00", 4500},     {"1:02:03.5", 3723.5},
                                                    {"0:00", 0},        {"2:59.999", 179.999}};
    for (const auto& [text, seconds] : times) {
        ASSERT_TRUE(ParseMoment(text, &moment)) << text;
        EXPECT_FALSE(moment.inUnits) << text;
        // Values such as 255.15 have no exact binary form, and adding minutes to seconds may
        // round, hence a tolerance instead of equality.
        EXPECT_NEAR(moment.seconds, seconds, 1e-9) << text;
    }
    // Fields after the first need two digits below 60, which rules out 1:5, 1:60 and 1:60:00.
    // Units must be whole numbers, and exponents, signs, empty fields and trailing letters are
    // refused.
    for (const char* bad : {"", "u", "1.5u", "-1", "x", "3s", "1e3", "1:5", "1:60", "1:75", ":30", "1:", "1:30:",
                            "1:60:00", "a:30", "1:3x", "1::30"})
        EXPECT_FALSE(ParseMoment(bad, &moment)) << bad;
}

// Each scene's first cue (0 for scene 1) and the cues that begin its later phases.
struct PhaseRow {
    int scene;
    // The index is the phase number: starts[2] of scene 3 is 1680, where phase 2 begins.
    std::vector<uint32_t> starts;
};

// A cue counts as passed only when the position is greater than it, so each boundary is tested at
// the cue itself and one unit later. For scene 3, position 1680 is still phase 1 and 1681 is phase
// 2.
TEST(ShowTimelineTest, EachSceneAndPhaseBeginsInTheFramePastItsCue)
{
    const PhaseRow rows[] = {
        {1, {0, 60, 310, 500, 650}},   {2, {705, 770, 1150, 1270}}, {3, {1300, 1350, 1680, 1730}},
        {4, {1780, 1900, 2200}},       {5, {2300, 2350, 2700, 2850}}, {6, {2980, 3000, 3300}},
        {7, {3400, 3600, 3750}},       {8, {3900, 4000, 4250}},
    };
    for (const PhaseRow& row : rows) {
        SCOPED_TRACE("scene " + std::to_string(row.scene));
        // Scene 1 has no scene before it, and its cue of 0 already belongs to it, as the check
        // after the loop shows.
        if (row.scene > 1) {
            EXPECT_EQ(SceneAt(row.starts[0]), row.scene - 1); // the end cue's own frame is the scene before
        }
        EXPECT_EQ(SceneAt(row.starts[0] + 1), row.scene);
        EXPECT_EQ(PhaseAt(row.scene, row.starts[0] + 1), 0);
        // Begins at 1 because starts[0] is the scene's own cue, already tested above.
        for (size_t k = 1; k < row.starts.size(); ++k) {
            EXPECT_EQ(PhaseAt(row.scene, row.starts[k]), static_cast<int>(k) - 1) << row.starts[k];
            EXPECT_EQ(PhaseAt(row.scene, row.starts[k] + 1), static_cast<int>(k)) << row.starts[k];
        }
    }
    EXPECT_EQ(SceneAt(0), 1);
    // 4500 is the end cue of scene 8, and by the same rule the cue itself still belongs to the
    // scene that is ending.
    EXPECT_EQ(SceneAt(4500), 8);
    EXPECT_EQ(SceneAt(4501), 9); // past the end of the show
    // Scene numbers outside 1 to 8 have no phases and give -1, so a caller must not use the result
    // as an index unchecked.
    EXPECT_EQ(PhaseAt(0, 100), -1);
    EXPECT_EQ(PhaseAt(9, 100), -1);
}

// Ties the cue numbers to sample positions, where an error of one sample would move a scene's
// first frame.
TEST(ShowCuesTest, ScenesBeginTheMomentThePositionPassesTheirCue)
{
    const MusicFormat stereo = {44100, 4};
    EXPECT_EQ(SceneStartCue(1), 0u);
    EXPECT_EQ(SceneEndCue(1), 705u);
    EXPECT_EQ(SceneStartCue(8), 3900u);
    EXPECT_EQ(SceneEndCue(8), 4500u);
    // Cue 0 is the exception: the show begins with it, so it is sample 0 and not the first sample
    // past the unit, which would be 2500.
    EXPECT_EQ(CuePassedSample(0, stereo), 0u);
    // Past 705u is from byte 7 060 000 on, the first sample whose position reads 706.
    EXPECT_EQ(CuePassedSample(705, stereo), 1765000u);
    // This sample and the one before it pin the boundary from both sides: 1765000 x 4 bytes is 7
    // 060 000, exactly 706 units, and one sample less still reads 705.
    EXPECT_EQ(SampleMusicPos(1765000, stereo), 706u);
    EXPECT_EQ(SampleMusicPos(1764999, stereo), 705u);
    // The show ends when the position passes 4500u: 4501 x 10 000 / 4 = 11252500.
    EXPECT_EQ(ShowEndSample(stereo), 11252500u);
    const std::string timeline = FormatTimeline(stereo, {60, 1});
    EXPECT_NE(timeline.find("scene 3, phase 2"), std::string::npos) << timeline;
    // The row gives the cue, then the time and frame at which it is passed: 1681 x 2500 = 4202500
    // samples, or 95.29 s, which is 5717.7 frames at 60 fps, so the first frame to show the phase
    // is 5718. Spacing and line end are part of the expected text.
    EXPECT_NE(timeline.find("scene 3, phase 2     1680u    1:35.29     5718\n"), std::string::npos) << timeline;
}

// Rates are kept as fractions so that nothing accumulates; rounding each frame's length to 735
// samples would lose 0.735 of a sample per frame.
TEST(TimelineTest, FractionalRatesDoNotDrift)
{
    const FrameRate ntsc = {60000, 1001};
    // 60 000 frames last exactly 1 001 seconds.
    EXPECT_EQ(FrameMilliseconds(60000, ntsc), 1001000u);
    EXPECT_EQ(FrameSample(60000, ntsc, 44100), 1001u * 44100u);
    EXPECT_EQ(FrameSample(1, ntsc, 44100), 735u); // 735.735 rounded down
    // 16.683 ms, rounded down like the samples.
    EXPECT_EQ(FrameMilliseconds(1, ntsc), 16u);
    // FirstFrameAtSample must undo FrameSample exactly: frame 1 starts at sample 735, so 735 gives
    // frame 1 and 736 already gives frame 2. The fraction in 735.735 samples a frame repeats after
    // 200 frames, so 3000 frames meet every rounding case several times.
    for (uint64_t frame = 0; frame < 3000; ++frame) {
        const uint64_t sample = FrameSample(frame, ntsc, 44100);
        EXPECT_EQ(FirstFrameAtSample(sample, ntsc, 44100), frame);
        EXPECT_EQ(FirstFrameAtSample(sample + 1, ntsc, 44100), frame + 1);
    }
}

// Units count bytes, so for them only the size of a sample frame matters: 7 050 000 bytes are
// 1762500 samples at 4 bytes and 3525000 at 2. Seconds depend on the sample rate instead: 1.5 x
// 44100 = 66150.
TEST(TimelineTest, MomentsBecomeSampleFramesOfTheMusic)
{
    const MusicFormat stereo = {44100, 4};
    const MusicFormat mono = {22050, 2};
    EXPECT_EQ(MomentSample({true, 0, 705}, stereo), 1762500u);
    EXPECT_EQ(MomentSample({true, 0, 705}, mono), 3525000u);
    EXPECT_EQ(MomentSample({false, 1.5, 0}, stereo), 66150u);
    // A unit starts at the first sample whose bytes reach it.
    EXPECT_EQ(MomentSample({true, 0, 1}, {44100, 6}), 1667u);
    // The way back: the sample that a unit maps to reads as that unit, and the sample before it as
    // the previous one. With 6-byte samples, 10 000 / 6 is 1666.7, which is why the start above is
    // rounded up to 1667.
    EXPECT_EQ(SampleMusicPos(1762500, stereo), 705u);
    EXPECT_EQ(SampleMusicPos(1762499, stereo), 704u);
}

struct OptionsCase {
    std::vector<std::string> args;
    const char* errorPart; // null: accepted
};

class RenderOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

// A refusal must return false and name the problem in the error text; the row holds only a
// fragment of it, so the rest of the wording may change.
TEST_P(RenderOptionsTest, AcceptsOrNamesTheProblem)
{
    RenderOptions options;
    std::string error;
    const bool accepted = ParseRenderOptions(GetParam().args, &options, &error);
    EXPECT_EQ(accepted, GetParam().errorPart == nullptr) << error;
    if (GetParam().errorPart) {
        EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
        // The message must stay on one line, since the program's refusals are expected to be a
        // single line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Both "--fps=30" and "--fps 30" are accepted, and a following option is not taken as a value:
// "--frames --fps 30" lacks one. Ranges are tried beyond their ends (--crf -1 and 64, --msaa 0 and
// 16), and size names and the .png ending ignore case. The last row guards against matching too
// much: "comment=-vf" is a value and "-pix_fmts" a different option, so both pass.
INSTANTIATE_TEST_SUITE_P(
    Lines, RenderOptionsTest,
    ::testing::Values(
        OptionsCase{{"--assets", "a", "--fps=30", "--from", "1.5", "--to", "705u", "--frames", "f",
                     "--video", "v.mp4", "--storyboard", "s.PNG", "--every", "0:02", "--wav", "w.wav",
                     "--shot-at", "3", "--scene-log", "l", "--video-codec", "libx264", "--crf", "18.5",
                     "--preset", "slow", "--ffmpeg-args", "-tune film", "--lenient"},
                    nullptr},
        OptionsCase{{"--scene", "3", "--video", "-", "--video-format", "nut", "--no-audio", "--bitrate", "2500k"},
                    nullptr},
        OptionsCase{{"--timeline", "--fps", "25"}, nullptr}, OptionsCase{{"--help"}, nullptr},
        OptionsCase{{}, "nothing to do"}, OptionsCase{{"--bogus", "1"}, "unknown option --bogus"},
        OptionsCase{{"--fps"}, "--fps needs a value"}, OptionsCase{{"--frames", "--fps", "30"}, "--frames needs a value"},
        OptionsCase{{"--fps", "0"}, "--fps"}, OptionsCase{{"--from", "soon"}, "--from"},
        OptionsCase{{"--every", "2"}, "--every needs --storyboard"},
        OptionsCase{{"--storyboard", "s.jpg"}, ".png"}, OptionsCase{{"--storyboard", "s.png", "--every", "0"}, "--every"},
        OptionsCase{{"--lenient=yes", "--frames", "f"}, "--lenient takes no value"},
        OptionsCase{{"--timeline", "--frames", "f"}, "--timeline prints the cues and renders nothing"},
        OptionsCase{{"--video", "v.mp4", "--crf", "-1"}, "--crf"}, OptionsCase{{"--video", "v.mp4", "--crf", "64"}, "--crf"},
        OptionsCase{{"--video", "v.mp4", "--bitrate", "fast"}, "--bitrate"},
        OptionsCase{{"--video", "v.mp4", "--video-codec", "lib x264"}, "--video-codec"},
        OptionsCase{{"--frames", "-"}, "only for --wav and --video"},
        OptionsCase{{"--wav", "w.wav", "--no-audio"}, "--no-audio needs --video"},
        OptionsCase{{"extra"}, "unexpected argument"},
        OptionsCase{{"--size", "1080p", "--msaa", "8", "--frames", "f"}, nullptr},
        OptionsCase{{"--size", "4K", "--frames", "f"}, nullptr}, OptionsCase{{"--size", "16x16", "--frames", "f"}, nullptr},
        OptionsCase{{"--size", "0x0", "--frames", "f"}, "--size"}, OptionsCase{{"--size", "x480", "--frames", "f"}, "--size"},
        OptionsCase{{"--size", "640x480x3", "--frames", "f"}, "--size"},
        OptionsCase{{"--size", "720p", "--frames", "f"}, nullptr}, OptionsCase{{"--size", "1440P", "--frames", "f"}, nullptr},
        OptionsCase{{"--size", "480p", "--frames", "f"}, "--size"}, OptionsCase{{"--msaa", "16", "--frames", "f"}, "--msaa"},
        OptionsCase{{"--msaa", "0", "--frames", "f"}, "--msaa"},
        // A second value would silently replace the first.
        OptionsCase{{"--fps", "30", "--frames", "f", "--fps=25"}, "--fps is given twice"},
        OptionsCase{{"--frames", "f", "--frames", "g"}, "--frames is given twice"},
        OptionsCase{{"--video", "v.mkv", "--ffmpeg-args", "-g 5", "--ffmpeg-args", "-bf 0"},
                    "--ffmpeg-args is given twice"},
        OptionsCase{{"--verbose", "--lenient", "--frames", "f"}, nullptr},
        OptionsCase{{"--force", "--frames", "f"}, nullptr}, OptionsCase{{"--force", "--wav", "w.wav"}, "--force needs --frames"},
        // Scenes as ranges.
        OptionsCase{{"--scene", "2-4", "--frames", "f"}, nullptr}, OptionsCase{{"--scene", "5-5", "--frames", "f"}, nullptr},
        OptionsCase{{"--scene", "4-2", "--frames", "f"}, "ends before it begins; give the earlier scene first (2-4)"},
        OptionsCase{{"--scene", "2-9", "--frames", "f"}, "a range of them such as 2-4"},
        OptionsCase{{"--scene", "2-", "--frames", "f"}, "--scene"}, OptionsCase{{"--scene", "2..4", "--frames", "f"}, "--scene"},
        // A name that says another format than the output gets.
        OptionsCase{{"--wav", "a.mp3"}, "--wav: \"a.mp3\" ends in .mp3, but --wav writes WAV"},
        OptionsCase{{"--wav", "take.flac"}, "name it .wav"}, OptionsCase{{"--wav", "take.WAV"}, nullptr},
        OptionsCase{{"--wav", "take"}, nullptr},
        // ffmpeg keeps the last filter graph of a stream: the user's would replace the colour
        // conversion. A pixel format is converted into when it is YUV. Audio filters and
        // values that merely look alike go.
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-vf scale=1280:-2"}, "--ffmpeg-args: -vf is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-g 5 -filter:v hflip"}, "-filter:v is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-filter:v:0 hflip"}, "-filter:v:0 is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-filter:0 hflip"}, "-filter:0 is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-filter hflip"}, "-filter is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-filter_complex [0:v]hflip"}, "-filter_complex is not"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-lavfi hflip"}, "-lavfi is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-/vf graph.txt"}, "-/vf is not passed on"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-filter_script:v graph.txt"}, "-filter_script:v is not"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-pix_fmt rgb24"},
                    "--ffmpeg-args: -pix_fmt rgb24: the frames are converted into YUV formats only"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-pix_fmt yuvj420p"}, "-pix_fmt yuvj420p: the frames"},
        OptionsCase{{"--video", "v.mkv", "--video-codec", "ffv1", "--ffmpeg-args", "-pix_fmt:v gbrp"},
                    "a lossless --video-codec such as ffv1 keeps them in RGB"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-crf 20 -pix_fmt"}, "-pix_fmt: the frames"},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-pix_fmt yuv444p"}, nullptr},
        OptionsCase{{"--video", "v.mkv", "--video-codec", "ffv1", "--ffmpeg-args", "-pix_fmt:v:0 yuv420p10le"}, nullptr},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-af volume=0.5 -filter:a:0 aresample=48000"}, nullptr},
        OptionsCase{{"--video", "v.mp4", "--ffmpeg-args", "-metadata comment=-vf -pix_fmts"}, nullptr}));

// The words must reach ffmpeg as separate arguments with quotes and backslashes resolved, but no
// variable or wildcard replaced.
TEST(RenderOptionsValuesTest, FfmpegArgsAreSplitAsAShellWouldWithoutExpanding)
{
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions({"--video", "v.mkv", "--ffmpeg-args",
                                    "-metadata title='A \"show\"' -af volume=2*0.5:eval=once $HOME \\;ls"},
                                   &options, &error))
        << error;
    // Single quotes keep the inner double quotes and the space, so the title stays one word. The
    // star and $HOME stay as typed, and the backslash before the semicolon is dropped.
    const std::vector<std::string> words = {"-metadata", "title=A \"show\"", "-af", "volume=2*0.5:eval=once", "$HOME", ";ls"};
    EXPECT_EQ(options.encoder.extraArgs, words);
}

// Covers values stored by the parser, the flags that tell whether --from and --to were given, and
// the default asset folder.
TEST(RenderOptionsValuesTest, KeepsWhatWasGiven)
{
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions({"--fps", "60000/1001", "--to=705u", "--wav", "out.wav"}, &options, &error));
    EXPECT_EQ(options.fps.numerator, 60000u);
    EXPECT_EQ(options.fps.denominator, 1001u);
    EXPECT_TRUE(options.hasTo);
    EXPECT_EQ(options.to.units, 705u);
    // The flag is the way to tell an absent --from from one that was given, so it has to stay
    // false here.
    EXPECT_FALSE(options.hasFrom);
    EXPECT_EQ(options.wavFile, "out.wav");
    EXPECT_EQ(options.assetsDir, ".");
    // A fresh object, so that nothing from the first command line can satisfy the checks on the
    // second.
    RenderOptions scenes;
    ASSERT_TRUE(ParseRenderOptions({"--scene", "2-4", "--frames", "f"}, &scenes, &error)) << error;
    EXPECT_EQ(scenes.scene, 2);
    // A range keeps both ends, and both scenes belong to it: "5-5" is accepted above as a range of
    // one.
    EXPECT_EQ(scenes.lastScene, 4);
}

class RenderAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("render-audio");
        // An empty name means that no folder was made. Failing here keeps the test body from
        // running with paths such as "/a.wav" at the root of the file system.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { RemoveFolder(folder); }
    std::string folder;
};

// The samples go in by two calls, so the sizes in the header must cover everything appended and
// not just the last piece.
TEST_F(RenderAudioTest, WavHeaderCarriesFormatAndFinalSize)
{
    WavFile wav;
    ASSERT_TRUE(WavCreate(&wav, folder + "/a.wav", 22050, 1));
    ASSERT_TRUE(WavAppend(&wav, std::vector<int16_t>{1, -2, 3}));
    ASSERT_TRUE(WavAppend(&wav, std::vector<int16_t>{4}));
    // The total is known only now; the sizes compared below are those in the file after this call.
    ASSERT_TRUE(WavFinish(&wav));
    const std::string file = ReadWholeFile(folder + "/a.wav");
    ASSERT_EQ(file.size(), 44u + 8u);
    // The length 44 is given because the text contains zero bytes, at which a plain C string would
    // end. The RIFF size 0x2C is 36 + 8 data bytes, and the byte rate 0xAC44 is 22050 x 2 = 44100.
    // "data" is a separate literal because its d and a are hex digits and would be read as part of
    // the preceding escape.
    const std::string header("RIFF\x2C\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                             "\x22\x56\x00\x00\x44\xAC\x00\x00\x02\x00\x10\x00" "data\x08\x00\x00\x00", 44);
    EXPECT_EQ(file.substr(0, 44), header);
    // Samples are little-endian 16-bit values: -2 is FE FF.
    EXPECT_EQ(file.substr(44), std::string("\x01\x00\xFE\xFF\x03\x00\x04\x00", 8));
}

// A reader keeps its own place in the stream, so one reads the range in a single call while the
// other takes it in steps; the results must match sample for sample, also where the music ends
// within a step.
TEST_F(RenderAudioTest, PiecesReadInTurnEqualOneReadAndSilencePastTheEnd)
{
    TestMp3Options options;
    options.seconds = 0.5;
    ASSERT_TRUE(WriteTestMp3(folder + "/m.mp3", options));
    MusicReader whole = OpenMusic(folder + "/m.mp3");
    MusicReader pieces = OpenMusic(folder + "/m.mp3");
    ASSERT_NE(whole.stream, nullptr);
    std::vector<int16_t> all, part, joined;
    ReadMusic(&whole, 1000, 30000, &all);
    // 735 sample frames is one frame of 60 fps at 44100 Hz. The range does not divide evenly, so
    // the last of the 40 steps is cut from 735 to 335.
    for (uint64_t from = 1000; from < 30000; from += 735) {
        ReadMusic(&pieces, from, std::min<uint64_t>(from + 735, 30000), &part);
        // Each read must replace what was in part; if it appended, joined would come out longer
        // than all.
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, all);
    // Two channels, so 29000 sample frames are 58000 values, with the silence after the music
    // counted in.
    EXPECT_EQ(all.size(), 29000u * 2);
    // The tone runs 22 050 samples; what follows is silence.
    EXPECT_NE(all[2 * 5000], 0);
    // The data starts at sample frame 1000 and holds two values per frame, so this is frame 26000,
    // beyond the tone's 22050, while the index checked before it is frame 6000, within the tone.
    EXPECT_EQ(all[2 * 25000], 0);
    CloseMusic(&whole);
    CloseMusic(&pieces);
    MusicReader missing = OpenMusic(folder + "/none.mp3");
    ReadMusic(&missing, 0, 10, &part);
    // A file that cannot be opened reads as silence of the full length, 10 frames of 2 channels.
    // The vector still held the last piece, so this also shows that it is overwritten.
    EXPECT_EQ(part, std::vector<int16_t>(20, 0));
}

TEST(StoryboardPlanTest, OneRowPerSceneOneTilePerPhase)
{
    const std::vector<StoryboardShot> shots = CueStoryboard({44100, 4});
    ASSERT_EQ(shots.size(), 29u);
    // The phase counts add up to the 29 shots expected above. They match the rows of cues in the
    // timeline test; a cue added there needs a change here too.
    const int phasesPerScene[8] = {5, 4, 4, 3, 4, 3, 3, 3};
    int counted[8] = {};
    // Rows are scenes counted from 0, so the row serves directly as the index.
    for (const StoryboardShot& shot : shots)
        ++counted[shot.row];
    for (int scene = 0; scene < 8; ++scene)
        EXPECT_EQ(counted[scene], phasesPerScene[scene]) << "scene " << scene + 1;
    // Scene 3's third phase begins at 1680u; its tile is 10 units later.
    EXPECT_EQ(shots[11].row, 2);
    // Scenes 1 and 2 take 5 + 4 = 9 shots, so index 9 is scene 3's phase 0 and index 11 its phase
    // 2.
    EXPECT_EQ(shots[11].column, 2);
    // 1680 + 10 units, at 10 000 / 4 = 2500 samples a unit.
    EXPECT_EQ(shots[11].sample, 1690u * 2500u);
    EXPECT_EQ(shots[11].heading, "phase 2 from 1680u");
    // Strictly rising: shots come in the order of the show and no two share a sample.
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_GT(shots[i].sample, shots[i - 1].sample);
}

TEST(StoryboardPlanTest, EvenSheetSpacesTilesSixToARow)
{
    const std::vector<StoryboardShot> shots = EvenStoryboard(100, 1400, 100);
    // The end is left out: 100 to 1300 in steps of 100 makes 13 shots, with none at 1400.
    ASSERT_EQ(shots.size(), 13u);
    EXPECT_EQ(shots[12].sample, 1300u);
    // The 13th tile is the first of a third row: 12 / 6 = 2 with nothing over.
    EXPECT_EQ(shots[12].row, 2);
    EXPECT_EQ(shots[12].column, 0);
    const StoryboardSheet sheet = NewStoryboardSheet(shots, false);
    EXPECT_EQ(sheet.rows, 3);
    EXPECT_EQ(sheet.columns, 6);
}

// A bottom-up frame of the show's 640x480 at scale s on a width x height output: black
// bars, a band whose left half is red and right half blue, and a one-pixel grey dot of
// the 640x480 frame (at x, row from the band's top) drawn s x s.
std::vector<uint8_t> ScaledFrame(int width, int height, int dotX, int dotRow)
{
    const ShowOutput band = ShowOutputOfSize(width, height);
    // Dropping the fraction is right only for outputs with a whole scale, such as 1920x1080 at 3
    // or 3840x2160 at 6. Sizes added to the tests must keep to this.
    const int s = static_cast<int>(band.scale);
    // Zero filling already draws the black bars and leaves the channels not set below at 0.
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3, 0);
    for (int row = 0; row < band.bandHeight; ++row) {
        for (int x = 0; x < band.bandWidth; ++x) {
            // Turns a row counted from the band's top into one counted from the frame's bottom:
            // row 0 lands on bandY + bandHeight - 1, the band's highest row in memory.
            uint8_t* pixel = frame.data() + (static_cast<size_t>(band.bandY + band.bandHeight - 1 - row) * width +
                                             band.bandX + x) * 3;
            pixel[x < band.bandWidth / 2 ? 0 : 2] = 200;
            // Whole-number division maps each s x s block back to one pixel of the 640x480
            // picture, so at scale 3 the dot at x 41 covers band columns 123 to 125. It is drawn
            // after the red or blue so that it replaces it.
            if (x / s == dotX && row / s == dotRow)
                pixel[0] = pixel[1] = pixel[2] = 100;
        }
    }
    return frame;
}

// A tile is 320x140, half the 640x280 band each way, whatever the output. The dot is the part that
// notices a shift or a wrong mean, which flat red and blue halves would hide.
TEST(StoryboardTileTest, HoldsTheBandAtHalfSizeWithoutTheBarsAtEverySize)
{
    // The dot covers one of the four pixels a tile pixel means at 640x480.
    const std::vector<uint8_t> own = StoryboardTile(ScaledFrame(640, 480, 41, 21).data(), 640, 480);
    int red = 0, blue = 0;
    for (size_t i = 0; i < own.size(); i += 3) {
        // Only exact colours count, so a pixel mixed with a bar, the dot or the other half belongs
        // to neither sum.
        red += own[i] == 200 && own[i + 1] == 0 && own[i + 2] == 0;
        blue += own[i] == 0 && own[i + 1] == 0 && own[i + 2] == 200;
    }
    // The left half is 160 x 140 pixels, less the one the dot has changed.
    EXPECT_EQ(red, 160 * 140 - 1);
    EXPECT_EQ(blue, 160 * 140); // no bar row in the tile
    // Dot column 41 and row 21 halve to tile column 20 and row 10. Tile rows run from the top,
    // unlike those of the frame.
    const uint8_t* dot = own.data() + (10 * 320 + 20) * 3;
    // Three red pixels and one grey, with 2 added to round to nearest: 702 / 4 gives 175. Green
    // has only the grey pixel's share, 102 / 4, so 25.
    EXPECT_EQ(dot[0], (3 * 200 + 100 + 2) / 4);
    EXPECT_EQ(dot[1], (100 + 2) / 4);
    // The same picture drawn at 3x and 6x with bars at the sides gives the same tile.
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}, std::pair{2200, 840}})
        EXPECT_EQ(StoryboardTile(ScaledFrame(width, height, 41, 21).data(), width, height), own) << width;
}

TEST(StoryboardTileTest, SitsInItsPlaceOnTheSheetWithItsCaption)
{
    // Three shots, at samples 0, 1 and 2; the second is used so that its column offset is tested
    // as well.
    const std::vector<StoryboardShot> shots = EvenStoryboard(0, 3, 1);
    StoryboardSheet sheet = NewStoryboardSheet(shots, false);
    // A copy of the empty sheet, needed to tell the pixels that placing a tile changes from those
    // drawn beforehand.
    const std::vector<uint8_t> before = sheet.rgb;
    const std::vector<uint8_t> tile(320 * 140 * 3, 77);
    PlaceStoryboardTile(&sheet, shots[1], tile, "f1");
    size_t changed = 0, tilePixels = 0;
    // Looks at the red byte of each pixel only, which is enough as the tile is a uniform grey.
    for (size_t i = 0; i < sheet.rgb.size(); i += 3) {
        changed += sheet.rgb[i] != before[i];
        tilePixels += sheet.rgb[i] == 77;
    }
    // An exact count, so the tile must be whole, and nothing else on the sheet, caption included,
    // may have a red value of 77.
    EXPECT_EQ(tilePixels, 320u * 140u);
    EXPECT_GT(changed, tilePixels); // and the caption
    // The first tile starts 12 pixels in from the left and top, and columns are 330 apart, 10 more
    // than a tile's width, so the second begins at column 342 of row 12.
    const size_t tileTopLeft = (12 * static_cast<size_t>(sheet.width) + 12 + 330) * 3;
    EXPECT_EQ(sheet.rgb[tileTopLeft], 77);
    // The pixel to the left must not belong to the tile; together with the check before it, this
    // fixes the tile's left edge.
    EXPECT_NE(sheet.rgb[tileTopLeft - 3], 77);
}

} // namespace

// The primaries and the extremes land on the values both standards publish for 8-bit
// limited range; a chroma sample is the mean of its 2x2 pixels, an odd last column and
// row stand alone, and the planes come out top row first from a frame in GL order.
TEST(RgbToYuv420Test, PublishedValuesMeansOfFourAndRowOrder)
{
    struct Case {
        // The colour of all four pixels in a 2x2 picture.
        uint8_t r, g, b;
        // The expected bytes under each of the two matrices. They differ for the primaries, red
        // having a luma of 81 in one and 63 in the other, so swapped matrices would be noticed;
        // black and white come out alike in both.
        uint8_t y601, u601, v601, y709, u709, v709;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128, 16, 128, 128},         {255, 255, 255, 235, 128, 128, 235, 128, 128},
        {255, 0, 0, 81, 90, 240, 63, 102, 240},         {0, 255, 0, 145, 54, 34, 173, 42, 26},
        {0, 0, 255, 41, 240, 110, 32, 240, 118},
    };
    for (const Case& c : cases) {
        // Four equal pixels make the chroma mean the colour's own value, so this part tests the
        // matrix and not the averaging.
        const std::vector<uint8_t> rgb = {c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b, c.r, c.g, c.b};
        std::vector<uint8_t> yuv(Yuv420Bytes(2, 2));
        RgbToYuv420(rgb.data(), 2, 2, YuvMatrix::Bt601, yuv.data());
        // The layout is planar: four luma bytes, then one U and one V. The casts make the failure
        // message print numbers, since a uint8_t would be streamed as a character.
        EXPECT_EQ(yuv, (std::vector<uint8_t>{c.y601, c.y601, c.y601, c.y601, c.u601, c.v601})) << int(c.r) << int(c.g);
        RgbToYuv420(rgb.data(), 2, 2, YuvMatrix::Bt709, yuv.data());
        EXPECT_EQ(yuv, (std::vector<uint8_t>{c.y709, c.y709, c.y709, c.y709, c.u709, c.v709})) << int(c.r) << int(c.g);
    }
    // 3x3, bottom row first: the bottom row white, the rest black but for a red top-right.
    const std::vector<uint8_t> frame = {255, 255, 255, 255, 255, 255, 255, 255, 255, //
                                        0,   0,   0,   0,   0,   0,   0,   0,   0,   //
                                        0,   0,   0,   0,   0,   0,   255, 0,   0};
    // Chroma sizes round up, so a width or height of 3 gives 2, and each of the two chroma planes
    // has 4 bytes.
    ASSERT_EQ(Yuv420Bytes(3, 3), 9u + 2u * 4u);
    std::vector<uint8_t> yuv(Yuv420Bytes(3, 3));
    // The red pixel shares its chroma sample with the black one below it, so U is (102 + 128) / 2
    // = 115 and V is (240 + 128) / 2 = 184. The last column is averaged over its own two pixels,
    // with nothing taken from beyond the edge.
    RgbToYuv420(frame.data(), 3, 3, YuvMatrix::Bt709, yuv.data());
    // The white row comes first in the frame and last in the luma plane, which shows that the rows
    // are turned over; red at the top right gives the 63 at the end of the first row.
    EXPECT_EQ(std::vector<uint8_t>(yuv.begin(), yuv.begin() + 9),
              (std::vector<uint8_t>{16, 16, 63, 16, 16, 16, 235, 235, 235}));
    // U then V, 2x2 each: the top-right sample is the red pixel over a black one; grey
    // (equal R, G and B) has no chroma whatever its mix.
    EXPECT_EQ(std::vector<uint8_t>(yuv.begin() + 9, yuv.end()),
              (std::vector<uint8_t>{128, 115, 128, 128, 128, 184, 128, 128}));
}
