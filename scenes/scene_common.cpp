// Shared scene helpers: random sequence, fog and projection, quads, picture quad and chain.
#include "scene_common.h"

#include <GL/glu.h>

#include <cmath>

namespace {

// Texture coordinates of a quad's corners, in drawing order.
constexpr GLdouble kQuadTexCoords[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};

// Two neighbouring groups overlap: at step 2, group 1 is fading out while group 2 fades in. At
// step 0 nothing is shown, because groups count from 1.
bool PictureGroupShown(int group, int pictureStep)
{
    return pictureStep == group || pictureStep == group + 1;
}

float PictureChainAlpha(int group, int lastGroup, PictureChain* chain)
{
    // The step advances here, during drawing, not in the tick. Since DrawPictureChain visits
    // groups in rising order, the next group is already drawn in the same frame, starting at alpha
    // 0.
    if (chain->fadeIn[group] > 1.0f && chain->pictureStep == group) {
        chain->pictureStep = group + 1;
        chain->fadeOut[group] = 1.0f;
        // The last group has no successor; with lastGroup at kMaxChainGroups, group + 1 would
        // index past the array.
        if (group < lastGroup)
            chain->fadeIn[group + 1] = 0.0f;
    }
    // In the frame of the handover this already returns fadeOut, just set to 1, so the picture
    // stays at full alpha without a jump.
    return chain->pictureStep == group ? chain->fadeIn[group] : chain->fadeOut[group];
}

void DrawChainPictureAt(const ChainPicture& picture, int group, int lastGroup, PictureChain* chain)
{
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, *picture.texture);
    glTranslatef(picture.x, picture.y, picture.z);
    glColor4f(1.0f, 1.0f, 1.0f, PictureChainAlpha(group, lastGroup, chain));
    DrawPictureQuad(1.0f);
}

} // namespace

uint32_t g_randomState = 1;

int NextRandom()
{
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, and its bits
    // from 16 up give 41 as the first value.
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
    // Each call multiplies onto the current matrix, so vertices meet the z turn first and the x
    // turn last. Nothing is reset here, which lets scene 7 accumulate turns along its chain.
    glRotatef(x, 1.0f, 0.0f, 0.0f);
    glRotatef(y, 0.0f, 1.0f, 0.0f);
    glRotatef(z, 0.0f, 0.0f, 1.0f);
}

void TurnBy(GLfloat* x, GLfloat* y, GLfloat* z, GLfloat dx, GLfloat dy, GLfloat dz)
{
    *x += dx;
    *y += dy;
    *z += dz;
}

void PlaceTurned(GLfloat x, GLfloat y, GLfloat z, GLfloat turnX, GLfloat turnY, GLfloat turnZ)
{
    glLoadIdentity();
    // Translating before turning makes the object spin about its own centre instead of circling
    // the eye.
    glTranslatef(x, y, z);
    RotateAboutAxes(turnX, turnY, turnZ);
}

void SetUpSceneFog(GLfloat fogEnd)
{
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, white);
    glFogf(GL_FOG_DENSITY, 0.55f);
    glHint(GL_FOG_HINT, GL_NICEST);
    // With start 0, a point at distance d keeps (fogEnd - d) / fogEnd of its colour: at 14 with an
    // end of 25, that is 0.44.
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, fogEnd);
    glEnable(GL_FOG);
}

void SetSceneProjection(GLdouble fovy, GLdouble zFar)
{
    // The near plane is the 32-bit 0.1 widened, as every scene passes it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Aspect 2 at 45 degrees shows about 2 by 1 units either side of the centre at depth 2.41, so
    // two unit pictures at x = -1 and 1 fill the view.
    gluPerspective(fovy, 2.0, static_cast<GLdouble>(0.1f), zFar);
    // The placing helpers call glLoadIdentity without choosing a matrix, so they depend on this
    // mode being current.
    glMatrixMode(GL_MODELVIEW);
}

void SetUpSceneGl(const SceneGl& gl)
{
    SetUpSceneFog(gl.fogEnd);
    if (gl.smoothDepth) {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
    }
    glEnable(GL_BLEND);
    if (gl.cullFaces)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glLineWidth(3.0f);
    glPolygonMode(GL_FRONT_AND_BACK, gl.polygonMode);
    SetSceneProjection(gl.fovy, gl.zFar);
    if (gl.texture)
        glBindTexture(GL_TEXTURE_2D, *gl.texture);
}

void SetClearingFogEnd(float* fogEndIn, float fogEndOut, float maxEnd, bool closing)
{
    // The cap is written back, so the caller's value cannot run on past maxEnd; fogEndOut is a
    // copy and is only limited for this call.
    if (*fogEndIn > maxEnd)
        *fogEndIn = maxEnd;
    if (!closing)
        glFogf(GL_FOG_END, *fogEndIn);
    else
        glFogf(GL_FOG_END, fogEndOut < 1.0f ? 1.0f : fogEndOut);
}

void DrawQuadCorners(const Vec3 corners[4])
{
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(kQuadTexCoords[i][0], kQuadTexCoords[i][1]);
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
    glEnd();
}

void DrawPictureQuad(float halfSize)
{
    // The corners run counter-clockwise seen from the eye, which is GL's default front face, so
    // back-face culling keeps the picture.
    const Vec3 corners[4] = {
        {-halfSize, -halfSize, 0.0f}, {halfSize, -halfSize, 0.0f}, {halfSize, halfSize, 0.0f},
        {-halfSize, halfSize, 0.0f}};
    DrawQuadCorners(corners);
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

void StartPictureChain(PictureChain* chain)
{
    chain->pictureStep = 1;
    // Ticks raise every fadeIn from the scene's start, so without this reset group 1 would appear
    // part-way or fully faded in.
    chain->fadeIn[1] = 0.0f;
}

void DrawPictureChain(const ChainGroup* groups, int lastGroup, PictureChain* chain)
{
    for (int k = 1; k <= lastGroup; ++k) {
        if (!PictureGroupShown(k, chain->pictureStep))
            continue;
        const ChainGroup& group = groups[k - 1];
        DrawChainPictureAt(group.pictures[0], k, lastGroup, chain);
        for (int p = 1; p < group.pictureCount; ++p) {
            const ChainPicture& next = group.pictures[p];
            // No colour is set, so this picture takes the one DrawChainPictureAt left current.
            DrawPictureAt(*next.texture, next.x, next.y, next.z, 1.0f);
        }
    }
}

void DrawFirstPictureAndChain(const ChainPicture& first, bool fadingOut, const ChainGroup* groups,
                              int lastGroup, PictureChain* chain)
{
    // The scene's cue must set fadeOut[0] to 1 before fadingOut turns true, as ticks have been
    // lowering it all along.
    const float alpha = fadingOut ? chain->fadeOut[0] : chain->fadeIn[0];
    DrawFadingPictureAt(*first.texture, first.x, first.y, first.z, alpha);
    DrawPictureChain(groups, lastGroup, chain);
}

void TickPictureChain(PictureChain* chain, int lastGroup, float firstInRate, float firstOutRate,
                      float groupRate)
{
    chain->fadeIn[0] += firstInRate;
    chain->fadeOut[0] -= firstOutRate;
    // Hidden groups are ticked too, and values may leave 0 to 1; the resets at each handover give
    // a group its proper start. At a rate of 0.002 a fade takes about 500 ticks, or 5 seconds.
    for (int k = 1; k <= lastGroup; ++k) {
        chain->fadeIn[k] += groupRate;
        chain->fadeOut[k] -= groupRate;
    }
}
