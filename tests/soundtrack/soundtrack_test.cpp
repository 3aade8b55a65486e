// Tests of the default soundtrack "qnd.mp3": decoded with libmpg123 (gapless), it has
// the show's format, lasts past the last cue, never clips, comes out the same on every
// run, follows the scenes' arc, and lands its hits on the show's cue positions.
#include "mp3.h"
#include "mp3_encode.h"
#include "score.h"
#include "soundtrack.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The music position counts in units of this many bytes of decoded 16-bit stereo. At 4 bytes a
// frame, one unit is 2500 frames, or about 57 ms at 44100 Hz.
constexpr int64_t kBytesPerUnit = 10000;
// 44.1 rounded down to a whole number, so 5 ms counts as 220 frames.
constexpr int kFramesPerMillisecond = 44;

// What libmpg123 makes of a file.
struct Decoded {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::vector<int16_t> samples; // interleaved
};

// Appends the decoded samples to out->samples and returns false when the file can't be opened or a
// read fails. Samples read before a failure stay in `out`, so only a true result makes them
// usable.
bool DecodeMp3(const std::string& path, Decoded* out)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return false;
    // Gapless decoding trims the delay and padding that MP3 encoding adds. Without it the length
    // would differ from the input's and the onsets would come late.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    bool ok = mpg123_open(handle, path.c_str()) == MPG123_OK &&
              mpg123_getformat(handle, &out->rate, &out->channels, &out->encoding) == MPG123_OK;
    std::vector<unsigned char> buffer(1 << 16);
    while (ok) {
        size_t done = 0;
        int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        const int16_t* samples = reinterpret_cast<const int16_t*>(buffer.data());
        // `done` counts bytes, hence the half. The samples are appended before the result is
        // looked at, because the read that reports MPG123_DONE can still deliver data.
        out->samples.insert(out->samples.end(), samples, samples + done / 2);
        if (result == MPG123_DONE) break;
        // MPG123_NEW_FORMAT announces a format and is no failure, so reading goes on.
        ok = result == MPG123_OK || result == MPG123_NEW_FORMAT;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return ok;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Mean square of the mono sum over frames [first, last), full scale = 1.
double Energy(const std::vector<int16_t>& samples, int64_t first, int64_t last)
{
    double sum = 0.0;
    for (int64_t frame = first; frame < last; ++frame) {
        // Two 16-bit samples add up to at most 65536 in magnitude, so the mono value stays within
        // -1 to 1. Channels of opposite sign cancel out.
        double mono = (samples[frame * 2] + samples[frame * 2 + 1]) / 65536.0;
        sum += mono * mono;
    }
    // An empty range divides by 1 and gives 0 instead of 0/0.
    return sum / static_cast<double>(std::max<int64_t>(last - first, 1));
}

double Decibels(double energy)
{
    // The small addend keeps the logarithm finite: pure silence comes out as -200 dB.
    return 10.0 * std::log10(energy + 1e-20);
}

// First frame near `at` where the 1.5 ms energy crosses halfway (in decibels) from the
// quiet before `at` to the loudest moment after it; -1 when there is no clear onset.
int64_t OnsetNear(const std::vector<int16_t>& samples, int64_t at)
{
    // The search covers 2200 frames on both sides of `at`. With the window, it reads from 2264
    // frames before `at` to 2200 after it, and the caller must pass a position with that much
    // music around it.
    const int64_t span = 50 * kFramesPerMillisecond, window = 64;
    // The quiet is measured from 50 to 10 ms before `at`; the last 10 ms are left out so that a
    // slightly early hit does not raise it.
    double before = Energy(samples, at - span, at - 10 * kFramesPerMillisecond);
    double after = 0.0;
    for (int64_t end = at + window; end <= at + span; end += 8) after = std::max(after, Energy(samples, end - window, end));
    if (after < 10.0 * before) return -1;
    // The geometric mean of two energies is their midpoint in decibels: 1e-6 (-60 dB) and 1e-2
    // (-20 dB) give 1e-4 (-40 dB).
    double threshold = std::sqrt(before * after);
    for (int64_t end = at - span; end <= at + span; end += 4) {
        if (Energy(samples, end - window, end) > threshold) return end;
    }
    return -1;
}

// The show's cues: every value a scene compares the music position with.
const int kShowCues[] = {60,   310,  500,  650,  705,  770,  1150, 1270, 1300, 1350, 1680, 1730,
                         1780, 1900, 2200, 2260, 2300, 2350, 2700, 2800, 2850, 2980, 3000, 3300,
                         3330, 3400, 3600, 3750, 3780, 3900, 4000, 4250, 4500};

// Writes and decodes the soundtrack once for the whole suite. The tests share the static results
// and only read them, so their order does not matter.
class SoundtrackFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/vorlak-soundtrack-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        g_folder = folder;
        // The second copy is written at the same time, by another thread: the writer keeps
        // no shared state, and the two must still come out byte for byte the same.
        std::string error, errorAgain;
        bool writtenAgain = false;
        std::thread again([&] { writtenAgain = WriteDefaultSoundtrack((g_folder + "/again.mp3").c_str(), &errorAgain); });
        bool written = WriteDefaultSoundtrack((g_folder + "/qnd.mp3").c_str(), &error);
        // Joined before the first assertion on the results: the thread writes to locals of this
        // function, and a failed ASSERT returns at once, which would destroy a thread that is
        // still joinable.
        again.join();
        ASSERT_TRUE(written) << error;
        ASSERT_TRUE(writtenAgain) << errorAgain;
        g_bytes = ReadBytes(g_folder + "/qnd.mp3");
        g_bytesAgain = ReadBytes(g_folder + "/again.mp3");
        ASSERT_TRUE(DecodeMp3(g_folder + "/qnd.mp3", &g_decoded));
    }

    static void TearDownTestSuite()
    {
        std::remove((g_folder + "/qnd.mp3").c_str());
        std::remove((g_folder + "/again.mp3").c_str());
        // A folder can be removed only when it is empty, so the two files go first.
        std::remove(g_folder.c_str());
    }

    static int64_t DecodedFrames()
    {
        return static_cast<int64_t>(g_decoded.samples.size() / 2);
    }

    static std::string g_folder;
    static std::vector<uint8_t> g_bytes, g_bytesAgain;
    static Decoded g_decoded;
};

std::string SoundtrackFile::g_folder;
std::vector<uint8_t> SoundtrackFile::g_bytes, SoundtrackFile::g_bytesAgain;
Decoded SoundtrackFile::g_decoded;

TEST_F(SoundtrackFile, DecodesAs44100HzStereo16Bit)
{
    EXPECT_EQ(g_decoded.rate, 44100);
    EXPECT_EQ(g_decoded.channels, 2);
    EXPECT_EQ(g_decoded.encoding, MPG123_ENC_SIGNED_16);
}

TEST_F(SoundtrackFile, DecodesToExactlyTheSynthesizedLengthPastTheLastCue)
{
    EXPECT_EQ(DecodedFrames(), DefaultSoundtrackFrames());
    int64_t bytes = DecodedFrames() * 4;
    // The bound is 45,000,000 + 529,200 bytes, where 176400 is one second of 44100 frames at 4
    // bytes.
    EXPECT_GT(bytes, 4500 * kBytesPerUnit + 3 * 176400) << "the ending lasts at least three seconds past 4500";
}

TEST_F(SoundtrackFile, TheShowsOwnDecoderReadsTheSameSamples)
{
    Mp3Error error = kMp3Ok;
    Mp3Stream* stream = Mp3Open((g_folder + "/qnd.mp3").c_str(), &error);
    ASSERT_NE(stream, nullptr) << error;
    EXPECT_EQ(Mp3ByteRate(stream), 176400u);
    std::vector<int16_t> samples;
    std::vector<int16_t> buffer(1 << 15);
    // Mp3Read takes and returns sizes in bytes while the buffer counts samples, hence the factor 2
    // both ways. A return of 0 ends the loop.
    while (size_t bytes = Mp3Read(stream, buffer.data(), buffer.size() * 2)) {
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + bytes / 2);
    }
    Mp3Close(stream);
    EXPECT_TRUE(samples == g_decoded.samples);
}

TEST_F(SoundtrackFile, NeverComesWithinHalfADecibelOfFullScale)
{
    int peak = 0;
    for (int16_t sample : g_decoded.samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // Half a decibel below full scale is a factor of about 0.944, so the highest peak allowed is
    // 30934.
    EXPECT_LE(peak, static_cast<int>(32767 * std::pow(10.0, -0.5 / 20.0)));
    EXPECT_GT(peak, 32767 / 4) << "the music is not silent";
}

TEST_F(SoundtrackFile, TwoWritersAtOnceWriteTheSameBytes)
{
    // Two empty files would compare equal, so emptiness is ruled out first.
    ASSERT_FALSE(g_bytes.empty());
    EXPECT_TRUE(g_bytes == g_bytesAgain);
}

TEST_F(SoundtrackFile, HitsLandOnTheirCuesWithinFiveMilliseconds)
{
    int hits = 0;
    for (int i = 0; i < ScoreSectionCount(); ++i) {
        const Section& section = ScoreSection(i);
        if (!(section.tracks & TrackHit)) continue;
        ++hits;
        int64_t expected = CueFrame(section.cue);
        int64_t onset = OnsetNear(g_decoded.samples, expected);
        ASSERT_GE(onset, 0) << "no clear onset at cue " << section.cue;
        EXPECT_NEAR(onset, expected, 5 * kFramesPerMillisecond) << "cue " << section.cue;
    }
    // Guards against a score without hits, where the loop would skip each section and check
    // nothing.
    EXPECT_GE(hits, 5);
}

TEST_F(SoundtrackFile, FollowsTheArcOfTheShow)
{
    auto level = [](int fromCue, int toCue) {
        return Decibels(Energy(g_decoded.samples, CueFrame(fromCue), CueFrame(toCue)));
    };
    double opening = level(0, 60), firstPicture = level(60, 310), groove = level(770, 1150);
    double breakdown = level(1780, 1900), finale = level(4000, 4250);
    double tail = Decibels(Energy(g_decoded.samples, DecodedFrames() - 44100, DecodedFrames()));
    // A margin of 6 dB means that the mean square is about four times smaller.
    EXPECT_LT(opening, firstPicture - 6.0) << "the opening fades in with the first picture";
    EXPECT_LT(firstPicture, groove - 6.0) << "the drums build on the quiet opening";
    EXPECT_LT(breakdown, groove - 3.0) << "the breakdown drops below the groove";
    EXPECT_GT(finale, groove) << "the finale is the loudest part";
    EXPECT_LT(tail, -60.0) << "the music has died away at the end of the file";
}

TEST(SoundtrackScore, SectionsStartOnTheShowsCues)
{
    // A set, so sections that share a cue count once.
    std::set<int> starts;
    for (int i = 0; i < ScoreSectionCount(); ++i) starts.insert(ScoreSection(i).cue);
    std::set<int> expected(std::begin(kShowCues), std::end(kShowCues));
    expected.erase(4500); // the show ends there; the closing chord rings past it
    expected.insert(0);    // the opening before the first cue
    expected.insert(4410); // the closing chord, four bars into the last fade
    EXPECT_EQ(starts, expected);
    EXPECT_GT(DefaultSoundtrackFrames(), CueFrame(4500));
}

TEST(SoundtrackScore, CueFrameIsWhereThePositionFirstPassesTheCue)
{
    for (int cue : kShowCues) {
        int64_t bytes = CueFrame(cue) * 4;
        // The two checks together pin down one exact byte. For cue 60 the position must read 61 at
        // the frame and 60 one byte earlier, so the frame starts at byte 610000, which is frame
        // 152500.
        EXPECT_EQ(bytes / kBytesPerUnit, cue + 1) << cue;
        EXPECT_EQ((bytes - 1) / kBytesPerUnit, cue) << cue;
    }
}

TEST(Mp3Encoding, GaplessDecodingReturnsTheInputFramesInPlace)
{
    const int64_t frames = 44100, click = 30000;
    std::vector<int16_t> pcm(frames * 2, 0);
    // The click fills frames 30000 to 30031 on both channels, with silence around it, so its
    // centre is at click + 16.
    for (int64_t i = 0; i < 32; ++i) pcm[(click + i) * 2] = pcm[(click + i) * 2 + 1] = 20000;
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(EncodeMp3(pcm, &mp3, &error)) << error;
    char path[] = "/tmp/vorlak-click-XXXXXX";
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    FILE* file = fdopen(descriptor, "wb");
    std::fwrite(mp3.data(), 1, mp3.size(), file);
    std::fclose(file);
    Decoded decoded;
    bool ok = DecodeMp3(path, &decoded);
    // Removed before the assertion, so a failed decode leaves no file behind.
    std::remove(path);
    ASSERT_TRUE(ok);
    ASSERT_EQ(static_cast<int64_t>(decoded.samples.size()), frames * 2);
    int64_t loudest = 0;
    for (int64_t i = 0; i < frames; ++i) {
        if (std::abs(decoded.samples[i * 2]) > std::abs(decoded.samples[loudest * 2])) loudest = i;
    }
    // The tolerance is about half a millisecond. An untrimmed codec delay runs to hundreds of
    // frames and would fail here.
    EXPECT_NEAR(loudest, click + 16, 24);
}

TEST(SoundtrackWrite, UnwritablePathFailsNamingIt)
{
    std::string error;
    const char* path = "/nonexistent-vorlak-folder/qnd.mp3";
    EXPECT_FALSE(WriteDefaultSoundtrack(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

} // namespace
