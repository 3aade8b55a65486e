// Scene 3: 75 square tiles drawn as thick black outlines, each once in a ceiling and once
// in a floor plane, start behind the camera and stream away into white fog, swaying
// together; left of centre five translucent blue copies of mesh 1 grow and fade one after
// another like pulses; pictures fade in and out close to the camera, a first one on the
// right and six groups in a chain. In the last phase tiles and pulses run out.
// Cues (show_timeline.h): kScene3ChainStarts ... kScene3TilesRunOut; ends once the music
// passes kScene3End. Takes 150 random values.
// Uses g_listAse1, g_texSmall[0], g_texSmall[1], g_texSet3[0..8]; sets a 100-degree
// projection reaching 40.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

namespace {

constexpr int kTileCount = 75;
constexpr int kPulseCount = 5;

// Phases: 0 first picture fading in; 1 chain running; 2 first picture fading out;
// 3 tiles and pulses no longer come back.
struct Scene3 {
    int phase = 0;
    float tileDepth[kTileCount] = {};
    float tileX[kTileCount] = {};
    float tileHeight[kTileCount] = {};
    float tileSpeed[kTileCount] = {};
    float swayTime = 10.0f;
    float tumbleX = 0.0f, tumbleY = 0.0f, tumbleZ = 0.0f;
    float pulseScale[kPulseCount] = {0.0f, -0.25f, -0.5f, -0.75f, -1.0f};
    PictureChain chain;
};

// The first picture, and the chain's groups from group 1.
constexpr int kLastGroup = 6;
const ChainPicture kFirstPicture = {&g_texSet3[0], 0.98f, 0.0f, -0.83f};
const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet3[1], 0.58f, 0.66f, -0.83f}}},
    {2, {{&g_texSet3[2], -0.73f, 0.35f, -0.83f}, {&g_texSet3[3], 0.42f, 0.4f, -0.83f}}},
    {2, {{&g_texSet3[4], -0.65f, 0.1f, -0.83f}, {&g_texSet3[5], 0.75f, 0.06f, -0.83f}}},
    {1, {{&g_texSet3[6], -1.2f, -0.18f, -0.83f}}},
    {1, {{&g_texSet3[7], -0.15f, -0.42f, -0.83f}}},
    {1, {{&g_texSet3[8], 0.35f, -0.8f, -0.83f}}},
};

// One tile square in the plane y = 0.
const Vec3 kTileCorners[4] = {{-1.8f, 0.0f, -1.8f}, {-1.8f, 0.0f, 1.8f}, {1.8f, 0.0f, 1.8f},
                              {1.8f, 0.0f, -1.8f}};

void PlaceTiles(Scene3* scene)
{
    for (int i = 0; i < kTileCount; ++i) {
        const int depth = NextRandom() % 2000 / 100 + 10;
        const int x = (1000 - NextRandom() % 2000) / 30;
        scene->tileDepth[i] = static_cast<float>(depth);
        scene->tileX[i] = static_cast<float>(x);
        scene->tileHeight[i] = 8.0f;
        scene->tileSpeed[i] =
            static_cast<float>(i * 0.0006666666666666668 + 0.02 + static_cast<double>(0.03f));
    }
}

bool SetUp(Scene3* scene, HDC dc)
{
    SetUpSceneGl({.fogEnd = 12.0f, .smoothDepth = false, .cullFaces = false, .polygonMode = GL_LINE,
                  .fovy = 100.0, .zFar = 40.0, .texture = &g_texSmall[0]});
    PlaceTiles(scene);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene3* scene)
{
    if (g_musicPos > kScene3ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene3FirstPictureFadesOut && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
    }
    if (g_musicPos > kScene3TilesRunOut && scene->phase == 2)
        scene->phase = 3;
    return g_musicPos > kScene3End;
}

void DrawTiles(Scene3* scene)
{
    glDisable(GL_CULL_FACE);
    glFogf(GL_FOG_END, 12.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glColor3ub(0, 0, 0);
    const float sway = SineTimes(30.0, scene->swayTime / 20.0);
    for (int i = 0; i < kTileCount; ++i) {
        glLoadIdentity();
        if (scene->phase < 3 && scene->tileDepth[i] < -16.0f)
            scene->tileDepth[i] += 20.0f;
        RotateAboutAxes(sway, sway, sway);
        glTranslatef(scene->tileX[i], 0.0f, 2.0f * scene->tileDepth[i]);
        glTranslatef(0.0f, scene->tileHeight[i], 0.0f);
        DrawQuadCorners(kTileCorners);
        glTranslatef(0.0f, -2.0f * scene->tileHeight[i], 0.0f);
        DrawQuadCorners(kTileCorners);
    }
}

// Alpha byte of a pulse of scale s: 255 at nothing, falling 200 per unit, at least 0.
GLubyte PulseAlpha(float scale)
{
    float alpha = 255.0f - 200.0f * scale;
    if (alpha < 0.0f)
        alpha = 0.0f;
    return static_cast<GLubyte>(alpha);
}

void DrawPulses(Scene3* scene)
{
    glEnable(GL_CULL_FACE);
    glFogf(GL_FOG_END, 25.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    for (int j = 0; j < kPulseCount; ++j) {
        PlaceTurned(SineTimesPlus(4.0, scene->tumbleX / 10.0, -5.0),
                    SineTimes(4.0, scene->tumbleX / 15.0), -10.0f, scene->tumbleX, scene->tumbleY,
                    scene->tumbleZ);
        if (scene->phase < 3 && scene->pulseScale[j] > 1.2)
            scene->pulseScale[j] = 0.0f;
        const float s = scene->pulseScale[j];
        if (s > 0.0f) {
            glScalef(s, s, s);
            glColor4ub(40, 100, 220, PulseAlpha(s));
            glCallList(g_listAse1);
        }
    }
}

void Draw(Scene3* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTiles(scene);
    DrawPulses(scene);
    glDisable(GL_DEPTH_TEST);
    DrawFirstPictureAndChain(kFirstPicture, scene->phase >= 2, kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene3* scene)
{
    TurnBy(&scene->tumbleX, &scene->tumbleY, &scene->tumbleZ, -0.14f, 0.18f, -0.22f);
    for (int i = 0; i < kTileCount; ++i)
        scene->tileDepth[i] -= scene->tileSpeed[i];
    scene->swayTime -= 0.03f;
    for (int j = 0; j < kPulseCount; ++j)
        scene->pulseScale[j] += 0.005f;
    TickPictureChain(&scene->chain, kLastGroup, 0.001f, 0.003f, 0.003f);
}

} // namespace

int RunScene3()
{
    return RunScene<Scene3, SetUp, EndCuePassed, Draw, Tick>();
}
