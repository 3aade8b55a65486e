// MP3 through the system's ACM codec, frame by frame, with the gapless trim.
#include "acm_stream.h"

#include "bass.h"
#include "mp3_frames.h"

#include <msacm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Decodes an MP3 held whole in memory, one chunk at a time and only as the reader asks.
// AcmStreamOpen loads the file, finds its layout, opens the codec and sets the trim counters.
// AcmStreamRead copies from the pending bytes and calls DecodeMore when they run out; KeepDecoded
// trims what the codec returns before it becomes pending. All state sits in the AcmStream without
// a lock, so calls on one stream must not overlap.
constexpr size_t kInputChunk = 8192; // compressed bytes handed to the codec at a time

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes->resize(size > 0 ? static_cast<size_t>(size) : 0);
    // An empty file, or one whose size cannot be told, fails here, so AcmStreamOpen reports it as
    // BASS_ERROR_FILEOPEN.
    const bool ok = size > 0 && std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    std::fclose(file);
    return ok;
}

} // namespace

// The compressed file, the codec and the decoded bytes not yet read.
struct AcmStream {
    std::vector<uint8_t> file;
    Mp3Layout layout = {};
    WAVEFORMATEX pcmFormat = {};
    HACMSTREAM codec = nullptr;
    size_t inputAt = 0;          // next compressed byte for the codec
    uint64_t skipBytes = 0;      // decoder and encoder delay still to drop
    uint64_t remainingBytes = 0; // valid decoded bytes left (UINT64_MAX when unknown)
    // Unread from pendingAt on. AcmStreamRead clears it before decoding again, so it holds the
    // output of one chunk at most.
    std::vector<uint8_t> pending;
    size_t pendingAt = 0;
    // No more decoding, at the end of the input or the valid bytes or after a codec failure;
    // pending may still hold bytes to read.
    bool decoderDone = false;
};

namespace {

bool OpenCodec(AcmStream* stream)
{
    const Mp3FrameHeader& header = stream->layout.format;
    MPEGLAYER3WAVEFORMAT mp3Format = {};
    mp3Format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3Format.wfx.nChannels = static_cast<WORD>(header.channels);
    mp3Format.wfx.nSamplesPerSec = static_cast<DWORD>(header.sampleRate);
    // 1000 bits over 8 is 125, so 128 kbps gives 16 000 bytes/s.
    mp3Format.wfx.nAvgBytesPerSec = static_cast<DWORD>(header.bitrateKbps) * 125;
    mp3Format.wfx.nBlockAlign = 1;
    mp3Format.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3Format.wID = MPEGLAYER3_ID_MPEG;
    mp3Format.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    mp3Format.nBlockSize = static_cast<WORD>(header.frameBytes);
    mp3Format.nFramesPerBlock = 1;
    mp3Format.nCodecDelay = 0;

    WAVEFORMATEX& pcm = stream->pcmFormat;
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3Format.wfx.nChannels;
    pcm.nSamplesPerSec = mp3Format.wfx.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = static_cast<WORD>(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    return acmStreamOpen(&stream->codec, nullptr, &mp3Format.wfx, &pcm, nullptr, 0, 0, 0) == 0;
}

// Keeps decoded bytes, dropping the start-up delay and the padding at the end.
void KeepDecoded(AcmStream* stream, const uint8_t* bytes, size_t count)
{
    // The delay goes first and is not charged to remainingBytes, because the sample total already
    // excludes it. With 4420 bytes to skip and 4608 decoded, 188 are left to keep.
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(stream->skipBytes, count));
    stream->skipBytes -= skip;
    bytes += skip;
    count -= skip;
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(stream->remainingBytes, count));
    stream->remainingBytes -= keep;
    stream->pending.insert(stream->pending.end(), bytes, bytes + keep);
}

// Runs the codec over the next chunk of compressed input.
void DecodeMore(AcmStream* stream)
{
    const size_t left = stream->file.size() - stream->inputAt;
    const DWORD inputBytes = static_cast<DWORD>(std::min(left, kInputChunk));
    DWORD outputBytes = 0;
    if (inputBytes == 0 ||
        acmStreamSize(stream->codec, inputBytes, &outputBytes, ACM_STREAMSIZEF_SOURCE) != 0) {
        stream->decoderDone = true;
        return;
    }
    std::vector<uint8_t> input(stream->file.begin() + static_cast<ptrdiff_t>(stream->inputAt),
                               stream->file.begin() + static_cast<ptrdiff_t>(stream->inputAt + inputBytes));
    // The extra 18 432 bytes leave room beyond the codec's own size estimate.
    std::vector<uint8_t> output(outputBytes + 4 * 4608);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = inputBytes;
    header.pbDst = output.data();
    header.cbDstLength = static_cast<DWORD>(output.size());
    const bool last = stream->inputAt + inputBytes >= stream->file.size();
    if (acmStreamPrepareHeader(stream->codec, &header, 0) != 0) {
        stream->decoderDone = true;
        return;
    }
    // Block alignment lets the codec leave an incomplete block at the chunk's end unused; the end
    // flag on the last chunk has it give out what it still holds.
    const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0);
    const bool converted = acmStreamConvert(stream->codec, &header, flags) == 0;
    // Done whether or not the conversion worked, and before the two buffers the header points to
    // are freed on return.
    acmStreamUnprepareHeader(stream->codec, &header, 0);
    // A call that neither consumes nor produces anything would repeat forever in AcmStreamRead's
    // loop, so it ends the stream.
    if (!converted || (header.cbSrcLengthUsed == 0 && header.cbDstLengthUsed == 0)) {
        stream->decoderDone = true;
        return;
    }
    // Advances by what was used, not by what was offered, so the next chunk begins with the unused
    // tail.
    stream->inputAt += header.cbSrcLengthUsed;
    KeepDecoded(stream, output.data(), header.cbDstLengthUsed);
    // Once the valid bytes are used up, only padding would follow, so the rest is not decoded.
    if (stream->inputAt >= stream->file.size() || stream->remainingBytes == 0)
        stream->decoderDone = true;
}

} // namespace

AcmStream* AcmStreamOpen(const char* path, int* errorCode)
{
    AcmStream* stream = new AcmStream;
    if (!ReadWholeFile(path, &stream->file)) {
        delete stream;
        *errorCode = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    // OpenCodec builds its formats from the layout, so the search must succeed first.
    if (!FindMp3Layout(stream->file.data(), stream->file.size(), &stream->layout) || !OpenCodec(stream)) {
        AcmStreamClose(stream);
        *errorCode = BASS_ERROR_FORMAT;
        return nullptr;
    }
    // The layout counts samples per channel; one block holds a sample for each channel, so 1105
    // samples of 16-bit stereo are 4420 bytes.
    const uint64_t blockAlign = stream->pcmFormat.nBlockAlign;
    stream->inputAt = stream->layout.audioStart;
    stream->skipBytes = static_cast<uint64_t>(stream->layout.skipSamples) * blockAlign;
    stream->remainingBytes = stream->layout.totalSamples >= 0
                                 ? static_cast<uint64_t>(stream->layout.totalSamples) * blockAlign
                                 : UINT64_MAX;
    *errorCode = BASS_OK;
    return stream;
}

const WAVEFORMATEX* AcmStreamFormat(const AcmStream* stream)
{
    // Points into the stream, so it is valid only until AcmStreamClose.
    return &stream->pcmFormat;
}

size_t AcmStreamRead(AcmStream* stream, uint8_t* out, size_t bytes)
{
    size_t done = 0;
    while (done < bytes) {
        if (stream->pendingAt == stream->pending.size()) {
            stream->pending.clear();
            stream->pendingAt = 0;
            // Checked only once pending is drained, so the last decoded bytes are still delivered.
            if (stream->decoderDone)
                break;
            DecodeMore(stream);
            // The chunk may have been dropped whole as delay, so pending is tested again before
            // copying.
            continue;
        }
        const size_t count = std::min(bytes - done, stream->pending.size() - stream->pendingAt);
        std::memcpy(out + done, stream->pending.data() + stream->pendingAt, count);
        stream->pendingAt += count;
        done += count;
    }
    return done;
}

void AcmStreamClose(AcmStream* stream)
{
    // The codec is null when AcmStreamOpen gives up before opening it. The stream itself must not
    // be null.
    if (stream->codec)
        acmStreamClose(stream->codec, 0);
    delete stream;
}
