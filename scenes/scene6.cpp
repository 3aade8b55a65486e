// Scene 6: a swaying tunnel of 250 turning panels flying towards the viewer in white
// fog (126 golden-brown squares on a wide ring, 124 black outlines on a narrow one),
// picture 0 over the right of the view and six pictures cross-fading down the left.
// Cues (show_timeline.h): kScene6ChainStarts, kScene6FirstPictureFadesOut; ends once the
// music passes kScene6End. Panels come back until kScene6PanelsReturnUntil.
// Takes 500 random values at set-up.
// Uses g_texSmall[0], g_texSet6[0..6], no display list; sets a 100-degree projection
// reaching 40.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

namespace {

constexpr int kPanelCount = 250;

// Phases: 0 picture 0 fading in; 1 pictures running; 2 picture 0 fading out.
struct Scene6 {
    int phase = 0;
    float swayTime = 10.0f;
    float panelDepth[kPanelCount] = {};
    float panelAngle[kPanelCount] = {};
    float panelSpeed[kPanelCount] = {};
    float panelTurn[kPanelCount] = {};
    float panelRadius[kPanelCount] = {};
    bool panelWire[kPanelCount] = {};
    PictureChain chain;
};

// Picture 0 over the right, and one picture a group, each lower on the screen than the
// one before.
constexpr int kLastGroup = 6;
const ChainPicture kFirstPicture = {&g_texSet6[0], 0.42f, 0.0f, -0.56f};
const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet6[1], -1.3f, 0.85f, -0.83f}}}, {1, {{&g_texSet6[2], -1.1f, 0.6f, -0.83f}}},
    {1, {{&g_texSet6[3], -1.3f, 0.35f, -0.96f}}}, {1, {{&g_texSet6[4], -1.2f, 0.1f, -0.83f}}},
    {1, {{&g_texSet6[5], -0.6f, -0.2f, -0.7f}}},  {1, {{&g_texSet6[6], -0.4f, -0.5f, -0.6f}}},
};

constexpr int kLastSolidPanel = 125; // panels 0 to 125 are solid squares, the rest outlines

// Panel i: a random depth from 10 to 29 and angle from 0 to 999 degrees (two draws of
// the shared sequence, in that order), then its fixed turn, speed, ring and kind.
void PlacePanel(Scene6* scene, int i)
{
    scene->panelDepth[i] = static_cast<float>(NextRandom() % 2000 / 100 + 10);
    scene->panelAngle[i] = static_cast<float>(NextRandom() % 1000);
    scene->panelTurn[i] = static_cast<float>(i * 0.002);
    scene->panelSpeed[i] = static_cast<float>(0.02 + i * 0.0002);
    scene->panelRadius[i] = i <= kLastSolidPanel ? 8.0f : 4.5f;
    scene->panelWire[i] = i > kLastSolidPanel;
}

bool SetUp(Scene6* scene, HDC dc)
{
    SetUpSceneGl({.fogEnd = 10.0f, .smoothDepth = true, .cullFaces = false, .polygonMode = GL_FILL,
                  .fovy = 100.0, .zFar = 40.0});
    for (int i = 0; i < kPanelCount; ++i)
        PlacePanel(scene, i);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene6* scene)
{
    if (g_musicPos > kScene6ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene6FirstPictureFadesOut && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
    }
    return g_musicPos > kScene6End;
}

// One square of half-size h in the plane x = radius, facing the axis.
void DrawPanelQuad(float radius, float h)
{
    const Vec3 corners[4] = {{radius, -h, -h}, {radius, -h, h}, {radius, h, h}, {radius, h, -h}};
    DrawQuadCorners(corners);
}

// Before kScene6PanelsReturnUntil a panel beyond depth 2 is brought back by 10, at most
// once a frame. The depth is applied twice, so a panel lies at twice its depth along
// the axis.
void DrawPanels(Scene6* scene)
{
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    const double sway = scene->swayTime;
    for (int i = 0; i < kPanelCount; ++i) {
        glLoadIdentity();
        if (g_musicPos < kScene6PanelsReturnUntil && scene->panelDepth[i] > 2.0f)
            scene->panelDepth[i] -= 10.0f;
        glRotatef(SineTimes(25.0, sway / 2.0), 1.0f, 0.0f, 0.0f);
        glTranslatef(0.0f, 0.0f, scene->panelDepth[i]);
        glTranslatef(SineTimes(7.0, sway / 20.0), SineTimes(5.0, sway / 15.0), scene->panelDepth[i]);
        glRotatef(scene->panelAngle[i], 0.0f, 0.0f, 1.0f);
        float halfSize = 0.9f;
        if (scene->panelWire[i]) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glColor3ub(0, 0, 0);
            halfSize = 1.8f;
        } else {
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glColor3ub(147, 106, 26);
        }
        DrawPanelQuad(scene->panelRadius[i], halfSize);
    }
}

void Draw(Scene6* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawPanels(scene);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawFirstPictureAndChain(kFirstPicture, scene->phase >= 2, kChain, kLastGroup,
                             &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene6* scene)
{
    for (int i = 0; i < kPanelCount; ++i) {
        scene->panelDepth[i] += scene->panelSpeed[i];
        scene->panelAngle[i] += scene->panelTurn[i];
    }
    scene->swayTime -= 0.03f;
    TickPictureChain(&scene->chain, kLastGroup, 0.003f, 0.003f, 0.005f);
}

} // namespace

int RunScene6()
{
    return RunScene<Scene6, SetUp, EndCuePassed, Draw, Tick>();
}
