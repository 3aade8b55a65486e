// Scene 4 on the virtual backend: the 2800 random draws of the set-up, the spark cloud
// from the lattice and its motion, the rebirth of every spark in one frame, no draws
// from 2260 on, the phase table, the fog, the chain of pairs, the state left.
#include "scene_test_support.h"

#include "assets.h"
#include "scene_common.h"

#include <cmath>

namespace {

class Scene4Test : public SceneTest {};

// The scene's sparks as the test expects them, built from the shared sequence.
struct SparkModel {
    float life;
    float position[3];
    float velocity[3];
};

float Lattice(double scale)
{
    const int k = NextRandom() % 6280 / 1000;
    return static_cast<float>(scale * std::sin(3.14 - k));
}

std::vector<SparkModel> SeededSparks()
{
    std::vector<SparkModel> sparks(400);
    for (SparkModel& spark : sparks) {
        spark.life = 1.0f;
        NextRandom();
        spark.velocity[0] = float(NextRandom() % 50 - 26);
        spark.velocity[1] = float(NextRandom() % 50 - 25);
        spark.velocity[2] = float(NextRandom() % 50 - 25);
        for (float& p : spark.position)
            p = Lattice(10.0);
    }
    return sparks;
}

void Reborn(std::vector<SparkModel>& sparks)
{
    for (SparkModel& spark : sparks) {
        spark.life = 1.0f;
        NextRandom();
        for (float& p : spark.position)
            p = Lattice(2.0);
        for (float& v : spark.velocity)
            v = float(NextRandom() % 90 - 45);
    }
}

void Move(std::vector<SparkModel>& sparks, int ticks)
{
    for (int t = 0; t < ticks; ++t) {
        for (SparkModel& spark : sparks) {
            spark.life -= 0.005f;
            for (int a = 0; a < 3; ++a) {
                const double moved = spark.position[a] + spark.velocity[a] / 600.0;
                spark.position[a] = static_cast<float>(moved);
            }
        }
    }
}

// The first corner of every sprite: (x + 0.7, y + 0.7, z - 10).
std::vector<LoggedCall> SpriteCorners(const std::vector<LoggedCall>& calls)
{
    std::vector<LoggedCall> corners;
    bool strip = false;
    for (const LoggedCall& call : calls) {
        if (call.name == "glBegin")
            strip = call.args[0] == GL_TRIANGLE_STRIP;
        else if (strip && call.name == "glVertex3f") {
            corners.push_back(call);
            strip = false;
        }
    }
    return corners;
}

void ExpectSpritesAt(const std::vector<LoggedCall>& calls, const std::vector<SparkModel>& sparks)
{
    const std::vector<LoggedCall> corners = SpriteCorners(calls);
    ASSERT_EQ(corners.size(), sparks.size());
    for (size_t i = 0; i < sparks.size(); ++i) {
        const float* p = sparks[i].position;
        const std::vector<double> corner = {p[0] + 0.7f, p[1] + 0.7f, p[2] - 10.0f};
        ASSERT_EQ(corners[i].args, corner) << i;
    }
}

int SparkAlpha(const std::vector<LoggedCall>& calls)
{
    const std::vector<LoggedCall> colours = CallsWithArgs(calls, "glColor4ub", {170, 253, 251});
    return colours.size() == 1 ? int(colours[0].args[3]) : -1;
}

double FogEnd(const std::vector<LoggedCall>& calls)
{
    const std::vector<LoggedCall> fogs = CallsWithArgs(SinceLastClear(calls), "glFogf", {GL_FOG_END});
    return fogs.size() == 1 ? fogs[0].args[1] : NAN;
}

TEST_F(Scene4Test, EndCueReturnsOneWithoutDrawingAfterTheSetUpDraws)
{
    const SceneRun run = RunSceneScript(4, {{0, 2301}});
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_FALSE(DrawsAnything(run.lastCalls));
    EXPECT_EQ(DrawsBetween(1, g_randomState), 2800);
}

TEST_F(Scene4Test, CloudStartsOnTheLatticeAndDriftsAtItsVelocities)
{
    g_randomState = 0x1234567u; // whatever the earlier scenes left
    const SceneRun run = RunSceneScript(4, {{0, 0}, {730, 0}, {730, 0}});
    ASSERT_EQ(run.frames.size(), 3u);
    g_randomState = 0x1234567u;
    std::vector<SparkModel> sparks = SeededSparks();
    EXPECT_EQ(run.frames[0].randomState, g_randomState);
    ExpectSpritesAt(run.frames[0].calls, sparks);
    EXPECT_EQ(SparkAlpha(run.frames[0].calls), 255);
    Move(sparks, 73);
    ExpectSpritesAt(run.frames[2].calls, sparks);
    EXPECT_EQ(run.frames[2].randomState, run.frames[0].randomState); // no rebirth yet
}

TEST_F(Scene4Test, AllSparksAreRebornInOneFrameAndSeenInTheNext)
{
    const SceneRun run = RunSceneScript(4, {{0, 0}, {2010, 0}, {2010, 0}, {2010, 0}});
    ASSERT_EQ(run.frames.size(), 4u);
    g_randomState = 1;
    std::vector<SparkModel> sparks = SeededSparks();
    Move(sparks, 201);
    ASSERT_LT(sparks[0].life, 0.0f);
    // The frame of the rebirth draws the old cloud, at the alpha that has run out.
    const FrameRecord& rebirth = run.frames[2];
    ExpectSpritesAt(rebirth.calls, sparks);
    EXPECT_EQ(SparkAlpha(rebirth.calls), 0);
    EXPECT_EQ(DrawsBetween(run.frames[1].randomState, rebirth.randomState), 2800);
    // The next frame shows the new burst, close to the centre, fully opaque again.
    Reborn(sparks);
    EXPECT_EQ(rebirth.randomState, g_randomState);
    ExpectSpritesAt(run.frames[3].calls, sparks);
    EXPECT_EQ(SparkAlpha(run.frames[3].calls), 255);
    EXPECT_EQ(run.frames[3].randomState, rebirth.randomState);
    for (const LoggedCall& corner : SpriteCorners(run.frames[3].calls))
        EXPECT_LE(std::fabs(corner.args[0]), 2.7);
}

TEST_F(Scene4Test, RebornSparkLivesExactlyOneFullLife)
{
    // A thousand ticks leave every life near -4; it is set back to exactly 1: full alpha
    // for 100 more ticks, then the fade starts from 255.
    ASSERT_GT(Stepped(1.0f, -0.005f, 100), 0.5);
    ASSERT_LE(Stepped(1.0f, -0.005f, 101), 0.5);
    const SceneRun run =
        RunSceneScript(4, {{0, 0}, {10000, 0}, {10000, 0}, {11000, 0}, {11010, 0}, {11010, 0}});
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(DrawsBetween(run.frames[1].randomState, run.frames[2].randomState), 2800);
    EXPECT_EQ(SparkAlpha(run.frames[3].calls), 255);
    EXPECT_EQ(SparkAlpha(run.frames[4].calls), 255); // 100 ticks on
    EXPECT_EQ(SparkAlpha(run.frames[5].calls), int(255.0f - 2.7f)); // 101 ticks on
}

struct RebirthRow {
    uint32_t musicPos;
    int draws; // random values taken in the frame where every life has run out
};

class Scene4RebirthTest : public Scene4Test, public ::testing::WithParamInterface<RebirthRow> {};

TEST_P(Scene4RebirthTest, NoDrawsOnceThePositionReaches2260)
{
    const RebirthRow row = GetParam();
    const uint32_t pos = row.musicPos;
    const SceneRun run =
        RunSceneScript(4, {{0, pos}, {2010, pos}, {2010, pos}, {4020, pos}, {4020, pos}});
    ASSERT_EQ(run.frames.size(), 5u);
    EXPECT_EQ(DrawsBetween(run.frames[1].randomState, run.frames[2].randomState), row.draws);
    EXPECT_EQ(SparkAlpha(run.frames[3].calls), row.draws ? 255 : 0);
    EXPECT_EQ(DrawsBetween(run.frames[3].randomState, run.frames[4].randomState), row.draws);
}

INSTANTIATE_TEST_SUITE_P(LastBurst, Scene4RebirthTest,
                         ::testing::Values(RebirthRow{2259, 2800}, RebirthRow{2260, 0},
                                           RebirthRow{2300, 0}),
                         PositionName());

struct PhaseRow {
    uint32_t musicPos;
    float fogEnd;
    float pictureAlpha;
    bool chain;
};

class Scene4PhaseTest : public Scene4Test, public ::testing::WithParamInterface<PhaseRow> {};

TEST_P(Scene4PhaseTest, FirstFrameAtPosition)
{
    const PhaseRow row = GetParam();
    const SceneRun run = RunSceneScript(4, {{0, row.musicPos}});
    ASSERT_EQ(run.frames.size(), 1u);
    const std::vector<LoggedCall> calls = SinceLastClear(run.frames[0].calls);
    EXPECT_EQ(FogEnd(calls), row.fogEnd);
    const std::vector<QuadDraw> quads = QuadsDrawn(calls);
    const auto first = FindQuadAt(quads, -0.98f, 0.0f, -0.83f);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->alpha, row.pictureAlpha);
    EXPECT_EQ(first->texture, g_texSet4[0]);
    const auto group1 = FindQuadAt(quads, -0.5f, 0.2f, -0.83f);
    EXPECT_EQ(group1.has_value(), row.chain);
    EXPECT_EQ(SpriteCorners(calls).size(), 400u);
}

INSTANTIATE_TEST_SUITE_P(Cues, Scene4PhaseTest,
                         ::testing::Values(PhaseRow{0, 5.0f, 0.0f, false},
                                           PhaseRow{1900, 5.0f, 0.0f, false},
                                           PhaseRow{1901, 5.0f, 0.0f, true},
                                           PhaseRow{2201, 12.0f, 1.0f, true}, // 1 and 2 at once
                                           PhaseRow{2300, 12.0f, 1.0f, true}),
                         PositionName());

TEST_F(Scene4Test, FogClearsToFifteenThenClosesToNoLessThanOne)
{
    const SceneRun run = RunSceneScript(4, {{0, 0},
                                            {3000, 0},
                                            {3000, 0},
                                            {20000, 0},
                                            {20000, 0},
                                            {20000, 2201},
                                            {25000, 2201},
                                            {25000, 2201},
                                            {40000, 2201},
                                            {40000, 2201}});
    ASSERT_EQ(run.frames.size(), 10u);
    EXPECT_EQ(FogEnd(run.frames[2].calls), Stepped(5.0f, 0.01f, 300));
    EXPECT_EQ(FogEnd(run.frames[4].calls), 15.0); // clamped at drawing time
    EXPECT_EQ(FogEnd(run.frames[5].calls), 12.0); // the second cue
    EXPECT_EQ(FogEnd(run.frames[7].calls), Stepped(12.0f, -0.01f, 500));
    EXPECT_EQ(FogEnd(run.frames[9].calls), 1.0); // 12 - 15 is passed as 1
}

TEST_F(Scene4Test, ChainShowsThreePairsTheLastOneNearer)
{
    const float pairs[3][2][3] = {{{-0.5f, 0.2f, -0.83f}, {1.055f, 0.19f, -0.83f}},
                                  {{-0.57f, -0.3f, -0.83f}, {0.5f, -0.3f, -0.83f}},
                                  {{-0.7f, -0.7f, -0.83f}, {1.0f, -0.66f, -0.8f}}};
    const SceneRun run = RunSceneScript(4, {{0, 1901},
                                            {4000, 1901},
                                            {4000, 1901},
                                            {8000, 1901},
                                            {8000, 1901},
                                            {12000, 1901},
                                            {12000, 1901},
                                            {12000, 1901}});
    ASSERT_EQ(run.frames.size(), 8u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Group k + 1 starts from 0 in frame 2k (the frame group k has faded in).
        const std::vector<QuadDraw> quads = QuadsDrawn(run.frames[2 * k].calls);
        const auto first = FindQuadAt(quads, pairs[k][0][0], pairs[k][0][1], pairs[k][0][2]);
        const auto second = FindQuadAt(quads, pairs[k][1][0], pairs[k][1][1], pairs[k][1][2]);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->alpha, 0.0);
        EXPECT_EQ(second->alpha, 0.0);
        EXPECT_EQ(first->texture, g_texSet4[2 * k + 1]);
        EXPECT_EQ(second->texture, g_texSet4[2 * k + 2]);
    }
    // Once group 3 has faded in it is drawn alone, fading out.
    const std::vector<QuadDraw> last = QuadsDrawn(run.frames[7].calls);
    EXPECT_FALSE(FindQuadAt(last, -0.57f, -0.3f, -0.83f).has_value());
    ASSERT_TRUE(FindQuadAt(last, 1.0f, -0.66f, -0.8f).has_value());
    EXPECT_EQ(FindQuadAt(last, 1.0f, -0.66f, -0.8f)->alpha, 1.0);
}

TEST_F(Scene4Test, SpritesArePaleCyanOnWhite)
{
    // After 1930 ticks the tumble has swung the cloud's centre to about 10 units in
    // front of the camera, left of the axis; frame 2 gives birth to a burst there.
    const SceneRun run = RunSceneScript(4, {{0, 0}, {19300, 0}, {19300, 0}, {19300, 0}}, {3});
    const std::vector<uint8_t>& frame = run.frames[3].pixels;
    EXPECT_TRUE(BarsAreBlack(frame));
    int cyan = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; x += 2) {
            const Rgb pixel = FramePixel(frame, x, y);
            cyan += pixel.r + 15 < pixel.g && pixel.r + 15 < pixel.b ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 500);
}

TEST_F(Scene4Test, LeavesFogCullingOffAndItsProjectionForScene5)
{
    const SceneRun run = RunSceneScript(4, {{0, 0}, {100, 2301}});
    EXPECT_EQ(run.result, 1);
    const FrameState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogEnd, 5.0f);
    EXPECT_EQ(state.blendSource, GL_SRC_ALPHA);
    EXPECT_EQ(state.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(state.cullFace);
    EXPECT_EQ(state.polygonMode[0], GL_FILL);
    EXPECT_EQ(state.lineWidth, 3.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(state.matrixMode, GL_MODELVIEW);
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH);
    const std::vector<float> expected = PerspectiveMatrix(100.0, 2.0, 0.1f, 20.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(state.projection[i], expected[i]) << i;
}

} // namespace
