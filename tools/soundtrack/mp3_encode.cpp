// Encodes PCM with libmp3lame in fixed chunks, then writes the final LAME info frame
// (encoder delay and padding) over the placeholder frame LAME put at the start.
#include "mp3_encode.h"

#include "show_timeline.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace {

// A multiple of the 1152 samples per channel in one MP3 frame; the output buffer is sized from it.
constexpr int kChunkFrames = 1152 * 32;

bool Fail(std::string* error, const char* message)
{
    // error may be null. The constant false lets callers return the call itself.
    if (error) *error = message;
    return false;
}

lame_t OpenLame()
{
    lame_t lame = lame_init();
    if (!lame) return nullptr;
    lame_set_in_samplerate(lame, kMusicSampleRate);
    lame_set_out_samplerate(lame, kMusicSampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    // Makes LAME put a placeholder frame at the start of the stream, which WriteInfoFrame later
    // overwrites.
    lame_set_bWriteVbrTag(lame, 1);
    // An ID3v2 tag in front would move the placeholder away from byte 0, where WriteInfoFrame
    // writes.
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

bool WriteInfoFrame(lame_t lame, std::vector<uint8_t>* mp3)
{
    uint8_t frame[2880];
    size_t size = lame_get_lametag_frame(lame, frame, sizeof(frame));
    // LAME returns 0 when it has no frame, and the size it needs when the buffer is too small, so
    // both cases must be refused before copying.
    if (size == 0 || size > sizeof(frame) || size > mp3->size()) return false;
    std::memcpy(mp3->data(), frame, size);
    return true;
}

} // namespace

// The encoder and its output buffer.
struct Mp3Encoder {
    lame_t lame;
    std::vector<uint8_t> buffer;
};

Mp3Encoder* OpenMp3Encoder()
{
    lame_t lame = OpenLame();
    if (!lame) return nullptr;
    // LAME's stated worst case for one call is 1.25 bytes per sample plus 7200, here 46080 + 7200
    // = 53280 bytes.
    return new Mp3Encoder{lame, std::vector<uint8_t>(kChunkFrames * 5 / 4 + 7200)};
}

bool EncodeMp3Frames(Mp3Encoder* encoder, const int16_t* pcm, int64_t frames, std::vector<uint8_t>* mp3)
{
    for (int64_t at = 0; at < frames; at += kChunkFrames) {
        int count = static_cast<int>(std::min<int64_t>(kChunkFrames, frames - at));
        // LAME's parameter is not const. The data is interleaved, so frame at starts at sample 2 *
        // at.
        short* samples = const_cast<short*>(pcm + at * 2);
        int bytes = lame_encode_buffer_interleaved(encoder->lame, samples, count, encoder->buffer.data(),
                                                   static_cast<int>(encoder->buffer.size()));
        // Zero is no error: LAME may hold samples back until a later call or the flush.
        if (bytes < 0) return false;
        mp3->insert(mp3->end(), encoder->buffer.begin(), encoder->buffer.begin() + bytes);
    }
    return true;
}

bool FinishMp3(Mp3Encoder* encoder, std::vector<uint8_t>* mp3, std::string* error)
{
    int bytes = lame_encode_flush(encoder->lame, encoder->buffer.data(), static_cast<int>(encoder->buffer.size()));
    if (bytes >= 0) mp3->insert(mp3->end(), encoder->buffer.begin(), encoder->buffer.begin() + bytes);
    bool tagged = bytes >= 0 && WriteInfoFrame(encoder->lame, mp3);
    // Freed before the results are looked at, so the encoder is gone on failure too and the caller
    // must not close it again.
    CloseMp3Encoder(encoder);
    if (bytes < 0) return Fail(error, "the MP3 encoder failed to flush");
    if (!tagged) return Fail(error, "the MP3 encoder gave no info frame");
    return true;
}

void CloseMp3Encoder(Mp3Encoder* encoder)
{
    lame_close(encoder->lame);
    delete encoder;
}

bool EncodeMp3(const std::vector<int16_t>& pcm, std::vector<uint8_t>* mp3, std::string* error)
{
    // The info frame goes over the first bytes of mp3, so nothing may stand before this stream.
    mp3->clear();
    Mp3Encoder* encoder = OpenMp3Encoder();
    if (!encoder) return Fail(error, "the MP3 encoder could not be set up");
    if (!EncodeMp3Frames(encoder, pcm.data(), static_cast<int64_t>(pcm.size() / 2), mp3)) {
        // Only this path closes the encoder here; FinishMp3 frees it on its own.
        CloseMp3Encoder(encoder);
        return Fail(error, "the MP3 encoder failed");
    }
    return FinishMp3(encoder, mp3, error);
}
