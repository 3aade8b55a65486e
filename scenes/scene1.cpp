// Scene 1: a thick blue wireframe of mesh 2 tumbles on the left and slowly comes out of
// white fog, eight pink textured cubes fall through the right of the band, pulsing while
// inside it, and a picture at the lower right fades in and out. Towards the end the cubes
// stop coming back and the fog swallows the mesh.
// Cues (show_timeline.h): kScene1PictureFadesIn ... kScene1FogCloses; ends once the music
// passes kScene1End. Set-up presents one blank band.
// Uses g_listAse2, g_listCube, g_texSmall[0], g_texSmall[1], g_texScene1, and the
// projection start-up left.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

namespace {

constexpr int kCubeCount = 8;

// Phases: 0 mesh and wrapping cubes; 1 picture fading in; 2 picture fading out;
// 3 picture gone; 4 cubes fall away; 5 fog closes on the mesh; 6 mesh gone.
struct Scene1 {
    int phase = 0;
    float rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;
    float meshZ = -30.0f;
    float fogEnd = 15.0f;
    float cubeY[kCubeCount] = {};
    float cubePulse[kCubeCount] = {};
    uint8_t cubeInBand[kCubeCount] = {};
    float quadAlphaIn = 0.0f, quadAlphaOut = 1.0f;
};

bool SetUp(Scene1* scene, HDC dc)
{
    SetUpSceneFog(15.0f);
    glEnable(GL_BLEND);
    glLineWidth(5.0f);
    for (int i = 0; i < kCubeCount; ++i) {
        scene->cubeY[i] = static_cast<float>(i) * 1.25f + 8.0f;
        scene->cubeInBand[i] = 0;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    PresentFrame(dc);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene1* scene)
{
    if (g_musicPos > kScene1PictureFadesIn && scene->phase == 0) {
        scene->phase = 1;
        scene->quadAlphaIn = 0.0f;
    }
    if (g_musicPos > kScene1PictureFadesOut && scene->phase == 1) {
        scene->phase = 2;
        scene->quadAlphaOut = 1.0f;
    }
    if (g_musicPos > kScene1CubesFallAway && scene->phase < 4)
        scene->phase = 4;
    if (g_musicPos > kScene1FogCloses && scene->phase == 4)
        scene->phase = 5;
    return g_musicPos > kScene1End;
}

void DrawMesh(Scene1* scene)
{
    if (scene->phase < 5)
        scene->fogEnd = 15.0f;
    if (scene->fogEnd < 0.1f)
        scene->phase = 6;
    glFogf(GL_FOG_END, scene->fogEnd);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (scene->meshZ > -14.0f)
        scene->meshZ = -14.0f;
    PlaceTurned(SineTimesPlus(7.5, scene->rotX / 40.0, -9.0), SineTimes(5.0, scene->rotZ / 40.0),
                scene->meshZ, scene->rotX, scene->rotY, scene->rotZ);
    glColor3ub(20, 104, 146);
    glCallList(g_listAse2);
}

void DrawPicture(Scene1* scene)
{
    glLoadIdentity();
    glTranslatef(6.5f, -2.2f, -3.5f);
    glBindTexture(GL_TEXTURE_2D, g_texScene1);
    if (scene->phase == 1) {
        glColor4f(1.0f, 1.0f, 1.0f, scene->quadAlphaIn);
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, scene->quadAlphaOut);
        if (scene->quadAlphaOut < 0.0f)
            scene->phase = 3;
    }
    DrawPictureQuad(2.0f);
}

// Alpha byte of a cube: 200 on the centre line, 0 at y = +-5; outside the band the
// truncated value wraps, unseen.
GLubyte CubeAlpha(float y)
{
    const float alpha = y > 0.0f ? (5.0f - y) * 40.0f : (5.0f + y) * 40.0f;
    return static_cast<GLubyte>(static_cast<int32_t>(alpha));
}

void DrawCube(Scene1* scene, int i)
{
    if (scene->phase < 4 && scene->cubeY[i] < -5.0f)
        scene->cubeY[i] = 5.0f;
    const float y = scene->cubeY[i];
    PlaceTurned(3.0f, y, -3.0f, scene->rotX, scene->rotY, scene->rotZ);
    glScalef(0.06f, 0.06f, 0.06f);
    if (y > -5.0f && y < 5.0f && scene->cubeInBand[i] == 0) {
        scene->cubeInBand[i] = 1;
        scene->cubePulse[i] = 0.0f;
    }
    if (y >= 5.0f || y <= -5.0f)
        scene->cubeInBand[i] = 0;
    if (scene->cubeInBand[i] == 1) {
        const float s = SineTimesPlus(1.5, scene->cubePulse[i] / 1.5, 3.0);
        glScalef(s, s, s);
    }
    glColor4ub(230, 140, 200, CubeAlpha(y));
    glCallList(g_listCube);
}

void DrawCubes(Scene1* scene)
{
    glDisable(GL_DEPTH_TEST);
    glFogf(GL_FOG_END, 25.0f);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    for (int i = 0; i < kCubeCount; ++i)
        DrawCube(scene, i);
    glEnable(GL_DEPTH_TEST);
}

void Draw(Scene1* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene->phase < 6)
        DrawMesh(scene);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (scene->phase == 1 || scene->phase == 2)
        DrawPicture(scene);
    DrawCubes(scene);
}

void Tick(Scene1* scene)
{
    TurnBy(&scene->rotX, &scene->rotY, &scene->rotZ, 0.2f, -0.25f, 0.15f);
    scene->meshZ += 0.01f;
    scene->quadAlphaIn += 0.001f;
    scene->quadAlphaOut -= 0.001f;
    scene->fogEnd -= 0.04f;
    for (int i = 0; i < kCubeCount; ++i) {
        scene->cubeY[i] -= 0.008f;
        scene->cubePulse[i] += 0.02f;
    }
}

} // namespace

int RunScene1()
{
    return RunScene<Scene1, SetUp, EndCuePassed, Draw, Tick>();
}
