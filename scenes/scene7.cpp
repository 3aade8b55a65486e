// Scene 7: a writhing chain of 100 purple outline squares right of the centre that
// draws together into a ball and unfolds again, a row of twelve translucent copies of
// mesh 3 drifting left to right and swelling as they cross the middle, and an overlay
// of pictures fading in and out in front.
// Cues: runs from the end of scene 6 until the music passes 3900; phases begin past
// 3600 (pictures 3 and 4) and 3750 (chain unfolds, overlay fades out); shapes stop
// wrapping back at 3780. The cues run before the screenshot key in every frame.
// Uses g_listAse3, g_texSmall[0], g_texSmall[1] and g_texSet7[0] to g_texSet7[4].
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"

#include <cmath>

namespace {

constexpr int kLinkCount = 100;
constexpr int kShapeCount = 12;

struct Scene7 {
    int phase = 0;
    int pictureStep = 0;
    float linkSpacing = 1.4f;
    float linkSpacingOut = 0.0f;
    float linkAngleX[kLinkCount] = {};
    float linkAngleY[kLinkCount] = {};
    float linkAngleZ[kLinkCount] = {};
    float shapeX[kShapeCount] = {};
    float pulsePhase[kShapeCount] = {};
    bool pulsing[kShapeCount] = {};
    float shapeTurnX = 0.0f;
    float shapeTurnY = 0.0f;
    float shapeTurnZ = 0.0f;
    float fadeIn[3] = {};
    float fadeOut[3] = {};
};

// Pictures 3 and 4, the chain's groups 1 and 2.
const ChainGroup kChainPictures[2] = {
    {1, {{&g_texSet7[3], -0.2f, 0.2f, -1.6f}}},
    {1, {{&g_texSet7[4], 0.0f, -0.2f, -1.2f}}},
};

// Three draws of the shared sequence per square, x then y then z, 0 to 999 degrees.
void PlaceLinksAndShapes(Scene7* scene)
{
    for (int i = 0; i < kLinkCount; ++i) {
        scene->linkAngleX[i] = static_cast<float>(NextRandom() % 1000);
        scene->linkAngleY[i] = static_cast<float>(NextRandom() % 1000);
        scene->linkAngleZ[i] = static_cast<float>(NextRandom() % 1000);
    }
    for (int j = 0; j < kShapeCount; ++j) {
        scene->shapeX[j] = static_cast<float>(j * 0.5 - 8.0);
        scene->pulsing[j] = false;
    }
}

void SetUp(Scene7* scene)
{
    SetUpSceneFog(5.5f);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glLineWidth(3.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    SetSceneProjection(45.0, 100.0);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    PlaceLinksAndShapes(scene);
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene7* scene)
{
    if (g_musicPos > 3600 && scene->phase == 0) {
        scene->phase = 1;
        scene->pictureStep = 1;
        scene->fadeIn[1] = 0.0f;
    }
    if (g_musicPos > 3750 && scene->phase == 1) {
        scene->phase = 2;
        scene->fadeOut[0] = 1.0f;
        scene->linkSpacingOut = 0.0f;
    }
    return g_musicPos > 3900;
}

void DrawLinkQuad()
{
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 0.0);
    glVertex3f(-0.2f, -0.2f, 2.0f);
    glTexCoord2d(1.0, 0.0);
    glVertex3f(0.2f, -0.2f, 2.0f);
    glTexCoord2d(1.0, 1.0);
    glVertex3f(0.2f, 0.2f, 2.0f);
    glTexCoord2d(0.0, 1.0);
    glVertex3f(-0.2f, 0.2f, 2.0f);
    glEnd();
}

// Each square's step and turns are multiplied onto those of all squares before it;
// with a spacing of 0 every square lies 2 units from the chain's anchor.
void DrawChain(Scene7* scene)
{
    glFogf(GL_FOG_END, 5.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glBlendFunc(GL_ONE, GL_ZERO);
    glLoadIdentity();
    glTranslatef(1.0f, 0.0f, -4.0f);
    glColor3ub(87, 60, 132);
    if (scene->linkSpacing < 0.0f)
        scene->linkSpacing = 0.0f;
    const float spacing = scene->phase < 2 ? scene->linkSpacing : scene->linkSpacingOut;
    for (int i = 0; i < kLinkCount; ++i) {
        glTranslatef(0.0f, 0.0f, spacing);
        RotateAboutAxes(scene->linkAngleX[i], scene->linkAngleY[i], scene->linkAngleZ[i]);
        DrawLinkQuad();
    }
}

// The swelling starts when the shape enters the window -1 < x < 2.5 and ends when it
// leaves it.
void UpdateSwelling(Scene7* scene, int j)
{
    const float x = scene->shapeX[j];
    if (x > -1.0f && x < 2.5f && !scene->pulsing[j]) {
        scene->pulsing[j] = true;
        scene->pulsePhase[j] = 0.0f;
    }
    if (x <= -1.0f || x >= 2.5f)
        scene->pulsing[j] = false;
}

// (x + 3) x 40 truncated, keeping its low eight bits: it wraps outside -3 to 3.4.
GLubyte ShapeAlpha(float x)
{
    const int alpha = static_cast<int>((x + 3.0f) * 40.0f);
    return static_cast<GLubyte>(alpha & 0xFF);
}

// Before 3780 a shape past x = 3 is put back to -3 and drawn there in the same frame.
void DrawShape(Scene7* scene, int j)
{
    glLoadIdentity();
    if (g_musicPos < 3780 && scene->shapeX[j] > 3.0f)
        scene->shapeX[j] = -3.0f;
    glTranslatef(scene->shapeX[j], 0.0f, -3.0f);
    RotateAboutAxes(scene->shapeTurnX, scene->shapeTurnY, scene->shapeTurnZ);
    glScalef(0.02f, 0.02f, 0.02f);
    UpdateSwelling(scene, j);
    if (scene->pulsing[j]) {
        const float swell = static_cast<float>(1.0 + 2.5 * std::sin(static_cast<double>(scene->pulsePhase[j])));
        glScalef(swell, swell, swell);
    }
    glColor4ub(158, 44, 154, ShapeAlpha(scene->shapeX[j]));
    glCallList(g_listAse3);
}

void DrawShapes(Scene7* scene)
{
    glFogf(GL_FOG_END, 25.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int j = 0; j < kShapeCount; ++j)
        DrawShape(scene, j);
}

// Pictures 0 and 1 side by side, picture 2 over the whole view, one colour for all.
void DrawOverlay(Scene7* scene)
{
    const float alpha = scene->phase < 2 ? scene->fadeIn[0] : scene->fadeOut[0];
    DrawFadingPictureAt(g_texSet7[0], -1.0f, 0.0f, -2.41f, alpha);
    DrawPictureAt(g_texSet7[1], 1.0f, 0.0f, -2.41f, 1.0f);
    DrawPictureAt(g_texSet7[2], 0.0f, 0.0f, -1.0f, 1.0f);
}

void Draw(Scene7* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawChain(scene);
    DrawShapes(scene);
    glDisable(GL_DEPTH_TEST);
    DrawOverlay(scene);
    DrawPictureChain(kChainPictures, 2, &scene->pictureStep, scene->fadeIn, scene->fadeOut);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene7* scene)
{
    scene->shapeTurnX -= 0.14f;
    scene->shapeTurnY += 0.18f;
    scene->shapeTurnZ -= 0.22f;
    for (int i = 0; i < kLinkCount; ++i) {
        scene->linkAngleX[i] += 0.04f;
        scene->linkAngleY[i] -= 0.067f;
        scene->linkAngleZ[i] += 0.033f;
    }
    for (int j = 0; j < kShapeCount; ++j) {
        scene->shapeX[j] += 0.01f;
        scene->pulsePhase[j] += 0.009f;
    }
    scene->linkSpacing -= 0.001f;
    scene->linkSpacingOut += 0.006f;
    scene->fadeIn[0] += 0.002f;
    scene->fadeOut[0] -= 0.003f;
    for (int k = 1; k <= 2; ++k) {
        scene->fadeIn[k] += 0.003f;
        scene->fadeOut[k] -= 0.003f;
    }
}

} // namespace

// Unlike the other scenes, the cues run before the screenshot key, so the frame that
// ends the scene writes no screenshot.
int RunScene7()
{
    static HDC dc = GetDC(g_hwnd);
    Scene7 scene;
    SetUp(&scene);
    return RunFrames<Scene7, EndCuePassed, Draw, Tick, ShotOrder::AfterCues>(dc, &scene);
}
