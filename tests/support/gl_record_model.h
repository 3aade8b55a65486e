// Inside the GL recorder: the state model the entry points update, and the way to the
// real GL behind them.
#pragma once

#include "gl_record.h"

void* RealGlEntry(const char* name);
// The real GL's entry point of that name, or null when the program has no real GL.
bool RealGlPresent();
// The program has a real GL to pass calls on to.

// Client arrays as glVertexPointer and glTexCoordPointer set them.
struct ClientArrays {
    bool vertexOn, texCoordOn;
    int vertexSize, texCoordSize;
    int vertexStride, texCoordStride;
    const void* vertices;
    const void* texCoords;
};

void ModelReset();
// A fresh context: GL's defaults, no texture or list names in use.

// Each follows the call of the same name. Calls that a list being compiled takes in
// change nothing now (glCallList replays what the model keeps of them).
void ModelEnable(GLenum cap, bool on);
void ModelClientState(GLenum array, bool on);
void ModelVertexPointer(int size, int stride, const void* pointer);
void ModelTexCoordPointer(int size, int stride, const void* pointer);
const ClientArrays& ModelClientArrays();
void ModelBindTexture(GLuint texture);
void ModelGenTextures(int count, GLuint* names);
// Hands out the lowest unused names, as a fresh GL does.
void ModelUseTextureNames(int count, const GLuint* names);
// Names the real GL handed out.
void ModelTexImage(int width, int height, int internalFormat);
void ModelPixelStore(GLenum name, int value);
int ModelUnpackAlignment();
size_t ModelPackedBytes(int width, int height, size_t pixelBytes);
// Bytes glReadPixels writes under the pack alignment in force.
void ModelShadeModel(GLenum mode);
void ModelCullFace(GLenum mode);
void ModelPolygonMode(GLenum face, GLenum mode);
void ModelBlendFunc(GLenum source, GLenum destination);
void ModelLineWidth(float width);
void ModelFog(GLenum name, const float* values, int count);
void ModelMatrixModeSet(GLenum mode);
void ModelLoadIdentity();
void ModelTranslate(float x, float y, float z, const GlCall* call);
void ModelRotate(float angle, float x, float y, float z, const GlCall* call);
void ModelScale(float x, float y, float z, const GlCall* call);
// call, when not null, joins the transform list of the model-view matrix.
void ModelPerspective(double fovy, double aspect, double zNear, double zFar);
void ModelColour(const GlColour& colour);
void ModelTexCoord(float s, float t);
const float* ModelTexCoordNow();
GLuint ModelGenLists(int range);
void ModelUseLists(GLuint first, int range);
void ModelNewList(GLuint list, GLenum mode);
void ModelEndList();
bool ModelCompiling();
// A list is being compiled with GL_COMPILE: drawing calls draw nothing now.
void ModelCallList(GLuint list);
const float* ModelListTexCoord();
// The texture coordinate a vertex of the list being compiled is drawn with.
void ModelListPrimitive(GlPrimitive primitive);
// Appends a primitive to the list being compiled.
std::vector<GlPrimitive> ModelListPrimitives(GLuint list);

const GlDrawState& ModelState();
const std::vector<GlCall>& ModelTransform();
const float* ModelMatrix(GLenum mode);
GLenum ModelMatrixMode();
