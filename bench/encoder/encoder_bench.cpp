// Encodes the 113 planes of an archive, timed and sized against zlib level 9 in the
// same run; prints both ratios at the end.
#include "chunk_encoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct PlaneSet {
    std::vector<Bytes> planes;
    size_t totalBytes = 0;
};

// A picture of flat shapes on a white key background, with a shaded disc, thin strokes
// and a little grain, and the matching alpha plane with soft edges.
void MakePicture(int size, uint32_t seed, Bytes& colour, Bytes& alpha)
{
    std::mt19937 random(seed);
    colour.assign(static_cast<size_t>(size) * size * 3, 255);
    alpha.assign(static_cast<size_t>(size) * size, 0);
    int discs = 2 + static_cast<int>(random() % 4);
    for (int d = 0; d < discs; ++d) {
        float cx = static_cast<float>(random() % size), cy = static_cast<float>(random() % size);
        float radius = static_cast<float>(size / 10 + random() % (size / 4));
        uint8_t tone[3] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        bool shaded = d == 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float distance = std::hypot(x - cx, y - cy);
                if (distance > radius)
                    continue;
                size_t i = static_cast<size_t>(y) * size + x;
                float light = shaded ? 1.0f - distance / radius * 0.6f : 1.0f;
                for (int c = 0; c < 3; ++c)
                    colour[i * 3 + c] = static_cast<uint8_t>(tone[c] * light);
                float edge = std::min(1.0f, (radius - distance) / 3.0f);
                alpha[i] = std::max(alpha[i], static_cast<uint8_t>(255 * edge));
            }
    }
    for (int stroke = 0; stroke < 40; ++stroke) {
        int x0 = static_cast<int>(random() % size), y0 = static_cast<int>(random() % size);
        int length = 4 + static_cast<int>(random() % 30);
        for (int x = x0; x < std::min(size, x0 + length); ++x) {
            size_t i = static_cast<size_t>(y0) * size + x;
            colour[i * 3] = colour[i * 3 + 1] = colour[i * 3 + 2] = 20;
            alpha[i] = 255;
        }
    }
    for (int grain = 0; grain < size * 4; ++grain) {
        size_t i = random() % (static_cast<size_t>(size) * size);
        if (alpha[i])
            colour[i * 3 + random() % 3] ^= 8;
    }
}

// The archive's planes: one opaque 32 x 32 picture, three green-keyed pictures
// (two 32 x 32, one 256 x 256), one 128 x 128 and 52 of 256 x 256, white-keyed.
PlaneSet& ArchivePlanes()
{
    static PlaneSet set;
    if (!set.planes.empty())
        return set;
    std::vector<int> sizes = {32, 256, 32, 32, 128};
    sizes.insert(sizes.end(), 52, 256);
    for (size_t t = 0; t < sizes.size(); ++t) {
        Bytes colour, alpha;
        MakePicture(sizes[t], static_cast<uint32_t>(t + 1), colour, alpha);
        set.planes.push_back(colour);
        if (t != 0)
            set.planes.push_back(alpha);
    }
    for (const Bytes& plane : set.planes)
        set.totalBytes += plane.size();
    return set;
}

std::map<std::string, double> g_packedBytes;

void BM_EncodeChunk(benchmark::State& state)
{
    PlaneSet& set = ArchivePlanes();
    size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Bytes& plane : set.planes)
            packed += EncodeChunk(plane.data(), plane.size()).size();
    }
    state.counters["packed"] = static_cast<double>(packed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.totalBytes));
    g_packedBytes["encoder"] = static_cast<double>(packed);
}

void BM_ZlibLevel9(benchmark::State& state)
{
    PlaneSet& set = ArchivePlanes();
    size_t packed = 0;
    Bytes out;
    for (auto _ : state) {
        packed = 0;
        for (const Bytes& plane : set.planes) {
            uLongf length = compressBound(plane.size());
            out.resize(length);
            compress2(out.data(), &length, plane.data(), plane.size(), 9);
            packed += length;
        }
    }
    state.counters["packed"] = static_cast<double>(packed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.totalBytes));
    g_packedBytes["zlib9"] = static_cast<double>(packed);
}

BENCHMARK(BM_EncodeChunk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibLevel9)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's time per iteration, so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1000.0;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double encoder = reporter.seconds["BM_EncodeChunk/min_time:2.000"];
    double zlib = reporter.seconds["BM_ZlibLevel9/min_time:2.000"];
    if (encoder > 0 && zlib > 0 && g_packedBytes.count("zlib9"))
        std::printf("archive of %zu planes: encoder %.3f s, zlib -9 %.3f s (time ratio %.2f); "
                    "packed %.0f vs %.0f bytes (size ratio %.3f)\n",
                    ArchivePlanes().planes.size(), encoder, zlib, encoder / zlib,
                    g_packedBytes["encoder"], g_packedBytes["zlib9"],
                    g_packedBytes["encoder"] / g_packedBytes["zlib9"]);
    return 0;
}
