// Decoder throughput on image-like planes, against zlib's inflate of the same planes
// (level 9) and against memcpy of the decoded bytes as the ceiling.
#include "assets.h"
#include "chunk_encoder.h"
#include "bench_peer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Draws sixteen test planes once, packs each with EncodeChunk and with zlib, and times how fast
// each form turns back into plain bytes. TestPlanes builds and keeps the shared set, so the
// benchmarks work on the same data in the same order. BM_Depack checks that its chunks decode
// correctly before timing starts. main hands over the name pairs that set BM_Depack against the
// other two.
constexpr int kSide = 256;
constexpr int kPictures = 8;

using Bytes = std::vector<uint8_t>;

// The three vectors run in parallel: index i is the same plane in plain, packed and deflated form.
// Colour planes sit at even indices and alpha planes at odd ones.
struct Planes {
    std::vector<Bytes> plain;
    std::vector<Bytes> packed;
    std::vector<Bytes> deflated;
    size_t totalBytes = 0;
};

// Shared by all Noise calls and never reseeded. The planes repeat from run to run because
// TestPlanes draws the pictures once, in a fixed order.
uint32_t g_noiseState = 12345;

int Noise(int amplitude)
{
    g_noiseState = g_noiseState * 1103515245u + 12345u;
    // Takes the upper half of the state, then folds it into 2 * amplitude + 1 values. Noise(12)
    // gives one of 25 values, from -12 to 12.
    return static_cast<int>((g_noiseState >> 16) % static_cast<uint32_t>(2 * amplitude + 1)) -
           amplitude;
}

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A picture on a white (keyed) background: a shaded disc, flat panels, thin strokes
// and, in some pictures, a grainy photo-like patch; its alpha plane follows the shapes
// with soft edges.
void MakePicture(int picture, Bytes* colour, Bytes* alpha)
{
    colour->assign(kSide * kSide * 3, 255);
    alpha->assign(kSide * kSide, 0);
    // The disc grows and moves right with the picture number but stays inside the square: picture
    // 7 has centre 164 and radius 78, so it spans x from 86 to 242.
    const double cx = 80 + 12 * picture, cy = 128, radius = 50 + 4 * picture;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* c = &(*colour)[(y * kSide + x) * 3];
            uint8_t& a = (*alpha)[y * kSide + x];
            double d = std::hypot(x - cx, y - cy);
            if (d < radius) {
                int shade = static_cast<int>(220 - 150 * d / radius);
                c[0] = Clamp(shade);
                c[1] = Clamp(shade / 2 + 20 * picture);
                c[2] = Clamp(255 - shade);
                // Alpha rises by 64 per pixel inward from the rim, so it is 64 one pixel inside
                // and reaches 255 after about four.
                a = Clamp(static_cast<int>((radius - d) * 64));
            }
            // Bands 24 rows high alternate between panel and gap, and odd pictures use the bands
            // that even ones leave out.
            bool panel = x > 150 && x < 240 && ((y / 24) % 2 == picture % 2) && y > 20 && y < 230;
            if (panel) {
                c[0] = Clamp(40 * picture);
                c[1] = 90;
                c[2] = Clamp(200 - 20 * picture);
                a = 255;
            }
            // The lines slant: one row down, the matching x moves 3 to the left. They cover only
            // the rows below 200.
            if ((x + 3 * y) % 37 == 0 && y > 200) {
                c[0] = c[1] = c[2] = 0;
                a = 255;
            }
            // Pictures 0, 3 and 6 get the patch, which widens with the number: x ends at 59 in
            // picture 0 and at 119 in picture 6. It is drawn last and so covers the other shapes.
            bool grain = picture % 3 == 0 && x > 20 && x < 20 + 10 * picture + 40 && y < 90;
            if (grain) {
                c[0] = Clamp(120 + x / 2 + Noise(12));
                c[1] = Clamp(100 + y + Noise(12));
                c[2] = Clamp(90 + Noise(12));
                a = Clamp(200 + Noise(40));
            }
        }
    }
}

Bytes Deflate(const Bytes& plain)
{
    // compress2 reads size as the room in out and overwrites it with the packed length, which is
    // why the buffer starts at the worst case and is trimmed afterwards.
    uLongf size = compressBound(plain.size());
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), plain.size(), 9);
    out.resize(size);
    return out;
}

const Planes& TestPlanes()
{
    static Planes planes;
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so a filled set is returned as it is.
    if (!planes.plain.empty())
        return planes;
    for (int picture = 0; picture < kPictures; ++picture) {
        Bytes colour, alpha;
        MakePicture(picture, &colour, &alpha);
        planes.plain.push_back(colour);
        planes.plain.push_back(alpha);
    }
    for (const Bytes& plain : planes.plain) {
        planes.packed.push_back(EncodeChunk(plain.data(), plain.size()));
        planes.deflated.push_back(Deflate(plain));
        planes.totalBytes += plain.size();
    }
    return planes;
}

size_t Total(const std::vector<Bytes>& chunks)
{
    size_t total = 0;
    for (const Bytes& chunk : chunks)
        total += chunk.size();
    return total;
}

void BM_Depack(benchmark::State& state)
{
    const Planes& planes = TestPlanes();
    // Sized for a colour plane, the larger kind. An alpha plane uses only the first third.
    Bytes out(kSide * kSide * 3);
    // This pass runs outside the timed loop, so the length and content comparisons cost the
    // measurement nothing, and a wrong decode ends in an error instead of a speed.
    for (size_t i = 0; i < planes.plain.size(); ++i) {
        uint32_t written = DepackChunk(planes.packed[i].data(), planes.packed[i].size(),
                                       out.data(), planes.plain[i].size());
        if (written != planes.plain[i].size() ||
            std::memcmp(out.data(), planes.plain[i].data(), written) != 0) {
            state.SkipWithError("a chunk does not decode to its plane");
            return;
        }
    }
    for (auto _ : state) {
        for (size_t i = 0; i < planes.plain.size(); ++i)
            benchmark::DoNotOptimize(DepackChunk(planes.packed[i].data(), planes.packed[i].size(),
                                                 out.data(), planes.plain[i].size()));
        benchmark::ClobberMemory();
    }
    // Throughput counts plain bytes, not packed ones. One iteration covers 8 x (196608 + 65536) =
    // 2097152 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * planes.totalBytes));
    state.counters["packedBytes"] = static_cast<double>(Total(planes.packed));
    state.counters["planeBytes"] = static_cast<double>(planes.totalBytes);
}

void BM_Inflate(benchmark::State& state)
{
    const Planes& planes = TestPlanes();
    Bytes out(kSide * kSide * 3);
    for (auto _ : state) {
        for (size_t i = 0; i < planes.plain.size(); ++i) {
            // uncompress replaces size with the length it wrote, so the full capacity has to be
            // set again before each plane.
            uLongf size = out.size();
            benchmark::DoNotOptimize(uncompress(out.data(), &size, planes.deflated[i].data(),
                                                planes.deflated[i].size()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * planes.totalBytes));
    state.counters["packedBytes"] = static_cast<double>(Total(planes.deflated));
}

void BM_Memcpy(benchmark::State& state)
{
    const Planes& planes = TestPlanes();
    Bytes out(kSide * kSide * 3);
    for (auto _ : state) {
        for (const Bytes& plain : planes.plain)
            std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * planes.totalBytes));
}

// The names given to main's pairs are these function names, so renaming a benchmark means changing
// the pairs too.
BENCHMARK(BM_Depack);
BENCHMARK(BM_Inflate);
BENCHMARK(BM_Memcpy);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksAgainstPeers(argc, argv,
                                   {{"BM_Depack", "BM_Inflate"}, {"BM_Depack", "BM_Memcpy"}});
}
