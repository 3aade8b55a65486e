// The scene-test fixture: start-up, painted textures, the fixture cube, frame plans.
#include "scene_fixture.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"

#include <cmath>
#include <numbers>

// Drives a scene headless through a list of frame plans, over known textures and geometry, and
// checks what GL ends up with. SteadyPlan or ShowAfterTicks builds the list; RunScenePlan feeds it
// one entry ahead, each present setting what the next frame reads; RunToEndCue wraps that in a
// trace and counts calls. SceneFixture::SetUp has to come first, because it fills the show's
// texture and list slots. The other helpers read GL state back or compute expected values.
std::vector<FramePlan> SteadyPlan(uint32_t frames, uint32_t ticksPerFrame, uint32_t firstPos,
                                  uint32_t posPerFrame)
{
    std::vector<FramePlan> plan;
    for (uint32_t k = 0; k < frames; ++k)
        plan.push_back(FramePlan{k * ticksPerFrame, firstPos + k * posPerFrame});
    return plan;
}

std::vector<FramePlan> ShowAfterTicks(uint32_t ticks, uint32_t musicPos, uint32_t frames)
{
    std::vector<FramePlan> plan{FramePlan{0, musicPos}};
    // The clock stands still from frame 1 on, so the ticks are applied once: ShowAfterTicks(30, p)
    // gives tick readings 0, 30, 30.
    while (plan.size() < frames)
        plan.push_back(FramePlan{ticks, musicPos});
    return plan;
}

namespace {

void ApplyPlan(const FramePlan& frame)
{
    SetNextFrameTime(frame.ticks * 10u);
    SetNextMusicPos(frame.musicPos);
}

} // namespace

int RunScenePlan(int scene, const std::vector<FramePlan>& plan,
                 const std::function<void(uint64_t frame)>& onPresent)
{
    if (plan.empty())
        return -1;
    // Entry 0 must be in force before the run starts, since the callback first fires when frame 0
    // is already drawn.
    ApplyPlan(plan[0]);
    HeadlessDriver driver;
    driver.frameLimit = plan.size();
    driver.onFrame = [&plan, &onPresent](uint64_t frame) {
        // Marked before onPresent runs, so GL calls made by that callback are traced after the
        // mark.
        GlTraceMark("present");
        if (onPresent)
            onPresent(frame);
        if (frame + 1 < plan.size())
            ApplyPlan(plan[frame + 1]);
    };
    return HeadlessRunScene(scene, driver);
}

void PaintTexture(GLuint texture, Rgba colour)
{
    const Rgba image[4] = {colour, colour, colour, colour};
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter wants mipmaps; with only level 0 supplied the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
}

GLuint FixtureCubeList()
{
    // Corners by bits (x, y, z); each face's four corners counter-clockwise from outside.
    static const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                    {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const auto& face : faces) {
        for (int corner : face) {
            glTexCoord2f(0.5f, 0.5f);
            // Bit 0 picks x, bit 1 y, bit 2 z: corner 5 (binary 101) is (1, -1, 1).
            glVertex3f(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
        }
    }
    glEnd();
    glEndList();
    return list;
}

GLuint EmptyList()
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    return list;
}

float FogEnd()
{
    GLfloat value = 0.0f;
    glGetFloatv(GL_FOG_END, &value);
    return value;
}

bool IsOn(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

GLint IntegerState(GLenum name)
{
    // glGetIntegerv writes as many values as the name has, up to 16 for a matrix, so a single
    // GLint could be overrun.
    GLint values[16] = {};
    glGetIntegerv(name, values);
    return values[0];
}

::testing::AssertionResult IsPerspective(const float* matrix, double fovy, double zFar)
{
    const double zNear = static_cast<double>(0.1f);
    // Cotangent of half the angle: fovy 90 gives f = 1, hence 0.5 in element 0 at aspect 2.
    const double f = 1.0 / std::tan(fovy * std::numbers::pi / 360.0);
    double expected[16] = {};
    expected[0] = f / 2.0;
    expected[5] = f;
    expected[10] = (zFar + zNear) / (zNear - zFar);
    expected[11] = -1.0;
    expected[14] = 2.0 * zFar * zNear / (zNear - zFar);
    for (int i = 0; i < 16; ++i) {
        // The 1 + |expected| factor keeps an absolute tolerance of 1e-5 for zero elements and a
        // relative one for large ones.
        if (std::fabs(matrix[i] - expected[i]) > 1e-5 * (1.0 + std::fabs(expected[i])))
            return ::testing::AssertionFailure() << "element " << i << " is " << matrix[i]
                                                 << ", not " << expected[i] << " of a " << fovy
                                                 << "-degree perspective to " << zFar;
    }
    return ::testing::AssertionSuccess();
}

void ExpectPerspective(double fovy, double zFar)
{
    GLfloat matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_TRUE(IsPerspective(matrix, fovy, zFar));
    EXPECT_EQ(IntegerState(GL_MATRIX_MODE), GL_MODELVIEW);
}

uint8_t BlackPictureOverWhite(double alpha, double fogEnd, double depth)
{
    const double opacity = alpha < 0.0 ? 0.0 : alpha > 1.0 ? 1.0 : alpha;
    // Fog turns black into 1 - fogFactor, and blending that over white leaves 1 - opacity *
    // fogFactor. Alpha 0.5, fogEnd 10 and depth 5 give 255 * 0.75 + 0.5, truncated to 191. The
    // factor is not clamped, so depth must lie within 0..fogEnd.
    const double fogFactor = (fogEnd - depth) / fogEnd;
    return static_cast<uint8_t>(255.0 * (1.0 - opacity * fogFactor) + 0.5);
}

EndCueRun RunToEndCue(int scene, uint32_t endPos, uint32_t framesAtEnd)
{
    std::vector<FramePlan> plan = SteadyPlan(framesAtEnd + 1, 10, endPos);
    // With framesAtEnd 3 the positions are endPos three times, then endPos + 1; a scene that
    // returns as soon as the cue is passed presents 3 frames.
    plan.back().musicPos = endPos + 1;
    GlTraceStart();
    EndCueRun run{};
    run.result = RunScenePlan(scene, plan);
    GlTraceStop();
    run.presents = CallsNamed(GlTraceCalls(), "present").size();
    run.clears = CallsNamed(GlTraceCalls(), "glClear").size();
    for (const char* name : {"glClear", "glBegin", "glCallList"})
        run.drawsAfterLastPresent += CallsNamed(GlTraceFrames().back(), name).size();
    run.randomDraws = CountDraws(1, g_randomState);
    return run;
}

namespace {

// Paints every slot of a texture set, first naming the slots start-up left unnamed.
void PaintSlots(GLuint* slots, int count, Rgba colour)
{
    for (int i = 0; i < count; ++i) {
        if (slots[i] == 0)
            glGenTextures(1, &slots[i]);
        PaintTexture(slots[i], colour);
    }
}

} // namespace

void SceneFixture::SetUp()
{
    HeadlessShowTest::SetUp();
    ASSERT_EQ(HeadlessStartShow(), 1);
    const GLuint cube = FixtureCubeList();
    g_listAse3 = cube;
    g_listAse5 = cube;
    g_listAse6 = cube;
    const Rgba white{255, 255, 255, 255};
    const Rgba black{0, 0, 0, 255};
    // The counts must match the lengths of the show's arrays, as PaintSlots gets only a pointer.
    PaintSlots(g_texSmall, 3, white);
    PaintSlots(&g_texShared, 1, white);
    PaintSlots(g_texSet5, 10, black);
    PaintSlots(g_texSet6, 7, black);
    PaintSlots(g_texSet7, 5, black);
    PaintSlots(g_texSet8, 6, black);
    // Painting leaves the last painted texture bound, so a fixed binding is restored for the scene
    // to start from.
    glBindTexture(GL_TEXTURE_2D, g_texSmall[0]);
    GlTraceStop();
}

void SceneFixture::TearDown()
{
    // Also ends a trace left running by a test that returned early.
    GlTraceStop();
    HeadlessShowTest::TearDown();
}
