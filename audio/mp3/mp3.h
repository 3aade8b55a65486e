// MP3 file decoding for everything that reads the music: the audio backends, the
// renderer's WAV and video export, and the asset tool's check. Gapless, with the
// encoder delay and padding removed, always to 16-bit signed native-endian PCM in
// the file's own sample rate and channel count.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Stream;

enum Mp3Error {
    kMp3Ok = 0,
    kMp3ErrorFileOpen, // the file could not be opened for reading
    kMp3ErrorFormat,   // no MPEG audio frame found, or one the decoder cannot handle
    kMp3ErrorMemory    // the decoder could not be created
};

Mp3Stream* Mp3Open(const char* path, Mp3Error* error);
// Opens the file and reads up to its first audio frame to learn the format; decodes
// nothing else. Null on failure, with the reason in *error (error may be null).
void Mp3Close(Mp3Stream* stream);
// Closes the file and frees the decoder; null is allowed.

int Mp3SampleRate(const Mp3Stream* stream);
// Sample frames per second (44100 for the show's music).
int Mp3Channels(const Mp3Stream* stream);
// 1 or 2.
uint32_t Mp3ByteRate(const Mp3Stream* stream);
// Bytes of PCM per second: rate x channels x 2 (176 400 for 44.1 kHz stereo).
uint32_t Mp3FrameBytes(const Mp3Stream* stream);
// Bytes of one sample frame: channels x 2.

size_t Mp3Read(Mp3Stream* stream, void* buffer, size_t bytes);
// Decodes up to bytes of PCM into buffer and returns how many were written, always a
// whole number of sample frames when bytes is. 0 only at the end of the music or on a
// decoding error that cannot be skipped; later calls then keep returning 0.
bool Mp3SeekFrame(Mp3Stream* stream, int64_t sampleFrame);
// The next Mp3Read starts at this sample frame of the decoded music (exact, counted
// after the encoder delay). Past the end, the next read returns 0. False on failure.
int64_t Mp3LengthFrames(Mp3Stream* stream);
// Decoded length in sample frames, exact where the file carries its length, else
// found by scanning the frame headers (which reads, but does not decode, the file).
// -1 when unknown. The read position is kept.
