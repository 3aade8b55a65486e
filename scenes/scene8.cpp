// Scene 8, the close of the show: two translucent meshes tumbling in white fog (mesh 3
// far away through a 110-degree view, tan; mesh 5 nearer through a 45-degree view,
// dark violet) behind a wall of three pictures, and three chain pictures in front.
// Cues (show_timeline.h): kScene8ChainStarts, kScene8FadesOut; ends once the music passes
// kScene8End.
// Uses g_listAse3, g_listAse5, g_texSmall[1], g_texSmall[2], g_texSet8[0..5]; sets two
// projections a frame, 110 degrees and 45 degrees, both reaching 25.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

namespace {


// Phases: 0 wall and meshes fading in; 1 chain pictures; 2 everything fading out.
struct Scene8 {
    int phase = 0;
    float spinA = 0.0f, spinB = 0.0f, spinC = 0.0f;
    float ase3AlphaIn = 0.0f, ase3AlphaOut = 0.0f;
    float ase5AlphaIn = 0.0f, ase5AlphaOut = 0.0f;
    PictureChain chain;
};

// Pictures 3 to 5, the chain's groups 1 to 3.
constexpr int kLastGroup = 3;
const ChainGroup kChain[kLastGroup] = {
    {1, {{&g_texSet8[3], -0.1f, 0.5f, -2.41f}}},
    {1, {{&g_texSet8[4], -0.1f, 0.1f, -2.1f}}},
    {1, {{&g_texSet8[5], 0.0f, -0.3f, -1.8f}}},
};

bool SetUp(Scene8* scene, HDC dc)
{
    SetUpSceneFog(25.0f);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetSceneProjection(110.0, 25.0);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene8* scene)
{
    if (g_musicPos > kScene8ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene8FadesOut && scene->phase == 1) {
        scene->phase = 2;
        scene->chain.fadeOut[0] = 1.0f;
        scene->ase5AlphaOut = 254.0f;
        scene->ase3AlphaOut = 128.0f;
    }
    return g_musicPos > kScene8End;
}

// A mesh alpha in byte units: the rising value, held at most at maxIn, while phase < 2,
// else the falling one, held at least at 1; truncated toward zero.
GLubyte MeshAlpha(const Scene8* scene, float* alphaIn, float* alphaOut, float maxIn)
{
    if (*alphaIn > maxIn)
        *alphaIn = maxIn;
    if (*alphaOut < 1.0f)
        *alphaOut = 1.0f;
    return static_cast<GLubyte>(static_cast<int>(scene->phase < 2 ? *alphaIn : *alphaOut));
}

// Mesh 3 far away, alpha held at most 128 while it rises and at least 1 while it falls.
void DrawFarMesh(Scene8* scene)
{
    glBindTexture(GL_TEXTURE_2D, g_texSmall[1]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    PlaceTurned(0.0f, 0.0f, -21.5f, scene->spinA, scene->spinB, scene->spinC);
    glColor4ub(157, 129, 85, MeshAlpha(scene, &scene->ase3AlphaIn, &scene->ase3AlphaOut, 128.0f));
    glCallList(g_listAse3);
}

// Mesh 5 nearer, alpha held at most 254 while it rises and at least 1 while it falls.
void DrawNearMesh(Scene8* scene)
{
    glBindTexture(GL_TEXTURE_2D, g_texSmall[2]);
    PlaceTurned(0.0f, 0.0f, -14.0f, scene->spinB, scene->spinC, scene->spinA);
    glColor4ub(55, 27, 155, MeshAlpha(scene, &scene->ase5AlphaIn, &scene->ase5AlphaOut, 254.0f));
    glCallList(g_listAse5);
}

// Two pictures side by side at depth 2.41 that fill the band, and a third nearer,
// centred; one colour for all three.
void DrawPictureWall(Scene8* scene)
{
    const float alpha = scene->phase < 2 ? scene->chain.fadeIn[0] : scene->chain.fadeOut[0];
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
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
    DrawPictureChain(kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene8* scene)
{
    TurnBy(&scene->spinA, &scene->spinB, &scene->spinC, -0.14f, 0.18f, -0.22f);
    scene->ase3AlphaIn += 0.1f;
    scene->ase3AlphaOut -= 0.1f;
    scene->ase5AlphaIn += 0.2f;
    scene->ase5AlphaOut -= 0.2f;
    TickPictureChain(&scene->chain, kLastGroup, 0.001f, 0.0015f, 0.002f);
}

} // namespace

int RunScene8()
{
    return RunScene<Scene8, SetUp, EndCuePassed, Draw, Tick>();
}
