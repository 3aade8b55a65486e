// Scene 5: a swaying stack of twenty flattened, spinning copies of mesh 6 that widen
// and restart at random heights, three faint pink veils drifting over them, white fog
// that clears and closes in again, picture 0 on the right and five picture groups
// cross-fading down the view.
// Cues (show_timeline.h): kScene5ChainStarts ... kScene5LayersStopRestarting; ends once the
// music passes kScene5End. Veils come back until kScene5VeilsReturnUntil.
// Takes 20 random values at set-up and one at each layer restart.
// Uses g_listAse6, g_texSmall[0], g_texShared, g_texSet5[0..9]; sets a 100-degree
// projection reaching 40.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

namespace {

constexpr int kLayerCount = 20;
constexpr int kVeilCount = 3;

// Phases: 0 picture 0 fading in; 1 groups running; 2 picture 0 fading out, fog closing;
// 3 layers no longer restart.
struct Scene5 {
    int phase = 0;
    float waveTime = 0.0f;
    float layerSpin = 0.0f;
    float layerScale[kLayerCount] = {};
    float layerHeight[kLayerCount] = {};
    float veilDepth[kVeilCount] = {-14.0f, -18.0f, -22.0f};
    float fogEndIn = 1.0f, fogEndOut = 0.0f;
    PictureChain chain;
};

// Picture 0 on the right, and five groups each lower on the screen than the one before.
constexpr int kLastGroup = 5;
const ChainPicture kFirstPicture = {&g_texSet5[0], 1.0f, 0.0f, -0.83f};
const ChainGroup kChain[kLastGroup] = {
    {2, {{&g_texSet5[1], -1.3f, 0.8f, -0.83f}, {&g_texSet5[2], 0.12f, 0.8f, -0.83f}}},
    {2, {{&g_texSet5[3], -1.0f, 0.5f, -0.83f}, {&g_texSet5[4], 0.8f, 0.5f, -0.83f}}},
    {2, {{&g_texSet5[5], -1.5f, 0.16f, -1.0f}, {&g_texSet5[6], 0.1f, 0.1f, -1.0f}}},
    {1, {{&g_texSet5[7], -0.2f, -0.25f, -0.55f}}},
    {2, {{&g_texSet5[8], -1.25f, -0.8f, -0.83f}, {&g_texSet5[9], 0.45f, -0.8f, -0.83f}}},
};

// A whole height from -10 to 9 from one draw of the shared sequence, never 0.
float RandomLayerHeight()
{
    int height = (NextRandom() % 2000 - 1000) / 100;
    if (height == 0)
        height = 1;
    return static_cast<float>(height);
}

bool SetUp(Scene5* scene, HDC dc)
{
    SetUpSceneGl({.fogEnd = 17.0f, .smoothDepth = false, .cullFaces = true, .polygonMode = GL_FILL,
                  .fovy = 100.0, .zFar = 40.0});
    for (int i = 0; i < kLayerCount; ++i) {
        scene->layerScale[i] = static_cast<float>(i * 0.15);
        scene->layerHeight[i] = RandomLayerHeight();
    }
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene5* scene)
{
    if (g_musicPos > kScene5ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene5FogCloses && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
        scene->fogEndOut = 17.0f;
    }
    if (g_musicPos > kScene5LayersStopRestarting && scene->phase == 2)
        scene->phase = 3;
    return g_musicPos > kScene5End;
}

// A layer that has grown past three times its size restarts (before phase 3) after
// its translation is made, so its new height shows from the next frame.
void DrawLayers(Scene5* scene)
{
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glColor3ub(108, 100, 240);
    const double wave = scene->waveTime;
    for (int i = 0; i < kLayerCount; ++i) {
        glLoadIdentity();
        glRotatef(SineTimes(30.0, wave / 120.0), 0.0f, 0.0f, 1.0f);
        glRotatef(SineTimes(30.0, wave / 70.0), 0.0f, 1.0f, 0.0f);
        glTranslatef(SineTimes(10.0, wave / 50.0), scene->layerHeight[i], -10.0f);
        if (scene->phase < 3 && scene->layerScale[i] > 3.0f) {
            scene->layerScale[i] = 0.0f;
            scene->layerHeight[i] = RandomLayerHeight();
        }
        glScalef(scene->layerScale[i], 0.4f, scene->layerScale[i]);
        glRotatef(scene->layerSpin, 0.0f, 1.0f, 0.0f);
        glCallList(g_listAse6);
    }
}

// A veil that has passed the viewer comes back 12 units away while the music is
// before kScene5VeilsReturnUntil.
void DrawVeils(Scene5* scene)
{
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, g_texShared);
    glColor4ub(255, 100, 200, 25);
    const double wave = scene->waveTime;
    for (int k = 0; k < kVeilCount; ++k) {
        glLoadIdentity();
        if (g_musicPos < kScene5VeilsReturnUntil && scene->veilDepth[k] > 0.0f)
            scene->veilDepth[k] = -12.0f;
        glTranslatef(SineTimes(3.0, wave / 40.0), SineTimes(3.0, wave / 45.0), scene->veilDepth[k]);
        glRotatef(scene->waveTime / 5.0f, 0.0f, 0.0f, 1.0f);
        DrawPictureQuad(10.0f);
    }
}

void Draw(Scene5* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetClearingFogEnd(&scene->fogEndIn, scene->fogEndOut, 17.0f, scene->phase >= 2);
    DrawLayers(scene);
    DrawVeils(scene);
    DrawFirstPictureAndChain(kFirstPicture, scene->phase >= 2, kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene5* scene)
{
    scene->waveTime += 0.4f;
    scene->layerSpin -= 0.5f;
    scene->fogEndIn += 0.01f;
    scene->fogEndOut -= 0.01f;
    for (float& scale : scene->layerScale)
        scale += 0.005f;
    for (float& depth : scene->veilDepth)
        depth += 0.01f;
    TickPictureChain(&scene->chain, kLastGroup, 0.001f, 0.001f, 0.003f);
}

} // namespace

int RunScene5()
{
    return RunScene<Scene5, SetUp, EndCuePassed, Draw, Tick>();
}
