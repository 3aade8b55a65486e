// The show's assets: mesh records, the chunk decoder, the texture loaders, the
// ASE mesh reader, and the GL objects built from them once before the show.
#pragma once

#include "win32.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct Vec3 {
    float x, y, z;
};

struct TexCoord {
    float u, v;
};

struct Face {
    uint32_t a, b, c;
};

// A triangle mesh read from an ASE file, drawn as one indexed vertex array.
struct Mesh {
    int32_t vertexCount;
    int32_t faceCount;
    int32_t texFaceCount;
    int32_t texVertexCount;
    int32_t hasNormals;
    TexCoord* texCoords; // one per vertex (vertexCount entries), zero where unset; never null
    Vec3* vertices;      // vertexCount positions
    Vec3* normals;       // vertexCount normals when hasNormals, else null
    Face* faces;         // faceCount triangles of vertex indices
};

// The six show meshes, filled by start-up before the window exists.
extern Mesh g_meshAse1, g_meshAse2, g_meshAse3, g_meshAse4, g_meshAse5, g_meshAse6;

// Texture objects, generated and filled by InitRenderResources; each row of the
// archive's table (below) names its slot.
extern GLuint g_texSmall[3];
extern GLuint g_texScene1;
extern GLuint g_texShared;
extern GLuint g_texSet2[8];
extern GLuint g_texSet3[9];
extern GLuint g_texSet4[7];
extern GLuint g_texSet5[10];
extern GLuint g_texSet6[7];
extern GLuint g_texSet7[5];
extern GLuint g_texSet8[6];

// Display lists compiled by InitRenderResources.
extern GLuint g_listAse1, g_listAse2, g_listAse3, g_listAse4, g_listAse5, g_listAse6;
extern GLuint g_listCube;

// --- Packed chunks --------------------------------------------------------------

uint32_t DepackChunk(const uint8_t* packed, size_t packedLength, uint8_t* out,
                     size_t outCapacity);
// Expands one chunk into out and returns the number of bytes written. Returns 0 when
// the stream is malformed: it would read past packedLength, write past outCapacity,
// copy from before the start of out, or reuse the last offset before one was set.
// A well-formed chunk always writes at least one byte.

// --- Texture archive --------------------------------------------------------------

// The archive file the show reads, and its exact size.
constexpr const char* kDataFileName = "data";
constexpr int32_t kDataFileSize = 677987;
constexpr int kTextureCount = 57;
constexpr int kChunkCount = 113;

enum class TextureKind { Rgb, GreenKey, WhiteKey };

// One row of the archive's fixed layout, in load order.
struct TextureTableEntry {
    const char* slotName; // "g_texSet2[0]", for messages
    GLuint* slot;         // the texture object it is loaded into
    const char* fileStem; // "texSet2-0", the name the asset tool uses for it
    TextureKind kind;
    int32_t colourOffset;
    int32_t colourLength;
    int32_t width;
    int32_t height;
    int32_t alphaOffset; // -1 for the RGB texture
    int32_t alphaLength; // 0 for the RGB texture
};

extern const TextureTableEntry g_textureTable[kTextureCount];

void BuildKeyedImage(const uint8_t* colourPlane, const uint8_t* alphaPlane, int32_t pixelCount,
                     uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue, uint8_t* rgba);
// RGBA from an RGB plane and an alpha plane: colour bytes copied unchanged, alpha 0
// where the colour equals the key exactly, else the alpha-plane byte.
void ReverseRows(const uint8_t* plane, int32_t width, int32_t height, int32_t bytesPerPixel,
                 uint8_t* out);
// Copies plane into out with row height - 1 - i becoming row i.

int LoadPackedTextureGreenKey(const char* fileName, int32_t colourOffset, int32_t colourLength,
                              int32_t width, int32_t height, int32_t alphaOffset,
                              int32_t alphaLength, GLuint texture, GLint magFilter,
                              GLint minFilter);
int LoadPackedTextureWhiteKey(const char* fileName, int32_t colourOffset, int32_t colourLength,
                              int32_t width, int32_t height, int32_t alphaOffset,
                              int32_t alphaLength, GLuint texture, GLint magFilter,
                              GLint minFilter);
int LoadPackedTextureRgb(const char* fileName, int32_t colourOffset, int32_t colourLength,
                         int32_t width, int32_t height, GLuint texture, GLint magFilter,
                         GLint minFilter);
// Each: 0 when the texture was uploaded; 1 when the file cannot be opened (no GL call);
// 2 when a read falls short, memory runs out or a chunk does not decode to its plane
// size (nothing is uploaded).

// --- Meshes ------------------------------------------------------------------------

int LoadAseMesh(const char* fileName, Mesh* mesh, float scale);
// Reads an ASE file into *mesh (earlier contents overwritten, not freed): 1 when read,
// 0 when the file cannot be opened or declares counts it cannot hold (mesh untouched).
// Records outside their counts, and faces naming vertices outside theirs, are skipped,
// so every face corner lies inside the vertex array; every array but the normals has
// at least one zeroed entry, even for a count of 0.
// What the reader met on its way, for the asset check: where the count of each kind
// that holds was declared, and which indices below it a whole record gave.
enum MeshRecordKind { kVertexRecords, kFaceRecords, kTexVertexRecords, kMeshRecordKinds };
struct MeshRecordTally {
    size_t countOffset[kMeshRecordKinds];      // of the count's keyword in the text; SIZE_MAX when none
    std::vector<bool> given[kMeshRecordKinds]; // one entry per index below the count
};

int LoadAseMeshFromMemory(const char* text, size_t length, Mesh* mesh, float scale,
                          MeshRecordTally* tally = nullptr);
// The same reader over text already in memory; with a tally, also fills it (the mesh
// is read exactly as without).
void FreeMesh(Mesh* mesh);
// Releases the arrays of a mesh that tools or tests loaded, and zeroes it.

// --- Render resources ----------------------------------------------------------------

void InitRenderResources(int32_t width, int32_t height);
// With the GL context current and the six meshes filled: generates and loads the 57
// textures, compiles the six mesh lists and the cube list, sets the initial GL state.
