// Packing the default pictures into the archive and writing the asset folder.
#include "defaults.h"

#include "assets.h"
#include "chunk_encoder.h"
#include "lettering.h"
#include "meshes.h"
#include "pictures.h"
#include "soundtrack.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// Draws and packs the default pictures, lays their chunks out in the archive, and writes the asset
// folder. A picture goes through DrawDefaultPlanes and PackPlanes, where FitChunk encodes a plane
// and holds it to the length its table entry reserves, and DecodesBack proves the result.
// BuildDefaultArchive loads the typefaces, spreads the pictures over worker threads and places the
// chunks once the threads have finished. WriteDefaultAssets writes the meshes first, then makes
// the music on a thread of its own beside the archive. Failures travel up as false with a message
// in *error.
bool FitChunk(const TextureTableEntry& entry, const char* plane, const std::vector<uint8_t>& data,
              int32_t length, std::vector<uint8_t>* chunk, std::string* error)
{
    *chunk = EncodeChunk(data.data(), data.size());
    if (chunk->size() <= static_cast<size_t>(length))
        return true;
    *error = std::string(entry.slotName) + ": the " + plane + " chunk packs to " +
             std::to_string(chunk->size()) + " bytes, " +
             std::to_string(chunk->size() - static_cast<size_t>(length)) + " over its " +
             std::to_string(length);
    return false;
}

bool DecodesBack(const std::vector<uint8_t>& chunk, const std::vector<uint8_t>& plane)
{
    std::vector<uint8_t> decoded(plane.size());
    uint32_t written = DepackChunk(chunk.data(), chunk.size(), decoded.data(), decoded.size());
    // Both the reported length and the bytes must match; the buffer alone has the right size
    // whatever the decoder did.
    return written == plane.size() && decoded == plane;
}

} // namespace

bool PackPlanes(const TextureTableEntry& entry, const std::vector<uint8_t>& colour,
                const std::vector<uint8_t>& alpha, PackedPicture* packed, std::string* error)
{
    if (!FitChunk(entry, "colour", colour, entry.colourLength, &packed->colour, error))
        return false;
    // Clears what an earlier use may have left. BuildDefaultArchive takes an empty alpha chunk to
    // mean that there is none to place.
    packed->alpha.clear();
    if (entry.kind != TextureKind::Rgb &&
        !FitChunk(entry, "alpha", alpha, entry.alphaLength, &packed->alpha, error))
        return false;
    if (DecodesBack(packed->colour, colour) && (alpha.empty() || DecodesBack(packed->alpha, alpha)))
        return true;
    *error = std::string(entry.slotName) + ": a packed chunk does not decode back to its plane";
    return false;
}

namespace {

void PlaceChunk(std::vector<uint8_t>* archive, int32_t offset, const std::vector<uint8_t>& chunk)
{
    // Does no bounds check: the archive must already have its full size, and FitChunk has held the
    // chunk to its reserved length. Shorter chunks leave the zeros after them as padding.
    std::copy(chunk.begin(), chunk.end(), archive->begin() + offset);
}

struct PackResult {
    PackedPicture packed;
    std::string error;
    bool ok = false;
};

void PackRange(std::vector<PackResult>* results, int first, int step)
{
    // With 8 workers, the first takes pictures 0, 8, 16 and so on, the second 1, 9, 17. No two
    // threads touch the same element and the vector is not resized meanwhile, so no lock is
    // needed.
    for (int i = first; i < kTextureCount; i += step)
        (*results)[i].ok = PackDefaultPicture(i, &(*results)[i].packed, &(*results)[i].error);
}

// Writes beside the target and renames, so an interrupted build never leaves a
// truncated file that looks finished.
bool WriteFile(const std::filesystem::path& path, const void* data, size_t size,
               std::string* error)
{
    std::filesystem::path temporary = path;
    // Appends to the file name itself, giving "data.part"; the / operator would make it a file
    // inside a folder called data.
    temporary += ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after a
    // fwrite that seemed to succeed.
    if (file && std::fclose(file) != 0)
        ok = false;
    std::error_code failure;
    if (ok)
        std::filesystem::rename(temporary, path, failure);
    if (ok && !failure)
        return true;
    // Reuses failure for its own outcome, which is ignored, since the result is already settled.
    std::filesystem::remove(temporary, failure);
    *error = "cannot write " + path.string();
    return false;
}

} // namespace

bool DrawDefaultPlanes(int tableIndex, std::vector<uint8_t>* colour, std::vector<uint8_t>* alpha,
                       std::string* error)
{
    Canvas canvas;
    if (!DrawDefaultPicture(tableIndex, &canvas, error))
        return false;
    StorePlanes(canvas, g_textureTable[tableIndex].kind, colour, alpha);
    return true;
}

bool PackDefaultPicture(int tableIndex, PackedPicture* packed, std::string* error)
{
    std::vector<uint8_t> colour, alpha;
    return DrawDefaultPlanes(tableIndex, &colour, &alpha, error) &&
           PackPlanes(g_textureTable[tableIndex], colour, alpha, packed, error);
}

bool BuildDefaultArchive(std::vector<uint8_t>* archive, std::string* error)
{
    // Has to come before the threads start, because LoadTypefaces fills shared globals without a
    // lock.
    if (!LoadTypefaces(error))
        return false;
    std::vector<PackResult> results(kTextureCount);
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // worker and stops at eight.
    int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back(PackRange, &results, w, workers);
    // The results may be read only after every worker has been joined.
    for (std::thread& thread : threads)
        thread.join();
    archive->assign(kDataFileSize, 0);
    // Goes in table order, so with several failures the message is that of the lowest index,
    // whichever thread finished first.
    for (int i = 0; i < kTextureCount; ++i) {
        if (!results[i].ok) {
            *error = results[i].error;
            return false;
        }
        PlaceChunk(archive, g_textureTable[i].colourOffset, results[i].packed.colour);
        if (!results[i].packed.alpha.empty())
            PlaceChunk(archive, g_textureTable[i].alphaOffset, results[i].packed.alpha);
    }
    return true;
}

bool WriteDefaultAssets(const std::string& folder, std::string* error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        *error = "cannot create the folder " + folder + ": " + failure.message();
        return false;
    }
    for (int number = 1; number <= kDefaultMeshCount; ++number) {
        std::string text = DefaultMeshText(number);
        if (!WriteFile(std::filesystem::path(folder) / DefaultMeshFileName(number), text.data(),
                       text.size(), error))
            return false;
    }
    // The music takes longest, so it is made while the pictures are packed.
    std::string musicPath = (std::filesystem::path(folder) / kDefaultMusicFileName).string();
    // Separate from *error, because the archive may write its message there while the music thread
    // is still running.
    std::string musicError;
    bool musicOk = false;
    // The thread holds references to these locals, so musicOk and musicError must not be read
    // before the join.
    std::thread music([&] { musicOk = WriteDefaultSoundtrack(musicPath.c_str(), &musicError); });
    std::vector<uint8_t> archive;
    bool archiveOk = BuildDefaultArchive(&archive, error) &&
                     WriteFile(std::filesystem::path(folder) / kDataFileName, archive.data(),
                               archive.size(), error);
    // Joins even when the archive failed: destroying a thread that is still joinable ends the
    // program. If both fail, the archive's message is the one kept.
    music.join();
    if (archiveOk && !musicOk)
        *error = musicError;
    return archiveOk && musicOk;
}
