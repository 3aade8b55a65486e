// The ASE mesh reader: two passes of keyword tokens over the file held in memory,
// with the token, line and number rules of formatted stream input.
#include "assets.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMaxTokenLength = 255; // the reader's 256-byte token buffer
constexpr size_t kMaxLineRead = 254;    // one line read into that buffer
constexpr uint32_t kUnsetCorner = 0xFFFFFFFFu;

struct AseText {
    const char* at;
    const char* end;
};

// Result of one conversion or literal, as formatted input sees it.
enum class Scan { Ok, Mismatch, End };

// The counts of the first pass, wide enough to hold any number the file writes.
struct MeshCounts {
    int64_t vertexCount;
    int64_t faceCount;
    int64_t texFaceCount;
    int64_t texVertexCount;
    int32_t hasNormals;
};

struct MeshScratch {
    TexCoord* texVertices; // by texture-vertex index
    Face* texFaces;        // by face index; kUnsetCorner where no record set a corner
};

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline void SkipSpace(AseText& text)
{
    while (text.at != text.end && IsSpace(*text.at))
        ++text.at;
}

// The next run of non-space characters; false at the end of the text.
inline bool ReadToken(AseText& text, std::string_view* token)
{
    SkipSpace(text);
    if (text.at == text.end)
        return false;
    const char* start = text.at;
    while (text.at != text.end && !IsSpace(*text.at))
        ++text.at;
    *token = std::string_view(start, static_cast<size_t>(text.at - start));
    return true;
}

// Discards the rest of the line: at most 254 characters, up to and including '\n'.
inline void DiscardLine(AseText& text)
{
    size_t room = std::min(kMaxLineRead, static_cast<size_t>(text.end - text.at));
    const void* newline = std::memchr(text.at, '\n', room);
    text.at = newline ? static_cast<const char*>(newline) + 1 : text.at + room;
}

// Steps over one optional sign; false when a second sign follows, which no number
// may carry.
inline bool SkipSign(const char** start, const char* end)
{
    if (**start == '+' || **start == '-')
        ++*start;
    return *start == end || (**start != '+' && **start != '-');
}

// A decimal integer after optional space, saturated to the 64-bit range.
Scan ReadInteger(AseText& text, int64_t* value)
{
    SkipSpace(text);
    if (text.at == text.end)
        return Scan::End;
    const char* start = text.at;
    bool negative = *start == '-';
    if (!SkipSign(&start, text.end))
        return Scan::Mismatch;
    int64_t magnitude = 0;
    std::from_chars_result parsed = std::from_chars(start, text.end, magnitude);
    if (parsed.ptr == start)
        return start == text.end ? Scan::End : Scan::Mismatch;
    if (parsed.ec == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<int64_t>::max();
    text.at = parsed.ptr;
    *value = negative ? -magnitude : magnitude;
    return Scan::Ok;
}

// Numbers too large or too small for a float become infinity or zero, as strtof
// makes them.
float OutOfRangeFloat(const char* start, const char* end)
{
    std::string digits(start, end);
    return std::strtof(digits.c_str(), nullptr);
}

// A decimal floating-point number after optional space.
Scan ReadFloat(AseText& text, float* value)
{
    SkipSpace(text);
    if (text.at == text.end)
        return Scan::End;
    const char* start = text.at;
    bool negative = *start == '-';
    if (!SkipSign(&start, text.end))
        return Scan::Mismatch;
    float magnitude = 0;
    std::from_chars_result parsed = std::from_chars(start, text.end, magnitude);
    if (parsed.ptr == start)
        return start == text.end ? Scan::End : Scan::Mismatch;
    if (parsed.ec == std::errc::result_out_of_range)
        magnitude = OutOfRangeFloat(start, parsed.ptr);
    text.at = parsed.ptr;
    *value = negative ? -magnitude : magnitude;
    return Scan::Ok;
}

// One literal character of a record format, with no space skipped before it.
inline Scan MatchChar(AseText& text, char expected)
{
    if (text.at == text.end)
        return Scan::End;
    if (*text.at != expected)
        return Scan::Mismatch;
    ++text.at;
    return Scan::Ok;
}

// A literal "X:" after optional space, as in the face record's corner labels.
inline Scan MatchLabel(AseText& text, char label)
{
    SkipSpace(text);
    Scan result = MatchChar(text, label);
    return result == Scan::Ok ? MatchChar(text, ':') : result;
}

// Reads up to count floats; returns how many were read, or -1 when the text ended
// before the record was complete.
int ReadFloats(AseText& text, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        Scan result = ReadFloat(text, &values[i]);
        if (result == Scan::End)
            return -1;
        if (result == Scan::Mismatch)
            return i;
    }
    return count;
}

// Reads up to three integers, each after the label given for it (0 for none); returns
// how many were read, or -1 when the text ended first.
int ReadCorners(AseText& text, const char* labels, int64_t* corners)
{
    for (int i = 0; i < 3; ++i) {
        Scan result = labels ? MatchLabel(text, labels[i]) : Scan::Ok;
        if (result == Scan::Ok)
            result = ReadInteger(text, &corners[i]);
        if (result == Scan::End)
            return -1;
        if (result == Scan::Mismatch)
            return i;
    }
    return 3;
}

inline bool InRange(int64_t index, int64_t count)
{
    return index >= 0 && index < count;
}

void ReadCount(AseText& text, int64_t* count)
{
    int64_t value = 0;
    if (ReadInteger(text, &value) == Scan::Ok)
        *count = value;
}

// First pass: the four counts (the last of each wins) and the normals flag.
MeshCounts ScanMeshCounts(AseText text)
{
    MeshCounts counts = {};
    std::string_view token;
    while (ReadToken(text, &token)) {
        if (token.size() > kMaxTokenLength)
            DiscardLine(text);
        else if (token == "*MESH_NUMVERTEX")
            ReadCount(text, &counts.vertexCount);
        else if (token == "*MESH_NUMFACES")
            ReadCount(text, &counts.faceCount);
        else if (token == "*MESH_NUMTVERTEX")
            ReadCount(text, &counts.texVertexCount);
        else if (token == "*MESH_NUMTVFACES")
            ReadCount(text, &counts.texFaceCount);
        else if (token == "*MESH_NORMALS")
            counts.hasNormals = 1;
        else
            DiscardLine(text);
    }
    return counts;
}

// Counts below zero, or above the number of characters of the file (every record
// takes many), cannot describe a mesh the file holds.
bool CountsPlausible(const MeshCounts& counts, size_t length)
{
    const int64_t limit = static_cast<int64_t>(std::min<size_t>(length, INT32_MAX));
    for (int64_t count : {counts.vertexCount, counts.faceCount, counts.texFaceCount,
                          counts.texVertexCount}) {
        if (count < 0 || count > limit)
            return false;
    }
    return true;
}

// Zeroed storage for count entries; never empty, so index 0 is always readable.
template <typename T>
T* AllocateZeroed(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(std::max<int64_t>(count, 1)),
                                       sizeof(T)));
}

void ReleaseMeshArrays(Mesh* mesh)
{
    std::free(mesh->texCoords);
    std::free(mesh->vertices);
    std::free(mesh->normals);
    std::free(mesh->faces);
}

// The arrays at their final sizes: texture coordinates for every mesh (zero where no
// texture face sets them), normals only when the file has them. False when memory
// runs out (nothing is left allocated).
bool AllocateMeshArrays(Mesh* mesh)
{
    mesh->vertices = AllocateZeroed<Vec3>(mesh->vertexCount);
    mesh->faces = AllocateZeroed<Face>(mesh->faceCount);
    mesh->texCoords = AllocateZeroed<TexCoord>(mesh->vertexCount);
    mesh->normals = mesh->hasNormals ? AllocateZeroed<Vec3>(mesh->vertexCount) : nullptr;
    if (mesh->vertices && mesh->faces && mesh->texCoords &&
        (mesh->normals || !mesh->hasNormals))
        return true;
    ReleaseMeshArrays(mesh);
    *mesh = Mesh{};
    return false;
}

bool AllocateScratch(const Mesh& mesh, MeshScratch* scratch)
{
    scratch->texVertices = AllocateZeroed<TexCoord>(mesh.texVertexCount);
    scratch->texFaces = AllocateZeroed<Face>(mesh.faceCount);
    if (!scratch->texVertices || !scratch->texFaces)
        return false;
    std::memset(scratch->texFaces, 0xFF,
                sizeof(Face) * static_cast<size_t>(std::max(mesh.faceCount, 1)));
    return true;
}

void FreeScratch(MeshScratch* scratch)
{
    std::free(scratch->texVertices);
    std::free(scratch->texFaces);
}

// "%d" then "%f %f %f": X, Z, Y of the file into x, z, y, then z negated, so that the
// file's Z axis becomes y. A record cut off by the end, or outside the array, is skipped.
void ReadVec3Record(AseText& text, Vec3* array, int32_t count)
{
    int64_t index = 0;
    if (ReadInteger(text, &index) != Scan::Ok)
        return;
    float values[3];
    int read = ReadFloats(text, values, 3);
    if (read < 0 || !array || !InRange(index, count))
        return;
    Vec3& v = array[index];
    if (read > 0)
        v.x = values[0];
    if (read > 1)
        v.z = values[1];
    if (read > 2)
        v.y = values[2];
    v.z = -v.z;
}

// "%d" then "%f %f": u and v; the third number is left for the token loop.
void ReadTexVertexRecord(AseText& text, const Mesh& mesh, MeshScratch& scratch)
{
    int64_t index = 0;
    if (ReadInteger(text, &index) != Scan::Ok)
        return;
    float values[2];
    int read = ReadFloats(text, values, 2);
    if (read < 0 || !InRange(index, mesh.texVertexCount))
        return;
    TexCoord& t = scratch.texVertices[index];
    if (read > 0)
        t.u = values[0];
    if (read > 1)
        t.v = values[1];
}

// "%d:" then the corners: the index and its colon (a missing colon is a mismatch that
// leaves the rest to be read), then up to three corners. Returns the number of
// corners read, or -1 when the record is unusable.
int ReadIndexedCorners(AseText& text, const char* labels, int64_t* index, int64_t* corners)
{
    if (ReadInteger(text, index) != Scan::Ok)
        return -1;
    if (MatchChar(text, ':') == Scan::End)
        return -1;
    return ReadCorners(text, labels, corners);
}

// Stores the corners read into face, unless one of them lies outside its count.
void StoreCorners(Face& face, const int64_t* corners, int read, int64_t count)
{
    for (int i = 0; i < read; ++i) {
        if (!InRange(corners[i], count))
            return;
    }
    uint32_t* fields[3] = {&face.a, &face.b, &face.c};
    for (int i = 0; i < read; ++i)
        *fields[i] = static_cast<uint32_t>(corners[i]);
}

// "%d:" then "\tA:\t%d B:\t%d C:\t%d"; the rest of the line is left for the token loop.
void ReadFaceRecord(AseText& text, Mesh& mesh)
{
    int64_t index = 0;
    int64_t corners[3];
    int read = ReadIndexedCorners(text, "ABC", &index, corners);
    if (read >= 0 && InRange(index, mesh.faceCount))
        StoreCorners(mesh.faces[index], corners, read, mesh.vertexCount);
}

// "%d:" then "%d %d %d", texture-vertex indices of the face with that index.
void ReadTexFaceRecord(AseText& text, const Mesh& mesh, MeshScratch& scratch)
{
    int64_t index = 0;
    int64_t corners[3];
    int read = ReadIndexedCorners(text, nullptr, &index, corners);
    if (read >= 0 && InRange(index, mesh.faceCount))
        StoreCorners(scratch.texFaces[index], corners, read, mesh.texVertexCount);
}

// Second pass: every record stored by the index it carries.
void ReadMeshData(AseText text, Mesh& mesh, MeshScratch& scratch)
{
    std::string_view token;
    while (ReadToken(text, &token)) {
        if (token.size() > kMaxTokenLength)
            DiscardLine(text);
        else if (token == "*MESH_VERTEX")
            ReadVec3Record(text, mesh.vertices, mesh.vertexCount);
        else if (token == "*MESH_FACE")
            ReadFaceRecord(text, mesh);
        else if (token == "*MESH_TVERT")
            ReadTexVertexRecord(text, mesh, scratch);
        else if (token == "*MESH_TFACE")
            ReadTexFaceRecord(text, mesh, scratch);
        else if (token == "*MESH_VERTEXNORMAL")
            ReadVec3Record(text, mesh.normals, mesh.vertexCount);
        else
            DiscardLine(text);
    }
}

// Each face's texture coordinates onto its vertices, in face order and corner order,
// so the highest face and the last corner win. Corners no texture face set are left.
void MoveTexCoordsToVertices(Mesh& mesh, const MeshScratch& scratch)
{
    for (int32_t i = 0; i < mesh.faceCount; ++i) {
        const uint32_t vertexCorners[3] = {mesh.faces[i].a, mesh.faces[i].b, mesh.faces[i].c};
        const Face& texFace = scratch.texFaces[i];
        const uint32_t texCorners[3] = {texFace.a, texFace.b, texFace.c};
        for (int k = 0; k < 3; ++k) {
            if (texCorners[k] != kUnsetCorner)
                mesh.texCoords[vertexCorners[k]] = scratch.texVertices[texCorners[k]];
        }
    }
}

void ScaleVertices(Mesh& mesh, float scale)
{
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        mesh.vertices[i].x = mesh.vertices[i].x * scale;
        mesh.vertices[i].y = mesh.vertices[i].y * scale;
        mesh.vertices[i].z = mesh.vertices[i].z * scale;
    }
}

// Whole file into a heap buffer; false when it cannot be read.
bool ReadWholeFile(std::FILE* file, std::string* contents)
{
    char block[1 << 16];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        contents->append(block, got);
    return !std::ferror(file);
}

} // namespace

int LoadAseMeshFromMemory(const char* text, size_t length, Mesh* mesh, float scale)
{
    AseText whole = {text, text + length};
    MeshCounts counts = ScanMeshCounts(whole);
    if (!CountsPlausible(counts, length))
        return 0;
    Mesh loaded = {};
    loaded.vertexCount = static_cast<int32_t>(counts.vertexCount);
    loaded.faceCount = static_cast<int32_t>(counts.faceCount);
    loaded.texFaceCount = static_cast<int32_t>(counts.texFaceCount);
    loaded.texVertexCount = static_cast<int32_t>(counts.texVertexCount);
    loaded.hasNormals = counts.hasNormals;
    if (!AllocateMeshArrays(&loaded))
        return 0;
    MeshScratch scratch = {};
    if (!AllocateScratch(loaded, &scratch)) {
        FreeScratch(&scratch);
        ReleaseMeshArrays(&loaded);
        return 0;
    }
    ReadMeshData(whole, loaded, scratch);
    MoveTexCoordsToVertices(loaded, scratch);
    FreeScratch(&scratch);
    ScaleVertices(loaded, scale);
    *mesh = loaded;
    return 1;
}

int LoadAseMesh(const char* fileName, Mesh* mesh, float scale)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return 0;
    std::string contents;
    bool read = ReadWholeFile(file, &contents);
    std::fclose(file);
    if (!read)
        return 0;
    return LoadAseMeshFromMemory(contents.data(), contents.size(), mesh, scale);
}

void FreeMesh(Mesh* mesh)
{
    ReleaseMeshArrays(mesh);
    *mesh = Mesh{};
}
