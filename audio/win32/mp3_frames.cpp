// MP3 frame headers and the LAME gapless tag.
#include "mp3_frames.h"

#include <cstring>

namespace {

// Decoders of the usual kind output this many samples of latency before the first
// encoded sample; a LAME tag's delay is counted on top of it.
constexpr int kDecoderDelay = 529;

const int kBitratesMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kBitratesMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const int kSampleRates[3] = {44100, 48000, 32000};

size_t SkipId3v2(const uint8_t* file, size_t size)
{
    if (size < 10 || std::memcmp(file, "ID3", 3) != 0)
        return 0;
    const size_t tagSize = (size_t(file[6] & 0x7F) << 21) | (size_t(file[7] & 0x7F) << 14) |
                           (size_t(file[8] & 0x7F) << 7) | size_t(file[9] & 0x7F);
    const size_t footer = (file[5] & 0x10) ? 10 : 0;
    return 10 + tagSize + footer;
}

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// Reads a Xing/Info frame: the frame count and, after it, the LAME delay and padding.
bool ReadInfoFrame(const uint8_t* frame, const Mp3FrameHeader& header, Mp3Layout* layout)
{
    const uint8_t* tag = frame + 4 + header.sideInfoBytes;
    const uint8_t* end = frame + header.frameBytes;
    if (tag + 8 > end || (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0))
        return false;
    const uint32_t flags = ReadBigEndian32(tag + 4);
    const uint8_t* field = tag + 8;
    int64_t frames = -1;
    if (flags & 1) {
        if (field + 4 > end)
            return true;
        frames = ReadBigEndian32(field);
        field += 4;
    }
    field += (flags & 2) ? 4 : 0;
    field += (flags & 4) ? 100 : 0;
    field += (flags & 8) ? 4 : 0;
    int delay = 0;
    int padding = 0;
    // The LAME extension: 9 bytes of encoder name, then the delay and padding as two
    // 12-bit values at byte 21.
    if (field + 24 <= end && (std::memcmp(field, "LAME", 4) == 0 || std::memcmp(field, "Lavc", 4) == 0)) {
        delay = (field[21] << 4) | (field[22] >> 4);
        padding = ((field[22] & 0x0F) << 8) | field[23];
    }
    layout->skipSamples = delay + kDecoderDelay;
    if (frames >= 0) {
        const int64_t total = frames * header.samplesPerFrame - delay - padding;
        layout->totalSamples = total > 0 ? total : 0;
    }
    return true;
}

} // namespace

bool ParseMp3FrameHeader(const uint8_t* bytes, size_t available, Mp3FrameHeader* header)
{
    if (available < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    const int version = (bytes[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (bytes[1] >> 1) & 3;   // 1 is Layer III
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    const int padding = (bytes[2] >> 1) & 1;
    header->channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    header->sampleRate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    header->bitrateKbps = (mpeg1 ? kBitratesMpeg1 : kBitratesMpeg2)[bitrateIndex];
    header->samplesPerFrame = mpeg1 ? 1152 : 576;
    header->frameBytes =
        (mpeg1 ? 144000 : 72000) * header->bitrateKbps / header->sampleRate + padding;
    header->sideInfoBytes = mpeg1 ? (header->channels == 1 ? 17 : 32) : (header->channels == 1 ? 9 : 17);
    return true;
}

bool FindMp3Layout(const uint8_t* file, size_t size, Mp3Layout* layout)
{
    for (size_t at = SkipId3v2(file, size); at + 4 <= size; ++at) {
        Mp3FrameHeader header;
        if (!ParseMp3FrameHeader(file + at, size - at, &header))
            continue;
        // A real frame is followed by another (or by the end of the file).
        const size_t next = at + static_cast<size_t>(header.frameBytes);
        Mp3FrameHeader following;
        if (next + 4 <= size && !ParseMp3FrameHeader(file + next, size - next, &following))
            continue;
        layout->format = header;
        layout->audioStart = at;
        layout->totalSamples = -1;
        layout->skipSamples = kDecoderDelay;
        if (next <= size && ReadInfoFrame(file + at, header, layout))
            layout->audioStart = next;
        return true;
    }
    return false;
}
