// The MP3 frame layout reader against files made with LAME and read by libmpg123.
#include "mp3_frames.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Encodes a tone of the given length with LAME, with its gapless tag written in place
// of the first frame, as an encoder writing a file would.
std::vector<uint8_t> EncodeTone(int sampleRate, int channels, int samples, bool infoTag)
{
    lame_global_flags* lame = lame_init();
    // Equal input and output rates keep LAME from resampling, so the sample count given is the one
    // the tag has to report.
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, infoTag ? 1 : 0);
    // Takes in the settings above, so it comes after them and before the first encode. EXPECT is
    // used because ASSERT cannot be used in a function that returns a value.
    EXPECT_GE(lame_init_params(lame), 0);
    std::vector<short> left(samples), right(samples);
    for (int i = 0; i < samples; ++i)
        left[i] = right[i] = static_cast<short>(8000 * std::sin(i * 0.05));
    // Far more than 128 kbit/s needs: 44100 samples get 104584 bytes, while a second of sound
    // takes about 16000.
    std::vector<uint8_t> out(samples * 2 + 16384);
    int size = lame_encode_buffer(lame, left.data(), right.data(), samples, out.data(), static_cast<int>(out.size()));
    // The encoder holds back the last samples until the flush, whose output must follow directly
    // after the first part.
    size += lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    out.resize(size);
    if (infoTag) {
        std::vector<uint8_t> tag(4096);
        // The tag records the length and padding, which are known only after the flush. It
        // overwrites the frame LAME reserved at the start, so the file size stays the same.
        const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
        std::memcpy(out.data(), tag.data(), tagSize);
    }
    lame_close(lame);
    return out;
}

// Samples per channel that libmpg123 decodes gaplessly from the file.
int64_t GaplessLength(const std::vector<uint8_t>& file)
{
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // Set before the feed is opened, so that decoding trims the delay and padding from the start.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
    mpg123_open_feed(handle);
    mpg123_feed(handle, file.data(), file.size());
    std::vector<uint8_t> pcm(1 << 16);
    int64_t bytes = 0;
    long rate;
    int channels, encoding;
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle, pcm.data(), pcm.size(), &done);
        // Counted before the result is looked at, since a call that ends with another code can
        // still have delivered samples.
        bytes += static_cast<int64_t>(done);
        // Comes before the first samples and is where channels gets its value, which the division
        // at the end needs.
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle, &rate, &channels, &encoding);
            continue;
        }
        // The whole file was fed at once, so a request for more data means the end, just as an
        // error does.
        if (result != MPG123_OK)
            break;
    }
    mpg123_delete(handle);
    // Two bytes per sample and channel: 176400 bytes of stereo are 44100 samples.
    return bytes / (2 * channels);
}

struct ToneCase {
    int sampleRate;
    int channels;
    int samples;
};

class Mp3LayoutTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Mp3LayoutTest, MatchesEncoderAndGaplessDecoder)
{
    const ToneCase tone = GetParam();
    const std::vector<uint8_t> file = EncodeTone(tone.sampleRate, tone.channels, tone.samples, true);
    Mp3Layout layout;
    ASSERT_TRUE(FindMp3Layout(file.data(), file.size(), &layout));
    EXPECT_EQ(layout.format.sampleRate, tone.sampleRate);
    EXPECT_EQ(layout.format.channels, tone.channels);
    EXPECT_GT(layout.audioStart, 0u) << "the Info frame carries no audio and is stepped over";
    EXPECT_EQ(layout.totalSamples, tone.samples);
    // A second witness: the length must match both what went into the encoder and what an
    // independent decoder gives back.
    EXPECT_EQ(layout.totalSamples, GaplessLength(file));
    // 529 is what is skipped without an Info frame, as the next test shows. With one, the
    // encoder's own delay comes on top.
    EXPECT_GT(layout.skipSamples, 529);
}

// None of these lengths fills a whole number of MP3 frames, so counting frames alone would give a
// wrong total.
INSTANTIATE_TEST_SUITE_P(Tones, Mp3LayoutTest,
                         ::testing::Values(ToneCase{44100, 2, 44100}, ToneCase{44100, 1, 10000},
                                           ToneCase{22050, 2, 30000}, ToneCase{48000, 2, 4800}));

TEST(Mp3Layout, WithoutInfoFrameStartsAtFirstFrame)
{
    const std::vector<uint8_t> file = EncodeTone(44100, 2, 20000, false);
    Mp3Layout layout;
    ASSERT_TRUE(FindMp3Layout(file.data(), file.size(), &layout));
    EXPECT_EQ(layout.audioStart, 0u);
    // -1 stands for an unknown length, since no Info frame states it.
    EXPECT_EQ(layout.totalSamples, -1);
    EXPECT_EQ(layout.skipSamples, 529);
}

TEST(Mp3Layout, SkipsId3v2Tag)
{
    std::vector<uint8_t> file = EncodeTone(44100, 2, 20000, true);
    // The last four bytes hold the size with seven bits each, so 1, 0 means 1 x 128 + 0 = 128 and
    // not 256. The 10 bytes of the header are not counted in it, which is why the audio moves by
    // 138.
    const uint8_t tag[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0}; // 128 bytes of tag body
    std::vector<uint8_t> tagged(tag, tag + 10);
    tagged.resize(10 + 128, 0);
    tagged.insert(tagged.end(), file.begin(), file.end());
    Mp3Layout plain, withTag;
    ASSERT_TRUE(FindMp3Layout(file.data(), file.size(), &plain));
    ASSERT_TRUE(FindMp3Layout(tagged.data(), tagged.size(), &withTag));
    EXPECT_EQ(withTag.audioStart, plain.audioStart + 138);
    EXPECT_EQ(withTag.totalSamples, plain.totalSamples);
}

TEST(Mp3Layout, RejectsWhatIsNotMp3)
{
    // The last text is the start of an ID3 tag that breaks off before its size, so the reader has
    // to check the length before it reads on.
    const char* texts[] = {"", "not an mp3 file at all", "ID3"};
    for (const char* text : texts) {
        Mp3Layout layout;
        EXPECT_FALSE(FindMp3Layout(reinterpret_cast<const uint8_t*>(text), std::strlen(text), &layout)) << text;
    }
    std::vector<uint8_t> noise(4096);
    uint32_t state = 7;
    // The fixed start value gives the same bytes in each run, and the top byte is taken because
    // the low bits of such a generator repeat quickly. A frame header starts with eleven set bits,
    // which 4096 random bytes contain about twice on average, so that pattern alone must not be
    // accepted.
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    Mp3Layout layout;
    EXPECT_FALSE(FindMp3Layout(noise.data(), noise.size(), &layout));
}

} // namespace
