// Scene 7: a writhing chain of 100 purple outline squares right of the centre that
// draws together into a ball and unfolds again, a row of twelve translucent copies of
// mesh 3 drifting left to right and swelling as they cross the middle, and an overlay
// of pictures fading in and out in front.
// Cues (show_timeline.h): kScene7ChainStarts, kScene7ChainUnfolds; ends once the music
// passes kScene7End. Shapes come back until kScene7ShapesReturnUntil. The cues run
// before the screenshot key in every frame. Takes 300 random values at set-up.
// Uses g_listAse3, g_texSmall[0], g_texSmall[1], g_texSet7[0..4]; sets a 45-degree
// projection.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

#include <cmath>

namespace {

constexpr int kLinkCount = 100;
constexpr int kShapeCount = 12;

// Phases: 0 chain drawing together; 1 pictures 3 and 4; 2 chain unfolding, overlay
// fading out.
struct Scene7 {
    int phase = 0;
    float linkSpacing = 1.4f, linkSpacingOut = 0.0f;
    float linkAngleX[kLinkCount] = {}, linkAngleY[kLinkCount] = {}, linkAngleZ[kLinkCount] = {};
    float shapeX[kShapeCount] = {};
    float pulsePhase[kShapeCount] = {};
    bool pulsing[kShapeCount] = {};
    float shapeTurnX = 0.0f, shapeTurnY = 0.0f, shapeTurnZ = 0.0f;
    PictureChain chain;
};

// Pictures 3 and 4, the chain's groups 1 and 2.
constexpr int kLastGroup = 2;
const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet7[3], -0.2f, 0.2f, -1.6f}}},
    {1, {{&g_texSet7[4], 0.0f, -0.2f, -1.2f}}},
};

// One square of the chain, 2 units out from its anchor.
const Vec3 kLinkCorners[4] = {{-0.2f, -0.2f, 2.0f}, {0.2f, -0.2f, 2.0f}, {0.2f, 0.2f, 2.0f},
                              {-0.2f, 0.2f, 2.0f}};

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

bool SetUp(Scene7* scene, HDC dc)
{
    PlaceLinksAndShapes(scene);
    SetUpSceneGl({.fogEnd = 5.5f, .smoothDepth = true, .cullFaces = false, .polygonMode = GL_LINE,
                  .fovy = 45.0, .zFar = 100.0, .texture = &g_texSmall[0]});
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene7* scene)
{
    if (g_musicPos > kScene7ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene7ChainUnfolds && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
        scene->linkSpacingOut = 0.0f;
    }
    return g_musicPos > kScene7End;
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
        DrawQuadCorners(kLinkCorners);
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

// Before kScene7ShapesReturnUntil a shape past x = 3 is put back to -3 and drawn there in
// the same frame.
void DrawShape(Scene7* scene, int j)
{
    if (g_musicPos < kScene7ShapesReturnUntil && scene->shapeX[j] > 3.0f)
        scene->shapeX[j] = -3.0f;
    PlaceTurned(scene->shapeX[j], 0.0f, -3.0f, scene->shapeTurnX, scene->shapeTurnY,
                scene->shapeTurnZ);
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
    const float alpha = scene->phase < 2 ? scene->chain.fadeIn[0] : scene->chain.fadeOut[0];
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
    DrawPictureChain(kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene7* scene)
{
    for (int i = 0; i < kLinkCount; ++i) {
        scene->linkAngleX[i] += 0.04f;
        scene->linkAngleY[i] -= 0.067f;
        scene->linkAngleZ[i] += 0.033f;
    }
    for (int j = 0; j < kShapeCount; ++j) {
        scene->shapeX[j] += 0.01f;
        scene->pulsePhase[j] += 0.009f;
    }
    TurnBy(&scene->shapeTurnX, &scene->shapeTurnY, &scene->shapeTurnZ, -0.14f, 0.18f, -0.22f);
    scene->linkSpacing -= 0.001f;
    scene->linkSpacingOut += 0.006f;
    TickPictureChain(&scene->chain, kLastGroup, 0.002f, 0.003f, 0.003f);
}

} // namespace

// Unlike the other scenes, the cues run before the screenshot key, so the frame that
// ends the scene writes no screenshot.
int RunScene7()
{
    return RunScene<Scene7, SetUp, EndCuePassed, Draw, Tick, ShotOrder::AfterCues>();
}
