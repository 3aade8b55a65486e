// What the scenes share: the show's one random sequence, the fog and projection
// set-up, textured quads, the picture quad and picture chain, and the 64-bit sine
// products handed to GL as floats.
#pragma once

#include "assets.h"
#include "win32.h"

#include "show_gl.h"

#include <cstdint>

extern uint32_t g_randomState; // starts at 1, never reseeded

int NextRandom();
// Advances the shared generator and returns a value from 0 to 32767.

float SineTimes(double amplitude, double argument);
// amplitude * sin(argument) in 64-bit arithmetic, narrowed to a 32-bit float.
float SineTimesPlus(double amplitude, double argument, double offset);
// amplitude * sin(argument) + offset in 64-bit arithmetic, narrowed to a 32-bit float.

void RotateAboutAxes(GLfloat x, GLfloat y, GLfloat z);
// glRotatef by x degrees about the x axis, then y about y, then z about z.
void TurnBy(GLfloat* x, GLfloat* y, GLfloat* z, GLfloat dx, GLfloat dy, GLfloat dz);
// One tick of three turning angles: *x += dx, *y += dy, *z += dz.
void PlaceTurned(GLfloat x, GLfloat y, GLfloat z, GLfloat turnX, GLfloat turnY, GLfloat turnZ);
// glLoadIdentity, glTranslatef(x, y, z), then RotateAboutAxes(turnX, turnY, turnZ).

void SetUpSceneFog(GLfloat fogEnd);
// White linear fog from 0 to fogEnd, switched on: mode, colour, density 0.55, nicest
// hint, start, end, enable, in that order.
void SetSceneProjection(GLdouble fovy, GLdouble zFar);
// Replaces the projection with gluPerspective(fovy, 2.0, 0.1f widened, zFar) and
// leaves GL_MODELVIEW current.

// The GL state most scenes set up, applied by SetUpSceneGl.
struct SceneGl {
    GLfloat fogEnd;
    bool smoothDepth; // smooth shading and the depth test switched on first
    bool cullFaces;
    GLenum polygonMode;
    GLdouble fovy, zFar;
    const GLuint* texture = nullptr; // bound last, where given
};

void SetUpSceneGl(const SceneGl& gl);
// In this order: SetUpSceneFog(fogEnd); where smoothDepth, glShadeModel(GL_SMOOTH) and
// the depth test on; blending on; face culling on or off; line width 3; the polygon mode
// of both faces; SetSceneProjection(fovy, zFar); the texture bound.

void SetClearingFogEnd(float* fogEndIn, float fogEndOut, float maxEnd, bool closing);
// The fog end of a scene whose fog clears and closes again: *fogEndIn held at most at
// maxEnd, or once closing, fogEndOut held at least at 1.

void DrawQuadCorners(const Vec3 corners[4]);
// One GL_QUADS primitive of the four corners, with texture (0,0), (1,0), (1,1), (0,1) in
// that order, each glTexCoord2d before its glVertex3f.
void DrawPictureQuad(float halfSize);
// One GL_QUADS square in the plane z = 0: texture (0,0) at (-h,-h), (1,0) at (h,-h),
// (1,1) at (h,h), (0,1) at (-h,h), each glTexCoord2d before its glVertex3f.

void DrawPictureAt(GLuint texture, float x, float y, float z, float halfSize);
// glLoadIdentity, bind texture, translate to (x, y, z), then the picture quad.

void DrawFadingPictureAt(GLuint texture, float x, float y, float z, float alpha);
// glLoadIdentity, bind texture, translate to (x, y, z), glColor4f(1, 1, 1, alpha), then
// the picture quad of half-size 1.

// One picture of a chain group: the texture slot it shows and where its quad lies.
struct ChainPicture {
    const GLuint* texture;
    float x, y, z;
};

// A chain group: one or two pictures drawn in the same colour.
struct ChainGroup {
    int pictureCount;
    ChainPicture pictures[2];
};

constexpr int kMaxChainGroups = 6;

// A picture chain's state: the step, and the alphas of its groups. Entry 0 belongs to the
// scene's first picture, which fades by its own rates and is not stepped.
struct PictureChain {
    int pictureStep = 0;
    float fadeIn[kMaxChainGroups + 1] = {};
    float fadeOut[kMaxChainGroups + 1] = {};
};

void StartPictureChain(PictureChain* chain);
// The chain's cue: the step becomes 1 and group 1 fades in from 0.
void DrawPictureChain(const ChainGroup* groups, int lastGroup, PictureChain* chain);
// Groups 1 to lastGroup (groups[0] is group 1) in order, each while the step is k or
// k + 1. For each: glLoadIdentity, bind, translate, then the step test (once fadeIn[k]
// exceeds 1 while the step is k, the step advances, fadeOut[k] starts at 1 and, below
// lastGroup, fadeIn[k + 1] at 0), glColor4f(1, 1, 1, fadeIn[k] while the step is k, else
// fadeOut[k]) and the picture quad; its second picture with DrawPictureAt in that colour.
void DrawFirstPictureAndChain(const ChainPicture& first, bool fadingOut, const ChainGroup* groups,
                              int lastGroup, PictureChain* chain);
// The scene's first picture with DrawFadingPictureAt at fadeIn[0], or at fadeOut[0] once
// it is fading out, then DrawPictureChain.
void TickPictureChain(PictureChain* chain, int lastGroup, float firstInRate, float firstOutRate,
                      float groupRate);
// One tick: fadeIn[0] up by firstInRate and fadeOut[0] down by firstOutRate, then for each
// group fadeIn up and fadeOut down by groupRate.
