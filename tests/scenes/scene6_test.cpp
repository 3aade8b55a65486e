// Scene 6 on the virtual backend: the panels' random placement, their return by 10 at
// most once a frame and not from 3330 on, outline and filled panels, the pictures'
// phases and steps, the end cue and the state it leaves behind.
#include "scene_fixture.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"

#include <ostream>

namespace {

constexpr int kPanels = 250;

struct PanelCalls {
    float depth;       // the z of its first translation
    float secondDepth; // the z of its second translation
    float angle;       // its turn about the viewing axis
    double mode;       // polygon mode
    double colour[3];  // glColor3ub
};

// The panels of one frame, in drawing order: everything drawn before the depth test is
// switched off for the pictures.
std::vector<PanelCalls> PanelsOf(const std::vector<TracedCall>& frame)
{
    std::vector<PanelCalls> panels;
    PanelCalls panel{};
    int translations = 0;
    for (const TracedCall& call : frame) {
        if (call.name == "glDisable" && call.args[0] == GL_DEPTH_TEST)
            break;
        if (call.name == "glLoadIdentity")
            translations = 0;
        if (call.name == "glTranslatef")
            (translations++ == 0 ? panel.depth : panel.secondDepth) = static_cast<float>(call.args[2]);
        if (call.name == "glRotatef" && call.args[3] == 1.0)
            panel.angle = static_cast<float>(call.args[0]);
        if (call.name == "glPolygonMode")
            panel.mode = call.args[1];
        if (call.name == "glColor3ub")
            panel.colour[0] = call.args[0], panel.colour[1] = call.args[1], panel.colour[2] = call.args[2];
        if (call.name == "glBegin")
            panels.push_back(panel);
    }
    return panels;
}

// Panel i's placement from set-up: depth 10 to 29, then angle 0 to 999, two draws each.
void SetUpPlacement(std::vector<float>* depths, std::vector<float>* angles)
{
    uint32_t state = 1;
    for (int i = 0; i < kPanels; ++i) {
        state = NextRandomState(state);
        depths->push_back(static_cast<float>(RandomValueOf(state) % 2000 / 100 + 10));
        state = NextRandomState(state);
        angles->push_back(static_cast<float>(RandomValueOf(state) % 1000));
    }
}

std::vector<std::vector<PanelCalls>> RunPanels(const std::vector<FramePlan>& plan)
{
    GlTraceStart();
    RunScenePlan(6, plan);
    GlTraceStop();
    std::vector<std::vector<PanelCalls>> frames;
    for (const std::vector<TracedCall>& frame : GlTraceFrames())
        frames.push_back(PanelsOf(frame));
    frames.pop_back(); // the calls after the last present
    return frames;
}

class Scene6Test : public SceneFixture {};

} // namespace

TEST_F(Scene6Test, PanelsArePlacedFromTheSharedSequenceAndDrawnAsTheirKind)
{
    std::vector<float> depths, angles;
    SetUpPlacement(&depths, &angles);
    const std::vector<std::vector<PanelCalls>> frames = RunPanels(SteadyPlan(1, 0, 2990));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), static_cast<size_t>(kPanels));
    EXPECT_EQ(CountDraws(1, g_randomState), 2 * kPanels);
    for (int i = 0; i < kPanels; ++i) {
        const PanelCalls& panel = frames[0][i];
        // Every panel starts beyond depth 2, so the first frame brings each back by 10,
        // and the depth enters both translations.
        EXPECT_EQ(panel.depth, depths[i] - 10.0f) << "panel " << i;
        EXPECT_EQ(panel.secondDepth, panel.depth) << "panel " << i;
        EXPECT_EQ(panel.angle, angles[i]) << "panel " << i;
        const bool outline = i >= 126;
        EXPECT_EQ(panel.mode, outline ? GL_LINE : GL_FILL) << "panel " << i;
        EXPECT_EQ(panel.colour[0], outline ? 0 : 147) << "panel " << i;
        EXPECT_EQ(panel.colour[1], outline ? 0 : 106) << "panel " << i;
        EXPECT_EQ(panel.colour[2], outline ? 0 : 26) << "panel " << i;
    }
}

TEST_F(Scene6Test, EveryDepthIsAtMostTwoAfterThreeFramesComingBackOnceAFrame)
{
    const std::vector<std::vector<PanelCalls>> frames = RunPanels(SteadyPlan(4, 0, 2990));
    ASSERT_EQ(frames.size(), 4u);
    float firstFrameMax = 0.0f, secondFrameMax = 0.0f;
    for (int i = 0; i < kPanels; ++i) {
        const float first = frames[0][i].depth;
        EXPECT_GE(first, 0.0f);
        EXPECT_LE(first, 19.0f);
        firstFrameMax = std::max(firstFrameMax, first);
        for (int k = 1; k < 4; ++k) {
            const float before = frames[k - 1][i].depth;
            EXPECT_EQ(frames[k][i].depth, before > 2.0f ? before - 10.0f : before) << "panel " << i;
        }
        secondFrameMax = std::max(secondFrameMax, frames[1][i].depth);
        EXPECT_LE(frames[2][i].depth, 2.0f) << "panel " << i;
    }
    EXPECT_GT(firstFrameMax, 12.0f);
    EXPECT_GT(secondFrameMax, 2.0f);
}

TEST_F(Scene6Test, NoDepthIsReducedFrom3330On)
{
    std::vector<float> depths, angles;
    SetUpPlacement(&depths, &angles);
    // Frame k reads 3328 + k: frames 0 and 1 still bring panels back, none from 3330.
    const std::vector<std::vector<PanelCalls>> frames = RunPanels(SteadyPlan(40, 25, 3328, 1));
    ASSERT_EQ(frames.size(), 40u);
    for (int i = 0; i < kPanels; ++i) {
        EXPECT_EQ(frames[0][i].depth, depths[i] - 10.0f) << "panel " << i;
        for (size_t k = 2; k < frames.size(); ++k)
            EXPECT_GT(frames[k][i].depth, frames[k - 1][i].depth) << "panel " << i;
    }
}

TEST_F(Scene6Test, PanelZeroNeverTurnsAndEachFliesAtItsOwnSpeed)
{
    // From 3330 on no panel comes back, so depths only gain their speed.
    const std::vector<std::vector<PanelCalls>> frames = RunPanels(ShowAfterTicks(100, 3330));
    ASSERT_EQ(frames.size(), 3u);
    const struct {
        int panel;
        double turn;
        double speed;
    } rows[] = {{0, 0.0, 0.02}, {1, 0.002, 0.0202}, {125, 0.25, 0.045}, {249, 0.498, 0.0698}};
    for (const auto& row : rows) {
        const PanelCalls& before = frames[0][row.panel];
        const PanelCalls& after = frames[2][row.panel];
        // Angles up to 1000 degrees keep about 4 decimals in 32 bits.
        EXPECT_NEAR(after.angle - before.angle, 100 * row.turn, 5e-3) << "panel " << row.panel;
        EXPECT_NEAR(after.depth - before.depth, 100 * row.speed, 1e-3) << "panel " << row.panel;
    }
}

// Frame 0 reads the position; frame 2 shows 100 ticks. Alphas as handed to GL.
struct Scene6PhaseCase {
    uint32_t musicPos;
    double firstPicture0; // fadeIn[0] = 0, or fadeOut[0] = 1 after the cascade
    double laterPicture0; // 0.3 rising, or 0.7 falling
    double laterPicture1; // fadeIn[1] = 0.5, or -1 when picture 1 is not drawn
};

void PrintTo(const Scene6PhaseCase& row, std::ostream* out)
{
    *out << "music position " << row.musicPos;
}

class Scene6PhaseTest : public Scene6Test, public ::testing::WithParamInterface<Scene6PhaseCase> {};

TEST_P(Scene6PhaseTest, PictureAlphasFollowThePhase)
{
    const Scene6PhaseCase& row = GetParam();
    GlTraceStart();
    RunScenePlan(6, ShowAfterTicks(100, row.musicPos));
    GlTraceStop();
    const std::vector<std::vector<TracedCall>> frames = GlTraceFrames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[0], g_texSet6[0]), row.firstPicture0, 1e-4);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[2], g_texSet6[0]), row.laterPicture0, 1e-4);
    EXPECT_NEAR(ColourAlphaAfterBind(frames[2], g_texSet6[1]), row.laterPicture1, 1e-4);
    EXPECT_EQ(ColourAlphaAfterBind(frames[2], g_texSet6[2]), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene6PhaseTest,
                         ::testing::Values(Scene6PhaseCase{3000, 0.0, 0.3, -1.0},
                                           Scene6PhaseCase{3001, 0.0, 0.3, 0.5},
                                           Scene6PhaseCase{3300, 0.0, 0.3, 0.5},
                                           // One frame passes phases 1 and 2.
                                           Scene6PhaseCase{3301, 1.0, 0.7, 0.5}));

TEST_F(Scene6Test, PictureStepsInTheFrameAfterItsAlphaPassesOne)
{
    // 0.005 a tick passes 1 after 201 ticks: that frame shows picture 1 at 1 and already
    // draws picture 2, at 0.
    GlTraceStart();
    RunScenePlan(6, ShowAfterTicks(200, 3001));
    const std::vector<TracedCall> at200 = GlTraceFrames()[2];
    GlTraceStart();
    RunScenePlan(6, ShowAfterTicks(201, 3001));
    GlTraceStop();
    const std::vector<TracedCall> at201 = GlTraceFrames()[2];
    EXPECT_NEAR(ColourAlphaAfterBind(at200, g_texSet6[1]), 1.0, 1e-4);
    EXPECT_EQ(ColourAlphaAfterBind(at200, g_texSet6[2]), -1.0);
    EXPECT_NEAR(ColourAlphaAfterBind(at201, g_texSet6[1]), 1.0, 1e-6);
    EXPECT_EQ(ColourAlphaAfterBind(at201, g_texSet6[2]), 0.0);
    EXPECT_EQ(ColourAlphaAfterBind(at201, g_texSet6[3]), -1.0);
}

TEST_F(Scene6Test, PicturesAreFilledAfterTheOutlinePanels)
{
    // Passing 3300 at once makes picture 0 opaque in the first frame; the last panel
    // drawn is an outline, yet picture 0 covers its whole area, panels behind included.
    std::vector<uint8_t> frame;
    GLint polygonMode[2] = {};
    GLfloat lineWidth = 0.0f;
    RunScenePlan(6, SteadyPlan(1, 0, 3301), [&](uint64_t) {
        frame = ReadFrame();
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_EQ(lineWidth, 3.0f);
    const uint8_t grey = BlackPictureOverWhite(1.0, 10.0, 0.56);
    for (int y = 102; y < 378; y += 4) {
        for (int x = 200; x < 640; x += 4) {
            const Rgb pixel = FramePixel(frame, x, y);
            ASSERT_NEAR(pixel.r, grey, 2) << x << ", " << y;
            ASSERT_NEAR(pixel.b, grey, 2) << x << ", " << y;
        }
    }
}

TEST_F(Scene6Test, EndCueReturnsOneBeforeDrawing)
{
    const EndCueRun run = RunToEndCue(6, 3400, 3);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.presents, 3u);
    EXPECT_EQ(run.clears, 3u);
    EXPECT_EQ(run.drawsAfterLastPresent, 0u);
    EXPECT_EQ(run.randomDraws, 2 * kPanels);
}

TEST_F(Scene6Test, LeavesSteadyFogBlendNoCullingAndItsProjection)
{
    ASSERT_EQ(RunToEndCue(6, 3400, 2).result, 1);
    EXPECT_TRUE(IsOn(GL_FOG));
    EXPECT_EQ(IntegerState(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(FogEnd(), 10.0f);
    EXPECT_EQ(IntegerState(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_TRUE(IsOn(GL_BLEND));
    EXPECT_EQ(IntegerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(IntegerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(IsOn(GL_CULL_FACE));
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(IntegerState(GL_POLYGON_MODE), GL_FILL);
    ExpectPerspective(100.0, 40.0);
}
