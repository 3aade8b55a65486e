// BASS_StreamCreateFile on a 4-minute MP3 (it must not decode the music first) against
// decoding the whole file with libmpg123, in the same run; prints the ratio at the end.
#include "bass.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 240;

// A chord with a slow tremolo and a little noise, so the encoder has real work to keep.
std::vector<short> MusicLikePcm()
{
    std::vector<short> pcm(static_cast<size_t>(kRate) * kSeconds * 2);
    uint32_t noise = 1;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double tremolo = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t);
        double value = std::sin(2 * std::numbers::pi * 220 * t) + 0.5 * std::sin(2 * std::numbers::pi * 277 * t) +
                       0.4 * std::sin(2 * std::numbers::pi * 330 * t);
        noise = noise * 1664525u + 1013904223u;
        value = value * tremolo * 6000 + static_cast<double>(noise >> 20) - 2048;
        pcm[i * 2] = static_cast<short>(value);
        pcm[i * 2 + 1] = static_cast<short>(value * 0.9);
    }
    return pcm;
}

bool EncodeMp3(const std::string& path)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 160);
    lame_set_quality(lame, 7);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<short> pcm = MusicLikePcm();
    const int frames = static_cast<int>(pcm.size() / 2);
    std::vector<unsigned char> mp3(static_cast<size_t>(frames) * 5 / 4 + 7200 + 8192);
    int written = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    if (written >= 0)
        written += lame_encode_flush(lame, mp3.data() + written, static_cast<int>(mp3.size()) - written);
    lame_close(lame);
    std::FILE* file = written > 0 ? std::fopen(path.c_str(), "wb") : nullptr;
    if (!file)
        return false;
    const bool stored = std::fwrite(mp3.data(), 1, static_cast<size_t>(written), file) == static_cast<size_t>(written);
    return std::fclose(file) == 0 && stored;
}

// The 4-minute file, made once per run in the temporary directory.
const std::string& MusicPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string made = std::string(folder ? folder : "/tmp") + "/vorlak-bench-" +
                           std::to_string(static_cast<long>(getpid())) + ".mp3";
        if (!EncodeMp3(made))
            made.clear();
        return made;
    }();
    return path;
}

void BM_StreamCreateFile(benchmark::State& state)
{
    if (MusicPath().empty()) {
        state.SkipWithError("could not make the MP3");
        return;
    }
    for (auto _ : state) {
        const HSTREAM stream = BASS_StreamCreateFile(0, MusicPath().c_str(), 0, 0, 0x20000);
        if (stream == 0) {
            state.SkipWithError("BASS_StreamCreateFile failed");
            break;
        }
        state.PauseTiming();
        BASS_Free();
        state.ResumeTiming();
    }
}

// The peer: every sample of the file decoded with libmpg123.
void BM_DecodeWholeFileWithMpg123(benchmark::State& state)
{
    if (MusicPath().empty() || mpg123_init() != MPG123_OK) {
        state.SkipWithError("could not make the MP3 or start libmpg123");
        return;
    }
    std::vector<unsigned char> buffer(1 << 16);
    size_t decoded = 0;
    for (auto _ : state) {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        if (!handle || mpg123_open(handle, MusicPath().c_str()) != MPG123_OK) {
            state.SkipWithError("libmpg123 could not open the MP3");
            break;
        }
        decoded = 0;
        size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            decoded += done;
        }
        mpg123_close(handle);
        mpg123_delete(handle);
    }
    state.counters["pcm_bytes"] = static_cast<double>(decoded);
}

BENCHMARK(BM_StreamCreateFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWholeFileWithMpg123)->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!MusicPath().empty())
        std::remove(MusicPath().c_str());
    const double create = reporter.seconds["BM_StreamCreateFile"];
    const double decode = reporter.seconds["BM_DecodeWholeFileWithMpg123"];
    if (create > 0 && decode > 0)
        std::printf("\nStream creation %.3f ms, full decode %.1f ms: creation takes %.4f of the "
                    "full decode (%.0fx faster); target: creation under 20 ms\n",
                    create * 1000, decode * 1000, create / decode, decode / create);
    return 0;
}
