// Times the three steps of the default soundtrack against one another: mixing the
// whole piece, LAME encoding the same PCM (the peer: the one step that is not ours),
// and the whole write, where mixing runs beside the encoder. Prints the ratios.
#include "bench_peer.h"
#include "mp3_encode.h"
#include "soundtrack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Mixes the piece on the first call and keeps it in a function static, so later calls return the
// same samples and the reference stays valid until the process exits.
const std::vector<int16_t>& Pcm()
{
    static std::vector<int16_t> pcm;
    if (pcm.empty()) SynthesizeDefaultSoundtrack(&pcm);
    return pcm;
}

void BM_MixSoundtrack(benchmark::State& state)
{
    std::vector<int16_t> pcm;
    for (auto _ : state) {
        SynthesizeDefaultSoundtrack(&pcm);
        // Makes the result count as used, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_LameEncodeSamePcm(benchmark::State& state)
{
    // Fetched before the loop, so that a first-call mix is not charged to the encoder.
    const std::vector<int16_t>& pcm = Pcm();
    std::vector<uint8_t> mp3;
    std::string error;
    for (auto _ : state) {
        if (!EncodeMp3(pcm, &mp3, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(mp3.data());
    }
}

void BM_WriteDefaultSoundtrack(benchmark::State& state)
{
    std::string path = "/tmp/vorlak-soundtrack-bench.mp3";
    std::string error;
    for (auto _ : state) {
        if (!WriteDefaultSoundtrack(path.c_str(), &error)) state.SkipWithError(error.c_str());
    }
    // Each iteration writes to the same path, so one removal after the timed loop is enough.
    std::remove(path.c_str());
}

// A fixed count of three stops the library from choosing its own number of runs for these long
// steps.
BENCHMARK(BM_MixSoundtrack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LameEncodeSamePcm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDefaultSoundtrack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    BenchSeconds seconds;
    // Both of our steps are set against the encoder, and the times come back through seconds,
    // keyed by benchmark name.
    const int status = RunBenchmarksAgainstPeers(argc, argv,
                                                 {{"BM_WriteDefaultSoundtrack", "BM_LameEncodeSamePcm"},
                                                  {"BM_MixSoundtrack", "BM_LameEncodeSamePcm"}},
                                                 &seconds);
    double mix = seconds["BM_MixSoundtrack"], lame = seconds["BM_LameEncodeSamePcm"];
    double write = seconds["BM_WriteDefaultSoundtrack"];
    // Frames over the sample rate give seconds: 441000 frames are 10.0 s.
    double music = static_cast<double>(DefaultSoundtrackFrames()) / 44100.0;
    // Needs all three times, which also keeps the divisors above zero. With mixing 2 s, LAME 3 s
    // and the write 3 s, the last ratio is 3 / 5 = 0.60; below 1 means that overlapping the steps
    // saved time.
    if (mix > 0 && lame > 0 && write > 0)
        std::printf("%.1f s of music: mixing %.2f s, LAME %.2f s, whole write %.2f s; "
                    "mixing / LAME %.2f, write / LAME %.2f, write / (mixing + LAME) %.2f\n",
                    music, mix, lame, write, mix / lame, write / lame, write / (mix + lame));
    return status;
}
