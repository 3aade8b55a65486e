// Scene 8, the close of the show: two translucent meshes tumbling in white fog (mesh 3
// far away through a 110-degree view, tan; mesh 5 nearer through a 45-degree view,
// dark violet) behind a wall of three pictures, and three chain pictures in front.
// Cues: runs from the end of scene 7 until the music passes 4500; phases begin past
// 4000 (chain pictures) and 4250 (wall and meshes fade out). Two projections a frame.
// Uses g_listAse3, g_listAse5, g_texSmall[1], g_texSmall[2] and g_texSet8[0] to
// g_texSet8[5].
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"

namespace {

constexpr int kChainCount = 3;

struct Scene8 {
    int phase = 0;
    int pictureStep = 0;
    float spinA = 0.0f;
    float spinB = 0.0f;
    float spinC = 0.0f;
    float ase3AlphaIn = 0.0f;
    float ase3AlphaOut = 0.0f;
    float ase5AlphaIn = 0.0f;
    float ase5AlphaOut = 0.0f;
    float fadeIn[kChainCount + 1] = {};
    float fadeOut[kChainCount + 1] = {};
};

const ChainGroup kChainPictures[kChainCount] = {
    {1, {{&g_texSet8[3], -0.1f, 0.5f, -2.41f}}},
    {1, {{&g_texSet8[4], -0.1f, 0.1f, -2.1f}}},
    {1, {{&g_texSet8[5], 0.0f, -0.3f, -1.8f}}},
};

void SetUp()
{
    SetUpSceneFog(25.0f);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetSceneProjection(110.0, 25.0);
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene8* scene)
{
    if (g_musicPos > 4000 && scene->phase == 0) {
        scene->phase = 1;
        scene->pictureStep = 1;
        scene->fadeIn[1] = 0.0f;
    }
    if (g_musicPos > 4250 && scene->phase == 1) {
        scene->phase = 2;
        scene->fadeOut[0] = 1.0f;
        scene->ase5AlphaOut = 254.0f;
        scene->ase3AlphaOut = 128.0f;
    }
    return g_musicPos > 4500;
}

// A mesh alpha in byte units: the rising value while phase < 2, else the falling one,
// truncated toward zero.
GLubyte MeshAlpha(const Scene8* scene, float alphaIn, float alphaOut)
{
    return static_cast<GLubyte>(static_cast<int>(scene->phase < 2 ? alphaIn : alphaOut));
}

// Mesh 3 far away, alpha held at most 128 while it rises and at least 1 while it falls.
void DrawFarMesh(Scene8* scene)
{
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -21.5f);
    RotateAboutAxes(scene->spinA, scene->spinB, scene->spinC);
    if (scene->ase3AlphaIn > 128.0f)
        scene->ase3AlphaIn = 128.0f;
    if (scene->ase3AlphaOut < 1.0f)
        scene->ase3AlphaOut = 1.0f;
    glColor4ub(157, 129, 85, MeshAlpha(scene, scene->ase3AlphaIn, scene->ase3AlphaOut));
    glCallList(g_listAse3);
}

// Mesh 5 nearer, alpha held at most 254 while it rises and at least 1 while it falls.
void DrawNearMesh(Scene8* scene)
{
    glBindTexture(GL_TEXTURE_2D, g_texSmall[2]);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -14.0f);
    RotateAboutAxes(scene->spinB, scene->spinC, scene->spinA);
    if (scene->ase5AlphaIn > 254.0f)
        scene->ase5AlphaIn = 254.0f;
    if (scene->ase5AlphaOut < 1.0f)
        scene->ase5AlphaOut = 1.0f;
    glColor4ub(55, 27, 155, MeshAlpha(scene, scene->ase5AlphaIn, scene->ase5AlphaOut));
    glCallList(g_listAse5);
}

// Two pictures side by side at depth 2.41 that fill the band, and a third nearer,
// centred; one colour for all three.
void DrawPictureWall(Scene8* scene)
{
    glColor4f(1.0f, 1.0f, 1.0f, scene->phase < 2 ? scene->fadeIn[0] : scene->fadeOut[0]);
    glBindTexture(GL_TEXTURE_2D, g_texSet8[0]);
    glLoadIdentity();
    glTranslatef(-1.0f, 0.0f, -2.41f);
    DrawPictureQuad(1.0f);
    glBindTexture(GL_TEXTURE_2D, g_texSet8[1]);
    glTranslatef(2.0f, 0.0f, 0.0f);
    DrawPictureQuad(1.0f);
    glBindTexture(GL_TEXTURE_2D, g_texSet8[2]);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.2f);
    DrawPictureQuad(1.0f);
}

// The far mesh through the 110-degree projection, everything after it through 45.
void Draw(Scene8* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetSceneProjection(110.0, 25.0);
    DrawFarMesh(scene);
    SetSceneProjection(45.0, 25.0);
    DrawNearMesh(scene);
    glDisable(GL_DEPTH_TEST);
    DrawPictureWall(scene);
    DrawPictureChain(kChainPictures, kChainCount, &scene->pictureStep, scene->fadeIn,
                     scene->fadeOut);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene8* scene)
{
    scene->spinA -= 0.14f;
    scene->spinB += 0.18f;
    scene->spinC -= 0.22f;
    scene->ase3AlphaIn += 0.1f;
    scene->ase3AlphaOut -= 0.1f;
    scene->ase5AlphaIn += 0.2f;
    scene->ase5AlphaOut -= 0.2f;
    scene->fadeIn[0] += 0.001f;
    scene->fadeOut[0] -= 0.0015f;
    for (int k = 1; k <= kChainCount; ++k) {
        scene->fadeIn[k] += 0.002f;
        scene->fadeOut[k] -= 0.002f;
    }
}

} // namespace

int RunScene8()
{
    static HDC dc = GetDC(g_hwnd);
    Scene8 scene;
    SetUp();
    return RunFrames<Scene8, EndCuePassed, Draw, Tick>(dc, &scene);
}
