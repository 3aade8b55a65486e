// The GL recorder of the tests: every GL and GLU entry point the shell, the assets and
// the scenes call is defined here, so a test program that links this library sees each
// call, with its arguments exactly as passed, in call order. Where the program also
// links the system GL (Mesa), each call is then passed on to it and the frames are
// really drawn; without it nothing is rasterised and the recorder alone answers for
// GL: it keeps the state the calls set (matrices, switches, fog, colour, bindings,
// names), so a whole show records in seconds.
//
// Besides the calls it keeps one GlDraw per drawing call (a finished glBegin/glEnd
// primitive, glCallList, glDrawElements outside a list): the state in force at it and
// the transform calls that built its model-view matrix.
#pragma once

#include <GL/gl.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class GlArgKind : uint8_t {
    Int,    // a signed integer (sizes, coordinates, counts)
    Uint,   // an unsigned integer (names, masks)
    Enum,   // a GL constant, printed by name
    Mask,   // a GL bit mask, printed as names joined by "|"
    Float,  // a 32-bit float, kept as its bits
    Double, // a 64-bit float, kept as its bits
    Digest  // what a pointer argument points at: a 64-bit digest of its bytes
};

struct GlArg {
    GlArgKind kind;
    uint64_t bits;
};

constexpr int kGlMaxArgs = 11;

struct GlCall {
    const char* name; // "glRotatef"
    uint8_t argCount;
    GlArg args[kGlMaxArgs];

    double Number(int index) const;
    // Argument index as a number (floats widened exactly; digests as 0).
    float FloatArg(int index) const;
    // A Float argument as passed (other kinds converted).
};

std::string FormatGlArg(const GlArg& arg);
// Floats and doubles in their shortest form that reads back bit-exact ("0.1", "1e-05"),
// enums by name ("GL_QUADS"), digests as "#" and 16 hex digits.
std::string FormatGlCall(const GlCall& call);
// "glRotatef(90, 0, 1, 0)".
uint64_t DigestGlCalls(const GlCall* calls, size_t count, uint64_t seed = 0);
// A digest of the calls' names and argument bits, the same on every platform.
std::string GlEnumName(GLenum value);
// "GL_FOG_END" for the constants the show uses, else the number in hex. Where two
// names share a value, the one the show means ("GL_ZERO", "GL_ONE").
std::string GlMaskName(GLbitfield mask);
// "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT".

// --- The state model ------------------------------------------------------------------

struct GlColour {
    float r, g, b, a;
    bool operator==(const GlColour&) const = default;
};

struct GlPerspective {
    double fovy, aspect, zNear, zFar; // the last gluPerspective into the projection
};

// The state in force at a drawing call.
struct GlDrawState {
    GLenum polygonModeFront, polygonModeBack;
    bool blend;
    GLenum blendSource, blendDestination;
    bool depthTest;
    bool cullFace;
    GLenum cullFaceMode;
    bool texture2d;
    GLuint boundTexture;
    bool fog;
    GLenum fogMode;
    float fogStart, fogEnd, fogDensity;
    float fogColour[4];
    float lineWidth;
    GlColour colour;
    GLenum shadeModel;
    GlPerspective projection;
};

struct GlVertex {
    float s, t;    // the texture coordinate in force
    float x, y, z; // as passed
};

struct GlDraw {
    size_t call;                  // index of the drawing call in GlRecordedCalls()
    const char* what;             // "glEnd", "glCallList", "glDrawElements"
    GLenum mode;                  // the primitive (glEnd), else 0
    GLuint list;                  // glCallList's list, else 0
    GlDrawState state;
    std::vector<GlCall> transform; // glTranslatef/glRotatef/glScalef since the last
                                   // glLoadIdentity of the model-view matrix, in order
    float modelview[16];           // column-major, as GL keeps it
    std::vector<GlVertex> vertices; // glBegin ... glEnd: every corner, in order
};

// One primitive a compiled list holds.
struct GlPrimitive {
    GLenum mode;                    // GL_QUADS, GL_TRIANGLES, ...
    std::vector<GlVertex> vertices; // every corner in drawing order
};

std::vector<GlPrimitive> GlListPrimitives(GLuint list);
// What a list compiled with GL_COMPILE draws, in order: each glBegin ... glEnd it took
// in, and each glDrawElements as the corners it read from the enabled arrays at compile
// time (index by index), every corner with the texture coordinate it is drawn with.
// Empty for a list that was never compiled. Kept whether or not calls are recorded.

// --- Recording --------------------------------------------------------------------------

void GlRecordReset();
// Forgets every call and draw and returns the model to a fresh context's defaults (no
// names in use). The headless show's reset calls it, as each run makes a new context.
void GlRecordStart(bool withDraws = true);
// Forgets the calls and draws kept so far and keeps every later call, and (unless
// withDraws is false, which is faster) a GlDraw for every drawing call.
void GlRecordStop();
// Stops keeping calls; the model goes on following them.
bool GlRecording();
const std::vector<GlCall>& GlRecordedCalls();
// The calls kept since GlRecordStart (or the last GlRecordTake), in order.
const std::vector<GlDraw>& GlRecordedDraws();
// The drawing calls among them, with their state.
std::vector<GlCall> GlRecordTake();
// Hands over the calls kept so far and starts afresh (draws are forgotten); for cutting
// a long run into frames.

struct GlRecordedFrame {
    std::vector<GlCall> calls;
    std::vector<GlDraw> draws; // GlDraw::call indexes calls
};
GlRecordedFrame GlRecordTakeFrame();
// Hands over the calls and draws kept so far and starts afresh.
void GlRecordMark(const char* name);
// Appends a call of this name without arguments ("present" marks a frame's end).
bool GlRecordForwarding();
// The calls are passed on to a real GL (pixels are drawn).

const GlDrawState& GlCurrentState();
// The model's state now, as a drawing call would see it.
const float* GlCurrentMatrix(GLenum mode);
// The model's GL_MODELVIEW or GL_PROJECTION matrix now, column-major.
GLenum GlCurrentMatrixMode();
