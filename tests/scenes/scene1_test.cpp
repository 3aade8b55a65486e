// Scene 1 on the virtual backend: the blank first band, the phase table and its
// cascades, the picture's fades, the falling cubes' wrap and pulse, the fog closing on
// the mesh, and the GL state left for scene 2.
#include "scene_test_support.h"

#include "assets.h"

#include <cmath>

namespace {

class Scene1Test : public SceneTest {};

// One cube as drawn: its height, its pulse scale (0 when not pulsing) and alpha byte.
struct CubeDraw {
    float y;
    float pulse;
    int alpha;
};

std::vector<CubeDraw> CubesOf(const std::vector<LoggedCall>& calls)
{
    std::vector<CubeDraw> cubes;
    bool scaled = false;
    for (const LoggedCall& call : calls) {
        if (call.name == "glTranslatef" && call.args[0] == 3.0 && call.args[2] == -3.0) {
            cubes.push_back({float(call.args[1]), 0.0f, -1});
            scaled = false;
        } else if (!cubes.empty() && call.name == "glScalef") {
            if (scaled)
                cubes.back().pulse = float(call.args[0]);
            scaled = true;
        } else if (!cubes.empty() && call.name == "glColor4ub" && call.args[0] == 230.0) {
            cubes.back().alpha = int(call.args[3]);
        }
    }
    return cubes;
}

// The wireframe mesh is drawn in its own colour, once per frame at most.
bool MeshDrawn(const std::vector<LoggedCall>& calls)
{
    return !CallsWithArgs(calls, "glColor3ub", {20, 104, 146}).empty();
}

// The alpha of the picture quad, or NAN when it is not drawn.
double PictureAlpha(const std::vector<LoggedCall>& calls)
{
    if (CallsWithArgs(calls, "glTranslatef", {6.5f, -2.2f, -3.5f}).empty())
        return NAN;
    const std::vector<LoggedCall> colours = CallsNamed(calls, "glColor4f");
    return colours.size() == 1 ? colours[0].args[3] : -100.0;
}

// The fog end the mesh pass sets (the first of the frame).
double MeshFogEnd(const std::vector<LoggedCall>& calls)
{
    const std::vector<LoggedCall> fogs = CallsWithArgs(calls, "glFogf", {GL_FOG_END});
    return fogs.empty() ? NAN : fogs[0].args[1];
}

int FirstTickWithCubeBelow(float start, float limit)
{
    float y = start;
    int ticks = 0;
    while (!(y < limit)) {
        y -= 0.008f;
        ++ticks;
    }
    return ticks;
}

TEST_F(Scene1Test, SetUpPresentsABlankWhiteBandThenTheInitialState)
{
    const SceneRun run = RunSceneScript(1, {{0, 0}, {0, 0}}, {0});
    ASSERT_EQ(run.frames.size(), 2u);
    const FrameRecord& blank = run.frames[0];
    EXPECT_TRUE(BarsAreBlack(blank.pixels));
    for (int y = 100; y < 380; y += 7) {
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(FramePixel(blank.pixels, x, y), (Rgb{255, 255, 255})) << x << "," << y;
    }
    EXPECT_EQ(CallsWithArgs(blank.calls, "glClear", {GL_COLOR_BUFFER_BIT}).size(), 1u);
    EXPECT_TRUE(CallsNamed(blank.calls, "glCallList").empty());

    const std::vector<LoggedCall>& first = run.frames[1].calls;
    EXPECT_EQ(CallsWithArgs(first, "glTranslatef", {-9.0f, 0.0f, -30.0f}).size(), 1u);
    const std::vector<CubeDraw> cubes = CubesOf(first);
    ASSERT_EQ(cubes.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cubes[i].y, i * 1.25f + 8.0f);
        EXPECT_EQ(cubes[i].pulse, 0.0f);
    }
    EXPECT_TRUE(std::isnan(PictureAlpha(first)));
    EXPECT_EQ(CountCalls(first, "glCallList", g_listAse2), 1u);
    EXPECT_EQ(CountCalls(first, "glCallList", g_listCube), 8u);
    const std::vector<LoggedCall> binds = CallsNamed(first, "glBindTexture");
    ASSERT_EQ(binds.size(), 2u); // the mesh's, then the cubes'
    EXPECT_EQ(binds[0].args[1], g_texSmall[0]);
    EXPECT_EQ(binds[1].args[1], g_texSmall[1]);
}

struct PhaseRow {
    uint32_t musicPos;
    double pictureAlpha; // NAN: no picture
    bool cubesWrap;
};

class Scene1PhaseTest : public Scene1Test, public ::testing::WithParamInterface<PhaseRow> {};

// The first loop frame at the position, then the frame that shows 2000 ticks later
// (cube 0 has fallen to -8). A frame shows the ticks counted before the previous one.
TEST_P(Scene1PhaseTest, FirstFrameAtPosition)
{
    const PhaseRow row = GetParam();
    const uint32_t pos = row.musicPos;
    const SceneRun run = RunSceneScript(1, {{0, pos}, {0, pos}, {20000, pos}, {20000, pos}});
    ASSERT_EQ(run.frames.size(), 4u);
    const std::vector<LoggedCall>& first = run.frames[1].calls;
    if (std::isnan(row.pictureAlpha))
        EXPECT_TRUE(std::isnan(PictureAlpha(first)));
    else
        EXPECT_EQ(PictureAlpha(first), row.pictureAlpha);
    EXPECT_TRUE(MeshDrawn(first));
    EXPECT_EQ(MeshFogEnd(first), 15.0);
    const std::vector<CubeDraw> later = CubesOf(run.frames[3].calls);
    ASSERT_EQ(later.size(), 8u);
    if (row.cubesWrap)
        EXPECT_EQ(later[0].y, 5.0f);
    else
        EXPECT_EQ(later[0].y, Stepped(8.0f, -0.008f, 2000));
}

INSTANTIATE_TEST_SUITE_P(Cues, Scene1PhaseTest,
                         ::testing::Values(PhaseRow{0, NAN, true},    // phase 0
                                           PhaseRow{60, NAN, true},   // not yet past 60
                                           PhaseRow{61, 0.0, true},   // phase 1, fading in from 0
                                           PhaseRow{320, 1.0, true},  // 1 and 2 in one frame
                                           PhaseRow{501, NAN, false}, // 1, 2 and 4 in one frame
                                           PhaseRow{651, NAN, false}, // on to 5
                                           PhaseRow{705, NAN, false}),
                         PositionName());

TEST_F(Scene1Test, EndCueReturnsOneWithoutDrawingAfterTheBlankBand)
{
    const SceneRun run = RunSceneScript(1, {{0, 706}, {0, 706}});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.frames.size(), 1u); // the set-up's blank band only
    EXPECT_TRUE(run.lastCalls.empty());
    EXPECT_EQ(run.endState.fogEnd, 15.0f);
}

TEST_F(Scene1Test, PictureFadesInThenOutThenIsGone)
{
    const float in = Stepped(0.0f, 0.001f, 500);
    const float out = Stepped(1.0f, -0.001f, 1001);
    ASSERT_LT(out, 0.0f);
    const SceneRun run = RunSceneScript(1, {{0, 61},
                                            {0, 61},
                                            {5000, 61},
                                            {5000, 61},
                                            {5000, 311},
                                            {15010, 311},
                                            {15010, 311},
                                            {15010, 311}});
    ASSERT_EQ(run.frames.size(), 8u);
    EXPECT_EQ(PictureAlpha(run.frames[1].calls), 0.0);
    EXPECT_EQ(PictureAlpha(run.frames[3].calls), in);
    const auto picture = FindQuadAt(QuadsDrawn(run.frames[3].calls), 6.5f, -2.2f, -3.5f);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->texture, g_texScene1);
    EXPECT_EQ(PictureAlpha(run.frames[4].calls), 1.0);
    EXPECT_EQ(PictureAlpha(run.frames[5].calls), 1.0);
    EXPECT_EQ(PictureAlpha(run.frames[6].calls), out); // still drawn as it turns negative
    EXPECT_TRUE(std::isnan(PictureAlpha(run.frames[7].calls)));
    EXPECT_TRUE(MeshDrawn(run.frames[7].calls));
}

TEST_F(Scene1Test, PictureIsCutOffAtOnceAt500)
{
    const SceneRun run = RunSceneScript(1, {{0, 320}, {0, 320}, {100, 501}});
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(PictureAlpha(run.frames[1].calls), 1.0);
    EXPECT_TRUE(std::isnan(PictureAlpha(run.frames[2].calls)));
}

TEST_F(Scene1Test, CubeEntersTheBandThenWrapsToExactlyFive)
{
    const int entry = FirstTickWithCubeBelow(8.0f, 5.0f);
    const int wrap = FirstTickWithCubeBelow(8.0f, -5.0f);
    ASSERT_EQ(entry, 376);
    // The clock starts at tick 1; each frame shows the ticks counted up to the frame
    // before it, so the frame after at(n) shows n ticks.
    const auto at = [](int ticks) { return FrameAt{uint32_t(ticks + 1) * 10, 0}; };
    const SceneRun run = RunSceneScript(1, {at(0), at(0), at(entry - 1), at(entry), at(wrap),
                                            at(wrap + 1), at(wrap + 2), at(wrap + 2)});
    ASSERT_EQ(run.frames.size(), 8u);
    const CubeDraw above = CubesOf(run.frames[3].calls)[0];
    EXPECT_GE(above.y, 5.0f);
    EXPECT_EQ(above.pulse, 0.0f);
    const CubeDraw entered = CubesOf(run.frames[4].calls)[0];
    EXPECT_LT(entered.y, 5.0f);
    EXPECT_EQ(entered.pulse, 3.0f); // the pulse starts at scale 3 (times 0.06)
    EXPECT_EQ(entered.alpha, 0);    // (5 - 4.992) x 40 truncates to 0

    const CubeDraw wrapped = CubesOf(run.frames[5].calls)[0];
    EXPECT_EQ(wrapped.y, 5.0f);
    EXPECT_EQ(wrapped.pulse, 0.0f); // outside the band: flag cleared, no pulse
    EXPECT_EQ(wrapped.alpha, 0);
    const CubeDraw back = CubesOf(run.frames[6].calls)[0];
    EXPECT_EQ(back.y, 5.0f - 0.008f);
    EXPECT_EQ(back.pulse, 3.0f); // the pulse restarts at 0
    const CubeDraw pulsing = CubesOf(run.frames[7].calls)[0];
    EXPECT_EQ(pulsing.pulse, static_cast<float>(1.5 * std::sin(0.02f / 1.5) + 3.0));
}

TEST_F(Scene1Test, CubeAlphaPeaksAtTheCentreLine)
{
    // Cube 0 at y near 0 after 1000 ticks: (5 - y) x 40 close to 200.
    const SceneRun run = RunSceneScript(1, {{0, 0}, {0, 0}, {10000, 0}, {10000, 0}});
    const CubeDraw centre = CubesOf(run.frames[3].calls)[0];
    const float y = Stepped(8.0f, -0.008f, 1000);
    EXPECT_EQ(centre.y, y);
    EXPECT_EQ(centre.alpha, static_cast<int>(y > 0.0f ? (5.0f - y) * 40.0f : (5.0f + y) * 40.0f));
    EXPECT_GE(centre.alpha, 198);
}

TEST_F(Scene1Test, MeshDriftsOnTheSineAndStopsAtMinus14)
{
    const SceneRun run =
        RunSceneScript(1, {{0, 0}, {0, 0}, {12340, 0}, {12340, 0}, {17000, 0}, {17000, 0}});
    ASSERT_EQ(run.frames.size(), 6u);
    const float rotX = Stepped(0.0f, 0.2f, 1234), rotZ = Stepped(0.0f, 0.15f, 1234);
    const std::vector<LoggedCall> moved = CallsNamed(run.frames[3].calls, "glTranslatef");
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved[0].args[0], static_cast<float>(7.5 * std::sin(rotX / 40.0) - 9.0));
    EXPECT_EQ(moved[0].args[1], static_cast<float>(5.0 * std::sin(rotZ / 40.0)));
    EXPECT_EQ(moved[0].args[2], Stepped(-30.0f, 0.01f, 1234));
    EXPECT_EQ(CallsNamed(run.frames[5].calls, "glTranslatef")[0].args[2], -14.0);
}

TEST_F(Scene1Test, CubesFallAwayFromPhase4On)
{
    const SceneRun run = RunSceneScript(1, {{0, 501}, {0, 501}, {40000, 501}, {40000, 501}});
    const std::vector<CubeDraw> cubes = CubesOf(run.frames[3].calls);
    ASSERT_EQ(cubes.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cubes[i].y, Stepped(i * 1.25f + 8.0f, -0.008f, 4000));
}

TEST_F(Scene1Test, FogClosesOnTheMeshInPhase5UntilItIsGone)
{
    // 15 - 372 x 0.04 is still above 0.1; one tick more and the mesh is drawn a last time.
    ASSERT_GE(Stepped(15.0f, -0.04f, 372), 0.1f);
    ASSERT_LT(Stepped(15.0f, -0.04f, 373), 0.1f);
    const SceneRun run = RunSceneScript(1, {{0, 501},
                                            {0, 501},
                                            {0, 651},
                                            {3720, 651},
                                            {3730, 651},
                                            {3730, 651},
                                            {3730, 651}});
    ASSERT_EQ(run.frames.size(), 7u);
    EXPECT_EQ(MeshFogEnd(run.frames[2].calls), 15.0);
    EXPECT_EQ(MeshFogEnd(run.frames[4].calls), Stepped(15.0f, -0.04f, 372));
    EXPECT_TRUE(MeshDrawn(run.frames[5].calls));
    EXPECT_EQ(MeshFogEnd(run.frames[5].calls), Stepped(15.0f, -0.04f, 373));
    EXPECT_FALSE(MeshDrawn(run.frames[6].calls));
    EXPECT_EQ(CubesOf(run.frames[6].calls).size(), 8u);
    EXPECT_EQ(MeshFogEnd(run.frames[6].calls), 25.0); // only the cube pass sets it now
}

TEST_F(Scene1Test, LeavesFogBlendAndCubeTextureForScene2)
{
    const SceneRun run = RunSceneScript(1, {{0, 0}, {0, 0}, {100, 706}});
    EXPECT_EQ(run.result, 1);
    const FrameState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogMode, GL_LINEAR);
    EXPECT_EQ(state.fogStart, 0.0f);
    EXPECT_EQ(state.fogEnd, 25.0f);
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, GL_SRC_ALPHA);
    EXPECT_EQ(state.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(state.polygonMode[0], GL_FILL);
    EXPECT_EQ(state.lineWidth, 5.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(state.boundTexture, static_cast<GLint>(g_texSmall[1]));
    const std::vector<float> expected = PerspectiveMatrix(100.0, 2.0, 0.1f, 100.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(state.projection[i], expected[i]) << i;
}

} // namespace
