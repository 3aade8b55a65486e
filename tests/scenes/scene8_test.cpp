// Scene 8 on the virtual backend: the blank first frame, the meshes' alpha bytes and
// their clamps, the two projections of every frame, the picture wall filling the band,
// the phases with their one-frame cascade, the end cue and the state it leaves behind.
#include "scene_fixture.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"

#include <ostream>

namespace {

// The alpha byte of the mesh drawn with this texture; -1 when it is not drawn.
double MeshAlphaOf(const std::vector<TracedCall>& frame, GLuint texture)
{
    const std::vector<TracedCall> colours = CallsAfterBind(frame, texture, "glColor4ub", 1);
    return colours.empty() ? -1.0 : colours[0].args[3];
}

// Frames 0 and 1 read the first position, frame 2 the later one.
std::vector<FramePlan> PlanTo(uint32_t ticks, uint32_t firstPos, uint32_t laterPos)
{
    std::vector<FramePlan> plan = ShowAfterTicks(ticks, firstPos);
    plan[2].musicPos = laterPos;
    return plan;
}

std::vector<std::vector<TracedCall>> TracedRun(const std::vector<FramePlan>& plan)
{
    GlTraceStart();
    RunScenePlan(8, plan);
    GlTraceStop();
    return GlTraceFrames();
}

class Scene8Test : public SceneFixture {};

} // namespace

TEST_F(Scene8Test, FirstFrameIsABlankWhiteBand)
{
    std::vector<std::vector<uint8_t>> frames;
    RunScenePlan(8, ShowAfterTicks(500, 3950), [&](uint64_t) { frames.push_back(ReadFrame()); });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(BarsAreBlack(frames[0]));
    int notWhite = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 0; x < 640; ++x)
            notWhite += FramePixel(frames[0], x, y) == Rgb{255, 255, 255} ? 0 : 1;
    }
    EXPECT_EQ(notWhite, 0);
    // After 500 ticks the meshes and the wall show.
    EXPECT_NE(FramePixel(frames[2], 320, 240), (Rgb{255, 255, 255}));
}

// Frame 2 shows the ticks. Rising alphas gain 0.1 and 0.2 a tick (32-bit steps a little
// short, so 640 ticks give 63.9996 and 127.9992) and are held at 128 and 254; from the
// second cue the falling ones start there and are held at 1.
struct MeshAlphaCase {
    uint32_t ticks;
    uint32_t firstPos;
    uint32_t laterPos;
    double far;
    double near;
};

void PrintTo(const MeshAlphaCase& row, std::ostream* out)
{
    *out << row.ticks << " ticks, music position " << row.firstPos << " then " << row.laterPos;
}

class Scene8MeshAlphaTest : public Scene8Test, public ::testing::WithParamInterface<MeshAlphaCase> {};

TEST_P(Scene8MeshAlphaTest, MeshAlphaBytesRiseFallAndAreHeld)
{
    const MeshAlphaCase& row = GetParam();
    const std::vector<std::vector<TracedCall>> frames = TracedRun(PlanTo(row.ticks, row.firstPos, row.laterPos));
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(MeshAlphaOf(frames[2], g_texSmall[1]), row.far);
    EXPECT_EQ(MeshAlphaOf(frames[2], g_texSmall[2]), row.near);
}

INSTANTIATE_TEST_SUITE_P(Alphas, Scene8MeshAlphaTest,
                         ::testing::Values(MeshAlphaCase{0, 3950, 3950, 0, 0},
                                           MeshAlphaCase{640, 3950, 3950, 63, 127},
                                           MeshAlphaCase{1300, 3950, 3950, 128, 254},
                                           MeshAlphaCase{1300, 4001, 4001, 128, 254},
                                           // Both cues in the first frame.
                                           MeshAlphaCase{0, 4251, 4251, 128, 254},
                                           MeshAlphaCase{200, 4251, 4251, 108, 214},
                                           MeshAlphaCase{2000, 4251, 4251, 1, 1},
                                           // Both cues in one later frame.
                                           MeshAlphaCase{300, 3990, 4251, 128, 254}));

TEST_F(Scene8Test, MeshAlphaBytesStayWithinTheirBoundsThroughTheScene)
{
    // 17 ticks and 3 positions a frame from 3950 to past 4500.
    const std::vector<std::vector<TracedCall>> frames = TracedRun(SteadyPlan(190, 17, 3950, 3));
    ASSERT_GE(frames.size(), 185u);
    double farMax = 0, nearMax = 0, farMin = 255, nearMin = 255;
    for (size_t k = 0; k + 1 < frames.size(); ++k) {
        const double far = MeshAlphaOf(frames[k], g_texSmall[1]);
        const double near = MeshAlphaOf(frames[k], g_texSmall[2]);
        ASSERT_LE(far, 128.0) << "frame " << k;
        ASSERT_LE(near, 254.0) << "frame " << k;
        farMax = std::max(farMax, far);
        nearMax = std::max(nearMax, near);
        if (3950 + 3 * k > 4250) {
            ASSERT_GE(far, 1.0) << "frame " << k;
            ASSERT_GE(near, 1.0) << "frame " << k;
            farMin = std::min(farMin, far);
            nearMin = std::min(nearMin, near);
        }
    }
    EXPECT_EQ(farMax, 128.0);
    EXPECT_EQ(nearMax, 254.0);
    EXPECT_EQ(farMin, 1.0);
    EXPECT_EQ(nearMin, 1.0);
}

TEST_F(Scene8Test, FarMeshThroughA110DegreeViewEverythingAfterThrough45)
{
    std::vector<bool> modelviewCurrent;
    GlTraceStart();
    RunScenePlan(8, SteadyPlan(2, 10, 3950), [&](uint64_t) {
        modelviewCurrent.push_back(IntegerState(GL_MATRIX_MODE) == GL_MODELVIEW);
        ExpectPerspective(45.0, 25.0);
    });
    GlTraceStop();
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<TracedCall> frame = GlTraceFrames()[k];
        const std::vector<TracedCall> lists = CallsNamed(frame, "glCallList");
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0].args[0], g_listAse3);
        EXPECT_TRUE(IsPerspective(lists[0].projection, 110.0, 25.0));
        EXPECT_EQ(lists[1].args[0], g_listAse5);
        EXPECT_TRUE(IsPerspective(lists[1].projection, 45.0, 25.0));
        for (const TracedCall& quad : CallsNamed(frame, "glBegin"))
            EXPECT_TRUE(IsPerspective(quad.projection, 45.0, 25.0));
        EXPECT_TRUE(modelviewCurrent[k]);
    }
}

TEST_F(Scene8Test, TwoWallPicturesFillTheBandFromEdgeToEdge)
{
    PaintTexture(g_texSet8[0], Rgba{255, 0, 0, 255});
    PaintTexture(g_texSet8[1], Rgba{0, 0, 255, 255});
    PaintTexture(g_texSet8[2], Rgba{0, 0, 0, 0});
    std::vector<uint8_t> frame;
    RunScenePlan(8, ShowAfterTicks(1100, 3950), [&](uint64_t k) {
        if (k == 2)
            frame = ReadFrame();
    });
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(BarsAreBlack(frame));
    // Fogged at depth 2.41 of 25: 90% of the colour over white.
    for (int y = 100; y < 380; ++y) {
        for (int x : {0, 1, 160, 317}) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_TRUE(pixel.r > 245 && pixel.g < 35 && pixel.b < 35) << x << ", " << y;
        }
        for (int x : {322, 480, 638, 639}) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_TRUE(pixel.b > 245 && pixel.r < 35 && pixel.g < 35) << x << ", " << y;
        }
    }
}

// Frame 0 reads the position; frame 2 shows 100 ticks.
struct Scene8PhaseCase {
    uint32_t musicPos;
    double firstWall;  // fadeIn[0] = 0, or fadeOut[0] = 1 after the cascade
    double laterWall;  // 0.1 rising, or 0.85 falling
    double laterChain; // fadeIn[1] = 0.2, or -1 when chain picture 1 is not drawn
};

void PrintTo(const Scene8PhaseCase& row, std::ostream* out)
{
    *out << "music position " << row.musicPos;
}

class Scene8PhaseTest : public Scene8Test, public ::testing::WithParamInterface<Scene8PhaseCase> {};

TEST_P(Scene8PhaseTest, WallAndChainAlphasFollowThePhase)
{
    const Scene8PhaseCase& row = GetParam();
    const std::vector<std::vector<TracedCall>> frames = TracedRun(ShowAfterTicks(100, row.musicPos));
    ASSERT_GE(frames.size(), 3u);
    // One colour, set before the wall's first picture, serves all three.
    const std::vector<TracedCall> firstColours = CallsNamed(frames[0], "glColor4f");
    ASSERT_FALSE(firstColours.empty());
    EXPECT_NEAR(firstColours[0].args[3], row.firstWall, 1e-4);
    const std::vector<TracedCall> laterColours = CallsNamed(frames[2], "glColor4f");
    ASSERT_FALSE(laterColours.empty());
    EXPECT_NEAR(laterColours[0].args[3], row.laterWall, 1e-4);
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet8[0]), -1.0);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[2], g_texSet8[3]), row.laterChain, 1e-4);
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet8[4]), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene8PhaseTest,
                         ::testing::Values(Scene8PhaseCase{4000, 0.0, 0.1, -1.0},
                                           Scene8PhaseCase{4001, 0.0, 0.1, 0.2},
                                           Scene8PhaseCase{4250, 0.0, 0.1, 0.2},
                                           // One frame passes both cues.
                                           Scene8PhaseCase{4251, 1.0, 0.85, 0.2}));

TEST_F(Scene8Test, EndCueReturnsOneBeforeDrawing)
{
    const EndCueRun run = RunToEndCue(8, 4500, 3);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.presents, 3u);
    EXPECT_EQ(run.clears, 3u);
    EXPECT_EQ(run.drawsAfterLastPresent, 0u);
    EXPECT_EQ(run.randomDraws, 0);
}

TEST_F(Scene8Test, LeavesFogBlendCullingLineWidthTwoAndThe45DegreeProjection)
{
    ASSERT_EQ(RunToEndCue(8, 4500, 2).result, 1);
    EXPECT_TRUE(IsOn(GL_FOG));
    EXPECT_EQ(IntegerState(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(FogEnd(), 25.0f);
    EXPECT_TRUE(IsOn(GL_BLEND));
    EXPECT_EQ(IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(IntegerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(IsOn(GL_CULL_FACE));
    EXPECT_EQ(IntegerState(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(IntegerState(GL_POLYGON_MODE), GL_FILL);
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 2.0f);
    ExpectPerspective(45.0, 25.0);
}
