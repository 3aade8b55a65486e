// vorlak-assets pack PNGDIR OUT: 57 PNGs into an archive of the fixed layout.
#include "asset_tool.h"
#include "chunk_encoder.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// Builds the archive in memory from a folder of PNGs and writes it out when nothing has failed.
// ReadPlanes turns the pictures into stored planes in file order, EncodePlanes compresses them on
// several threads, and AllFit compares the results with the fixed slots. RunPack then copies the
// chunks to their offsets. The steps share one vector of these records, which must not grow or
// move while the encoding threads hold pointers into it.
struct PackedPlane {
    ArchiveChunk chunk;
    std::vector<uint8_t> plane;
    // Empty until EncodePlanes fills it, so AllFit has to run after that.
    std::vector<uint8_t> packed;
};

// Reads one texture's PNG as the show displays it; false (reported) when it cannot be
// read or has the wrong size.
bool ReadPicture(const std::string& folder, const TextureTableEntry& entry, std::vector<uint8_t>& picture)
{
    std::string name = std::string(entry.fileStem) + ".png";
    std::string path = JoinPath(folder, name);
    int width = 0, height = 0, channels = 0;
    int wanted = PictureChannels(entry);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        ToolError("%s: is missing", name.c_str());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ToolError("%s: cannot be read: %s", name.c_str(), std::strerror(errno));
        return false;
    }
    // Asking for a channel count makes the library convert to it: a PNG without transparency read
    // for a keyed texture gets alpha 255 throughout, and alpha is dropped for the opaque one. The
    // file's own count, left in channels, is not used.
    stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, wanted);
    std::fclose(file);
    if (!pixels) {
        ToolError("%s: cannot be read as a picture (damaged, or not a PNG)", name.c_str());
        return false;
    }
    // PictureToPlanes indexes by the table's size, so a picture of other dimensions must not get
    // through.
    bool fits = width == entry.width && height == entry.height;
    if (fits)
        picture.assign(pixels, pixels + static_cast<size_t>(width) * height * wanted);
    else
        ToolError("%s: is %d x %d pixels, %s needs %d x %d", name.c_str(), width, height, entry.slotName,
                  entry.width, entry.height);
    stbi_image_free(pixels);
    return fits;
}

// The planes of every texture, in file order; false when any picture is unusable.
bool ReadPlanes(const std::string& folder, std::vector<PackedPlane>& planes)
{
    std::vector<std::vector<uint8_t>> colours(kTextureCount), alphas(kTextureCount);
    // A bad picture does not end the loop, so one run names all the pictures that need attention.
    bool ok = true;
    for (int t = 0; t < kTextureCount; ++t) {
        std::vector<uint8_t> picture;
        if (ReadPicture(folder, g_textureTable[t], picture))
            PictureToPlanes(g_textureTable[t], picture, colours[t], alphas[t]);
        else
            ok = false;
    }
    // Pictures were read in table order; this puts their planes in the order of the chunks. A
    // texture that failed leaves an empty plane here, which is why the caller must stop on false.
    for (const ArchiveChunk& chunk : ArchiveChunks())
        planes.push_back({chunk, chunk.alpha ? alphas[chunk.texture] : colours[chunk.texture], {}});
    return ok;
}

// Encodes every plane, biggest first, on as many threads as the machine has.
void EncodePlanes(std::vector<PackedPlane>& planes)
{
    std::vector<PackedPlane*> order;
    for (PackedPlane& plane : planes)
        order.push_back(&plane);
    // A big plane started last would keep one thread busy while the others had nothing left to do.
    std::stable_sort(order.begin(), order.end(),
                     [](const PackedPlane* a, const PackedPlane* b) { return a->plane.size() > b->plane.size(); });
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    int done = 0;
    auto work = [&] {
        // The atomic increment hands an index to a single thread, so each writes the packed field
        // of its own plane and needs no lock for it. The counter may run past the end; the
        // comparison stops the thread.
        for (size_t i; (i = next++) < order.size();) {
            order[i]->packed = EncodeChunk(order[i]->plane.data(), order[i]->plane.size());
            // Taken after encoding, so the slow work runs in parallel. It guards done and also the
            // progress flag inside ToolProgress.
            std::lock_guard<std::mutex> lock(progressLock);
            ToolProgress("encoding planes", ++done, static_cast<int>(order.size()));
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; the clamp then gives one
    // thread, and it allows at most 16.
    unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back(work);
    // The threads use next, done and order by reference, so they must end before this function
    // returns.
    for (std::thread& thread : threads)
        thread.join();
    ToolProgressDone();
}

// Reports every plane whose chunk is longer than its slot; true when all fit.
bool AllFit(const std::vector<PackedPlane>& planes)
{
    bool fit = true;
    for (const PackedPlane& plane : planes) {
        size_t length = static_cast<size_t>(plane.chunk.length);
        // An exact fit is accepted. With a slot of 1000 bytes, a chunk of 1012 is reported as 12
        // over.
        if (plane.packed.size() <= length)
            continue;
        const TextureTableEntry& entry = g_textureTable[plane.chunk.texture];
        ToolError("%s.png: %s %s plane packs to %zu bytes, %zu over its %zu-byte slot", entry.fileStem,
                  entry.slotName, PlaneName(plane.chunk.alpha), plane.packed.size(), plane.packed.size() - length,
                  length);
        fit = false;
    }
    return fit;
}

const char kPackUsage[] =
    "usage: vorlak-assets pack PNGDIR OUT\n"
    "Reads the 57 textures from PNGDIR, named as unpack writes them (texSet2-0.png, ...),\n"
    "and writes the archive OUT in the show's fixed layout: each chunk at its offset,\n"
    "zero-padded to its length. A picture whose chunk does not fit its slot is named,\n"
    "with the plane and the bytes over, and nothing is written. The colour of a\n"
    "keyed pixel is kept and its alpha stored as 0. Exit status: 0 written, 1 a fault,\n"
    "2 wrong arguments or no such folder.\n";

} // namespace

int RunPack(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kPackUsage, stdout);
        return 0;
    }
    if (const char* option = UnknownOption(argc, argv, {}))
        return UsageError(kPackUsage, "unknown option %s", option);
    if (argc != 2)
        return UsageError(kPackUsage, "pack takes a picture folder and an output file: vorlak-assets pack PNGDIR OUT");
    if (!IsFolderOrSaySo(argv[0]))
        return 2;
    std::vector<PackedPlane> planes;
    if (!ReadPlanes(argv[0], planes))
        return 1;
    EncodePlanes(planes);
    if (!AllFit(planes)) {
        ToolError("nothing written: some pictures do not fit their slots");
        return 1;
    }
    // The zeros provide the padding: a chunk shorter than its slot leaves the rest as it is here.
    std::vector<uint8_t> archive(kDataFileSize, 0);
    // AllFit has passed by now, so no copy is longer than the length set for its chunk.
    for (const PackedPlane& plane : planes)
        std::memcpy(&archive[plane.chunk.offset], plane.packed.data(), plane.packed.size());
    if (!WriteFileBytes(argv[1], archive)) {
        ToolError("cannot write %s", argv[1]);
        return 1;
    }
    return 0;
}
