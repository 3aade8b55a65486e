// Scene 2: on the right a tower of fifteen purple copies of mesh 4, each layer turning at
// its own speed while a sine wave of width travels up it, emerges from white fog and
// later dissolves back into it; a large black translucent shade rocks over it, and
// pictures fade in and out close to the camera, a first one on the left and five groups
// in a chain.
// Cues (show_timeline.h): kScene2ChainStarts ... kScene2TowerGone; ends once the music
// passes kScene2End.
// Uses g_listAse4, g_texSmall[0], g_texShared, g_texSet2[0..7]; sets a 45-degree projection.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

#include <cmath>

namespace {

constexpr int kLayerCount = 15;

// Phases: 0 tower emerging; 1 chain running; 2 tower dissolving; 3 tower gone.
struct Scene2 {
    int phase = 0;
    float waveTime = 0.0f;
    float shadeSpin = 0.0f;
    float shadeAlphaIn = 0.0f, shadeAlphaOut = 0.0f;
    float fogEndIn = 0.3f, fogEndOut = 0.0f;
    float layerSpin[kLayerCount] = {};
    PictureChain chain;
};

// Degrees per tick of each tower layer, from the bottom.
constexpr float kLayerSpinRate[kLayerCount] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f, 0.2f, 0.3f,
                                               0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f};

// The first picture, and the chain's groups from group 1.
constexpr int kLastGroup = 5;
const ChainPicture kFirstPicture = {&g_texSet2[0], -1.02f, 0.0f, -2.41f};
const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet2[1], -0.14f, 0.4f, -2.41f}}},
    {2, {{&g_texSet2[2], -1.12f, 0.08f, -2.41f}, {&g_texSet2[3], 0.28f, 0.094f, -2.41f}}},
    {1, {{&g_texSet2[4], 0.67f, -0.15f, -2.41f}}},
    {1, {{&g_texSet2[5], -0.3f, -0.4f, -2.41f}}},
    {2, {{&g_texSet2[6], -0.1f, -0.73f, -2.41f}, {&g_texSet2[7], 1.3f, -0.7f, -2.41f}}},
};

bool SetUp(Scene2* scene, HDC dc)
{
    SetUpSceneFog(17.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetSceneProjection(45.0, 100.0);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene2* scene)
{
    if (g_musicPos > kScene2ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene2TowerDissolves && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
        scene->shadeAlphaOut = 0.2f;
        scene->fogEndOut = 17.0f;
    }
    if (g_musicPos > kScene2TowerGone && scene->phase == 2)
        scene->phase = 3;
    return g_musicPos > kScene2End;
}

void DrawTower(Scene2* scene)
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

void DrawShade(Scene2* scene)
{
    const float rock = SineTimes(20.0, scene->waveTime / 50.0);
    PlaceTurned(-6.0f, 3.0f, -9.0f, rock, rock, scene->shadeSpin);
    if (scene->shadeAlphaIn > 0.2f)
        scene->shadeAlphaIn = 0.2f;
    glColor4f(0.0f, 0.0f, 0.0f, scene->phase < 2 ? scene->shadeAlphaIn : scene->shadeAlphaOut);
    glBindTexture(GL_TEXTURE_2D, g_texShared);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawPictureQuad(12.0f);
}

void Draw(Scene2* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene->phase < 3)
        DrawTower(scene);
    glDisable(GL_DEPTH_TEST);
    glFogf(GL_FOG_END, 17.0f);
    DrawShade(scene);
    DrawFirstPictureAndChain(kFirstPicture, scene->phase >= 2, kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene2* scene)
{
    scene->waveTime += 0.4f;
    scene->shadeSpin += 0.2f;
    scene->shadeAlphaIn += 0.001f;
    scene->shadeAlphaOut -= 0.00025f;
    scene->fogEndIn += 0.01f;
    scene->fogEndOut -= 0.03f;
    for (int i = 0; i < kLayerCount; ++i)
        scene->layerSpin[i] += kLayerSpinRate[i];
    TickPictureChain(&scene->chain, kLastGroup, 0.001f, 0.003f, 0.003f);
}

} // namespace

int RunScene2()
{
    return RunScene<Scene2, SetUp, EndCuePassed, Draw, Tick>();
}
