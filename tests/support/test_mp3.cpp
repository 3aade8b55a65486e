// Small real MP3 files made at test time with LAME, with the tone they hold.
#include "test_support.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// A LAME encoder for 16-bit PCM at this rate and channel count, with the info frame
// that tells a gapless decoder the encoder delay and padding.
lame_global_flags* NewEncoder(int sampleRate, int channels)
{
    lame_global_flags* encoder = lame_init();
    if (!encoder)
        return nullptr;
    // All settings have to be made before lame_init_params, which fixes the encoder's
    // configuration.
    lame_set_num_channels(encoder, channels);
    lame_set_in_samplerate(encoder, sampleRate);
    // Equal input and output rates keep LAME from resampling, so the decoded length can match
    // TestTone's.
    lame_set_out_samplerate(encoder, sampleRate);
    lame_set_mode(encoder, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(encoder, 128);
    lame_set_quality(encoder, 7);
    // Encode depends on this: without the info frame, lame_get_lametag_frame returns 0 and Encode
    // fails.
    lame_set_bWriteVbrTag(encoder, 1);
    // With no automatic ID3 tag in front, the placeholder info frame starts at byte 0, where
    // Encode overwrites it.
    lame_set_write_id3tag_automatic(encoder, 0);
    if (lame_init_params(encoder) < 0) {
        lame_close(encoder);
        return nullptr;
    }
    return encoder;
}

// The whole encoded file: frames, flush, then the finished info frame put over the
// placeholder LAME wrote first.
bool Encode(lame_global_flags* encoder, const std::vector<int16_t>& pcm, int channels,
            std::vector<unsigned char>* mp3)
{
    const int frames = static_cast<int>(pcm.size() / static_cast<size_t>(channels));
    // One second at 44100 Hz reserves 55125 + 7200 + 8192 = 70517 bytes, which leaves room for the
    // flush after the encoded frames.
    mp3->resize(static_cast<size_t>(frames) * 5 / 4 + 7200 + 8192);
    int written = 0;
    if (channels == 2) {
        written = lame_encode_buffer_interleaved(encoder, const_cast<short*>(pcm.data()), frames,
                                                 mp3->data(), static_cast<int>(mp3->size()));
    } else {
        // For mono the same samples are passed as left and right; the encoder was set to one
        // channel.
        written = lame_encode_buffer(encoder, pcm.data(), pcm.data(), frames, mp3->data(),
                                     static_cast<int>(mp3->size()));
    }
    if (written < 0)
        return false;
    const int flushed = lame_encode_flush(encoder, mp3->data() + written,
                                          static_cast<int>(mp3->size()) - written);
    if (flushed < 0)
        return false;
    mp3->resize(static_cast<size_t>(written + flushed));
    unsigned char tag[8192];
    // The info frame describes the whole stream, so it is complete only after the flush. A result
    // larger than the buffer means the tag did not fit and was not copied.
    const size_t tagSize = lame_get_lametag_frame(encoder, tag, sizeof tag);
    if (tagSize == 0 || tagSize > sizeof tag || tagSize > mp3->size())
        return false;
    // The finished frame has the placeholder's size, so it is replaced in place and no audio frame
    // moves.
    std::copy(tag, tag + tagSize, mp3->begin());
    return true;
}

} // namespace

std::vector<int16_t> TestTone(const TestMp3Options& options)
{
    // Rounding keeps a product such as 4409.9999 from losing a frame. The default options give
    // 44100 frames, or 88200 values in stereo.
    const size_t frames = static_cast<size_t>(std::llround(options.seconds * options.sampleRate));
    std::vector<int16_t> pcm(frames * static_cast<size_t>(options.channels));
    for (size_t i = 0; i < frames; ++i) {
        // The phase is computed from i instead of being summed step by step, so rounding errors do
        // not build up over a long tone.
        const double phase = 2.0 * std::numbers::pi * options.frequency * static_cast<double>(i) /
                             options.sampleRate;
        // The amplitude must not exceed 32767, or peaks would not fit in 16 bits.
        const int16_t value = static_cast<int16_t>(std::lround(options.amplitude * std::sin(phase)));
        for (int c = 0; c < options.channels; ++c)
            pcm[i * static_cast<size_t>(options.channels) + static_cast<size_t>(c)] = value;
    }
    return pcm;
}

bool WriteTestMp3(const std::string& path, const TestMp3Options& options)
{
    lame_global_flags* encoder = NewEncoder(options.sampleRate, options.channels);
    if (!encoder)
        return false;
    std::vector<unsigned char> mp3;
    const bool encoded = Encode(encoder, TestTone(options), options.channels, &mp3);
    // Closed before the result is checked, so the encoder is freed on failure too.
    lame_close(encoder);
    if (!encoded)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(mp3.data(), 1, mp3.size(), file) == mp3.size();
    // fclose comes first in the expression so the file is closed even after a short write, and its
    // own result counts because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}
