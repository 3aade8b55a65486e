// Finds the audio frames of an MP3 file in memory: the stream format, where the
// first audio frame starts, and the encoder delay and padding that a LAME tag
// records, so a frame-by-frame decoder can play the file gaplessly.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3FrameHeader {
    int sampleRate;      // 8 000 to 48 000
    int channels;        // 1 or 2
    int bitrateKbps;     // of this frame
    int frameBytes;      // length of the whole frame, header included
    int samplesPerFrame; // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
    int sideInfoBytes;   // bytes between the 4-byte header and the main data
};

struct Mp3Layout {
    Mp3FrameHeader format; // of the first audio frame
    size_t audioStart;     // offset of the first frame that carries audio
    int64_t totalSamples;  // per channel after delay and padding, -1 when unknown
    int skipSamples;       // samples per channel to drop at the start of decoded output
};

bool ParseMp3FrameHeader(const uint8_t* bytes, size_t available, Mp3FrameHeader* header);
// Reads a Layer III frame header at bytes; false when there is none (or it is invalid).

bool FindMp3Layout(const uint8_t* file, size_t size, Mp3Layout* layout);
// Skips an ID3v2 tag, finds the first frame (two consecutive valid headers), steps over
// a Xing/Info frame and reads its LAME delay and padding. False when no MP3 stream is found.
