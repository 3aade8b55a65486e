// What the scenes share: the show's one random sequence, the fog and projection
// set-up, the picture quad and picture chain, and the 64-bit sine products handed
// to GL as floats.
#pragma once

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

void SetUpSceneFog(GLfloat fogEnd);
// White linear fog from 0 to fogEnd, switched on: mode, colour, density 0.55, nicest
// hint, start, end, enable, in that order.
void SetSceneProjection(GLdouble fovy, GLdouble zFar);
// Replaces the projection with gluPerspective(fovy, 2.0, 0.1f widened, zFar) and
// leaves GL_MODELVIEW current.

void DrawPictureQuad(float halfSize);
// One GL_QUADS square in the plane z = 0: texture (0,0) at (-h,-h), (1,0) at (h,-h),
// (1,1) at (h,h), (0,1) at (-h,h), each glTexCoord2d before its glVertex3f.

void DrawPictureAt(GLuint texture, float x, float y, float z, float halfSize);
// glLoadIdentity, bind texture, translate to (x, y, z), then the picture quad.

void DrawFadingPictureAt(GLuint texture, float x, float y, float z, float alpha);
// glLoadIdentity, bind texture, translate to (x, y, z), glColor4f(1, 1, 1, alpha), then
// the picture quad of half-size 1.

bool PictureGroupShown(int group, int pictureStep);
// Group k of a picture chain is drawn while the step is k or k + 1.

float PictureChainAlpha(int group, int lastGroup, int* pictureStep, float* fadeIn,
                        float* fadeOut);
// The chain's step test for a shown group, then its alpha: once fadeIn[group] exceeds 1
// while the step is group, the step advances, fadeOut[group] starts at 1 and (below
// lastGroup) fadeIn[group + 1] at 0. Returns fadeIn[group] while the step is group,
// else fadeOut[group].

void DrawChainPictureAt(GLuint texture, float x, float y, float z, int group, int lastGroup,
                        int* pictureStep, float* fadeIn, float* fadeOut);
// glLoadIdentity, bind texture, translate to (x, y, z), then the chain's step test and
// glColor4f(1, 1, 1, PictureChainAlpha(...)), then the picture quad of half-size 1.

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

void DrawPictureChain(const ChainGroup* groups, int lastGroup, int* pictureStep,
                      float* fadeIn, float* fadeOut);
// Groups 1 to lastGroup (groups[0] is group 1) in order, each only while shown: its
// first picture with DrawChainPictureAt, its second with DrawPictureAt in that colour.
