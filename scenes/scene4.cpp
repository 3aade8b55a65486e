// Scene 4: a cloud of 400 pale-cyan sprites tumbles about a pivot in front of the camera,
// swinging in and out of white fog; all sprites share one life span, fade out together
// and are reborn together near the centre, so the cloud bursts again and again until the
// music reaches 2260. Pictures fade in and out close to the camera, a first one on the
// left and three groups of two in a chain.
// Cues: 1900, 2200; ends once the music passes 2300. Takes 2800 random values at set-up
// and 2800 more at each rebirth.
// Uses g_texSmall[0] (bound at set-up only), g_texSmall[2], g_texSet4[0..6]; sets a
// 100-degree projection reaching 20.
#include "assets.h"
#include "frame_loop.h"
#include "scene_common.h"
#include "scenes.h"
#include "shell.h"
#include "show_gl.h"

#include <memory>
#include <new>

namespace {

constexpr int kSparkCount = 400;
constexpr int kLastGroup = 3;
constexpr uint32_t kLastRebirthPos = 2260;

const ChainGroup kChain[kLastGroup] = {
    {2, {{&g_texSet4[1], -0.5f, 0.2f, -0.83f}, {&g_texSet4[2], 1.055f, 0.19f, -0.83f}}},
    {2, {{&g_texSet4[3], -0.57f, -0.3f, -0.83f}, {&g_texSet4[4], 0.5f, -0.3f, -0.83f}}},
    {2, {{&g_texSet4[5], -0.7f, -0.7f, -0.83f}, {&g_texSet4[6], 1.0f, -0.66f, -0.8f}}},
};

struct Spark {
    float life;
    Vec3 position; // relative to the cloud's centre
    Vec3 velocity; // in 1/600 of a unit per tick
};

// Phases: 0 fog clearing; 1 chain running; 2 fog closing, first picture fading out.
struct Scene4 {
    Spark* sparks = nullptr;
    int32_t phase = 0;
    int32_t pictureStep = 0;
    float cloudSpinX = 0.0f, cloudSpinY = 0.0f, cloudSpinZ = 0.0f;
    float sparkAlpha = 255.0f;
    float fogEndIn = 5.0f;
    float fogEndOut = 0.0f;
    float fadeIn[kLastGroup + 1] = {};
    float fadeOut[kLastGroup + 1] = {};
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

void SetUpScene4(Scene4* scene)
{
    SetUpSceneFog(15.0f);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glLineWidth(3.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetSceneProjection(100.0, 20.0);
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    for (int i = 0; i < kSparkCount; ++i)
        SeedSpark(&scene->sparks[i]);
}

// Returns 1 once the scene's last cue has passed.
int Scene4Cues(Scene4* scene)
{
    if (g_musicPos > 1900 && scene->phase == 0) {
        scene->phase = 1;
        scene->pictureStep = 1;
        scene->fadeIn[1] = 0.0f;
    }
    if (g_musicPos > 2200 && scene->phase == 1) {
        scene->phase = 2;
        scene->fogEndOut = 12.0f;
        scene->fadeOut[0] = 1.0f;
    }
    return g_musicPos > 2300 ? 1 : 0;
}

void SetScene4FogEnd(Scene4* scene)
{
    if (scene->fogEndIn > 15.0f)
        scene->fogEndIn = 15.0f;
    float fogEnd = scene->fogEndIn;
    if (scene->phase >= 2)
        fogEnd = scene->fogEndOut < 1.0f ? 1.0f : scene->fogEndOut;
    glFogf(GL_FOG_END, fogEnd);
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

void DrawScene4Cloud(Scene4* scene)
{
    glBindTexture(GL_TEXTURE_2D, g_texSmall[2]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
    RotateAboutAxes(scene->cloudSpinX, scene->cloudSpinY, scene->cloudSpinZ);
    if (scene->sparks[0].life > 0.5)
        scene->sparkAlpha = 255.0f;
    const float alpha = scene->sparkAlpha < 0.0f ? 0.0f : scene->sparkAlpha;
    glColor4ub(170, 253, 251, static_cast<GLubyte>(alpha));
    for (int i = 0; i < kSparkCount; ++i) {
        Spark* spark = &scene->sparks[i];
        DrawSparkSprite(spark->position);
        if (g_musicPos < kLastRebirthPos && spark->life < 0.0f)
            RebirthSpark(spark);
    }
}

void DrawScene4(Scene4* scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetScene4FogEnd(scene);
    DrawScene4Cloud(scene);
    glDisable(GL_DEPTH_TEST);
    const float pictureAlpha = scene->phase < 2 ? scene->fadeIn[0] : scene->fadeOut[0];
    DrawFadingPictureAt(g_texSet4[0], -0.98f, 0.0f, -0.83f, pictureAlpha);
    DrawPictureChain(kChain, kLastGroup, &scene->pictureStep, scene->fadeIn, scene->fadeOut);
    glEnable(GL_DEPTH_TEST);
}

void TickSpark(Spark* spark)
{
    spark->life -= 0.005f;
    spark->position.x = static_cast<float>(spark->position.x + spark->velocity.x / 600.0);
    spark->position.y = static_cast<float>(spark->position.y + spark->velocity.y / 600.0);
    spark->position.z = static_cast<float>(spark->position.z + spark->velocity.z / 600.0);
}

void TickScene4(Scene4* scene)
{
    scene->cloudSpinX += 0.2f;
    scene->cloudSpinY -= 0.25f;
    scene->cloudSpinZ += 0.15f;
    scene->fogEndIn += 0.01f;
    scene->fogEndOut -= 0.01f;
    scene->sparkAlpha -= 2.7f;
    scene->fadeIn[0] += 0.001f;
    scene->fadeOut[0] -= 0.003f;
    for (int k = 1; k <= kLastGroup; ++k) {
        scene->fadeIn[k] += 0.003f;
        scene->fadeOut[k] -= 0.003f;
    }
    for (int i = 0; i < kSparkCount; ++i)
        TickSpark(&scene->sparks[i]);
}

} // namespace

int RunScene4()
{
    static HDC dc = GetDC(g_hwnd);
    // The cloud is released on every way out of the routine.
    std::unique_ptr<Spark[]> sparks(new (std::nothrow) Spark[kSparkCount]);
    if (!sparks)
        return 0;
    Scene4 scene;
    scene.sparks = sparks.get();
    SetUpScene4(&scene);
    return RunFrames<Scene4, Scene4Cues, DrawScene4, TickScene4>(dc, &scene);
}
