// Helpers of vorlak-assets: reporting, files, the archive's chunks, and conversion
// between stored planes and pictures as the show displays them.
#include "asset_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Gives the commands their shared ground: messages and a progress line on stderr, whole-file
// reading and writing, the archive's chunk list, and the mapping between stored planes and
// pictures. Unpacking goes from ArchiveChunks through DecodeArchiveChunk to PlanesToPicture;
// packing starts with PictureToPlanes and uses the same chunk list to place the results. The flag
// below is shared by the reporting functions, so that a message first ends a half-drawn progress
// line. It has no lock of its own: threads that report progress must take turns, as EncodePlanes
// arranges with its mutex.
bool g_progressDrawn; // a progress line stands unfinished on the terminal

} // namespace

void ToolError(const char* format, ...)
{
    // Without this the message would be appended to the progress text on the same terminal line.
    ToolProgressDone();
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    // A message longer than 1023 characters is cut there, so a very long path can lose its end but
    // cannot overrun the buffer.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "vorlak-assets: %s\n", message);
}

void ToolProgress(const char* step, int done, int total)
{
    // Redirected output gets no progress at all, which keeps carriage returns and escape codes out
    // of log files.
    if (!isatty(STDERR_FILENO))
        return;
    // The carriage return goes back to the start of the line and the escape code erases what is
    // right of the new text, so a shorter step leaves no tail of a longer one.
    std::fprintf(stderr, "\r%s %d/%d\033[K", step, done, total);
    std::fflush(stderr);
    g_progressDrawn = true;
}

void ToolProgressDone()
{
    if (!g_progressDrawn)
        return;
    std::fputc('\n', stderr);
    g_progressDrawn = false;
}

bool WantsHelp(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

const char* UnknownOption(int argc, char** argv, std::initializer_list<const char*> known)
{
    for (int i = 0; i < argc; ++i) {
        // A word is taken as an option by its first character alone, so a folder named -x has to
        // be given as ./-x, and a bare "--" counts as unknown too. An empty word passes as a plain
        // argument.
        if (argv[i][0] != '-' || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            continue;
        bool listed = false;
        for (const char* name : known)
            listed = listed || std::strcmp(argv[i], name) == 0;
        if (!listed)
            return argv[i];
    }
    return nullptr;
}

int UsageError(const char* usage, const char* format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    ToolProgressDone();
    std::fprintf(stderr, "vorlak-assets: %s\n%s", message, usage);
    return 2;
}

bool IsFolderOrSaySo(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    // The error_code overloads report through their argument instead of throwing, so a path that
    // cannot be examined still ends in a message.
    ToolError("%s: %s", path.c_str(), std::filesystem::exists(path, error) ? "not a folder" : "no such folder");
    return false;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    // After a failure bytes holds what was read up to then.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Opening with "wb" empties an existing file at once, so a write that fails later does not
    // leave the old content behind.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here. fclose
    // stands first in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

bool MakeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    return std::filesystem::is_directory(path, error);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

std::vector<ArchiveChunk> ArchiveChunks()
{
    std::vector<ArchiveChunk> chunks;
    for (int t = 0; t < kTextureCount; ++t) {
        const TextureTableEntry& entry = g_textureTable[t];
        // A 256 x 256 texture has 65536 pixels: its colour plane is 196608 bytes and its alpha
        // plane, if it has one, 65536.
        size_t pixels = static_cast<size_t>(entry.width) * entry.height;
        chunks.push_back({t, false, entry.colourOffset, entry.colourLength, pixels * 3});
        if (entry.kind != TextureKind::Rgb)
            chunks.push_back({t, true, entry.alphaOffset, entry.alphaLength, pixels});
    }
    std::sort(chunks.begin(), chunks.end(),
              [](const ArchiveChunk& a, const ArchiveChunk& b) { return a.offset < b.offset; });
    return chunks;
}

const char* PlaneName(bool alpha)
{
    return alpha ? "alpha" : "colour";
}

uint32_t DecodeArchiveChunk(const std::vector<uint8_t>& archive, const ArchiveChunk& chunk,
                            std::vector<uint8_t>& plane)
{
    plane.resize(chunk.planeSize * 2);
    uint32_t written = DepackChunk(archive.data() + chunk.offset, static_cast<size_t>(chunk.length),
                                   plane.data(), plane.size());
    // A decoder result of 0 leaves plane empty, so callers compare the returned count with
    // planeSize before they use the bytes.
    plane.resize(written);
    return written;
}

int PictureChannels(const TextureTableEntry& entry)
{
    return entry.kind == TextureKind::Rgb ? 3 : 4;
}

namespace {

bool IsKey(const TextureTableEntry& entry, const uint8_t* rgb)
{
    // The key is pure green (0, 255, 0) for GreenKey and white (255, 255, 255) for other kinds.
    // The match is exact: (0, 254, 0) is an ordinary colour. Callers ask this just for
    // four-channel textures.
    uint8_t red = entry.kind == TextureKind::GreenKey ? 0 : 255;
    uint8_t blue = red;
    return rgb[0] == red && rgb[1] == 255 && rgb[2] == blue;
}

// The stored row shown as a picture's row: keyed textures are uploaded in stored order,
// the first row at t = 0, which the show draws at the bottom; the opaque one is
// uploaded reversed, so its first stored row is shown at the top.
int StoredRow(const TextureTableEntry& entry, int pictureRow)
{
    // In a keyed texture of height 256, picture row 0 is stored row 255. The mapping is its own
    // inverse, so both conversions below use it unchanged.
    return entry.kind == TextureKind::Rgb ? pictureRow : entry.height - 1 - pictureRow;
}

} // namespace

void PlanesToPicture(const TextureTableEntry& entry, const std::vector<uint8_t>& colour,
                     const std::vector<uint8_t>& alpha, std::vector<uint8_t>& picture)
{
    int channels = PictureChannels(entry);
    picture.resize(static_cast<size_t>(entry.width) * entry.height * channels);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            // The planes are indexed without a size check, so they must be full: three bytes a
            // pixel for colour and, for keyed textures, one for alpha. DecodeTexture establishes
            // this for unpack.
            size_t stored = static_cast<size_t>(StoredRow(entry, y)) * entry.width + x;
            uint8_t* out = &picture[(static_cast<size_t>(y) * entry.width + x) * channels];
            std::memcpy(out, &colour[stored * 3], 3);
            if (channels == 4)
                out[3] = IsKey(entry, out) ? 0 : alpha[stored];
        }
}

void PictureToPlanes(const TextureTableEntry& entry, const std::vector<uint8_t>& picture,
                     std::vector<uint8_t>& colour, std::vector<uint8_t>& alpha)
{
    int channels = PictureChannels(entry);
    size_t pixels = static_cast<size_t>(entry.width) * entry.height;
    colour.resize(pixels * 3);
    // The opaque texture gets an empty alpha plane, which matches ArchiveChunks listing no alpha
    // chunk for it.
    alpha.resize(channels == 4 ? pixels : 0);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            size_t stored = static_cast<size_t>(StoredRow(entry, y)) * entry.width + x;
            const uint8_t* in = &picture[(static_cast<size_t>(y) * entry.width + x) * channels];
            // The colour is stored even where alpha becomes 0; the key is recognised by colour, so
            // changing it here would change what the next unpack shows.
            std::memcpy(&colour[stored * 3], in, 3);
            if (channels == 4)
                alpha[stored] = IsKey(entry, in) ? 0 : in[3];
        }
}
