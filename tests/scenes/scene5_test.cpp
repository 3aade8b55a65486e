// Scene 5 on the virtual backend: its phases and cue cascades, the layers' restarts and
// new heights, the veils' return, the end cue, and the state it leaves behind.
#include "scene_fixture.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"

#include <ostream>

namespace {

constexpr int kLayers = 20;

// The height a layer takes from one draw that leaves the generator in this state.
float LayerHeightFrom(uint32_t state)
{
    const int height = (RandomValueOf(state) % 2000 - 1000) / 100;
    return static_cast<float>(height == 0 ? 1 : height);
}

struct LayerCalls {
    float height; // the y of its translation
    float scale;  // the x of its glScalef
};

// The twenty layers of one frame, from their translations (z = -10) and their scales
// (y = 0.4).
std::vector<LayerCalls> LayersOf(const std::vector<TracedCall>& frame)
{
    std::vector<LayerCalls> layers;
    for (const TracedCall& call : frame) {
        if (call.name == "glTranslatef" && call.args[2] == -10.0)
            layers.push_back(LayerCalls{static_cast<float>(call.args[1]), 0.0f});
        if (call.name == "glScalef" && call.args[1] == static_cast<double>(0.4f) && !layers.empty())
            layers.back().scale = static_cast<float>(call.args[0]);
    }
    return layers;
}

// The depths the three veils are drawn at in one frame.
std::vector<double> VeilDepthsOf(const std::vector<TracedCall>& frame)
{
    std::vector<double> depths;
    for (const TracedCall& call : CallsAfterBind(frame, g_texShared, "glTranslatef", 3))
        depths.push_back(call.args[2]);
    return depths;
}

class Scene5Test : public SceneFixture {};

} // namespace

// One row per phase, entered in the first frame; frame 2 shows 200 ticks.
struct Scene5PhaseCase {
    uint32_t musicPos;
    float firstFogEnd;     // frame 0: fogEndIn (1) in phases 0-1, fogEndOut (17) after
    float laterFogEnd;     // frame 2: 1 + 2 rising, or 17 - 2 falling
    double firstPicture0;  // frame 0: fadeIn[0] = 0, or fadeOut[0] = 1
    double laterPicture0;  // frame 2: 0.2, or 0.8
    double laterGroup1;    // frame 2: fadeIn[1] = 0.6, or -1 when group 1 is not drawn
    int laterRestarts;     // layers 14-19 have passed scale 3, unless phase 3
};

void PrintTo(const Scene5PhaseCase& row, std::ostream* out)
{
    *out << "music position " << row.musicPos;
}

class Scene5PhaseTest : public Scene5Test, public ::testing::WithParamInterface<Scene5PhaseCase> {};

TEST_P(Scene5PhaseTest, FogPicturesAndRestartsFollowThePhase)
{
    const Scene5PhaseCase& row = GetParam();
    g_listAse6 = EmptyList();
    PaintTexture(g_texShared, Rgba{255, 255, 255, 0});
    std::vector<float> fogEnds;
    std::vector<uint32_t> states;
    std::vector<std::vector<uint8_t>> frames;
    GlTraceStart();
    RunScenePlan(5, ShowAfterTicks(200, row.musicPos), [&](uint64_t) {
        fogEnds.push_back(FogEnd());
        states.push_back(g_randomState);
        frames.push_back(ReadFrame());
    });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_FLOAT_EQ(fogEnds[0], row.firstFogEnd);
    EXPECT_NEAR(fogEnds[2], row.laterFogEnd, 1e-3);
    EXPECT_EQ(CountDraws(1, states[0]), kLayers);
    EXPECT_EQ(CountDraws(states[0], states[2]), row.laterRestarts);

    // Picture 0 alone on the right, the first picture of group 1 alone at the top left.
    const Rgb first = FramePixel(frames[0], 600, 300);
    EXPECT_NEAR(first.r, BlackPictureOverWhite(row.firstPicture0, row.firstFogEnd, 0.83), 2);
    const Rgb later = FramePixel(frames[2], 600, 300);
    EXPECT_NEAR(later.r, BlackPictureOverWhite(row.laterPicture0, fogEnds[2], 0.83), 2);
    const Rgb group = FramePixel(frames[2], 100, 200);
    const double groupAlpha = row.laterGroup1 < 0 ? 0.0 : row.laterGroup1;
    EXPECT_NEAR(group.r, BlackPictureOverWhite(groupAlpha, fogEnds[2], 0.83), 2);
    EXPECT_NEAR(ColourAlphaAfterBind(GlTraceFrames()[2], g_texSet5[1]), row.laterGroup1, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, Scene5PhaseTest,
    ::testing::Values(Scene5PhaseCase{2350, 1.0f, 3.0f, 0.0, 0.2, -1.0, 6},
                      Scene5PhaseCase{2351, 1.0f, 3.0f, 0.0, 0.2, 0.6, 6},
                      Scene5PhaseCase{2700, 1.0f, 3.0f, 0.0, 0.2, 0.6, 6},
                      // One frame passes phases 1 and 2: step 1, fadeOut[0] = 1, fog 17.
                      Scene5PhaseCase{2701, 17.0f, 15.0f, 1.0, 0.8, 0.6, 6},
                      // One frame passes phases 1, 2 and 3: no layer restarts any more.
                      Scene5PhaseCase{2851, 17.0f, 15.0f, 1.0, 0.8, 0.6, 0}));

TEST_F(Scene5Test, FogEndHeldAt17AndFallingOneNeverPassedBelow1)
{
    std::vector<float> fogEnds;
    RunScenePlan(5, ShowAfterTicks(1700, 2300), [&](uint64_t) { fogEnds.push_back(FogEnd()); });
    ASSERT_EQ(fogEnds.size(), 3u);
    EXPECT_FLOAT_EQ(fogEnds[2], 17.0f);
    fogEnds.clear();
    RunScenePlan(5, ShowAfterTicks(1700, 2701), [&](uint64_t) { fogEnds.push_back(FogEnd()); });
    ASSERT_EQ(fogEnds.size(), 3u);
    EXPECT_FLOAT_EQ(fogEnds[2], 1.0f);
}

TEST_F(Scene5Test, LayerRestartsAfter600Minus30iTicksWithItsNewHeightFromTheNextFrame)
{
    // One tick a frame: frame k shows k - 1 ticks.
    std::vector<uint32_t> stateAtPresent;
    GlTraceStart();
    RunScenePlan(5, SteadyPlan(634, 1, 2300), [&](uint64_t) { stateAtPresent.push_back(g_randomState); });
    GlTraceStop();
    const std::vector<std::vector<TracedCall>> frames = GlTraceFrames();
    ASSERT_GE(frames.size(), 634u);

    // Set-up: layer i at scale i x 0.15 and the height of draw i + 1 from state 1.
    std::vector<LayerCalls> layers = LayersOf(frames[0]);
    ASSERT_EQ(layers.size(), static_cast<size_t>(kLayers));
    uint32_t state = 1;
    for (int i = 0; i < kLayers; ++i) {
        state = NextRandomState(state);
        EXPECT_EQ(layers[i].height, LayerHeightFrom(state)) << "layer " << i;
        EXPECT_EQ(layers[i].scale, static_cast<float>(i * 0.15)) << "layer " << i;
    }

    int restarts = 0;
    for (size_t k = 2; k < 634; ++k) {
        const int ticksShown = static_cast<int>(k) - 1;
        const std::vector<LayerCalls> now = LayersOf(frames[k]);
        const std::vector<LayerCalls> before = LayersOf(frames[k - 1]);
        ASSERT_EQ(now.size(), static_cast<size_t>(kLayers));
        for (int i = 0; i < kLayers; ++i) {
            const int first = 600 - 30 * i;
            const bool restarting = ticksShown == first || ticksShown == first + 600;
            const bool restarted = ticksShown == first + 1 || ticksShown == first + 601;
            if (restarting) {
                // Drawn at scale 0 and still at its old height; one value is drawn.
                ++restarts;
                EXPECT_EQ(now[i].scale, 0.0f) << "layer " << i << " at " << ticksShown;
                EXPECT_EQ(now[i].height, before[i].height) << "layer " << i;
                EXPECT_EQ(CountDraws(stateAtPresent[k - 1], stateAtPresent[k]), 1);
            } else if (restarted) {
                EXPECT_EQ(now[i].height, LayerHeightFrom(stateAtPresent[k - 1])) << "layer " << i;
                EXPECT_EQ(now[i].scale, 0.005f) << "layer " << i;
            } else {
                EXPECT_GT(now[i].scale, 0.0f) << "layer " << i << " at " << ticksShown;
            }
        }
    }
    // Every layer once by 600 ticks, and layer 19 again at 630.
    EXPECT_EQ(restarts, kLayers + 1);
    EXPECT_EQ(CountDraws(1, stateAtPresent.back()), kLayers + restarts);
}

// A veil is put back to -12 only once it is beyond the viewer (depth above 0) and only
// while the music is before 2800; frame 2 shows the ticks.
struct VeilCase {
    uint32_t ticks;
    uint32_t musicPos;
    double depths[3];
};

void PrintTo(const VeilCase& row, std::ostream* out)
{
    *out << row.ticks << " ticks at music position " << row.musicPos;
}

class Scene5VeilTest : public Scene5Test, public ::testing::WithParamInterface<VeilCase> {};

TEST_P(Scene5VeilTest, VeilComesBackOnlyBeyondTheViewerAndBefore2800)
{
    const VeilCase& row = GetParam();
    GlTraceStart();
    RunScenePlan(5, ShowAfterTicks(row.ticks, row.musicPos));
    GlTraceStop();
    const std::vector<double> depths = VeilDepthsOf(GlTraceFrames()[2]);
    ASSERT_EQ(depths.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(depths[k], row.depths[k], 3e-3) << "veil " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Veils, Scene5VeilTest,
    ::testing::Values(VeilCase{0, 2300, {-14.0, -18.0, -22.0}},
                      VeilCase{1399, 2799, {-0.01, -4.01, -8.01}},
                      VeilCase{1400, 2799, {-12.0, -4.0, -8.0}},
                      VeilCase{1400, 2800, {0.0, -4.0, -8.0}},
                      VeilCase{2300, 2799, {-12.0, -12.0, -12.0}},
                      VeilCase{2300, 2900, {9.0, 5.0, 1.0}}));

TEST_F(Scene5Test, EndCueReturnsOneBeforeDrawing)
{
    const EndCueRun run = RunToEndCue(5, 2980, 3);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.presents, 3u);
    EXPECT_EQ(run.clears, 3u);
    EXPECT_EQ(run.drawsAfterLastPresent, 0u);
    EXPECT_EQ(run.randomDraws, kLayers);
}

TEST_F(Scene5Test, StartingPastTheEndCueDrawsNothingAfterItsSetUp)
{
    const EndCueRun run = RunToEndCue(5, 2980, 0);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.presents, 0u);
    EXPECT_EQ(run.clears, 0u);
    EXPECT_EQ(run.randomDraws, kLayers);
}

TEST_F(Scene5Test, LeavesFogBlendCullingAndItsProjection)
{
    ASSERT_EQ(RunToEndCue(5, 2980, 2).result, 1);
    EXPECT_TRUE(IsOn(GL_FOG));
    EXPECT_EQ(IntegerState(GL_FOG_MODE), GL_LINEAR);
    EXPECT_TRUE(IsOn(GL_BLEND));
    EXPECT_EQ(IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(IntegerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(IsOn(GL_CULL_FACE));
    EXPECT_EQ(IntegerState(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(IntegerState(GL_POLYGON_MODE), GL_FILL);
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 3.0f);
    ExpectPerspective(100.0, 40.0);
}
