// Encodes the 113 planes of an archive on one core, timed and sized against zlib level
// 9 in the same run, for the default set and a synthetic image-like set; prints both
// ratios for each set at the end.
#include "assets.h"
#include "bench_peer.h"
#include "chunk_encoder.h"
#include "defaults.h"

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

// One set of planes to pack, with the name shown in the results. Planes builds both sets,
// RunPacker sends every plane of one set through a packer and records the packed total, and
// PrintSummary joins those totals with the measured times after the run. An empty planes vector
// means that the set could not be made.
struct PlaneSet {
    const char* name;
    std::vector<Bytes> planes;
    size_t totalBytes = 0;
};

// Adds to totalBytes without resetting it, so it must be called once, after the last plane is in.
void CountBytes(PlaneSet& set)
{
    for (const Bytes& plane : set.planes)
        set.totalBytes += plane.size();
}

// The planes that `vorlak-assets build` packs, drawn by the same generators.
PlaneSet MakeDefaultPlanes()
{
    PlaneSet set{"default", {}};
    std::string error;
    for (int i = 0; i < kTextureCount; ++i) {
        Bytes colour, alpha;
        // One failed texture discards the whole set. The empty result then fails the plane count
        // check in RunPacker, which skips the benchmark.
        if (!DrawDefaultPlanes(i, &colour, &alpha, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return {"default", {}};
        }
        set.planes.push_back(colour);
        // A texture without an alpha plane adds just its colour plane, so planes do not simply
        // alternate.
        if (!alpha.empty())
            set.planes.push_back(alpha);
    }
    CountBytes(set);
    return set;
}

// A picture of flat shapes on a white key background, with a shaded disc, thin strokes
// and a little grain, and the matching alpha plane with soft edges.
void MakePicture(int size, uint32_t seed, Bytes& colour, Bytes& alpha)
{
    // The fixed seed and the plain remainders make a picture repeatable. Adding, removing or
    // reordering a draw changes everything drawn after it, and with it the packed sizes.
    std::mt19937 random(seed);
    colour.assign(static_cast<size_t>(size) * size * 3, 255);
    alpha.assign(static_cast<size_t>(size) * size, 0);
    int discs = 2 + static_cast<int>(random() % 4);
    for (int d = 0; d < discs; ++d) {
        float cx = static_cast<float>(random() % size), cy = static_cast<float>(random() % size);
        // For size 256 the radius is 25 to 88, for size 32 it is 3 to 10. Centres may lie
        // anywhere, so discs can be cut off by the border.
        float radius = static_cast<float>(size / 10 + random() % (size / 4));
        uint8_t tone[3] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        bool shaded = d == 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float distance = std::hypot(x - cx, y - cy);
                if (distance > radius)
                    continue;
                size_t i = static_cast<size_t>(y) * size + x;
                // Only the first disc is shaded: its brightness falls from 1.0 at the centre to
                // 0.4 at the rim.
                float light = shaded ? 1.0f - distance / radius * 0.6f : 1.0f;
                for (int c = 0; c < 3; ++c)
                    colour[i * 3 + c] = static_cast<uint8_t>(tone[c] * light);
                // Alpha is full from 3 pixels inside the rim; at 1.5 pixels it is 127. Taking the
                // maximum keeps a later disc's soft edge from thinning one already drawn, although
                // its colour does replace the earlier one.
                float edge = std::min(1.0f, (radius - distance) / 3.0f);
                alpha[i] = std::max(alpha[i], static_cast<uint8_t>(255 * edge));
            }
    }
    for (int stroke = 0; stroke < 40; ++stroke) {
        int x0 = static_cast<int>(random() % size), y0 = static_cast<int>(random() % size);
        int length = 4 + static_cast<int>(random() % 30);
        // A stroke is one pixel high and 4 to 33 long, and is clipped at the right border so that
        // it does not run on into the next row.
        for (int x = x0; x < std::min(size, x0 + length); ++x) {
            size_t i = static_cast<size_t>(y0) * size + x;
            colour[i * 3] = colour[i * 3 + 1] = colour[i * 3 + 2] = 20;
            alpha[i] = 255;
        }
    }
    // A 256 picture gets 1024 tries. Pixels with zero alpha are left alone, so the background
    // stays pure white. The flip changes one channel by 8, and a second hit on the same channel
    // undoes it.
    for (int grain = 0; grain < size * 4; ++grain) {
        size_t i = random() % (static_cast<size_t>(size) * size);
        if (alpha[i])
            colour[i * 3 + random() % 3] ^= 8;
    }
}

// An archive of the same shape: one opaque 32 x 32 picture, three keyed ones (two
// 32 x 32, one 256 x 256), one 128 x 128 and 52 of 256 x 256, with alpha planes.
PlaneSet MakeSyntheticPlanes()
{
    PlaneSet set{"synthetic", {}};
    std::vector<int> sizes = {32, 256, 32, 32, 128};
    // Five sizes plus 52 make 57 pictures. Only the first leaves out its alpha plane, which gives
    // 57 + 56 = 113 planes.
    sizes.insert(sizes.end(), 52, 256);
    for (size_t t = 0; t < sizes.size(); ++t) {
        Bytes colour, alpha;
        MakePicture(sizes[t], static_cast<uint32_t>(t + 1), colour, alpha);
        set.planes.push_back(colour);
        if (t != 0)
            set.planes.push_back(alpha);
    }
    CountBytes(set);
    return set;
}

PlaneSet& Planes(int64_t which)
{
    // Both sets are built on the first call, whichever is asked for. RunPacker calls this before
    // its timed loop, so drawing is not measured. The index must be 0 or 1.
    static PlaneSet sets[2] = {MakeDefaultPlanes(), MakeSyntheticPlanes()};
    return sets[which];
}

// Packed bytes per packer and plane set, for the summary.
std::map<std::string, double> g_packedBytes;

// RunPacker stores packed sizes under this key and PrintSummary looks up both sizes and times with
// it, for example BM_EncodeChunk/0. The pairs in main spell out the same form.
std::string RunKey(const char* packer, int64_t which)
{
    return std::string(packer) + "/" + std::to_string(which);
}

size_t PackWithEncoder(const Bytes& plane)
{
    return EncodeChunk(plane.data(), plane.size()).size();
}

size_t PackWithZlib(const Bytes& plane)
{
    // The buffer is kept between calls, so its memory is reused once it has grown to the largest
    // bound. The packed length comes back through length, and the buffer itself is not trimmed.
    static Bytes out;
    uLongf length = compressBound(plane.size());
    out.resize(length);
    compress2(out.data(), &length, plane.data(), plane.size(), 9);
    return length;
}

void RunPacker(benchmark::State& state, const char* packer, size_t (*pack)(const Bytes&))
{
    PlaneSet& set = Planes(state.range(0));
    if (set.planes.size() != kChunkCount) {
        state.SkipWithError("the plane set is incomplete");
        return;
    }
    size_t packed = 0;
    for (auto _ : state) {
        // Starting from zero in each iteration makes the total that of one pass over the set,
        // whatever the iteration count.
        packed = 0;
        for (const Bytes& plane : set.planes)
            packed += pack(plane);
    }
    state.SetLabel(set.name);
    state.counters["packed"] = static_cast<double>(packed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.totalBytes));
    // Repeated calls for the same packer and set overwrite the entry instead of adding to it.
    g_packedBytes[RunKey(packer, state.range(0))] = static_cast<double>(packed);
}

void BM_EncodeChunk(benchmark::State& state)
{
    RunPacker(state, "BM_EncodeChunk", PackWithEncoder);
}

void BM_ZlibLevel9(benchmark::State& state)
{
    RunPacker(state, "BM_ZlibLevel9", PackWithZlib);
}

// Argument 0 is the default set, 1 the synthetic set.
BENCHMARK(BM_EncodeChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibLevel9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);


void PrintSummary(const BenchSeconds& seconds, int which)
{
    auto encoder = seconds.find(RunKey("BM_EncodeChunk", which));
    auto zlib = seconds.find(RunKey("BM_ZlibLevel9", which));
    // Nothing is printed for a set unless both packers have a time, as when a filter leaves one
    // out.
    if (encoder == seconds.end() || zlib == seconds.end())
        return;
    double encoderBytes = g_packedBytes[RunKey("BM_EncodeChunk", which)];
    double zlibBytes = g_packedBytes[RunKey("BM_ZlibLevel9", which)];
    // Both ratios are encoder over zlib, so values below 1 favour the encoder: 1.2 s against 0.6 s
    // prints 2.00.
    std::printf("%s archive of %zu planes: encoder %.3f s, zlib -9 %.3f s (time ratio %.2f); "
                "packed %.0f vs %.0f bytes (size ratio %.3f)\n",
                Planes(which).name, Planes(which).planes.size(), encoder->second, zlib->second,
                encoder->second / zlib->second, encoderBytes, zlibBytes, encoderBytes / zlibBytes);
}

} // namespace

int main(int argc, char** argv)
{
    // Filled through the pointer during the run, so the summaries can only follow it. They do not
    // affect the returned status.
    BenchSeconds seconds;
    const int status = RunBenchmarksAgainstPeers(
        argc, argv, {{"BM_EncodeChunk/0", "BM_ZlibLevel9/0"}, {"BM_EncodeChunk/1", "BM_ZlibLevel9/1"}}, &seconds);
    PrintSummary(seconds, 0);
    PrintSummary(seconds, 1);
    return status;
}
