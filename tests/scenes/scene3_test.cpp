// Scene 3 on the virtual backend: the tile field from the first 150 random values,
// tiles put back by +20 with their overshoot, pulses reset to 0 and not drawn in that
// frame, the phase table with its cascades, the picture chain, the state left.
#include "scene_test_support.h"

#include "assets.h"
#include "scene_common.h"

#include <cmath>

namespace {

class Scene3Test : public SceneTest {};

struct TilePlace {
    float x, z;
};

// The tiles' own translations: each is followed by the lift to the ceiling copy.
std::vector<TilePlace> TilesOf(const std::vector<LoggedCall>& calls)
{
    std::vector<TilePlace> tiles;
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        const LoggedCall& next = calls[i + 1];
        if (calls[i].name == "glTranslatef" && next.name == "glTranslatef" && next.args[0] == 0.0 &&
            next.args[1] == 8.0 && next.args[2] == 0.0)
            tiles.push_back({float(calls[i].args[0]), float(calls[i].args[2])});
    }
    return tiles;
}

struct PulseDraw {
    float scale;
    int alpha;
};

std::vector<PulseDraw> PulsesOf(const std::vector<LoggedCall>& calls)
{
    std::vector<PulseDraw> pulses;
    float scale = NAN;
    for (const LoggedCall& call : calls) {
        if (call.name == "glScalef")
            scale = float(call.args[0]);
        if (call.name == "glColor4ub" && call.args[0] == 40.0 && call.args[1] == 100.0)
            pulses.push_back({scale, int(call.args[3])});
    }
    return pulses;
}

double FirstPictureAlpha(const std::vector<LoggedCall>& calls)
{
    const auto quad = FindQuadAt(QuadsDrawn(calls), 0.98f, 0.0f, -0.83f);
    return quad ? quad->alpha : NAN;
}

TEST_F(Scene3Test, FirstHundredFiftyRandomValuesGiveTheFixedTileField)
{
    const SceneRun run = RunSceneScript(3, {{0, 0}});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(DrawsBetween(1, run.frames[0].randomState), 150);
    const std::vector<TilePlace> tiles = TilesOf(run.frames[0].calls);
    ASSERT_EQ(tiles.size(), 75u);
    // From 41, 18467 / 6334, 26500 / 19169, 15724: the x of tile 2 truncates toward 0.
    EXPECT_EQ(tiles[0].x, 17.0f);
    EXPECT_EQ(tiles[0].z, 20.0f);
    EXPECT_EQ(tiles[1].x, 16.0f);
    EXPECT_EQ(tiles[1].z, 26.0f);
    EXPECT_EQ(tiles[2].x, -24.0f);
    EXPECT_EQ(tiles[2].z, 42.0f);
    g_randomState = 1;
    for (const TilePlace& tile : tiles) {
        const int depth = NextRandom() % 2000 / 100 + 10;
        const int x = (1000 - NextRandom() % 2000) / 30;
        EXPECT_EQ(tile.z, 2.0f * float(depth));
        EXPECT_EQ(tile.x, float(x));
    }
}

TEST_F(Scene3Test, FirstFrameShowsNoTilesThenOutlinesAppear)
{
    const SceneRun run = RunSceneScript(3, {{0, 0}, {6000, 0}, {6000, 0}}, {0, 2});
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<uint8_t>& first = run.frames[0].pixels;
    EXPECT_TRUE(BarsAreBlack(first));
    for (int y = 100; y < 380; y += 3) {
        for (int x = 0; x < 640; x += 3)
            ASSERT_EQ(FramePixel(first, x, y), (Rgb{255, 255, 255})) << x << "," << y;
    }
    // 600 ticks on, outlines in the ceiling and in the floor half of the band: black,
    // greyed by the fog (at 8 units, a third of the way to its end, at the nearest).
    int ceiling = 0, floor = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; x += 2) {
            const Rgb pixel = FramePixel(run.frames[2].pixels, x, y);
            if (pixel.r < 230 && pixel.r == pixel.g && pixel.g == pixel.b)
                (y < 240 ? ceiling : floor) += 1;
        }
    }
    EXPECT_GT(ceiling, 100);
    EXPECT_GT(floor, 100);
}

TEST_F(Scene3Test, TileIsPutBackByTwentyKeepingItsOvershoot)
{
    // Tile 0 falls 0.05 a tick from 10: after 600 ticks to about -20, one put-back
    // reaches about 0; 1400 ticks later it is near -70 and still below -16 after one.
    const float once = Stepped(10.0f, -0.05f, 600);
    const SceneRun run = RunSceneScript(
        3, {{0, 0}, {6000, 0}, {6000, 0}, {20000, 0}, {20000, 0}, {20000, 0}});
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(TilesOf(run.frames[2].calls)[0].z, 2.0f * (once + 20.0f));
    const float depth = Stepped(once + 20.0f, -0.05f, 1400);
    EXPECT_EQ(TilesOf(run.frames[4].calls)[0].z, 2.0f * (depth + 20.0f));
    EXPECT_EQ(TilesOf(run.frames[5].calls)[0].z, 2.0f * (depth + 20.0f + 20.0f));
}

TEST_F(Scene3Test, PulseResetToZeroIsNotDrawnInThatFrame)
{
    ASSERT_LE(Stepped(0.0f, 0.005f, 240), 1.2);
    ASSERT_GT(Stepped(0.0f, 0.005f, 241), 1.2);
    const SceneRun run =
        RunSceneScript(3, {{0, 0}, {2410, 0}, {2410, 0}, {2420, 0}, {2420, 0}, {2420, 0}});
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_TRUE(PulsesOf(run.frames[0].calls).empty()); // 0 and below: none drawn
    const std::vector<PulseDraw> reset = PulsesOf(run.frames[2].calls);
    ASSERT_EQ(reset.size(), 4u); // pulse 0 is reset to 0 and skipped
    EXPECT_EQ(reset[0].scale, Stepped(-0.25f, 0.005f, 241));
    EXPECT_EQ(reset[0].alpha, int(255.0f - 200.0f * reset[0].scale));
    EXPECT_EQ(PulsesOf(run.frames[3].calls).size(), 4u);
    const std::vector<PulseDraw> back = PulsesOf(run.frames[5].calls);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].scale, 0.005f);
    EXPECT_EQ(back[0].alpha, 254);
}

TEST_F(Scene3Test, PulsesShareOneTumblingPlaceAndTheTilesOneSway)
{
    const int ticks = 555;
    const SceneRun run = RunSceneScript(3, {{0, 0}, {ticks * 10, 0}, {ticks * 10, 0}});
    const std::vector<LoggedCall>& calls = run.frames[2].calls;
    const float tumbleX = Stepped(0.0f, -0.14f, ticks);
    const float x = static_cast<float>(std::sin(tumbleX / 10.0) * 4.0 - 5.0);
    const float y = static_cast<float>(std::sin(tumbleX / 15.0) * 4.0);
    EXPECT_EQ(CallsWithArgs(calls, "glTranslatef", {x, y, -10.0f}).size(), 5u);
    const float tumbleY = Stepped(0.0f, 0.18f, ticks), tumbleZ = Stepped(0.0f, -0.22f, ticks);
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {tumbleY, 0, 1, 0}).size(), 5u);
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {tumbleZ, 0, 0, 1}).size(), 5u);
    const float sway = static_cast<float>(std::sin(Stepped(10.0f, -0.03f, ticks) / 20.0) * 30.0);
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {sway, 1, 0, 0}).size(), 75u);
    EXPECT_EQ(CallsWithArgs(calls, "glRotatef", {sway, 0, 0, 1}).size(), 75u);
}

struct PhaseRow {
    uint32_t musicPos;
    double pictureAlpha; // the first picture, first frame
    bool chain;          // group 1 drawn
    bool runsOut;        // phase 3: tiles and pulses no longer come back
};

class Scene3PhaseTest : public Scene3Test, public ::testing::WithParamInterface<PhaseRow> {};

// The first frame at the position, and the frame that shows 2000 ticks later: tile 0
// has fallen to -90 and every pulse is past 1.2.
TEST_P(Scene3PhaseTest, FirstFrameAtPositionAndLater)
{
    const PhaseRow row = GetParam();
    const uint32_t pos = row.musicPos;
    const SceneRun run = RunSceneScript(3, {{0, pos}, {20000, pos}, {20000, pos}});
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<LoggedCall> first = SinceLastClear(run.frames[0].calls);
    EXPECT_EQ(FirstPictureAlpha(first), row.pictureAlpha);
    const auto group1 = FindQuadAt(QuadsDrawn(first), 0.58f, 0.66f, -0.83f);
    EXPECT_EQ(group1.has_value(), row.chain);
    const float fallen = Stepped(10.0f, -0.05f, 2000);
    const std::vector<PulseDraw> pulses = PulsesOf(run.frames[2].calls);
    if (row.runsOut) {
        EXPECT_EQ(TilesOf(run.frames[2].calls)[0].z, 2.0f * fallen);
        ASSERT_EQ(pulses.size(), 5u);
        EXPECT_EQ(pulses[0].scale, Stepped(0.0f, 0.005f, 2000));
        EXPECT_EQ(pulses[0].alpha, 0); // 255 - 2000 is raised to 0; still drawn
    } else {
        EXPECT_EQ(TilesOf(run.frames[2].calls)[0].z, 2.0f * (fallen + 20.0f));
        EXPECT_TRUE(pulses.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cues, Scene3PhaseTest,
                         ::testing::Values(PhaseRow{0, 0.0, false, false},
                                           PhaseRow{1350, 0.0, false, false},
                                           PhaseRow{1351, 0.0, true, false},
                                           PhaseRow{1681, 1.0, true, false},
                                           PhaseRow{1731, 1.0, true, true},
                                           PhaseRow{1780, 1.0, true, true}),
                         PositionName());

TEST_F(Scene3Test, EndCueReturnsOneWithoutDrawingAfterTheRandomDraws)
{
    const SceneRun run = RunSceneScript(3, {{0, 1781}});
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_FALSE(DrawsAnything(run.lastCalls));
    EXPECT_EQ(DrawsBetween(1, g_randomState), 150);
}

TEST_F(Scene3Test, ChainShowsItsSixGroupsAtTheirPlaces)
{
    const float groups[6][2][2] = {{{0.58f, 0.66f}, {NAN, NAN}},   {{-0.73f, 0.35f}, {0.42f, 0.4f}},
                                   {{-0.65f, 0.1f}, {0.75f, 0.06f}}, {{-1.2f, -0.18f}, {NAN, NAN}},
                                   {{-0.15f, -0.42f}, {NAN, NAN}},   {{0.35f, -0.8f}, {NAN, NAN}}};
    std::vector<FrameAt> script = {{0, 1351}};
    for (uint32_t n = 1; n <= 6; ++n) {
        script.push_back({n * 4000, 1351});
        script.push_back({n * 4000, 1351});
    }
    script.push_back({24000, 1351});
    // The texture of each group's first picture; groups 2 and 3 show the next one too.
    const int firstTexture[6] = {1, 2, 4, 6, 7, 8};
    const SceneRun run = RunSceneScript(3, script);
    ASSERT_EQ(run.frames.size(), 14u);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        // Each second frame spans 400 ticks: in frame 2(k - 1) group k - 1 has faded in
        // and group k starts from 0.
        const std::vector<QuadDraw> quads = QuadsDrawn(run.frames[2 * (k - 1)].calls);
        const auto first = FindQuadAt(quads, groups[k - 1][0][0], groups[k - 1][0][1], -0.83f);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->alpha, 0.0);
        EXPECT_EQ(first->texture, g_texSet3[firstTexture[k - 1]]);
        if (!std::isnan(groups[k - 1][1][0])) {
            const auto second =
                FindQuadAt(quads, groups[k - 1][1][0], groups[k - 1][1][1], -0.83f);
            ASSERT_TRUE(second.has_value());
            EXPECT_EQ(second->alpha, first->alpha);
            EXPECT_EQ(second->texture, g_texSet3[firstTexture[k - 1] + 1]);
        }
    }
    // After group 6 only it is drawn, fading out.
    const std::vector<QuadDraw> last = QuadsDrawn(run.frames[13].calls);
    EXPECT_TRUE(FindQuadAt(last, 0.35f, -0.8f, -0.83f).has_value());
    EXPECT_FALSE(FindQuadAt(last, -0.15f, -0.42f, -0.83f).has_value());
}

TEST_F(Scene3Test, LeavesFogEnd25CullingAndItsProjectionForScene4)
{
    const SceneRun run = RunSceneScript(3, {{0, 0}, {100, 1781}});
    EXPECT_EQ(run.result, 1);
    const FrameState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogEnd, 25.0f);
    EXPECT_EQ(state.blendSource, GL_SRC_ALPHA);
    EXPECT_EQ(state.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(state.cullFace);
    EXPECT_EQ(state.polygonMode[0], GL_FILL);
    EXPECT_EQ(state.lineWidth, 3.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(state.boundTexture, static_cast<GLint>(g_texSet3[0])); // the first picture
    const std::vector<float> expected = PerspectiveMatrix(100.0, 2.0, 0.1f, 40.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(state.projection[i], expected[i]) << i;
}

} // namespace
