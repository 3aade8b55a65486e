// Scene 2: on the right a tower of fifteen purple copies of mesh 4, each layer turning at
// its own speed while a sine wave of width travels up it, emerges from white fog and
// later dissolves back into it; a large black translucent shade rocks over it, and
// pictures fade in and out close to the camera, a first one on the left and five groups
// in a chain.
// Cues: 770, 1150, 1270; ends once the music passes 1300.
// Uses g_listAse4, g_texSmall[0], g_texShared, g_texSet2[0..7]; sets a 45-degree projection.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"

#include <cmath>

namespace {

constexpr int kLayerCount = 15;
constexpr int kLastGroup = 5;

// Degrees per tick of each tower layer, from the bottom.
constexpr float kLayerSpinRate[kLayerCount] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f, 0.2f, 0.3f,
                                               0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f};

const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet2[1], -0.14f, 0.4f, -2.41f}}},
    {2, {{&g_texSet2[2], -1.12f, 0.08f, -2.41f}, {&g_texSet2[3], 0.28f, 0.094f, -2.41f}}},
    {1, {{&g_texSet2[4], 0.67f, -0.15f, -2.41f}}},
    {1, {{&g_texSet2[5], -0.3f, -0.4f, -2.41f}}},
    {2, {{&g_texSet2[6], -0.1f, -0.73f, -2.41f}, {&g_texSet2[7], 1.3f, -0.7f, -2.41f}}},
};

// Phases: 0 tower emerging; 1 chain running; 2 tower dissolving; 3 tower gone.
struct Scene2 {
    int32_t phase = 0;
    int32_t pictureStep = 0;
    float waveTime = 0.0f;
    float shadeSpin = 0.0f;
    float shadeAlphaIn = 0.0f;
    float shadeAlphaOut = 0.0f;
    float fogEndIn = 0.3f;
    float fogEndOut = 0.0f;
    float fadeIn[kLastGroup + 1] = {};
    float fadeOut[kLastGroup + 1] = {};
    float layerSpin[kLayerCount] = {};
};

void SetUpScene2()
{
    SetUpSceneFog(17.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetSceneProjection(45.0, 100.0);
}

// Returns 1 once the scene's last cue has passed.
int Scene2Cues(Scene2* scene)
{
    if (g_musicPos > 770 && scene->phase == 0) {
        scene->phase = 1;
        scene->pictureStep = 1;
        scene->fadeIn[1] = 0.0f;
    }
    if (g_musicPos > 1150 && scene->phase == 1) {
        scene->phase = 2;
        scene->fadeOut[0] = 1.0f;
        scene->shadeAlphaOut = 0.2f;
        scene->fogEndOut = 17.0f;
    }
    if (g_musicPos > 1270 && scene->phase == 2)
        scene->phase = 3;
    return g_musicPos > 1300 ? 1 : 0;
}

void DrawScene2Tower(Scene2* scene)
{
    if (scene->fogEndIn > 17.0f)
        scene->fogEndIn = 17.0f;
    if (scene->fogEndOut < 0.1f)
        scene->fogEndOut = 0.1f;
    glFogf(GL_FOG_END, scene->phase < 2 ? scene->fogEndIn : scene->fogEndOut);
    glColor3ub(152, 68, 186);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glBlendFunc(GL_ONE, GL_ZERO);
    for (int i = 0; i < kLayerCount; ++i) {
        glLoadIdentity();
        glTranslatef(5.0f, static_cast<float>(i * 0.6 - 4.0), -10.0f);
        const double width = std::sin((25.0 * i + scene->waveTime) / 100.0) / 2.5 + 0.45;
        glScalef(static_cast<float>(width), 1.3f, static_cast<float>(width));
        glRotatef(scene->layerSpin[i], 0.0f, 1.0f, 0.0f);
        glCallList(g_listAse4);
    }
}

void DrawScene2Shade(Scene2* scene)
{
    glLoadIdentity();
    glTranslatef(-6.0f, 3.0f, -9.0f);
    const float rock = SineTimes(20.0, scene->waveTime / 50.0);
    RotateAboutAxes(rock, rock, scene->shadeSpin);
    if (scene->shadeAlphaIn > 0.2f)
        scene->shadeAlphaIn = 0.2f;
    glColor4f(0.0f, 0.0f, 0.0f, scene->phase < 2 ? scene->shadeAlphaIn : scene->shadeAlphaOut);
    glBindTexture(GL_TEXTURE_2D, g_texShared);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawPictureQuad(12.0f);
}

void DrawScene2(Scene2* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene->phase < 3)
        DrawScene2Tower(scene);
    glDisable(GL_DEPTH_TEST);
    glFogf(GL_FOG_END, 17.0f);
    DrawScene2Shade(scene);
    const float pictureAlpha = scene->phase < 2 ? scene->fadeIn[0] : scene->fadeOut[0];
    DrawFadingPictureAt(g_texSet2[0], -1.02f, 0.0f, -2.41f, pictureAlpha);
    DrawPictureChain(kChain, kLastGroup, &scene->pictureStep, scene->fadeIn, scene->fadeOut);
    glEnable(GL_DEPTH_TEST);
}

void TickScene2(Scene2* scene)
{
    scene->waveTime += 0.4f;
    scene->shadeSpin += 0.2f;
    scene->shadeAlphaIn += 0.001f;
    scene->shadeAlphaOut -= 0.00025f;
    scene->fogEndIn += 0.01f;
    scene->fogEndOut -= 0.03f;
    scene->fadeIn[0] += 0.001f;
    scene->fadeOut[0] -= 0.003f;
    for (int k = 1; k <= kLastGroup; ++k) {
        scene->fadeIn[k] += 0.003f;
        scene->fadeOut[k] -= 0.003f;
    }
    for (int i = 0; i < kLayerCount; ++i)
        scene->layerSpin[i] += kLayerSpinRate[i];
}

} // namespace

int RunScene2()
{
    static HDC dc = GetDC(g_hwnd);
    Scene2 scene;
    SetUpScene2();
    return RunFrames<Scene2, Scene2Cues, DrawScene2, TickScene2>(dc, &scene);
}
