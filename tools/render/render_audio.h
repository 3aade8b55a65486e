// The music of the captured interval: read sample-exactly from the MP3, written as WAV.
#pragma once

#include "fixed_clock.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Mp3Stream;

struct MusicReader {
    Mp3Stream* stream;  // null: no readable music, every sample is silence
    MusicFormat format;
    int channels;
    uint64_t nextSample; // the sample frame the next read starts at
};

bool ProbeMusic(const std::string& path, MusicFormat* format, int* channels);
// The format of the MP3 at path; false (and 44.1 kHz stereo) when it cannot be opened.
MusicReader OpenMusic(const std::string& path);
// A reader at sample 0 (silent when the file cannot be opened).
void ReadMusic(MusicReader* reader, uint64_t fromSample, uint64_t toSample, std::vector<int16_t>* pcm);
// Interleaved PCM of [fromSample, toSample): what the file holds, silence past its end.
// Reading on from where the last read ended decodes straight on; elsewhere it seeks.
void CloseMusic(MusicReader* reader);

struct WavFile {
    std::FILE* file;
    uint32_t sampleRate;
    int channels;
    uint64_t dataBytes;
    int systemError; // errno of the first write that failed; 0 while none did
};

bool WavCreate(WavFile* wav, const std::string& path, uint32_t sampleRate, int channels,
               uint64_t expectedDataBytes = 0);
// Opens path and writes a 16-bit PCM WAV header whose sizes WavFinish fills in. "-" is
// standard output, whose header carries expectedDataBytes, as a pipe cannot be rewound.
bool WavAppend(WavFile* wav, const std::vector<int16_t>& pcm);
// Appends interleaved samples; false on a write error.
bool WavFinish(WavFile* wav);
// Writes the final sizes (where the file can be rewound) and closes it, or flushes
// standard output; false on a write error.
std::string WavFailure(const WavFile& wav);
// The system's reason for the first failed write ("No space left on device").
