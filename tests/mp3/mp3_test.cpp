// Tests of the MP3 decoder wrapper on files encoded at test time.
#include "mp3.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each test gets a temporary folder, writes an MP3 or a bad file into it and opens that through
// the Mp3 calls. The expected samples come from TestTone with the same options as the encoded
// file, so DecodeAll and RmsError can compare the decoded sound with its source. The two
// parameterised classes add a table of formats and a table of bad files to this fixture. A test
// that opens a stream closes it itself, before TearDown removes the folder.
class Mp3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("mp3");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { RemoveFolder(folder); }

    std::string Path(const char* name) const { return folder + "/" + name; }

    std::string folder;
};

std::vector<int16_t> DecodeAll(Mp3Stream* stream)
{
    std::vector<int16_t> pcm;
    int16_t chunk[4096];
    size_t got;
    // Mp3Read counts in bytes, both in its size argument and in its result, hence got / 2 samples.
    // The loop ends at the first read that gives 0.
    while ((got = Mp3Read(stream, chunk, sizeof chunk)) > 0)
        pcm.insert(pcm.end(), chunk, chunk + got / 2);
    return pcm;
}

// Root-mean-square difference between decoded and original samples, over the overlap.
double RmsError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t bOffset)
{
    double sum = 0;
    size_t count = 0;
    // bOffset counts single samples, not sample frames, so a caller with stereo sound passes twice
    // the frame number.
    for (size_t i = 0; i < a.size() && i + bOffset < b.size(); ++i, ++count) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i + bOffset]);
        sum += d * d;
    }
    // With nothing to compare the error is huge, so that a check for a small error fails instead
    // of passing on no data.
    return count ? std::sqrt(sum / static_cast<double>(count)) : 1e9;
}

// The byte rate is sampleRate x channels x 2 bytes: 44100 x 2 x 2 = 176400, and 22050 x 1 x 2 =
// 44100.
struct FormatCase {
    int sampleRate;
    int channels;
    uint32_t byteRate;
};

class Mp3FormatTest : public Mp3Test, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Mp3FormatTest, DecodesExactlyTheEncodedSamplesInTheFilesOwnFormat)
{
    TestMp3Options options;
    options.sampleRate = GetParam().sampleRate;
    options.channels = GetParam().channels;
    options.seconds = 0.75;
    ASSERT_TRUE(WriteTestMp3(Path("tone.mp3"), options));
    const std::vector<int16_t> tone = TestTone(options);

    // Starts as an error, so that kMp3Ok below proves that Mp3Open wrote the result.
    Mp3Error error = kMp3ErrorMemory;
    Mp3Stream* stream = Mp3Open(Path("tone.mp3").c_str(), &error);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(error, kMp3Ok);
    EXPECT_EQ(Mp3SampleRate(stream), options.sampleRate);
    EXPECT_EQ(Mp3Channels(stream), options.channels);
    EXPECT_EQ(Mp3ByteRate(stream), GetParam().byteRate);
    EXPECT_EQ(Mp3FrameBytes(stream), static_cast<uint32_t>(options.channels * 2));

    // The tone holds interleaved samples, while the length is asked for in sample frames, one
    // sample for each channel.
    const int64_t toneFrames = static_cast<int64_t>(tone.size()) / options.channels;
    EXPECT_EQ(Mp3LengthFrames(stream), toneFrames);
    const std::vector<int16_t> decoded = DecodeAll(stream);
    // Gapless: no encoder delay in front, no padding behind, and the tone in place.
    EXPECT_EQ(decoded.size(), tone.size());
    // MP3 is lossy, so the samples are close but not equal. A tone out of place would differ by
    // far more than 5% of its amplitude.
    EXPECT_LT(RmsError(decoded, tone, 0), 0.05 * options.amplitude);
    int16_t more[64];
    // Reading again at the end must keep giving 0.
    EXPECT_EQ(Mp3Read(stream, more, sizeof more), 0u);
    Mp3Close(stream);
}

INSTANTIATE_TEST_SUITE_P(Formats, Mp3FormatTest,
                         ::testing::Values(FormatCase{44100, 2, 176400}, FormatCase{22050, 1, 44100},
                                           FormatCase{48000, 2, 192000}),
                         [](const ::testing::TestParamInfo<FormatCase>& param) {
                             // Gives names such as "44100Hz2ch". GoogleTest accepts only letters,
                             // digits and underscores here, and the names must differ.
                             return std::to_string(param.param.sampleRate) + "Hz" +
                                    std::to_string(param.param.channels) + "ch";
                         });

TEST_F(Mp3Test, SeekLandsOnTheExactSampleFrame)
{
    TestMp3Options options;
    ASSERT_TRUE(WriteTestMp3(Path("tone.mp3"), options));
    const std::vector<int16_t> tone = TestTone(options);
    Mp3Stream* stream = Mp3Open(Path("tone.mp3").c_str(), nullptr);
    ASSERT_NE(stream, nullptr);

    // A multiple of neither 1152 nor 576, the samples per channel in an MP3 frame at the higher
    // and lower rates, so the seek has to land inside a frame.
    const int64_t frame = 12345;
    ASSERT_TRUE(Mp3SeekFrame(stream, frame));
    std::vector<int16_t> part(2000);
    ASSERT_EQ(Mp3Read(stream, part.data(), part.size() * 2), part.size() * 2);
    // Two channels, so sample frame 12345 starts at sample 24690 of the tone.
    const double atFrame = RmsError(part, tone, static_cast<size_t>(frame) * 2);
    // The counter-check: 7 frames away the error must be over four times larger, which shows that
    // the tone changes fast enough for the first check to mean something.
    const double oneOff = RmsError(part, tone, static_cast<size_t>(frame + 7) * 2);
    EXPECT_LT(atFrame, 0.05 * options.amplitude);
    EXPECT_GT(oneOff, 4 * atFrame);

    // tone.size() counts samples, so as a frame number it lies past the end in stereo. The seek
    // still succeeds and the next read gives 0, while a negative frame is refused.
    ASSERT_TRUE(Mp3SeekFrame(stream, static_cast<int64_t>(tone.size())));
    EXPECT_EQ(Mp3Read(stream, part.data(), part.size() * 2), 0u);
    EXPECT_FALSE(Mp3SeekFrame(stream, -1));
    Mp3Close(stream);
}

TEST_F(Mp3Test, LengthQueryKeepsTheReadPosition)
{
    ASSERT_TRUE(WriteTestMp3(Path("tone.mp3")));
    Mp3Stream* stream = Mp3Open(Path("tone.mp3").c_str(), nullptr);
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> first(1000);
    ASSERT_EQ(Mp3Read(stream, first.data(), 2000), 2000u);
    // Asked in the middle of reading. Had the query moved the position, the rest and the 1000
    // samples already read would not add up to the whole tone.
    ASSERT_GT(Mp3LengthFrames(stream), 0);
    const std::vector<int16_t> rest = DecodeAll(stream);
    EXPECT_EQ(rest.size() + 1000, TestTone({}).size());
    Mp3Close(stream);
}

struct BadFileCase {
    const char* name;
    const char* bytes; // null: the file is not created
    Mp3Error error;
};

class Mp3BadFileTest : public Mp3Test, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(Mp3BadFileTest, IsRefusedWithItsReason)
{
    const std::string path = Path(GetParam().name);
    // A null pointer leaves the file missing, while an empty string creates a file of no bytes.
    // The two must give different errors.
    if (GetParam().bytes) {
        ASSERT_TRUE(WriteTextFile(path, GetParam().bytes));
    }
    // Starts as kMp3Ok, so the reason can only come from Mp3Open.
    Mp3Error error = kMp3Ok;
    EXPECT_EQ(Mp3Open(path.c_str(), &error), nullptr);
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp3BadFileTest,
    ::testing::Values(BadFileCase{"missing.mp3", nullptr, kMp3ErrorFileOpen},
                      BadFileCase{"empty.mp3", "", kMp3ErrorFormat},
                      BadFileCase{"text.mp3", "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n}\n", kMp3ErrorFormat}),
    [](const ::testing::TestParamInfo<BadFileCase>& param) {
        // "missing.mp3" becomes "missing", because a dot is not allowed in a test name.
        const std::string name = param.param.name;
        return name.substr(0, name.find('.'));
    });

TEST(Mp3NullTest, NullPathAndNullStreamAreHarmless)
{
    Mp3Error error = kMp3Ok;
    EXPECT_EQ(Mp3Open(nullptr, &error), nullptr);
    EXPECT_EQ(error, kMp3ErrorFileOpen);
    // There is nothing to check afterwards: the test passes if the call returns.
    Mp3Close(nullptr);
}

} // namespace
