// Shared scene helpers: random sequence, picture quad, picture chain.
#include "scene_common.h"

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
