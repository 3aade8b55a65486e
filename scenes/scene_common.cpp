// Shared scene helpers: random sequence, fog and projection, picture quad and chain.
#include "scene_common.h"

#include <GL/glu.h>

#include <cmath>

uint32_t g_randomState = 1;

int NextRandom()
{
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

float SineTimes(double amplitude, double argument)
{
    return static_cast<float>(amplitude * std::sin(argument));
}

float SineTimesPlus(double amplitude, double argument, double offset)
{
    return static_cast<float>(amplitude * std::sin(argument) + offset);
}

void RotateAboutAxes(GLfloat x, GLfloat y, GLfloat z)
{
    glRotatef(x, 1.0f, 0.0f, 0.0f);
    glRotatef(y, 0.0f, 1.0f, 0.0f);
    glRotatef(z, 0.0f, 0.0f, 1.0f);
}

void SetUpSceneFog(GLfloat fogEnd)
{
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, white);
    glFogf(GL_FOG_DENSITY, 0.55f);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, fogEnd);
    glEnable(GL_FOG);
}

void SetSceneProjection(GLdouble fovy, GLdouble zFar)
{
    // The near plane is the 32-bit 0.1 widened, as every scene passes it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, 2.0, static_cast<GLdouble>(0.1f), zFar);
    glMatrixMode(GL_MODELVIEW);
}

void DrawPictureQuad(float halfSize)
{
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 0.0);
    glVertex3f(-halfSize, -halfSize, 0.0f);
    glTexCoord2d(1.0, 0.0);
    glVertex3f(halfSize, -halfSize, 0.0f);
    glTexCoord2d(1.0, 1.0);
    glVertex3f(halfSize, halfSize, 0.0f);
    glTexCoord2d(0.0, 1.0);
    glVertex3f(-halfSize, halfSize, 0.0f);
    glEnd();
}

void DrawPictureAt(GLuint texture, float x, float y, float z, float halfSize)
{
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTranslatef(x, y, z);
    DrawPictureQuad(halfSize);
}

void DrawFadingPictureAt(GLuint texture, float x, float y, float z, float alpha)
{
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTranslatef(x, y, z);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    DrawPictureQuad(1.0f);
}

bool PictureGroupShown(int group, int pictureStep)
{
    return pictureStep == group || pictureStep == group + 1;
}

float PictureChainAlpha(int group, int lastGroup, int* pictureStep, float* fadeIn, float* fadeOut)
{
    if (fadeIn[group] > 1.0f && *pictureStep == group) {
        *pictureStep = group + 1;
        fadeOut[group] = 1.0f;
        if (group < lastGroup)
            fadeIn[group + 1] = 0.0f;
    }
    return *pictureStep == group ? fadeIn[group] : fadeOut[group];
}

void DrawChainPictureAt(GLuint texture, float x, float y, float z, int group, int lastGroup,
                        int* pictureStep, float* fadeIn, float* fadeOut)
{
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTranslatef(x, y, z);
    glColor4f(1.0f, 1.0f, 1.0f, PictureChainAlpha(group, lastGroup, pictureStep, fadeIn, fadeOut));
    DrawPictureQuad(1.0f);
}

void DrawPictureChain(const ChainGroup* groups, int lastGroup, int* pictureStep,
                      float* fadeIn, float* fadeOut)
{
    for (int k = 1; k <= lastGroup; ++k) {
        if (!PictureGroupShown(k, *pictureStep))
            continue;
        const ChainGroup& group = groups[k - 1];
        const ChainPicture& first = group.pictures[0];
        DrawChainPictureAt(*first.texture, first.x, first.y, first.z, k, lastGroup, pictureStep,
                           fadeIn, fadeOut);
        for (int p = 1; p < group.pictureCount; ++p) {
            const ChainPicture& next = group.pictures[p];
            DrawPictureAt(*next.texture, next.x, next.y, next.z, 1.0f);
        }
    }
}
