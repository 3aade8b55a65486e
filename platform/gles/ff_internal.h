// State shared by the files of the fixed-function layer: one FfContext per GLES
// context, the vertex records it draws, and the steps between the files.
#pragma once

#include "ff_calls.h"
#include "gles_functions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// GL 1.1 constants that GLES 3 does not define.
constexpr GLenum kGlQuads = 0x0007;
constexpr GLenum kGlQuadStrip = 0x0008;
constexpr GLenum kGlPolygon = 0x0009;
constexpr GLenum kGlCompile = 0x1300;
constexpr GLenum kGlCompileAndExecute = 0x1301;
constexpr GLenum kGlModelview = 0x1700;
constexpr GLenum kGlProjection = 0x1701;
constexpr GLenum kGlPoint = 0x1B00;
constexpr GLenum kGlLine = 0x1B01;
constexpr GLenum kGlFill = 0x1B02;
constexpr GLenum kGlFlat = 0x1D00;
constexpr GLenum kGlSmooth = 0x1D01;
constexpr GLenum kGlFog = 0x0B60;
constexpr GLenum kGlFogDensity = 0x0B62;
constexpr GLenum kGlFogStart = 0x0B63;
constexpr GLenum kGlFogEnd = 0x0B64;
constexpr GLenum kGlFogMode = 0x0B65;
constexpr GLenum kGlFogColor = 0x0B66;
constexpr GLenum kGlFogHint = 0x0C54;
constexpr GLenum kGlExp = 0x0800;
constexpr GLenum kGlExp2 = 0x0801;
constexpr GLenum kGlVertexArray = 0x8074;
constexpr GLenum kGlTextureCoordArray = 0x8078;
constexpr GLenum kGlCurrentColor = 0x0B00;
constexpr GLenum kGlPolygonMode = 0x0B40;
constexpr GLenum kGlShadeModel = 0x0B54;
constexpr GLenum kGlMatrixMode = 0x0BA0;
constexpr GLenum kGlModelviewMatrix = 0x0BA6;
constexpr GLenum kGlProjectionMatrix = 0x0BA7;
constexpr GLenum kGlPointSize = 0x0B11;
constexpr GLenum kGlDouble = 0x140A;
constexpr GLenum kGlAlphaBits = 0x0D55;

// One corner as the layer draws it: position as given, texture coordinate and colour.
struct FfVertex {
    float x, y, z;
    float s, t;
    float r, g, b, a;
};

// One edge of a polygon drawn as a line: its two ends, and the polygon's next corner
// after them, which with the two gives the polygon's facing.
struct FfEdge {
    FfVertex from, to;
    float thirdX, thirdY, thirdZ;
};

// A compiled display list: triangles and the polygons' edges, in buffers once drawn.
struct FfList {
    std::vector<FfVertex> triangles;
    std::vector<FfEdge> edges;
    GLuint triangleBuffer = 0, edgeBuffer = 0;
    GLuint triangleArrays = 0, edgeArrays = 0; // vertex array objects
    bool uploaded = false;
};

struct FfTexture {
    bool hasImage = false;
    GLint minFilter = 0x2702; // GL_NEAREST_MIPMAP_LINEAR, GL's default
};

struct FfClientArray {
    bool enabled = false;
    GLint size = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

// One program of the layer: its name, the locations of its uniforms and the values
// last given to them (a uniform is set only when its value changes).
struct FfProgram {
    GLuint name = 0;
    GLint modelview, projection, textured, sampler, fogMode, fogParameters, fogColour;
    GLint viewportSize, lineWidth, cullMask;
    bool valuesSet = false;
    float modelviewValue[16], projectionValue[16], fogParametersValue[4], fogColourValue[4];
    float viewportSizeValue[2], lineWidthValue;
    int texturedValue, fogModeValue, cullMaskValue;
};

using FfMatrix = std::array<float, 16>; // column-major, as GL keeps it

struct FfContext {
    // Switches kept by the layer itself (the rest are GLES's own).
    bool texture2d = false, fog = false, blend = false, depthTest = false, cullFace = false;
    bool scissorTest = false;
    GLenum cullFaceMode = GL_BACK;
    GLenum polygonFront = kGlFill, polygonBack = kGlFill;
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    GLenum depthFunc = GL_LESS;
    GLenum shadeModel = kGlSmooth;
    GLenum fogMode = kGlExp;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;
    float fogColour[4] = {0, 0, 0, 0};
    GLenum fogHint = GL_DONT_CARE;
    float lineWidth = 1, pointSize = 1;
    float clearColour[4] = {0, 0, 0, 0};
    float clearDepth = 1;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLint unpackAlignment = 4, packAlignment = 4;

    GLenum matrixMode = kGlModelview;
    FfMatrix modelview, projection;

    float colour[4] = {1, 1, 1, 1};
    float texCoord[2] = {0, 0};
    FfClientArray vertexArray, texCoordArray;

    // glBegin ... glEnd in progress.
    bool inBegin = false;
    GLenum beginMode = 0;
    std::vector<FfVertex> corners;

    // Display lists: names in use, and the one being compiled.
    std::unordered_map<GLuint, FfList> lists;
    GLuint nextList = 1;
    GLuint compiling = 0;
    GLenum compileMode = 0;
    FfList compiled;

    GLuint boundTexture = 0;
    std::unordered_map<GLuint, FfTexture> textures;

    GLenum error = GL_NO_ERROR;

    // GLES objects, made when the context is first current.
    bool ready = false;
    FfProgram triangleProgram, edgeProgram;
    GLuint streamTriangles = 0, streamEdges = 0;        // buffers for immediate mode
    GLuint streamTriangleArrays = 0, streamEdgeArrays = 0;
    GLuint cornerBuffer = 0;                            // the four corners of an edge quad
    GLuint programInUse = 0;
};

extern FfContext* g_ff;
// The current context, or nullptr.

void FfSetError(GLenum error);
// Keeps the first error until FfGetError reads it.
void FfUnsupported(const char* what);
// Says once on stderr that a call or value the layer does not draw was ignored.

FfMatrix FfIdentity();
FfMatrix FfMultiply(const FfMatrix& left, const FfMatrix& right);
// left x right, column-major.

bool FfPrepare();
// Makes the current context's GLES objects on its first use; false when they cannot be
// made (said on stderr).
void FfAssemble(GLenum mode, const std::vector<FfVertex>& corners, std::vector<FfVertex>* triangles,
                std::vector<FfEdge>* edges);
// The triangles of a primitive, and its polygons' edges (each with the polygon's next
// corner), appended; corners that make no whole polygon are dropped, as GL drops them.
void FfDrawTriangles(const FfVertex* vertices, size_t count, GLuint arrays, bool vertexColours);
void FfDrawEdges(const FfEdge* edges, size_t count, GLuint arrays, bool vertexColours);
// Draws with the current state: from the given vertex arrays when arrays is not 0,
// else from these records through the stream buffers. Without vertexColours the
// current colour is used for every corner.
void FfDrawAssembled(const std::vector<FfVertex>& triangles, const std::vector<FfEdge>& edges,
                     FfList* list);
// Draws a primitive's triangles or edges, as the polygon mode says: a list's from its
// buffers (made on its first draw), else these.
void FfMakeArrays(GLuint buffer, bool edges, GLuint* arrays);
// A vertex array object over buffer in the triangle or edge layout.
FfVertex FfCurrentVertex(float x, float y, float z);
// A corner at that position with the current texture coordinate and colour.
