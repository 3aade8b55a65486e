// Scene 1: a thick blue wireframe of mesh 2 tumbles on the left and slowly comes out of
// white fog, eight pink textured cubes fall through the right of the band, pulsing while
// inside it, and a picture at the lower right fades in and out. Towards the end the cubes
// stop coming back and the fog swallows the mesh.
// Cues: 60, 310, 500, 650; ends once the music passes 705. Presents one blank band first.
// Uses g_listAse2, g_listCube, g_texSmall[0], g_texSmall[1], g_texScene1, and the
// projection start-up left.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"

namespace {

constexpr int kCubeCount = 8;

// Phases: 0 mesh and wrapping cubes; 1 picture fading in; 2 picture fading out;
// 3 picture gone; 4 cubes fall away; 5 fog closes on the mesh; 6 mesh gone.
struct Scene1 {
    float rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;
    int32_t phase = 0;
    float meshZ = -30.0f;
    float fogEnd = 15.0f;
    float quadAlphaIn = 0.0f;
    float quadAlphaOut = 1.0f;
    float cubeY[kCubeCount] = {};
    float cubePulse[kCubeCount] = {};
    uint8_t cubeInBand[kCubeCount] = {};
};

void SetUpScene1(Scene1* scene, HDC dc)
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
}

// Returns 1 once the scene's last cue has passed.
int Scene1Cues(Scene1* scene)
{
    if (g_musicPos > 60 && scene->phase == 0) {
        scene->phase = 1;
        scene->quadAlphaIn = 0.0f;
    }
    if (g_musicPos > 310 && scene->phase == 1) {
        scene->phase = 2;
        scene->quadAlphaOut = 1.0f;
    }
    if (g_musicPos > 500 && scene->phase < 4)
        scene->phase = 4;
    if (g_musicPos > 650 && scene->phase == 4)
        scene->phase = 5;
    return g_musicPos > 705 ? 1 : 0;
}

void DrawScene1Mesh(Scene1* scene)
{
    if (scene->phase < 5)
        scene->fogEnd = 15.0f;
    if (scene->fogEnd < 0.1f)
        scene->phase = 6;
    glFogf(GL_FOG_END, scene->fogEnd);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLoadIdentity();
    if (scene->meshZ > -14.0f)
        scene->meshZ = -14.0f;
    glTranslatef(SineTimesPlus(7.5, scene->rotX / 40.0, -9.0), SineTimes(5.0, scene->rotZ / 40.0),
                 scene->meshZ);
    RotateAboutAxes(scene->rotX, scene->rotY, scene->rotZ);
    glColor3ub(20, 104, 146);
    glCallList(g_listAse2);
}

void DrawScene1Picture(Scene1* scene)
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

void DrawScene1Cube(Scene1* scene, int i)
{
    glLoadIdentity();
    if (scene->phase < 4 && scene->cubeY[i] < -5.0f)
        scene->cubeY[i] = 5.0f;
    const float y = scene->cubeY[i];
    glTranslatef(3.0f, y, -3.0f);
    RotateAboutAxes(scene->rotX, scene->rotY, scene->rotZ);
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

void DrawScene1Cubes(Scene1* scene)
{
    glDisable(GL_DEPTH_TEST);
    glFogf(GL_FOG_END, 25.0f);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    for (int i = 0; i < kCubeCount; ++i)
        DrawScene1Cube(scene, i);
    glEnable(GL_DEPTH_TEST);
}

void DrawScene1(Scene1* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene->phase < 6)
        DrawScene1Mesh(scene);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (scene->phase == 1 || scene->phase == 2)
        DrawScene1Picture(scene);
    DrawScene1Cubes(scene);
}

void TickScene1(Scene1* scene)
{
    scene->rotX += 0.2f;
    scene->rotY -= 0.25f;
    scene->rotZ += 0.15f;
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
    static HDC dc = GetDC(g_hwnd);
    Scene1 scene;
    SetUpScene1(&scene, dc);
    return RunFrames<Scene1, Scene1Cues, DrawScene1, TickScene1>(dc, &scene);
}
