// Scene 4: a cloud of 400 pale-cyan sprites tumbles about a pivot in front of the camera,
// swinging in and out of white fog; all sprites share one life span, fade out together
// and are reborn together near the centre, so the cloud bursts again and again until the
// music reaches kScene4RebirthsUntil. Pictures fade in and out close to the camera, a first one on the
// left and three groups of two in a chain.
// Cues (show_timeline.h): kScene4ChainStarts, kScene4FogCloses; ends once the music passes
// kScene4End. Takes 2800 random values at set-up and 2800 more at each rebirth.
// Uses g_texSmall[0] (bound at set-up only), g_texSmall[2], g_texSet4[0..6]; sets a
// 100-degree projection reaching 20.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"
#include "show_timeline.h"

#include <memory>
#include <new>

namespace {

constexpr int kSparkCount = 400;

struct Spark {
    float life;
    Vec3 position; // relative to the cloud's centre
    Vec3 velocity; // in 1/600 of a unit per tick
};

// Phases: 0 fog clearing; 1 chain running; 2 fog closing, first picture fading out.
struct Scene4 {
    std::unique_ptr<Spark[]> sparks; // allocated by the set-up, released on every way out
    int phase = 0;
    float cloudSpinX = 0.0f, cloudSpinY = 0.0f, cloudSpinZ = 0.0f;
    float sparkAlpha = 255.0f;
    float fogEndIn = 5.0f, fogEndOut = 0.0f;
    PictureChain chain;
};

// The first picture, and the chain's groups from group 1.
constexpr int kLastGroup = 3;
const ChainPicture kFirstPicture = {&g_texSet4[0], -0.98f, 0.0f, -0.83f};
const ChainGroup kChain[kLastGroup] = {
    {2, {{&g_texSet4[1], -0.5f, 0.2f, -0.83f}, {&g_texSet4[2], 1.055f, 0.19f, -0.83f}}},
    {2, {{&g_texSet4[3], -0.57f, -0.3f, -0.83f}, {&g_texSet4[4], 0.5f, -0.3f, -0.83f}}},
    {2, {{&g_texSet4[5], -0.7f, -0.7f, -0.83f}, {&g_texSet4[6], 1.0f, -0.66f, -0.8f}}},
};

// One of seven lattice values sin(3.14 - k), k = (r mod 6280) / 1000, times scale.
float LatticeCoordinate(double scale)
{
    const int k = NextRandom() % 6280 / 1000;
    return SineTimes(scale, 3.14 - k);
}

float RandomVelocity(int modulus, int shift)
{
    return static_cast<float>(NextRandom() % modulus - shift);
}

void SeedSpark(Spark* spark)
{
    spark->life = 1.0f;
    NextRandom();
    spark->velocity.x = RandomVelocity(50, 26);
    spark->velocity.y = RandomVelocity(50, 25);
    spark->velocity.z = RandomVelocity(50, 25);
    spark->position.x = LatticeCoordinate(10.0);
    spark->position.y = LatticeCoordinate(10.0);
    spark->position.z = LatticeCoordinate(10.0);
}

void RebirthSpark(Spark* spark)
{
    spark->life = 1.0f;
    NextRandom();
    spark->position.x = LatticeCoordinate(2.0);
    spark->position.y = LatticeCoordinate(2.0);
    spark->position.z = LatticeCoordinate(2.0);
    spark->velocity.x = RandomVelocity(90, 45);
    spark->velocity.y = RandomVelocity(90, 45);
    spark->velocity.z = RandomVelocity(90, 45);
}

// False when the cloud cannot be allocated: the show stops before any GL call.
bool SetUp(Scene4* scene, HDC dc)
{
    scene->sparks.reset(new (std::nothrow) Spark[kSparkCount]);
    if (!scene->sparks)
        return false;
    SetUpSceneGl({.fogEnd = 15.0f, .smoothDepth = true, .cullFaces = false, .polygonMode = GL_FILL,
                  .fovy = 100.0, .zFar = 20.0, .texture = &g_texSmall[0]});
    for (int i = 0; i < kSparkCount; ++i)
        SeedSpark(&scene->sparks[i]);
    return true;
}

// The music cues in their order; true once the end cue has passed.
bool EndCuePassed(Scene4* scene)
{
    if (g_musicPos > kScene4ChainStarts && scene->phase == 0) {
        scene->phase = 1;
        StartPictureChain(&scene->chain);
    }
    if (g_musicPos > kScene4FogCloses && scene->phase == 1) {
        scene->phase = 2;
        scene->fogEndOut = 12.0f;
        scene->chain.fadeOut[0] = 1.0f;
    }
    return g_musicPos > kScene4End;
}

// A sprite 1.4 units wide facing the camera's axis, pushed 10 beyond the pivot.
void DrawSparkSprite(const Vec3& position)
{
    const float x = position.x, y = position.y, z = position.z - 10.0f;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2d(1.0, 1.0);
    glVertex3f(x + 0.7f, y + 0.7f, z);
    glTexCoord2d(0.0, 1.0);
    glVertex3f(x - 0.7f, y + 0.7f, z);
    glTexCoord2d(1.0, 0.0);
    glVertex3f(x + 0.7f, y - 0.7f, z);
    glTexCoord2d(0.0, 0.0);
    glVertex3f(x - 0.7f, y - 0.7f, z);
    glEnd();
}

void DrawCloud(Scene4* scene)
{
    SetClearingFogEnd(&scene->fogEndIn, scene->fogEndOut, 15.0f, scene->phase >= 2);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[2]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    PlaceTurned(0.0f, 0.0f, -10.0f, scene->cloudSpinX, scene->cloudSpinY, scene->cloudSpinZ);
    if (scene->sparks[0].life > 0.5)
        scene->sparkAlpha = 255.0f;
    const float alpha = scene->sparkAlpha < 0.0f ? 0.0f : scene->sparkAlpha;
    glColor4ub(170, 253, 251, static_cast<GLubyte>(alpha));
    for (int i = 0; i < kSparkCount; ++i) {
        Spark* spark = &scene->sparks[i];
        DrawSparkSprite(spark->position);
        if (g_musicPos < kScene4RebirthsUntil && spark->life < 0.0f)
            RebirthSpark(spark);
    }
}

void Draw(Scene4* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawCloud(scene);
    glDisable(GL_DEPTH_TEST);
    DrawFirstPictureAndChain(kFirstPicture, scene->phase >= 2, kChain, kLastGroup, &scene->chain);
    glEnable(GL_DEPTH_TEST);
}

void Tick(Scene4* scene)
{
    TurnBy(&scene->cloudSpinX, &scene->cloudSpinY, &scene->cloudSpinZ, 0.2f, -0.25f, 0.15f);
    scene->fogEndIn += 0.01f;
    scene->fogEndOut -= 0.01f;
    scene->sparkAlpha -= 2.7f;
    for (int i = 0; i < kSparkCount; ++i) {
        Spark* spark = &scene->sparks[i];
        spark->life -= 0.005f;
        spark->position.x = static_cast<float>(spark->position.x + spark->velocity.x / 600.0);
        spark->position.y = static_cast<float>(spark->position.y + spark->velocity.y / 600.0);
        spark->position.z = static_cast<float>(spark->position.z + spark->velocity.z / 600.0);
    }
    TickPictureChain(&scene->chain, kLastGroup, 0.001f, 0.003f, 0.003f);
}

} // namespace

int RunScene4()
{
    return RunScene<Scene4, SetUp, EndCuePassed, Draw, Tick>();
}
