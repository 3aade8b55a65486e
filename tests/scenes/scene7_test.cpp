// Scene 7 on the virtual backend: the chain's ball of squares, the shapes' wrapping
// alpha, return and swelling, the pictures' phases, no screenshot in the frame that
// ends the scene, the end cue and the state it leaves behind.
#include "scene_fixture.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"

#include <cmath>
#include <filesystem>
#include <ostream>

namespace {

constexpr int kLinks = 100;
constexpr int kShapes = 12;

// How far from the chain's anchor (1, 0, -4) each square's centre lies in one frame.
std::vector<double> LinkDistancesOf(const std::vector<TracedCall>& frame)
{
    std::vector<double> distances;
    for (const TracedCall& call : CallsNamed(frame, "glBegin")) {
        if (distances.size() == static_cast<size_t>(kLinks))
            break;
        const Point3 centre = Transform(call.modelview, 0.0, 0.0, 2.0);
        distances.push_back(std::hypot(centre.x - 1.0, centre.y, centre.z + 4.0));
    }
    return distances;
}

struct ShapeCalls {
    double x;                   // the x of its translation
    std::vector<double> scales; // the x of each glScalef
    double alpha;               // the alpha byte of its colour
};

// The twelve shapes of one frame: the calls from each translation to its glCallList.
std::vector<ShapeCalls> ShapesOf(const std::vector<TracedCall>& frame)
{
    std::vector<ShapeCalls> shapes;
    ShapeCalls shape{};
    bool inShapes = false;
    for (const TracedCall& call : frame) {
        if (call.name == "glBindTexture" && call.args[1] == g_texSmall[1])
            inShapes = true;
        if (!inShapes)
            continue;
        if (call.name == "glTranslatef")
            shape = ShapeCalls{call.args[0], {}, -1.0};
        if (call.name == "glScalef")
            shape.scales.push_back(call.args[0]);
        if (call.name == "glColor4ub")
            shape.alpha = call.args[3];
        if (call.name == "glCallList")
            shapes.push_back(shape);
        if (call.name == "glDisable" && call.args[0] == GL_DEPTH_TEST)
            break;
    }
    return shapes;
}

std::vector<std::vector<TracedCall>> TracedRun(const std::vector<FramePlan>& plan)
{
    GlTraceStart();
    RunScenePlan(7, plan);
    GlTraceStop();
    return GlTraceFrames();
}

class Scene7Test : public SceneFixture {};

} // namespace

// Frames 0 and 1 read the first position, frame 2 the later one and shows the ticks.
// The spacing falls below 0 after 1400 ticks and is held at 0 until the second cue,
// which starts the unfolding spacing at 0.
struct BallCase {
    uint32_t ticks;
    uint32_t firstPos;
    uint32_t laterPos;
    bool ball;
};

void PrintTo(const BallCase& row, std::ostream* out)
{
    *out << row.ticks << " ticks, music position " << row.firstPos << " then " << row.laterPos;
}

class Scene7BallTest : public Scene7Test, public ::testing::WithParamInterface<BallCase> {};

TEST_P(Scene7BallTest, ChainIsABallOfSquaresOnceTheSpacingIsZero)
{
    const BallCase& row = GetParam();
    std::vector<FramePlan> plan = ShowAfterTicks(row.ticks, row.firstPos);
    plan[2].musicPos = row.laterPos;
    const std::vector<std::vector<TracedCall>> frames = TracedRun(plan);
    ASSERT_GE(frames.size(), 3u);
    const std::vector<double> distances = LinkDistancesOf(frames[2]);
    ASSERT_EQ(distances.size(), static_cast<size_t>(kLinks));
    double farthestFromTwo = 0.0;
    for (double distance : distances)
        farthestFromTwo = std::max(farthestFromTwo, std::fabs(distance - 2.0));
    if (row.ball)
        EXPECT_LT(farthestFromTwo, 1e-4);
    else
        EXPECT_GT(farthestFromTwo, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Spacing, Scene7BallTest,
                         ::testing::Values(BallCase{0, 3500, 3500, false},
                                           BallCase{1399, 3500, 3500, false},
                                           BallCase{1400, 3500, 3500, true},
                                           BallCase{3000, 3601, 3601, true},
                                           BallCase{0, 3751, 3751, true},
                                           BallCase{100, 3751, 3751, false},
                                           BallCase{200, 3700, 3751, true}));

// The alpha byte is (x + 3) x 40 truncated, reduced modulo 256; shapes start at
// j x 0.5 - 8 and drift 0.01 a tick.
struct ShapeAlphaCase {
    uint32_t ticks;
    uint32_t musicPos;
    int shape;
    double alpha;
};

void PrintTo(const ShapeAlphaCase& row, std::ostream* out)
{
    *out << "shape " << row.shape << " after " << row.ticks << " ticks";
}

class Scene7ShapeAlphaTest : public Scene7Test, public ::testing::WithParamInterface<ShapeAlphaCase> {};

TEST_P(Scene7ShapeAlphaTest, ShapeAlphaWrapsModulo256)
{
    const ShapeAlphaCase& row = GetParam();
    const std::vector<std::vector<TracedCall>> frames = TracedRun(ShowAfterTicks(row.ticks, row.musicPos));
    ASSERT_GE(frames.size(), 3u);
    const std::vector<ShapeCalls> shapes = ShapesOf(frames[2]);
    ASSERT_EQ(shapes.size(), static_cast<size_t>(kShapes));
    EXPECT_EQ(shapes[row.shape].alpha, row.alpha) << "at x = " << shapes[row.shape].x;
}

INSTANTIATE_TEST_SUITE_P(
    Wrap, Scene7ShapeAlphaTest,
    ::testing::Values(ShapeAlphaCase{0, 3500, 0, 56},   // x = -8: -200
                      ShapeAlphaCase{0, 3500, 9, 236},  // x = -3.5: -20
                      ShapeAlphaCase{0, 3500, 10, 0},   // x = -3
                      ShapeAlphaCase{0, 3500, 11, 20},  // x = -2.5
                      ShapeAlphaCase{49, 3500, 9, 0},   // x = -3.01: -0.4 truncates to 0
                      ShapeAlphaCase{550, 3500, 10, 219}, // x = 2.5 is 2.499995 in 32 bits: 219.99
                      // After 3780 no shape comes back: x = 3.499995 gives 259, that is 3.
                      ShapeAlphaCase{600, 3780, 11, 3}));

TEST_F(Scene7Test, ShapePastThreeComesBackToMinusThreeInThatFrameOnlyBefore3780)
{
    // After 560 ticks shape 11 is at 3.1 and shape 10 at 2.6.
    const std::vector<ShapeCalls> before = ShapesOf(TracedRun(ShowAfterTicks(560, 3779))[2]);
    ASSERT_EQ(before.size(), static_cast<size_t>(kShapes));
    EXPECT_EQ(before[11].x, -3.0);
    EXPECT_EQ(before[11].alpha, 0.0);
    EXPECT_NEAR(before[10].x, 2.6, 1e-3);
    const std::vector<ShapeCalls> after = ShapesOf(TracedRun(ShowAfterTicks(560, 3780))[2]);
    ASSERT_EQ(after.size(), static_cast<size_t>(kShapes));
    EXPECT_NEAR(after[11].x, 3.1, 1e-3);
}

TEST_F(Scene7Test, ShapeSwellsWhileCrossingTheWindowFromMinusOneTo2Point5)
{
    // 7 ticks a frame: frame k shows shape 10 at -3 + 0.07 (k - 1).
    const std::vector<std::vector<TracedCall>> frames = TracedRun(SteadyPlan(82, 7, 3500));
    ASSERT_GE(frames.size(), 82u);
    double largest = 0.0;
    for (size_t k = 2; k < 82; ++k) {
        const std::vector<ShapeCalls> shapes = ShapesOf(frames[k]);
        ASSERT_EQ(shapes.size(), static_cast<size_t>(kShapes));
        const ShapeCalls& shape = shapes[10];
        const bool inside = k >= 30 && k <= 79; // x from -0.97 to 2.46
        ASSERT_EQ(shape.scales.size(), inside ? 2u : 1u) << "frame " << k << ", x = " << shape.x;
        EXPECT_EQ(shape.scales[0], static_cast<double>(0.02f));
        if (!inside)
            continue;
        const double swell = 1.0 + 2.5 * std::sin(0.009 * 7 * static_cast<double>(k - 30));
        EXPECT_NEAR(shape.scales[1], swell, 1e-3) << "frame " << k;
        largest = std::max(largest, shape.scales[1]);
    }
    EXPECT_NEAR(largest, 3.5, 1e-3);
}

// Frame 0 reads the position; frame 2 shows 100 ticks.
struct Scene7PhaseCase {
    uint32_t musicPos;
    double firstOverlay; // fadeIn[0] = 0, or fadeOut[0] = 1 after the cascade
    double laterOverlay; // 0.2 rising, or 0.7 falling
    double laterPicture3; // fadeIn[1] = 0.3, or -1 when picture 3 is not drawn
};

void PrintTo(const Scene7PhaseCase& row, std::ostream* out)
{
    *out << "music position " << row.musicPos;
}

class Scene7PhaseTest : public Scene7Test, public ::testing::WithParamInterface<Scene7PhaseCase> {};

TEST_P(Scene7PhaseTest, PictureAlphasFollowThePhase)
{
    const Scene7PhaseCase& row = GetParam();
    const std::vector<std::vector<TracedCall>> frames = TracedRun(ShowAfterTicks(100, row.musicPos));
    ASSERT_GE(frames.size(), 3u);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[0], g_texSet7[0]), row.firstOverlay, 1e-4);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[2], g_texSet7[0]), row.laterOverlay, 1e-4);
    // Pictures 1 and 2 of the overlay take picture 0's colour.
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet7[1]), -1.0);
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet7[2]), -1.0);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[2], g_texSet7[3]), row.laterPicture3, 1e-4);
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet7[4]), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene7PhaseTest,
                         ::testing::Values(Scene7PhaseCase{3600, 0.0, 0.2, -1.0},
                                           Scene7PhaseCase{3601, 0.0, 0.2, 0.3},
                                           Scene7PhaseCase{3750, 0.0, 0.2, 0.3},
                                           // One frame passes phases 1 and 2.
                                           Scene7PhaseCase{3751, 1.0, 0.7, 0.3}));

TEST_F(Scene7Test, OverlayCoversTheWholeBandInTheFrameThatPassesBothCues)
{
    // Picture 2 lies at depth 1, where a unit quad covers the whole 45-degree view.
    std::vector<uint8_t> frame;
    RunScenePlan(7, SteadyPlan(1, 0, 3751), [&](uint64_t) { frame = ReadFrame(); });
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(BarsAreBlack(frame));
    const uint8_t grey = BlackPictureOverWhite(1.0, 25.0, 1.0);
    for (int y = 100; y < 380; y += 3) {
        for (int x = 0; x < 640; x += 3)
            ASSERT_NEAR(FramePixel(frame, x, y).g, grey, 2) << x << ", " << y;
    }
}

// With the Up arrow held every frame writes "shot.tga"; the file is removed after the
// last drawn frame, so it exists afterwards only if the end frame wrote one. Scene 7
// tests its cues before the key; scenes 6 and 8 after it.
struct EndShotCase {
    int scene;
    uint32_t endPos;
    bool shotInEndFrame;
};

void PrintTo(const EndShotCase& row, std::ostream* out)
{
    *out << "scene " << row.scene;
}

class EndFrameShotTest : public SceneFixture, public ::testing::WithParamInterface<EndShotCase> {};

TEST_P(EndFrameShotTest, OnlyScene7WritesNoScreenshotInTheFrameThatEndsIt)
{
    const EndShotCase& row = GetParam();
    std::vector<FramePlan> plan = SteadyPlan(4, 10, row.endPos);
    plan.back().musicPos = row.endPos + 1;
    PressKey(VK_UP);
    bool shotWhileRunning = false;
    const int result = RunScenePlan(row.scene, plan, [&](uint64_t frame) {
        if (frame == 2) {
            shotWhileRunning = std::filesystem::exists("shot.tga");
            std::filesystem::remove("shot.tga");
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(shotWhileRunning);
    EXPECT_EQ(std::filesystem::exists("shot.tga"), row.shotInEndFrame);
}

INSTANTIATE_TEST_SUITE_P(Scenes, EndFrameShotTest,
                         ::testing::Values(EndShotCase{6, 3400, true}, EndShotCase{7, 3900, false},
                                           EndShotCase{8, 4500, true}));

TEST_F(Scene7Test, EndCueReturnsOneBeforeDrawing)
{
    const EndCueRun run = RunToEndCue(7, 3900, 3);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.presents, 3u);
    EXPECT_EQ(run.clears, 3u);
    EXPECT_EQ(run.drawsAfterLastPresent, 0u);
    EXPECT_EQ(run.randomDraws, 3 * kLinks);
}

TEST_F(Scene7Test, LeavesFarFogBlendCullingFillAndItsProjection)
{
    ASSERT_EQ(RunToEndCue(7, 3900, 2).result, 1);
    EXPECT_TRUE(IsOn(GL_FOG));
    EXPECT_EQ(IntegerState(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(FogEnd(), 25.0f);
    EXPECT_EQ(IntegerState(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_TRUE(IsOn(GL_BLEND));
    EXPECT_EQ(IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(IntegerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(IsOn(GL_CULL_FACE));
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(IntegerState(GL_POLYGON_MODE), GL_FILL);
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 3.0f);
    ExpectPerspective(45.0, 100.0);
}
