// Scene 2 on the virtual backend: the phase table and its one-frame cascades, the
// picture chain's one step per frame, the clamps at drawing time, the tower's layers,
// still frames without ticks, and the GL state left for scene 3.
#include "scene_test_support.h"

#include "assets.h"

#include <cmath>

namespace {

class Scene2Test : public SceneTest {};

constexpr float kDepth = -2.41f;

// Where the first picture of each chain group lies.
const float kGroupAt[6][2] = {{-1.02f, 0.0f}, {-0.14f, 0.4f}, {-1.12f, 0.08f},
                              {0.67f, -0.15f}, {-0.3f, -0.4f}, {-0.1f, -0.73f}};

// The alpha of picture group k (0: the first picture), or NAN when it is not drawn.
double GroupAlpha(const std::vector<LoggedCall>& calls, int k)
{
    const auto quad = FindQuadAt(QuadsDrawn(calls), kGroupAt[k][0], kGroupAt[k][1], kDepth);
    return quad ? quad->alpha : NAN;
}

std::vector<int> GroupsDrawn(const std::vector<LoggedCall>& calls)
{
    std::vector<int> groups;
    for (int k = 1; k <= 5; ++k) {
        if (!std::isnan(GroupAlpha(calls, k)))
            groups.push_back(k);
    }
    return groups;
}

bool TowerDrawn(const std::vector<LoggedCall>& calls)
{
    return !CallsWithArgs(calls, "glColor3ub", {152, 68, 186}).empty();
}

double ShadeAlpha(const std::vector<LoggedCall>& calls)
{
    const auto shade = FindQuadAt(QuadsDrawn(calls), -6.0f, 3.0f, -9.0f);
    return shade ? shade->alpha : NAN;
}

std::vector<double> FogEnds(const std::vector<LoggedCall>& calls)
{
    std::vector<double> ends;
    for (const LoggedCall& call : CallsWithArgs(calls, "glFogf", {GL_FOG_END}))
        ends.push_back(call.args[1]);
    return ends;
}

struct PhaseRow {
    uint32_t musicPos;
    bool tower;
    float towerFog;
    float shadeAlpha;
    float pictureAlpha;
    bool chain; // group 1 drawn at alpha 0
};

class Scene2PhaseTest : public Scene2Test, public ::testing::WithParamInterface<PhaseRow> {};

TEST_P(Scene2PhaseTest, FirstFrameAtPosition)
{
    const PhaseRow row = GetParam();
    const SceneRun run = RunSceneScript(2, {{0, row.musicPos}});
    ASSERT_EQ(run.frames.size(), 1u);
    const std::vector<LoggedCall> calls = SinceLastClear(run.frames[0].calls);
    EXPECT_EQ(TowerDrawn(calls), row.tower);
    const std::vector<double> fogEnds =
        row.tower ? std::vector<double>{row.towerFog, 17.0} : std::vector<double>{17.0};
    EXPECT_EQ(FogEnds(calls), fogEnds);
    EXPECT_EQ(ShadeAlpha(calls), row.shadeAlpha);
    EXPECT_EQ(GroupAlpha(calls, 0), row.pictureAlpha);
    EXPECT_EQ(GroupsDrawn(calls), row.chain ? std::vector<int>{1} : std::vector<int>{});
    if (row.chain) {
        EXPECT_EQ(GroupAlpha(calls, 1), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cues, Scene2PhaseTest,
                         ::testing::Values(PhaseRow{0, true, 0.3f, 0.0f, 0.0f, false},
                                           PhaseRow{770, true, 0.3f, 0.0f, 0.0f, false},
                                           PhaseRow{771, true, 0.3f, 0.0f, 0.0f, true},
                                           PhaseRow{1151, true, 17.0f, 0.2f, 1.0f, true},
                                           PhaseRow{1271, false, 0.0f, 0.2f, 1.0f, true},
                                           PhaseRow{1300, false, 0.0f, 0.2f, 1.0f, true}),
                         PositionName());

TEST_F(Scene2Test, EndCueReturnsOneWithoutDrawing)
{
    const SceneRun run = RunSceneScript(2, {{0, 1301}});
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_FALSE(DrawsAnything(run.lastCalls));
}

TEST_F(Scene2Test, ChainAdvancesOneGroupPerFrameHoweverManyTicks)
{
    // Every second frame spans 2000 ticks: far more than any group needs to fade in.
    std::vector<FrameAt> script = {{0, 771}};
    for (uint32_t n = 1; n <= 6; ++n) {
        script.push_back({n * 20000, 771});
        script.push_back({n * 20000, 771});
    }
    const SceneRun run = RunSceneScript(2, script);
    ASSERT_EQ(run.frames.size(), 13u);
    for (int n = 1; n <= 5; ++n) {
        // The n-th frame after a long span: group n has faded in and turns to fading out,
        // group n + 1 starts at 0 (and group n - 1 is drawn a last time, faded out).
        const std::vector<LoggedCall>& advancing = run.frames[2 * n].calls;
        const std::vector<LoggedCall>& settled = run.frames[2 * n + 1].calls;
        SCOPED_TRACE(n);
        std::vector<int> shown = {n};
        if (n < 5)
            shown.push_back(n + 1);
        EXPECT_EQ(GroupsDrawn(settled), shown);
        if (n > 1)
            shown.insert(shown.begin(), n - 1);
        EXPECT_EQ(GroupsDrawn(advancing), shown);
        EXPECT_EQ(GroupAlpha(advancing, n), 1.0);
        EXPECT_EQ(GroupAlpha(settled, n), 1.0);
        if (n < 5) {
            EXPECT_EQ(GroupAlpha(advancing, n + 1), 0.0);
            EXPECT_EQ(GroupAlpha(settled, n + 1), 0.0);
        }
    }
    // Group 5 then fades out with nothing after it.
    EXPECT_EQ(GroupsDrawn(run.frames[12].calls), std::vector<int>{5});
    EXPECT_LT(GroupAlpha(run.frames[12].calls, 5), 0.0);
}

TEST_F(Scene2Test, GroupAdvancesInTheFirstFrameAfterItsAlphaPassesOne)
{
    int ticks = 0;
    for (float alpha = 0.0f; !(alpha > 1.0f); alpha += 0.003f)
        ++ticks;
    ASSERT_EQ(ticks, 334);
    const uint32_t before = uint32_t(ticks - 1) * 10, after = uint32_t(ticks) * 10;
    const SceneRun run = RunSceneScript(2, {{0, 771}, {before, 771}, {after, 771}, {after, 771}});
    ASSERT_EQ(run.frames.size(), 4u);
    EXPECT_EQ(GroupsDrawn(run.frames[2].calls), std::vector<int>{1});
    EXPECT_EQ(GroupAlpha(run.frames[2].calls, 1), Stepped(0.0f, 0.003f, ticks - 1));
    EXPECT_EQ(GroupsDrawn(run.frames[3].calls), (std::vector<int>{1, 2}));
    EXPECT_EQ(GroupAlpha(run.frames[3].calls, 1), 1.0);
    EXPECT_EQ(GroupAlpha(run.frames[3].calls, 2), 0.0);
}

TEST_F(Scene2Test, GroupsTwoAndFiveShowTwoPicturesInOneColour)
{
    const SceneRun run = RunSceneScript(2, {{0, 771}, {20000, 771}, {20000, 771}, {20000, 771}});
    const std::vector<QuadDraw> quads = QuadsDrawn(run.frames[3].calls);
    const auto first = FindQuadAt(quads, -1.12f, 0.08f, kDepth);
    const auto second = FindQuadAt(quads, 0.28f, 0.094f, kDepth);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->alpha, 0.0);
    EXPECT_EQ(second->alpha, first->alpha);
    EXPECT_EQ(first->texture, g_texSet2[2]);
    EXPECT_EQ(second->texture, g_texSet2[3]);
}

TEST_F(Scene2Test, FogAndShadeAreClampedAtDrawingTime)
{
    // 2000 ticks: the fog end has risen past 17 and the shade's alpha past 0.2.
    const SceneRun run = RunSceneScript(2, {{0, 0}, {20000, 0}, {20000, 0}, {20000, 1151},
                                            {26000, 1151}, {26000, 1151}});
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(FogEnds(run.frames[2].calls), (std::vector<double>{17.0f, 17.0}));
    EXPECT_EQ(ShadeAlpha(run.frames[2].calls), 0.2f);
    EXPECT_EQ(GroupAlpha(run.frames[2].calls, 0), Stepped(0.0f, 0.001f, 2000)); // unclamped
    // Phase 2, 600 ticks on: 17 - 600 x 0.03 is below 0.1, which is passed instead.
    EXPECT_EQ(FogEnds(run.frames[5].calls), (std::vector<double>{0.1f, 17.0}));
    EXPECT_EQ(ShadeAlpha(run.frames[5].calls), Stepped(0.2f, -0.00025f, 600));
    EXPECT_EQ(GroupAlpha(run.frames[5].calls, 0), Stepped(1.0f, -0.003f, 600));
}

TEST_F(Scene2Test, TowerLayersSwellOnTheWaveAndTurnAtTheirOwnRates)
{
    const float rates[15] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f, 0.2f, 0.3f,
                             0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f};
    const int ticks = 777;
    const SceneRun run = RunSceneScript(2, {{0, 0}, {ticks * 10, 0}, {ticks * 10, 0}});
    const std::vector<LoggedCall>& calls = run.frames[2].calls;
    const float waveTime = Stepped(0.0f, 0.4f, ticks);
    const std::vector<LoggedCall> turns = CallsWithArgs(calls, "glRotatef", {});
    EXPECT_EQ(CountCalls(calls, "glCallList", g_listAse4), 15u);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const float height = static_cast<float>(i * 0.6 - 4.0);
        EXPECT_EQ(CallsWithArgs(calls, "glTranslatef", {5.0f, height, -10.0f}).size(), 1u);
        const double wave = std::sin((25.0 * i + waveTime) / 100.0);
        const float width = static_cast<float>(wave / 2.5 + 0.45);
        EXPECT_EQ(CallsWithArgs(calls, "glScalef", {width, 1.3f, width}).size(), 1u);
        ASSERT_GT(turns.size(), 15u);
        EXPECT_EQ(turns[i].args, (std::vector<double>{Stepped(0.0f, rates[i], ticks), 0, 1, 0}));
    }
    const float rock = static_cast<float>(20.0 * std::sin(waveTime / 50.0));
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {rock, 1, 0, 0}).size(), 1u);
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {Stepped(0.0f, 0.2f, ticks), 0, 0, 1}).size(), 1u);
}

TEST_F(Scene2Test, FrameWithoutTicksRepeatsThePreviousImage)
{
    const SceneRun run =
        RunSceneScript(2, {{0, 800}, {4000, 800}, {4000, 800}, {4000, 800}}, {2, 3});
    ASSERT_EQ(run.frames.size(), 4u);
    EXPECT_TRUE(run.frames[2].pixels == run.frames[3].pixels);
    ASSERT_EQ(run.frames[2].calls.size(), run.frames[3].calls.size());
    for (size_t i = 0; i < run.frames[2].calls.size(); ++i) {
        EXPECT_EQ(run.frames[2].calls[i].name, run.frames[3].calls[i].name);
        EXPECT_EQ(run.frames[2].calls[i].args, run.frames[3].calls[i].args);
    }
    // The shade darkens part of the band.
    int dark = 0;
    for (int x = 0; x < 640; x += 4)
        dark += FramePixel(run.frames[3].pixels, x, 150).r < 250 ? 1 : 0;
    EXPECT_GT(dark, 0);
    EXPECT_TRUE(BarsAreBlack(run.frames[3].pixels));
}

TEST_F(Scene2Test, LeavesFogCullingAndItsProjectionForScene3)
{
    const SceneRun run = RunSceneScript(2, {{0, 0}, {100, 1301}});
    EXPECT_EQ(run.result, 1);
    const FrameState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogEnd, 17.0f);
    EXPECT_EQ(state.blendSource, GL_SRC_ALPHA);
    EXPECT_EQ(state.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(state.cullFace);
    EXPECT_EQ(state.polygonMode[0], GL_FILL);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(state.matrixMode, GL_MODELVIEW);
    const std::vector<float> expected = PerspectiveMatrix(45.0, 2.0, 0.1f, 100.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(state.projection[i], expected[i]) << i;
}

} // namespace
