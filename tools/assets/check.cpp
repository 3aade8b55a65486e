// vorlak-assets check DIR: validates "data", "1.ase" ... "6.ase" and "qnd.mp3".
#include "asset_tool.h"
#include "mp3.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr uint64_t kLastCueBytes = 4500ull * 10000; // music position of the show's last cue
constexpr int kFaultLinesPerFile = 12;              // a broken file does not flood the report

struct FileReport {
    std::string name;
    int faults = 0;
};

void Fault(FileReport& report, const char* format, ...)
{
    if (report.faults++ == kFaultLinesPerFile) {
        std::printf("  %s: further faults not listed\n", report.name.c_str());
        return;
    }
    if (report.faults > kFaultLinesPerFile)
        return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::printf("  %s: %s\n", report.name.c_str(), message);
}

// The file's line: its summary when sound, else its count of faults (listed above it).
int Conclude(const FileReport& report, const std::string& summary)
{
    if (report.faults == 0)
        std::printf("%s: ok, %s\n", report.name.c_str(), summary.c_str());
    else
        std::printf("%s: %d fault%s\n", report.name.c_str(), report.faults, report.faults == 1 ? "" : "s");
    std::fflush(stdout);
    return report.faults;
}

void CheckChunk(FileReport& report, const std::vector<uint8_t>& archive, const ArchiveChunk& chunk,
                int number)
{
    const TextureTableEntry& entry = g_textureTable[chunk.texture];
    char where[160];
    std::snprintf(where, sizeof where, "chunk %d of %d (%s %s, offset %d, %d bytes)", number, kChunkCount,
                  entry.slotName, PlaneName(chunk.alpha), chunk.offset, chunk.length);
    if (static_cast<size_t>(chunk.offset) + chunk.length > archive.size()) {
        Fault(report, "%s lies past the end of the file", where);
        return;
    }
    std::vector<uint8_t> plane;
    uint32_t written = DecodeArchiveChunk(archive, chunk, plane);
    if (written == 0)
        Fault(report, "%s does not decode within its length (malformed stream, or more than %zu bytes); expected %zu bytes",
              where, chunk.planeSize * 2, chunk.planeSize);
    else if (written != chunk.planeSize)
        Fault(report, "%s decodes to %u bytes, expected %zu", where, written, chunk.planeSize);
}

int CheckArchive(const std::string& folder)
{
    FileReport report{kDataFileName};
    std::vector<uint8_t> archive;
    if (!ReadFileBytes(JoinPath(folder, kDataFileName), archive)) {
        Fault(report, "missing or unreadable");
        return Conclude(report, "");
    }
    if (archive.size() != static_cast<size_t>(kDataFileSize))
        Fault(report, "is %zu bytes, expected %d", archive.size(), kDataFileSize);
    std::vector<ArchiveChunk> chunks = ArchiveChunks();
    for (size_t i = 0; i < chunks.size(); ++i) {
        CheckChunk(report, archive, chunks[i], static_cast<int>(i + 1));
        ToolProgress("checking data", static_cast<int>(i + 1), kChunkCount);
    }
    return Conclude(report, std::to_string(archive.size()) + " bytes, all " + std::to_string(kChunkCount) +
                                " chunks decode to their plane sizes");
}

// Face corners outside the vertex count, as the reader sees them: the last count a
// file declares holds for every record, and a record whose own index lies past the
// face count is not stored. The reader drops such a face silently, which would leave
// a hole in the show's mesh.
void CheckFaceIndices(FileReport& report, std::string text, const Mesh& mesh)
{
    // "*MESH_FACE 0: A: 1 B: 2 C: 3" and "*MESH_TFACE 0 1 2 3" read alike without colons.
    for (char& c : text)
        if (c == ':')
            c = ' ';
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        bool texture = token == "*MESH_TFACE";
        if (token != "*MESH_FACE" && !texture)
            continue;
        long long face = 0, value = 0;
        long long count = texture ? mesh.texVertexCount : mesh.vertexCount;
        std::string label;
        bool read = in >> face && face >= 0 && face < mesh.faceCount;
        for (int corner = 0; read && corner < 3; ++corner) {
            read = (texture || in >> label) && in >> value;
            if (read && (value < 0 || value >= count)) {
                Fault(report, "%s %lld: corner %c is %lld, outside the %lld %s", texture ? "texture face" : "face",
                      face, "ABC"[corner], value, count, texture ? "texture vertices" : "vertices");
                break;
            }
        }
        in.clear();
    }
}

int CheckMesh(const std::string& folder, int number)
{
    FileReport report{std::to_string(number) + ".ase"};
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(JoinPath(folder, report.name), bytes)) {
        Fault(report, "missing or unreadable");
        return Conclude(report, "");
    }
    std::string text(bytes.begin(), bytes.end());
    Mesh mesh{};
    if (!LoadAseMeshFromMemory(text.data(), text.size(), &mesh, 1.0f)) {
        Fault(report, "does not load: no mesh, or counts it cannot hold");
        return Conclude(report, "");
    }
    if (!mesh.texCoords)
        Fault(report, "has no texture vertices, which the show's display lists need");
    CheckFaceIndices(report, text, mesh);
    char summary[200];
    std::snprintf(summary, sizeof summary, "%d vertices, %d faces, %d texture vertices, %d texture faces, %s",
                  mesh.vertexCount, mesh.faceCount, mesh.texVertexCount, mesh.texFaceCount,
                  mesh.hasNormals ? "normals" : "no normals");
    FreeMesh(&mesh);
    return Conclude(report, summary);
}

const char* Mp3ErrorText(Mp3Error error)
{
    switch (error) {
    case kMp3ErrorFileOpen:
        return "missing or unreadable";
    case kMp3ErrorFormat:
        return "is not an MP3 file (no MPEG audio frame found)";
    default:
        return "cannot be decoded (out of memory)";
    }
}

int CheckMusic(const std::string& folder)
{
    FileReport report{"qnd.mp3"};
    Mp3Error error = kMp3Ok;
    Mp3Stream* stream = Mp3Open(JoinPath(folder, report.name).c_str(), &error);
    if (!stream) {
        Fault(report, "%s", Mp3ErrorText(error));
        return Conclude(report, "");
    }
    int64_t expectedFrames = Mp3LengthFrames(stream);
    uint64_t expectedBytes = expectedFrames > 0 ? static_cast<uint64_t>(expectedFrames) * Mp3FrameBytes(stream) : 0;
    std::vector<uint8_t> buffer(1 << 18);
    uint64_t decoded = 0;
    while (size_t count = Mp3Read(stream, buffer.data(), buffer.size())) {
        decoded += count;
        if (expectedBytes > decoded)
            ToolProgress("decoding qnd.mp3 (MB)", static_cast<int>(decoded >> 20), static_cast<int>(expectedBytes >> 20));
    }
    double byteRate = Mp3ByteRate(stream);
    char summary[300];
    double seconds = decoded / byteRate, lastCue = kLastCueBytes / byteRate;
    int length = std::snprintf(summary, sizeof summary, "%.1f s, %d Hz, %d channel%s; ", seconds,
                               Mp3SampleRate(stream), Mp3Channels(stream), Mp3Channels(stream) == 1 ? "" : "s");
    if (decoded > kLastCueBytes)
        std::snprintf(summary + length, sizeof summary - length, "lasts past the show's last cue at %.1f s", lastCue);
    else
        std::snprintf(summary + length, sizeof summary - length,
                      "ends %.1f s before the show's last cue at %.1f s (the show runs on in silence)",
                      lastCue - seconds, lastCue);
    if (decoded == 0)
        Fault(report, "decodes to no audio");
    Mp3Close(stream);
    return Conclude(report, summary);
}

} // namespace

int RunCheck(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::printf("usage: vorlak-assets check DIR\n"
                    "Validates the show's files in DIR: \"data\" (its size, and every one of its %d chunks\n"
                    "decoding within its length to its plane size), \"1.ase\" ... \"6.ase\" (they load, and\n"
                    "every face corner lies within the vertex count) and \"qnd.mp3\" (it decodes; its\n"
                    "length, rate and channels, and whether it lasts past the show's last cue).\n"
                    "Prints one line per file and one per fault; exits with 1 on any fault.\n",
                    kChunkCount);
        return 0;
    }
    if (argc != 1) {
        ToolError("check takes one folder: vorlak-assets check DIR");
        return 2;
    }
    std::string folder = argv[0];
    int faults = CheckArchive(folder);
    for (int number = 1; number <= 6; ++number)
        faults += CheckMesh(folder, number);
    faults += CheckMusic(folder);
    if (faults > 0)
        ToolError("%d fault%s in %s", faults, faults == 1 ? "" : "s", folder.c_str());
    return faults > 0 ? 1 : 0;
}
