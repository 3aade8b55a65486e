// BASS_StreamCreateFile on a 4-minute MP3 (it must not decode the music first) against
// decoding the whole file with libmpg123, in the same run; prints the ratio at the end.
#include "bass.h"
#include "bench_peer.h"
#include "test_support.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <string>
#include <vector>

namespace {

// The 4-minute file, made once per run in a folder of its own.
std::string g_folder;

const std::string& MusicPath()
{
    static const std::string path = [] {
        TestMp3Options options;
        options.seconds = 240;
        g_folder = MakeTempFolder("stream-bench");
        const std::string made = g_folder.empty() ? "" : g_folder + "/qnd.mp3";
        return !made.empty() && WriteTestMp3(made, options) ? made : std::string();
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

} // namespace

int main(int argc, char** argv)
{
    const int status = RunBenchmarksAgainstPeers(argc, argv,
                                                 {{"BM_StreamCreateFile", "BM_DecodeWholeFileWithMpg123"}});
    if (!g_folder.empty())
        RemoveFolder(g_folder);
    return status;
}
