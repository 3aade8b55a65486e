// Test program of the Windows build: decodes an MP3 the way the show's audio does
// (ACM codec, gapless trim) and writes the PCM, so a test can compare it sample by
// sample with another decoder.
#include "acm_stream.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlak-acm-decode IN.mp3 OUT.raw\n");
        return 2;
    }
    int error = 0;
    AcmStream* stream = AcmStreamOpen(argv[1], &error);
    if (!stream) {
        std::fprintf(stderr, "vorlak-acm-decode: cannot open %s (error code: %d)\n", argv[1], error);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "vorlak-acm-decode: cannot write %s\n", argv[2]);
        AcmStreamClose(stream);
        return 1;
    }
    std::vector<uint8_t> buffer(65536);
    size_t total = 0;
    for (size_t got; (got = AcmStreamRead(stream, buffer.data(), buffer.size())) > 0; total += got)
        std::fwrite(buffer.data(), 1, got, out);
    const WAVEFORMATEX* format = AcmStreamFormat(stream);
    std::printf("%lu Hz, %u channels, %zu bytes\n", static_cast<unsigned long>(format->nSamplesPerSec),
                static_cast<unsigned>(format->nChannels), total);
    std::fclose(out);
    AcmStreamClose(stream);
    return 0;
}
