// The asset folder check: "data", "1.ase" ... "6.ase" and "qnd.mp3", fault by fault.
#include "asset_check.h"

#include "asset_tool.h"
#include "mp3.h"
#include "show_timeline.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// Checks the show's asset files one by one and gathers what is wrong with each in an
// AssetFileReport. Each file's check gets the bytes or a decoder stream, returns early when a
// fault leaves nothing more to examine, and otherwise hands the content to helpers that record
// faults through Fault. A summary is written only when the report has no fault, so a caller finds
// either faults or a summary. CheckAssetFolder joins the reports in a fixed order, and the
// functions after it count or print them.
constexpr uint64_t kLastCueBytes = uint64_t{kShowEndCue} * kMusicUnitBytes; // music position of the show's last cue

// Takes printf-style arguments and cuts the text to 511 characters. The text is kept only while
// the list is short enough, but the count goes on, so faultCount may exceed faults.size().
void Fault(AssetFileReport& report, const char* format, ...)
{
    // The increment happens before the return, so an unlisted fault still counts. With a limit of
    // 3, the first three faults see 0, 1 and 2 and are stored; the fourth sees 3 and is only
    // counted.
    if (report.faultCount++ >= kAssetFaultsListed)
        return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    report.faults.push_back(message);
}

// The whole file, or a fault saying why it cannot be had: missing, a folder, unreadable.
bool ReadAssetFile(AssetFileReport& report, const std::string& folder, std::string& bytes)
{
    const std::string path = JoinPath(folder, report.name);
    std::error_code error;
    // The overload with an error_code does not throw, and one lookup answers both questions below.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        Fault(report, "is missing");
        return false;
    }
    // Asked before fopen, because on POSIX systems a folder can be opened for reading and fails
    // only at the first read.
    if (std::filesystem::is_directory(status)) {
        Fault(report, "is a folder, not a file");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Fault(report, "cannot be read: %s", std::strerror(errno));
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool failed = std::ferror(file);
    // Saved before fclose, which may change errno.
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        Fault(report, "cannot be read: %s", std::strerror(reason));
        return false;
    }
    return true;
}

// The range is tested first and a chunk outside the archive is never decoded. The number is used
// only in the fault text and counts from 1.
void CheckChunk(AssetFileReport& report, const std::vector<uint8_t>& archive, const ArchiveChunk& chunk,
                int number)
{
    const TextureTableEntry& entry = g_textureTable[chunk.texture];
    char where[160];
    std::snprintf(where, sizeof where, "chunk %d of %d (%s %s, offset %d, %d bytes)", number, kChunkCount,
                  entry.slotName, PlaneName(chunk.alpha), chunk.offset, chunk.length);
    // Widened before the addition, so the sum is not made in int. A chunk may end exactly at the
    // end of the file: offset 100 and length 50 pass in 150 bytes.
    if (static_cast<size_t>(chunk.offset) + chunk.length > archive.size()) {
        Fault(report, "%s lies past the end of the file", where);
        return;
    }
    std::vector<uint8_t> plane;
    // A result of 0 is taken as a failed decode, any other size than the plane's as a wrong one.
    // For a plane of 16384 bytes, 16000 written gives the second fault.
    const uint32_t written = DecodeArchiveChunk(archive, chunk, plane);
    if (written == 0)
        Fault(report, "%s does not decode within its length (malformed stream, or more than %zu bytes); expected %zu bytes",
              where, chunk.planeSize * 2, chunk.planeSize);
    else if (written != chunk.planeSize)
        Fault(report, "%s decodes to %u bytes, expected %zu", where, written, chunk.planeSize);
}

// Face corners outside the vertex count, as the reader sees them: the last count a
// file declares holds for every record, and a record whose own index lies past the
// face count is not stored. The reader drops such a face silently, which would leave
// a hole in the show's mesh.
void CheckFaceIndices(AssetFileReport& report, std::string text, const Mesh& mesh)
{
    // "*MESH_FACE 0: A: 1 B: 2 C: 3" and "*MESH_TFACE 0 1 2 3" read alike without colons.
    std::replace(text.begin(), text.end(), ':', ' ');
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const bool texture = token == "*MESH_TFACE";
        if (token != "*MESH_FACE" && !texture)
            continue;
        // The face's own index is held against faceCount for texture faces too; only the limit for
        // the corners depends on the kind of record.
        long long face = 0, value = 0;
        const long long count = texture ? mesh.texVertexCount : mesh.vertexCount;
        std::string label;
        // A record whose index is unreadable or out of range is passed over without a fault.
        bool read = in >> face && face >= 0 && face < mesh.faceCount;
        for (int corner = 0; read && corner < 3; ++corner) {
            // A face record has a label before each corner, which is read and dropped: "0 A 1 B 2
            // C 3". A texture face has none, so the short circuit skips that read.
            read = (texture || in >> label) && in >> value;
            // Indices start at 0, so with 8 vertices a corner of 8 is already outside. The break
            // then limits a face to one fault, for its first bad corner.
            if (read && (value < 0 || value >= count)) {
                Fault(report, "%s %lld: corner %c is %lld, outside the %lld %s", texture ? "texture face" : "face",
                      face, "ABC"[corner], value, count, texture ? "texture vertices" : "vertices");
                break;
            }
        }
        // A failed read leaves the stream in a failed state, which would end the outer loop and
        // hide the faces after it. Clearing it lets the search go on from the next word.
        in.clear();
    }
}

// Whether any whitespace-separated word of the text is a mesh record's keyword.
bool HoldsMeshRecords(const std::string& text)
{
    // Only the start of the word is tested, so "*MESH_VERTEX" counts while "X*MESH" does not.
    for (size_t at = text.find("*MESH"); at != std::string::npos; at = text.find("*MESH", at + 1)) {
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])))
            return true;
    }
    return false;
}

// CheckRecordsAgainstCounts lets an empty list pass, as 0 of 0 records are present, so a mesh with
// nothing in it has to be caught here. Both faults can be reported together.
void CheckMeshContents(AssetFileReport& report, const Mesh& mesh)
{
    if (mesh.vertexCount == 0)
        Fault(report, "has no vertices (no *MESH_NUMVERTEX above 0)");
    if (mesh.faceCount == 0)
        Fault(report, "has no faces (no *MESH_NUMFACES above 0)");
}

// Counts that promise more records than the file gives (a file cut short, records
// lost): the reader leaves the missing ones zero, and the show draws them so. One
// fault per count, at the line that declares it.
void CheckRecordsAgainstCounts(AssetFileReport& report, const std::string& text, const MeshRecordTally& tally)
{
    struct Kind {
        const char* countKeyword;
        const char* recordKeyword;
        const char* one;
        const char* many;
    };
    // The order must be that of the tally's arrays, since one index k picks the entry here, the
    // given records and the count's offset.
    static const Kind kinds[kMeshRecordKinds] = {
        {"*MESH_NUMVERTEX", "*MESH_VERTEX", "vertex", "vertices"},
        {"*MESH_NUMFACES", "*MESH_FACE", "face", "faces"},
        {"*MESH_NUMTVERTEX", "*MESH_TVERT", "texture vertex", "texture vertices"},
    };
    for (int k = 0; k < kMeshRecordKinds; ++k) {
        const std::vector<bool>& given = tally.given[k];
        const size_t count = given.size();
        const size_t present = static_cast<size_t>(std::count(given.begin(), given.end(), true));
        if (present == count)
            continue;
        // Some entry is false once the counts differ, so the search finds one. The number it gives
        // starts at 0, as in the records.
        const size_t firstMissing = static_cast<size_t>(std::find(given.begin(), given.end(), false) - given.begin());
        const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(tally.countOffset[k]), '\n');
        const Kind& kind = kinds[k];
        // If 8 vertices are declared and 3 and 5 are lost, the fault reads "says 8 vertices, but
        // only 6 have a *MESH_VERTEX record (the first without is vertex 3)".
        char havingRecords[40] = "not one has";
        if (present > 0)
            std::snprintf(havingRecords, sizeof havingRecords, "only %zu %s", present, present == 1 ? "has" : "have");
        Fault(report, "line %ld: %s says %zu %s, but %s a %s record (the first without is %s %zu)", line,
              kind.countKeyword, count, count == 1 ? kind.one : kind.many, havingRecords, kind.recordKeyword, kind.one,
              firstMissing);
    }
}

// Codes without a case of their own get the out-of-memory text.
const char* Mp3ErrorText(Mp3Error error)
{
    switch (error) {
    case kMp3ErrorFileOpen:
        return "cannot be opened";
    case kMp3ErrorFormat:
        return "is not an MP3 file (no MPEG audio frame found)";
    default:
        return "cannot be decoded (out of memory)";
    }
}

// Decodes the whole stream; the count of bytes of PCM it gave. Progress is told in
// megabytes, for music of one or more.
uint64_t DecodeAll(Mp3Stream* stream, const AssetCheckProgress& progress)
{
    const int64_t expectedFrames = Mp3LengthFrames(stream);
    // An unknown or zero length gives 0 here, which also turns off the progress calls below.
    const uint64_t expectedBytes = expectedFrames > 0 ? static_cast<uint64_t>(expectedFrames) * Mp3FrameBytes(stream) : 0;
    const int totalMegabytes = static_cast<int>(expectedBytes >> 20);
    const char* step = "decoding qnd.mp3 (MB)";
    std::vector<uint8_t> buffer(1 << 18);
    uint64_t decoded = 0;
    int shown = -1;
    while (size_t count = Mp3Read(stream, buffer.data(), buffer.size())) {
        decoded += count;
        const int megabytes = static_cast<int>(decoded >> 20);
        // A buffer holds a quarter of a megabyte, so several reads can fall in the same one; shown
        // keeps it from being told twice. The last step is left to the call after the loop: with
        // 3.7 MB expected, the loop tells 0, 1 and 2 of 3.
        if (progress && megabytes != shown && megabytes < totalMegabytes)
            progress(step, shown = megabytes, totalMegabytes);
    }
    // Uses the decoded size for both numbers, so progress ends complete even if the length was
    // misjudged: 5 MB expected and 4.2 MB decoded ends as 4 of 4.
    if (progress && totalMegabytes > 0)
        progress(step, static_cast<int>(decoded >> 20), static_cast<int>(decoded >> 20));
    return decoded;
}

// Music that ends early is told in the summary and is no fault. Times come from bytes divided by
// the byte rate: 17640000 bytes at 176400 bytes a second are 100.0 s.
std::string MusicSummary(Mp3Stream* stream, uint64_t decoded)
{
    const double byteRate = Mp3ByteRate(stream);
    const double seconds = decoded / byteRate, lastCue = kLastCueBytes / byteRate;
    char summary[300];
    // The returned length is where the second half of the sentence is appended.
    const int length = std::snprintf(summary, sizeof summary, "%.1f s, %d Hz, %d channel%s; ", seconds,
                                     Mp3SampleRate(stream), Mp3Channels(stream), Mp3Channels(stream) == 1 ? "" : "s");
    if (decoded > kLastCueBytes)
        std::snprintf(summary + length, sizeof summary - length, "lasts past the show's last cue at %.1f s", lastCue);
    else
        std::snprintf(summary + length, sizeof summary - length,
                      "ends %.1f s before the show's last cue at %.1f s (the show runs on in silence)",
                      lastCue - seconds, lastCue);
    return summary;
}

} // namespace

// A wrong file size does not end the check: the chunks are still tried, so the report also shows
// which of them suffer. An empty file stops at once, as otherwise the chunks would fault one after
// another.
AssetFileReport CheckArchiveFile(const std::string& folder, const AssetCheckProgress& progress)
{
    AssetFileReport report;
    report.name = kDataFileName;
    std::string bytes;
    if (!ReadAssetFile(report, folder, bytes))
        return report;
    if (bytes.empty()) {
        Fault(report, "is empty");
        return report;
    }
    const std::vector<uint8_t> archive(bytes.begin(), bytes.end());
    if (archive.size() != static_cast<size_t>(kDataFileSize))
        Fault(report, "is %zu bytes, expected %d", archive.size(), kDataFileSize);
    const std::vector<ArchiveChunk> chunks = ArchiveChunks();
    for (size_t i = 0; i < chunks.size(); ++i) {
        CheckChunk(report, archive, chunks[i], static_cast<int>(i + 1));
        if (progress)
            progress("checking data", static_cast<int>(i + 1), kChunkCount);
    }
    if (report.faultCount == 0)
        report.summary = std::to_string(archive.size()) + " bytes, all " + std::to_string(kChunkCount) +
                         " chunks decode to their plane sizes";
    return report;
}

// The tests go from coarse to fine, so a blank file or one of another format gets one plain fault
// instead of a series about missing vertices and faces.
AssetFileReport CheckMeshFile(const std::string& folder, int number)
{
    AssetFileReport report;
    report.name = std::to_string(number) + ".ase";
    std::string text;
    if (!ReadAssetFile(report, folder, text))
        return report;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        Fault(report, "is empty");
        return report;
    }
    if (!HoldsMeshRecords(text)) {
        Fault(report, "holds no mesh records (*MESH_VERTEX, *MESH_FACE, ...): it is not an ASE mesh");
        return report;
    }
    Mesh mesh{};
    MeshRecordTally tally{};
    if (!LoadAseMeshFromMemory(text.data(), text.size(), &mesh, 1.0f, &tally)) {
        Fault(report, "does not load: it declares more vertices or faces than it can hold");
        return report;
    }
    CheckMeshContents(report, mesh);
    CheckRecordsAgainstCounts(report, text, tally);
    CheckFaceIndices(report, text, mesh);
    // Formatted before FreeMesh, while the mesh still holds its counts, and used only if no check
    // found a fault.
    char summary[200];
    std::snprintf(summary, sizeof summary, "%d vertices, %d faces, %d texture vertices, %d texture faces, %s",
                  mesh.vertexCount, mesh.faceCount, mesh.texVertexCount, mesh.texFaceCount,
                  mesh.hasNormals ? "normals" : "no normals");
    FreeMesh(&mesh);
    if (report.faultCount == 0)
        report.summary = summary;
    return report;
}

// The decoder opens the file by its path, so ReadAssetFile is not used and the missing file and
// the folder are told apart here.
AssetFileReport CheckMusicFile(const std::string& folder, const AssetCheckProgress& progress)
{
    AssetFileReport report;
    report.name = "qnd.mp3";
    const std::string path = JoinPath(folder, report.name);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        Fault(report, "is missing");
        return report;
    }
    if (std::filesystem::is_directory(path, error)) {
        Fault(report, "is a folder, not a file");
        return report;
    }
    Mp3Error openError = kMp3Ok;
    Mp3Stream* stream = Mp3Open(path.c_str(), &openError);
    if (!stream) {
        Fault(report, "%s", Mp3ErrorText(openError));
        return report;
    }
    const uint64_t decoded = DecodeAll(stream, progress);
    if (decoded == 0)
        Fault(report, "decodes to no audio");
    else
        report.summary = MusicSummary(stream, decoded);
    Mp3Close(stream);
    return report;
}

// The reports come in the order data, 1.ase to 6.ase, qnd.mp3: eight with music, seven without,
// which spares decoding the whole track.
std::vector<AssetFileReport> CheckAssetFolder(const std::string& folder, bool music,
                                              const AssetCheckProgress& progress)
{
    std::vector<AssetFileReport> reports;
    reports.push_back(CheckArchiveFile(folder, progress));
    for (int number = 1; number <= 6; ++number)
        reports.push_back(CheckMeshFile(folder, number));
    if (music)
        reports.push_back(CheckMusicFile(folder, progress));
    return reports;
}

// Adds up faultCount and not the listed texts, so faults beyond the listing limit are included.
int CountAssetFaults(const std::vector<AssetFileReport>& reports)
{
    int faults = 0;
    for (const AssetFileReport& report : reports)
        faults += report.faultCount;
    return faults;
}

// Checks the music too, so a call decodes the whole track. Returns the total number of faults, 0
// if there are none, and leaves it to the caller what to do about them.
int WarnAboutAssetFaults(const char* program, const std::string& folder)
{
    const std::vector<AssetFileReport> reports = CheckAssetFolder(folder, true);
    for (const AssetFileReport& report : reports) {
        const std::string path = JoinPath(folder, report.name);
        for (const std::string& fault : report.faults)
            std::fprintf(stderr, "%s: warning: %s: %s\n", program, path.c_str(), fault.c_str());
        // Tells the full number only when the list was cut: with 5 faults and 3 listed, three
        // warnings are followed by "5 faults in all".
        if (report.faultCount > static_cast<int>(report.faults.size()))
            std::fprintf(stderr, "%s: warning: %s: %d faults in all\n", program, path.c_str(), report.faultCount);
    }
    std::fflush(stderr);
    return CountAssetFaults(reports);
}
