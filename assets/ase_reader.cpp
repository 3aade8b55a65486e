// The ASE mesh reader: two passes of keyword tokens over the file held in memory,
// with the token, line and number rules of formatted stream input; and the six show
// meshes start-up reads with it.
#include "assets.h"
#include "text_file.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

Mesh g_meshAse1, g_meshAse2, g_meshAse3, g_meshAse4, g_meshAse5, g_meshAse6;

namespace {

constexpr size_t kMaxLineRead = 254; // one line read into the 256-byte token buffer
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
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9;
}

inline void SkipSpace(AseText& text)
{
    while (text.at != text.end && IsSpace(*text.at))
        ++text.at;
}

// Discards the rest of the line: at most 254 characters, up to and including '\n'.
inline void DiscardLine(AseText& text)
{
    size_t room = std::min(kMaxLineRead, static_cast<size_t>(text.end - text.at));
    const void* newline = std::memchr(text.at, '\n', room);
    text.at = newline ? static_cast<const char*>(newline) + 1 : text.at + room;
}

// Skips a token that matches no keyword, then the rest of its line. When the line
// ends within one line read of the token's start it ends within one of the token's
// end too, so the token need not be scanned.
inline void SkipUnmatchedToken(AseText& text)
{
    size_t room = std::min(kMaxLineRead, static_cast<size_t>(text.end - text.at));
    if (const void* newline = std::memchr(text.at, '\n', room)) {
        text.at = static_cast<const char*>(newline) + 1;
        return;
    }
    while (text.at != text.end && !IsSpace(*text.at))
        ++text.at;
    DiscardLine(text);
}

// Whether the token at the cursor is exactly keyword (a token ends at white space),
// stepping over it when it is.
template <size_t N>
inline bool TakeKeyword(AseText& text, const char (&keyword)[N])
{
    constexpr size_t length = N - 1;
    if (static_cast<size_t>(text.end - text.at) < length ||
        std::memcmp(text.at, keyword, length) != 0)
        return false;
    if (text.at + length != text.end && !IsSpace(text.at[length]))
        return false;
    text.at += length;
    return true;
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
inline Scan ReadInteger(AseText& text, int64_t* value)
{
    SkipSpace(text);
    if (text.at == text.end)
        return Scan::End;
    const char* p = text.at;
    bool negative = *p == '-';
    if (!SkipSign(&p, text.end))
        return Scan::Mismatch;
    if (p == text.end)
        return Scan::End;
    if (!IsDigit(*p))
        return Scan::Mismatch;
    constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max();
    int64_t magnitude = 0;
    for (; p != text.end && IsDigit(*p); ++p)
        magnitude = magnitude > (kSaturated - 9) / 10 ? kSaturated : magnitude * 10 + (*p - '0');
    text.at = p;
    *value = negative ? -magnitude : magnitude;
    return Scan::Ok;
}

// Any floating-point form the quick path leaves: exponents, many digits, inf, nan
// and hexadecimal "0x1.8p3". Out-of-range values become infinity or zero, as strtof
// makes them.
const char* ParseFloatFully(const char* start, const char* end, float* magnitude)
{
    std::from_chars_result parsed = {start, std::errc::invalid_argument};
    if (end - start > 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X'))
        parsed = std::from_chars(start + 2, end, *magnitude, std::chars_format::hex);
    if (parsed.ptr == start || parsed.ptr == start + 2)
        parsed = std::from_chars(start, end, *magnitude);
    if (parsed.ec == std::errc::result_out_of_range)
        *magnitude = std::strtof(std::string(start, parsed.ptr).c_str(), nullptr);
    return parsed.ptr;
}

// Plain "123.4567" forms of at most 18 digits, 10 after the point, whose digits fit a
// float exactly, rounded as strtof rounds them. Such a decimal lies more than 2^-48 of
// its value away from any point halfway between two floats, and its product with the
// nearest double to the power of ten errs by less than 2^-52, so rounding the product
// to float gives the float nearest the decimal. Returns null for any other form.
inline const char* ParsePlainFloat(const char* p, const char* end, float* magnitude)
{
#if FLT_EVAL_METHOD == 0
    static const double kInversePowersOfTen[] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4, 1e-5,
                                                 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
    uint64_t digits = 0;
    int whole = 0;
    int fraction = 0;
    for (; p != end && IsDigit(*p); ++p, ++whole)
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    if (p != end && *p == '.') {
        for (++p; p != end && IsDigit(*p); ++p, ++fraction)
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (whole + fraction == 0 || whole + fraction > 18 || fraction > 10 ||
        digits > (uint64_t{1} << 24) ||
        (p != end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')))
        return nullptr;
    *magnitude = static_cast<float>(static_cast<double>(digits) * kInversePowersOfTen[fraction]);
    return p;
#else
    return nullptr;
#endif
}

// A decimal floating-point number after optional space.
inline Scan ReadFloat(AseText& text, float* value)
{
    SkipSpace(text);
    if (text.at == text.end)
        return Scan::End;
    const char* start = text.at;
    bool negative = *start == '-';
    if (!SkipSign(&start, text.end))
        return Scan::Mismatch;
    if (start == text.end)
        return Scan::End;
    float magnitude = 0;
    const char* after = ParsePlainFloat(start, text.end, &magnitude);
    if (!after)
        after = ParseFloatFully(start, text.end, &magnitude);
    if (after == start)
        return Scan::Mismatch;
    text.at = after;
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
inline int ReadFloats(AseText& text, float* values, int count)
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
inline int ReadCorners(AseText& text, const char* labels, int64_t* corners)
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

// A count, and where its keyword stood when the caller keeps track.
void ReadCount(AseText& text, int64_t* count, size_t* offsets = nullptr, int kind = 0, size_t offset = 0)
{
    int64_t value = 0;
    if (ReadInteger(text, &value) != Scan::Ok)
        return;
    *count = value;
    if (offsets)
        offsets[kind] = offset;
}

// Marks index as given by a whole record, when a tally is kept.
inline void Tally(std::vector<bool>* given, int64_t index)
{
    if (given && InRange(index, static_cast<int64_t>(given->size())))
        (*given)[static_cast<size_t>(index)] = true;
}

// Steps to the next token; false at the end of the text.
inline bool NextToken(AseText& text)
{
    SkipSpace(text);
    return text.at != text.end;
}

// Whether the token at the cursor can be one of the keywords that share prefix.
template <size_t N>
inline bool MayBeKeyword(const AseText& text, const char (&prefix)[N])
{
    return static_cast<size_t>(text.end - text.at) >= N - 1 &&
           std::memcmp(text.at, prefix, N - 1) == 0;
}

// First pass: the four counts (the last of each wins) and the normals flag. A token
// over 255 characters matches no keyword, like any other unknown token.
MeshCounts ScanMeshCounts(AseText text, size_t* countOffsets)
{
    MeshCounts counts = {};
    const char* start = text.at;
    while (NextToken(text)) {
        const size_t offset = static_cast<size_t>(text.at - start);
        if (!MayBeKeyword(text, "*MESH_N"))
            SkipUnmatchedToken(text);
        else if (TakeKeyword(text, "*MESH_NUMVERTEX"))
            ReadCount(text, &counts.vertexCount, countOffsets, kVertexRecords, offset);
        else if (TakeKeyword(text, "*MESH_NUMFACES"))
            ReadCount(text, &counts.faceCount, countOffsets, kFaceRecords, offset);
        else if (TakeKeyword(text, "*MESH_NUMTVERTEX"))
            ReadCount(text, &counts.texVertexCount, countOffsets, kTexVertexRecords, offset);
        else if (TakeKeyword(text, "*MESH_NUMTVFACES"))
            ReadCount(text, &counts.texFaceCount);
        else if (TakeKeyword(text, "*MESH_NORMALS"))
            counts.hasNormals = 1;
        else
            SkipUnmatchedToken(text);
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
void ReadVec3Record(AseText& text, Vec3* array, int32_t count, std::vector<bool>* given)
{
    int64_t index = 0;
    if (ReadInteger(text, &index) != Scan::Ok)
        return;
    float values[3];
    int read = ReadFloats(text, values, 3);
    if (read < 0 || !array || !InRange(index, count))
        return;
    if (read == 3)
        Tally(given, index);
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
void ReadTexVertexRecord(AseText& text, const Mesh& mesh, MeshScratch& scratch, std::vector<bool>* given)
{
    int64_t index = 0;
    if (ReadInteger(text, &index) != Scan::Ok)
        return;
    float values[2];
    int read = ReadFloats(text, values, 2);
    if (read < 0 || !InRange(index, mesh.texVertexCount))
        return;
    if (read == 2)
        Tally(given, index);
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
// A face whose corners lie outside the vertex count still counts as given: that fault
// is the check's own.
void ReadFaceRecord(AseText& text, Mesh& mesh, std::vector<bool>* given)
{
    int64_t index = 0;
    int64_t corners[3];
    int read = ReadIndexedCorners(text, "ABC", &index, corners);
    if (read >= 0 && InRange(index, mesh.faceCount))
        StoreCorners(mesh.faces[index], corners, read, mesh.vertexCount);
    if (read == 3)
        Tally(given, index);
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
void ReadMeshData(AseText text, Mesh& mesh, MeshScratch& scratch, MeshRecordTally* tally)
{
    std::vector<bool>* given[kMeshRecordKinds] = {};
    if (tally) {
        for (int kind = 0; kind < kMeshRecordKinds; ++kind)
            given[kind] = &tally->given[kind];
    }
    while (NextToken(text)) {
        if (!MayBeKeyword(text, "*MESH_"))
            SkipUnmatchedToken(text);
        else if (TakeKeyword(text, "*MESH_VERTEX"))
            ReadVec3Record(text, mesh.vertices, mesh.vertexCount, given[kVertexRecords]);
        else if (TakeKeyword(text, "*MESH_FACE"))
            ReadFaceRecord(text, mesh, given[kFaceRecords]);
        else if (TakeKeyword(text, "*MESH_TVERT"))
            ReadTexVertexRecord(text, mesh, scratch, given[kTexVertexRecords]);
        else if (TakeKeyword(text, "*MESH_TFACE"))
            ReadTexFaceRecord(text, mesh, scratch);
        else if (TakeKeyword(text, "*MESH_VERTEXNORMAL"))
            ReadVec3Record(text, mesh.normals, mesh.vertexCount, nullptr);
        else
            SkipUnmatchedToken(text);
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

} // namespace

int LoadAseMeshFromMemory(const char* text, size_t length, Mesh* mesh, float scale, MeshRecordTally* tally)
{
    AseText whole = {text, text + length};
    size_t countOffsets[kMeshRecordKinds] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
    MeshCounts counts = ScanMeshCounts(whole, countOffsets);
    if (!CountsPlausible(counts, length))
        return 0;
    if (tally) {
        const int64_t sizes[kMeshRecordKinds] = {counts.vertexCount, counts.faceCount, counts.texVertexCount};
        for (int kind = 0; kind < kMeshRecordKinds; ++kind) {
            tally->countOffset[kind] = countOffsets[kind];
            tally->given[kind].assign(static_cast<size_t>(sizes[kind]), false);
        }
    }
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
    ReadMeshData(whole, loaded, scratch, tally);
    MoveTexCoordsToVertices(loaded, scratch);
    FreeScratch(&scratch);
    ScaleVertices(loaded, scale);
    *mesh = loaded;
    return 1;
}

int LoadAseMesh(const char* fileName, Mesh* mesh, float scale)
{
    TextFile file = {};
    if (!OpenTextFile(fileName, &file))
        return 0;
    int result = LoadAseMeshFromMemory(file.data, file.length, mesh, scale);
    CloseTextFile(&file);
    return result;
}

void FreeMesh(Mesh* mesh)
{
    ReleaseMeshArrays(mesh);
    *mesh = Mesh{};
}
