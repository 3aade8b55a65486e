// Scene 7 recorded without drawing: every object of every phase held against its table
// row (state, transform, corners), the calls of set-up and of a frame in their order,
// the per-tick rates, the cues, the chain's ball of squares, the shapes' wrapping alpha,
// return and swelling, no screenshot in the frame that ends the scene, the end cue and
// the state it leaves behind.
#include "scene_record.h"

#include "random_model.h"
#include "win32.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>

namespace {

constexpr int kLinks = 100;
constexpr int kShapes = 12;
constexpr uint32_t kNoWrapFrom = 3780; // shapes are put back only below this position

// --- The objects' rows -----------------------------------------------------------------------

const ExpectedView kChainView{false, {45, 2, static_cast<double>(0.1f), 100}};
const ExpectedView kCulledView{true, {45, 2, static_cast<double>(0.1f), 100}};

const std::vector<GlVertex> kLinkCorners = {
    {0, 0, -0.2f, -0.2f, 2}, {1, 0, 0.2f, -0.2f, 2}, {1, 1, 0.2f, 0.2f, 2}, {0, 1, -0.2f, 0.2f, 2}};
const std::vector<GlVertex> kUnitQuad = PictureQuadCorners(1);

// Square i's own calls; its transform is square i - 1's followed by these (the first
// square's follows translate(1, 0, -4)).
ExpectedDraw ChainSquare(int i, float spacing, float angleX, float angleY, float angleZ)
{
    return {"chain square " + std::to_string(i), "GL_QUADS", GL_LINE, true, GL_ONE, GL_ZERO, true, true,
            GL_LINEAR, 0, 5.5f, 0.55f, 3, "g_texSmall[0]", Ub(87, 60, 132),
            Translate(0, 0, spacing) + " " + Rotate(angleX, 1, 0, 0) + " " + Rotate(angleY, 0, 1, 0) + " " +
                Rotate(angleZ, 0, 0, 1)};
}

// A shape as the draw sees it: its x after any putting back, and its swelling.
struct Shape {
    float x;
    bool pulsing;
    float pulsePhase;
};

// (x + 3) x 40 truncated toward zero, its low eight bits.
int ShapeAlpha(float x)
{
    return static_cast<int>((x + 3.0f) * 40.0f) & 0xFF;
}

float Swell(float pulsePhase)
{
    return static_cast<float>(1.0 + 2.5 * std::sin(static_cast<double>(pulsePhase)));
}

ExpectedDraw ShapeRow(int j, const Shape& shape, uint32_t ticks)
{
    std::string transform = Translate(shape.x, 0, -3) + " " + Rotate(TickedFloat(0, -0.14f, ticks), 1, 0, 0) + " " +
                            Rotate(TickedFloat(0, 0.18f, ticks), 0, 1, 0) + " " +
                            Rotate(TickedFloat(0, -0.22f, ticks), 0, 0, 1) + " " + Scale(0.02f, 0.02f, 0.02f);
    if (shape.pulsing) {
        const float s = Swell(shape.pulsePhase);
        transform += " " + Scale(s, s, s);
    }
    return {"shape " + std::to_string(j), "g_listAse3", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true,
            true, GL_LINEAR, 0, 25, 0.55f, 3, "g_texSmall[1]", Ub(158, 44, 154, ShapeAlpha(shape.x)), transform};
}

struct Picture {
    const char* object;
    const char* texture;
    float x, y, z;
};

const Picture kOverlay[3] = {
    {"picture 0", "g_texSet7[0]", -1, 0, -2.41f},
    {"picture 1", "g_texSet7[1]", 1, 0, -2.41f},
    {"picture 2", "g_texSet7[2]", 0, 0, -1},
};
const Picture kPicture3 = {"picture 3", "g_texSet7[3]", -0.2f, 0.2f, -1.6f};
const Picture kPicture4 = {"picture 4", "g_texSet7[4]", 0, -0.2f, -1.2f};

ExpectedDraw PictureRow(const Picture& picture, float alpha)
{
    return {picture.object, "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true,
            GL_LINEAR, 0, 25, 0.55f, 3, picture.texture, GlColour{1, 1, 1, alpha},
            Translate(picture.x, picture.y, picture.z)};
}

// --- The scene's rules that depend on the frames ------------------------------------------------

struct LinkAngles {
    float x[kLinks], y[kLinks], z[kLinks];
};

// Three draws of the shared generator per square from its first state, x, y, z, each
// r mod 1000.
LinkAngles StartAngles()
{
    LinkAngles angles{};
    uint32_t state = 1;
    for (int i = 0; i < kLinks; ++i) {
        for (float* angle : {&angles.x[i], &angles.y[i], &angles.z[i]}) {
            state = NextRandomState(state);
            *angle = static_cast<float>(RandomValueOf(state) % 1000);
        }
    }
    return angles;
}

// The shapes as each frame draws them: put back to -3 past x = 3 before 3780, swelling
// from phase 0 on entering -1 < x < 2.5 and no longer outside it; x +0.01 and the
// swelling phase +0.009 a tick.
std::vector<std::array<Shape, kShapes>> ShapesThrough(const std::vector<ShownMoment>& frames)
{
    std::array<Shape, kShapes> shapes{};
    for (int j = 0; j < kShapes; ++j)
        shapes[j].x = static_cast<float>(j * 0.5 - 8);
    std::vector<std::array<Shape, kShapes>> drawn;
    uint32_t ticks = 0;
    for (const ShownMoment& frame : frames) {
        for (Shape& shape : shapes) {
            shape.x = TickedFloat(shape.x, 0.01f, frame.ticks - ticks);
            shape.pulsePhase = TickedFloat(shape.pulsePhase, 0.009f, frame.ticks - ticks);
            if (frame.musicPos < kNoWrapFrom && shape.x > 3)
                shape.x = -3;
            const bool inside = shape.x > -1 && shape.x < 2.5f;
            if (inside && !shape.pulsing)
                shape.pulsePhase = 0;
            shape.pulsing = inside;
        }
        ticks = frame.ticks;
        drawn.push_back(shapes);
    }
    return drawn;
}

// --- One frame against the tables -------------------------------------------------------------

// What one frame of a run shows besides the shapes.
struct Scene7Frame {
    size_t frame;
    const char* what;
    float spacing; // d of every chain step
    float overlay; // alpha of pictures 0 to 2
    std::optional<float> picture3, picture4;
};

std::string MomentOf(const std::vector<ShownMoment>& frames, const Scene7Frame& row)
{
    const ShownMoment& frame = frames[row.frame];
    return "scene 7, frame " + std::to_string(row.frame) + " (" + row.what + ") at " +
           std::to_string(frame.musicPos) + "u after " + std::to_string(frame.ticks) + " ticks";
}

// Every square against its row; after the first square that fails the rest of the
// chain is not reported.
void ExpectChain(const std::vector<GlDraw>& draws, uint32_t ticks, float spacing, const std::string& moment)
{
    static const LinkAngles start = StartAngles();
    for (int i = 0; i < kLinks; ++i) {
        const GlDraw& draw = draws[i];
        const size_t ownFrom = draw.transform.size() >= 4 ? draw.transform.size() - 4 : 0;
        const std::vector<GlCall> prefix(draw.transform.begin(), draw.transform.begin() + static_cast<long>(ownFrom));
        const std::vector<GlCall> before = i == 0 ? std::vector<GlCall>{} : draws[i - 1].transform;
        const bool chained = i == 0 ? TransformText(prefix) == Translate(1, 0, -4)
                                    : prefix.size() == before.size() &&
                                          DigestGlCalls(prefix.data(), prefix.size()) ==
                                              DigestGlCalls(before.data(), before.size());
        EXPECT_TRUE(chained) << moment << ", chain square " << i << " (call " << draw.call << "): its transform is not "
                             << (i == 0 ? "translate(1, 0, -4)" : "the previous square's")
                             << " followed by its own four calls";
        GlDraw own = draw;
        own.transform.assign(draw.transform.begin() + static_cast<long>(ownFrom), draw.transform.end());
        const ExpectedDraw row = ChainSquare(i, spacing, TickedFloat(start.x[i], 0.04f, ticks),
                                             TickedFloat(start.y[i], -0.067f, ticks), TickedFloat(start.z[i], 0.033f, ticks));
        const ::testing::AssertionResult matches = DrawMatches(own, row, moment);
        const ::testing::AssertionResult view = ViewMatches(draw, kChainView, moment);
        const ::testing::AssertionResult corners = CornersMatch(draw, kLinkCorners, moment);
        EXPECT_TRUE(matches);
        EXPECT_TRUE(view);
        EXPECT_TRUE(corners);
        if (!chained || !matches || !view || !corners)
            return;
    }
}

void ExpectPicture(const GlDraw& draw, const Picture& picture, float alpha, const std::string& moment)
{
    EXPECT_TRUE(DrawMatches(draw, PictureRow(picture, alpha), moment));
    EXPECT_TRUE(ViewMatches(draw, kCulledView, moment));
    EXPECT_TRUE(CornersMatch(draw, kUnitQuad, moment));
}

void ExpectScene7Frame(const RecordedScene& run, const std::vector<ShownMoment>& frames, const Scene7Frame& row)
{
    const std::string moment = MomentOf(frames, row);
    ASSERT_LT(row.frame, run.frames.size()) << moment;
    const std::vector<GlDraw>& draws = run.frames[row.frame].gl.draws;
    const size_t pictures = 3 + (row.picture3 ? 1 : 0) + (row.picture4 ? 1 : 0);
    ASSERT_EQ(draws.size(), kLinks + kShapes + pictures) << moment;
    const uint32_t ticks = frames[row.frame].ticks;
    ExpectChain(draws, ticks, row.spacing, moment);
    const std::array<Shape, kShapes> shapes = ShapesThrough(frames)[row.frame];
    for (int j = 0; j < kShapes; ++j) {
        EXPECT_TRUE(DrawMatches(draws[kLinks + j], ShapeRow(j, shapes[j], ticks), moment));
        EXPECT_TRUE(ViewMatches(draws[kLinks + j], kCulledView, moment));
    }
    size_t next = kLinks + kShapes;
    for (const Picture& picture : kOverlay)
        ExpectPicture(draws[next++], picture, row.overlay, moment);
    if (row.picture3)
        ExpectPicture(draws[next++], kPicture3, *row.picture3, moment);
    if (row.picture4)
        ExpectPicture(draws[next++], kPicture4, *row.picture4, moment);
}

// A run and the frames of it held against the tables.
struct Scene7Run {
    const char* name;
    std::vector<ShownMoment> frames;
    std::vector<Scene7Frame> checked;
};

void PrintTo(const Scene7Run& run, std::ostream* out)
{
    *out << run.name;
}

const float kStart = 1.4f; // the chain's first spacing

// Phase 0: shapes 10 and 11 put back at 625 ticks, 2 to 8 starting to swell then.
// Phase 1 from the first frame: picture 3 fades in, at 400 ticks out while picture 4
// fades in, at 800 ticks picture 4 fades out (picture 3 is drawn once more in that
// frame, the step changing only at picture 4).
// Phase 2 reached at 1500 ticks (picture 3 turning then), past 3780 no shape comes back.
// Shape 11 first seen inside the window at x = 2.45 swells from there, and stops at 2.7.
const Scene7Run kScene7Runs[] = {
    {"phase 0",
     {{0, 3500}, {0, 3500}, {625, 3500}, {725, 3500}},
     {{0, "phase 0, the start", kStart, 0, {}, {}},
      {2, "phase 0", TickedFloat(kStart, -0.001f, 625), TickedFloat(0, 0.002f, 625), {}, {}},
      {3, "phase 0, swelling", TickedFloat(kStart, -0.001f, 725), TickedFloat(0, 0.002f, 725), {}, {}}}},
    {"phase 0, entering the window late",
     {{0, 3500}, {0, 3500}, {495, 3500}, {520, 3500}},
     {{2, "phase 0, shape 11 at 2.45", TickedFloat(kStart, -0.001f, 495), TickedFloat(0, 0.002f, 495), {}, {}},
      {3, "phase 0, shape 11 past the window", TickedFloat(kStart, -0.001f, 520), TickedFloat(0, 0.002f, 520), {}, {}}}},
    {"phase 1",
     {{0, 3601}, {0, 3601}, {150, 3650}, {400, 3700}, {550, 3700}, {800, 3740}, {950, 3745}},
     {{0, "phase 1, picture 3 starts", kStart, 0, 0.0f, {}},
      {2, "phase 1, picture 3 fading in", TickedFloat(kStart, -0.001f, 150), TickedFloat(0, 0.002f, 150),
       TickedFloat(0, 0.003f, 150), {}},
      {3, "phase 1, step 2 begins", TickedFloat(kStart, -0.001f, 400), TickedFloat(0, 0.002f, 400), 1.0f, 0.0f},
      {4, "phase 1, step 2", TickedFloat(kStart, -0.001f, 550), TickedFloat(0, 0.002f, 550), TickedFloat(1, -0.003f, 150),
       TickedFloat(0, 0.003f, 150)},
      {5, "phase 1, step 3 begins", TickedFloat(kStart, -0.001f, 800), TickedFloat(0, 0.002f, 800),
       TickedFloat(1, -0.003f, 400), 1.0f},
      {6, "phase 1, step 3", TickedFloat(kStart, -0.001f, 950), TickedFloat(0, 0.002f, 950), {}, TickedFloat(1, -0.003f, 150)}}},
    {"phase 2",
     {{0, 3700}, {0, 3700}, {1500, 3751}, {1700, 3800}, {2000, 3850}},
     {{2, "phase 2 begins", 0, 1, 1.0f, 0.0f},
      {3, "phase 2", TickedFloat(0, 0.006f, 200), TickedFloat(1, -0.003f, 200), TickedFloat(1, -0.003f, 200),
       TickedFloat(0, 0.003f, 200)},
      {4, "phase 2, step 3 begins", TickedFloat(0, 0.006f, 500), TickedFloat(1, -0.003f, 500), TickedFloat(1, -0.003f, 500),
       1.0f}}},
};

class Scene7Test : public HeadlessShowTest {};

class Scene7TableTest : public Scene7Test, public ::testing::WithParamInterface<Scene7Run> {};

} // namespace

TEST_P(Scene7TableTest, EveryObjectIsDrawnAsItsRowSays)
{
    const Scene7Run& row = GetParam();
    const RecordedScene run = RecordScene(7, ScriptShowing(row.frames));
    ASSERT_EQ(run.frames.size(), row.frames.size());
    for (const Scene7Frame& frame : row.checked)
        ExpectScene7Frame(run, row.frames, frame);
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene7TableTest, ::testing::ValuesIn(kScene7Runs));

namespace {

std::vector<std::string> Scene7SetUpCalls()
{
    return {
        "glFogi(GL_FOG_MODE, GL_LINEAR)",
        "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)",
        "glFogf(GL_FOG_START, 0)",
        "glFogf(GL_FOG_END, 5.5)",
        "glEnable(GL_FOG)",
        "glShadeModel(GL_SMOOTH)",
        "glEnable(GL_DEPTH_TEST)",
        "glEnable(GL_BLEND)",
        "glDisable(GL_CULL_FACE)",
        "glLineWidth(3)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(45, 2, 0.10000000149011612, 100)",
        "glMatrixMode(GL_MODELVIEW)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
    };
}

void AddQuad(std::vector<std::string>* calls, const std::vector<GlVertex>& corners)
{
    const std::vector<std::string> quad = QuadCalls(corners);
    calls->insert(calls->end(), quad.begin(), quad.end());
}

// The drawing steps of one frame; "*" where the value is a table's.
std::vector<std::string> Scene7FrameCalls(const std::array<Shape, kShapes>& shapes, bool picture3, bool picture4)
{
    std::vector<std::string> calls = {
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glFogf(GL_FOG_END, 5.5)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)",
        "glDisable(GL_CULL_FACE)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glBlendFunc(GL_ONE, GL_ZERO)",
        "glLoadIdentity()",
        "glTranslatef(1, 0, -4)",
        "glColor3ub(87, 60, 132)",
    };
    for (int i = 0; i < kLinks; ++i) {
        calls.insert(calls.end(), {"glTranslatef(0, 0, *)", "glRotatef(*, 1, 0, 0)", "glRotatef(*, 0, 1, 0)",
                                   "glRotatef(*, 0, 0, 1)"});
        AddQuad(&calls, kLinkCorners);
    }
    calls.insert(calls.end(), {"glFogf(GL_FOG_END, 25)", "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
                               "glEnable(GL_CULL_FACE)", "glBindTexture(GL_TEXTURE_2D, g_texSmall[1])",
                               "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"});
    for (const Shape& shape : shapes) {
        calls.insert(calls.end(), {"glLoadIdentity()", "glTranslatef(*, 0, -3)", "glRotatef(*, 1, 0, 0)",
                                   "glRotatef(*, 0, 1, 0)", "glRotatef(*, 0, 0, 1)", "glScalef(0.02, 0.02, 0.02)"});
        if (shape.pulsing)
            calls.push_back("glScalef(*, *, *)");
        calls.insert(calls.end(), {"glColor4ub(158, 44, 154, *)", "glCallList(g_listAse3)"});
    }
    calls.push_back("glDisable(GL_DEPTH_TEST)");
    const char* const overlay[3][2] = {{"g_texSet7[0]", "glTranslatef(-1, 0, -2.41)"},
                                       {"g_texSet7[1]", "glTranslatef(1, 0, -2.41)"},
                                       {"g_texSet7[2]", "glTranslatef(0, 0, -1)"}};
    for (int p = 0; p < 3; ++p) {
        calls.insert(calls.end(), {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + overlay[p][0] + ")",
                                   overlay[p][1]});
        if (p == 0)
            calls.push_back("glColor4f(1, 1, 1, *)");
        AddQuad(&calls, kUnitQuad);
    }
    const char* const later[2][2] = {{"g_texSet7[3]", "glTranslatef(-0.2, 0.2, -1.6)"},
                                     {"g_texSet7[4]", "glTranslatef(0, -0.2, -1.2)"}};
    for (int p = 0; p < 2; ++p) {
        if (!(p == 0 ? picture3 : picture4))
            continue;
        calls.insert(calls.end(), {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + later[p][0] + ")",
                                   later[p][1], "glColor4f(1, 1, 1, *)"});
        AddQuad(&calls, kUnitQuad);
    }
    calls.push_back("glEnable(GL_DEPTH_TEST)");
    return calls;
}

} // namespace

TEST_F(Scene7Test, SetUpAndEveryFrameMakeTheirCallsInOrder)
{
    // Frame 0 follows set-up; frame 2 swells shapes 2 to 8 and draws pictures 3 and 4,
    // frame 4 picture 4 alone.
    const std::vector<ShownMoment> frames = {{0, 3601}, {0, 3601}, {625, 3700}, {1000, 3700}, {1100, 3700}};
    const RecordedScene run = RecordScene(7, ScriptShowing(frames));
    ASSERT_EQ(run.frames.size(), frames.size());
    const std::vector<std::array<Shape, kShapes>> shapes = ShapesThrough(frames);
    const std::vector<std::string> setUp = Scene7SetUpCalls();
    const std::vector<GlCall>& first = run.frames[0].gl.calls;
    EXPECT_TRUE(CallsFollow(first, 0, setUp, "scene 7, set-up"));
    const std::vector<std::string> frame0 = Scene7FrameCalls(shapes[0], true, false);
    EXPECT_TRUE(CallsFollow(first, setUp.size(), frame0, "scene 7, frame 0 at 3601u"));
    EXPECT_EQ(first.size(), setUp.size() + frame0.size());
    const struct {
        size_t frame;
        bool picture3, picture4;
    } later[] = {{2, true, true}, {4, false, true}};
    for (const auto& row : later) {
        const std::vector<GlCall>& calls = run.frames[row.frame].gl.calls;
        const std::vector<std::string> expected = Scene7FrameCalls(shapes[row.frame], row.picture3, row.picture4);
        const std::string moment = "scene 7, frame " + std::to_string(row.frame) + " at 3700u";
        EXPECT_TRUE(CallsFollow(calls, 0, expected, moment));
        EXPECT_EQ(calls.size(), expected.size()) << moment;
    }
}

namespace {

// The swelling phase of shape 11 from its second scale, 1 + 2.5 sin(phase), while the
// phase is below a quarter turn.
float PulsePhaseOfShape11(const std::vector<GlDraw>& draws)
{
    const float s = draws.at(kLinks + 11).transform.at(5).FloatArg(0);
    return static_cast<float>(std::asin((s - 1.0) / 2.5));
}

// Phase 1 from the start, step 2 at 351 ticks, phase 2 at 450, step 3 at 763; the
// spans are long and uneven so that no other rate gives the same change.
const std::vector<ShownMoment> kRateFrames = {{0, 3601},   {0, 3601},   {137, 3650}, {289, 3700},
                                               {351, 3700}, {412, 3700}, {450, 3751}, {611, 3760},
                                               {763, 3770}, {920, 3780}, {1071, 3790}};

const std::vector<RateRow> kScene7Rates = {
    {"shapes' turn, shape 0's glRotatef(*, 1, 0, 0)", 2, 3, TransformArg(kLinks, 1, 0), -0.14},
    {"shapes' turn, shape 0's glRotatef(*, 0, 1, 0)", 2, 3, TransformArg(kLinks, 2, 0), 0.18},
    {"shapes' turn, shape 0's glRotatef(*, 0, 0, 1)", 2, 3, TransformArg(kLinks, 3, 0), -0.22},
    {"linkAngleX, square 0's glRotatef(*, 1, 0, 0)", 2, 8, TransformArg(0, 2, 0), 0.04},
    {"linkAngleY, square 0's glRotatef(*, 0, 1, 0)", 2, 8, TransformArg(0, 3, 0), -0.067},
    {"linkAngleZ, square 0's glRotatef(*, 0, 0, 1)", 2, 8, TransformArg(0, 4, 0), 0.033},
    {"shapeX, shape 0's glTranslatef(*, 0, -3)", 2, 8, TransformArg(kLinks, 0, 0), 0.01},
    {"pulsePhase, shape 11's second glScalef", 4, 5, PulsePhaseOfShape11, 0.009},
    {"linkSpacing, square 0's glTranslatef(0, 0, *)", 2, 5, TransformArg(0, 1, 2), -0.001},
    {"linkSpacingOut, square 0's glTranslatef(0, 0, *)", 7, 10, TransformArg(0, 1, 2), 0.006},
    {"fadeIn[0], picture 0's glColor4f", 2, 5, AlphaOfTexture("g_texSet7[0]"), 0.002},
    {"fadeOut[0], picture 0's glColor4f", 7, 8, AlphaOfTexture("g_texSet7[0]"), -0.003},
    {"fadeIn[1], picture 3's glColor4f", 2, 3, AlphaOfTexture("g_texSet7[3]"), 0.003},
    {"fadeOut[1], picture 3's glColor4f", 6, 7, AlphaOfTexture("g_texSet7[3]"), -0.003},
    {"fadeIn[2], picture 4's glColor4f", 6, 7, AlphaOfTexture("g_texSet7[4]"), 0.003},
    {"fadeOut[2], picture 4's glColor4f", 9, 10, AlphaOfTexture("g_texSet7[4]"), -0.003},
};

} // namespace

TEST_F(Scene7Test, EveryRateChangesItsValueByItsStepEachTick)
{
    const RecordedScene run = RecordScene(7, ScriptShowing(kRateFrames));
    ASSERT_EQ(run.frames.size(), kRateFrames.size());
    ExpectRates(run, kRateFrames, kScene7Rates, "scene 7");
}

namespace {

// How far from the chain's anchor (1, 0, -4) each square's centre lies.
std::vector<double> LinkDistances(const std::vector<GlDraw>& draws)
{
    std::vector<double> distances;
    for (const GlDraw* draw : DrawsOf(draws, "GL_QUADS")) {
        if (distances.size() == static_cast<size_t>(kLinks))
            break;
        const float* m = draw->modelview;
        const double x = m[8] * 2.0 + m[12], y = m[9] * 2.0 + m[13], z = m[10] * 2.0 + m[14];
        distances.push_back(std::hypot(x - 1.0, y, z + 4.0));
    }
    return distances;
}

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

} // namespace

TEST_P(Scene7BallTest, ChainIsABallOfSquaresOnceTheSpacingIsZero)
{
    const BallCase& row = GetParam();
    const RecordedScene run =
        RecordScene(7, ScriptShowing({{0, row.firstPos}, {0, row.firstPos}, {row.ticks, row.laterPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<double> distances = LinkDistances(run.frames[2].gl.draws);
    ASSERT_EQ(distances.size(), static_cast<size_t>(kLinks));
    double farthestFromTwo = 0.0;
    for (double distance : distances)
        farthestFromTwo = std::max(farthestFromTwo, std::fabs(distance - 2.0));
    const std::string moment = "scene 7, frame 2 at " + std::to_string(row.laterPos) + "u after " +
                               std::to_string(row.ticks) + " ticks, the squares' glEnd, farthest from 2 units";
    if (row.ball)
        EXPECT_LT(farthestFromTwo, 1e-4) << moment;
    else
        EXPECT_GT(farthestFromTwo, 0.01) << moment;
}

INSTANTIATE_TEST_SUITE_P(Spacing, Scene7BallTest,
                         ::testing::Values(BallCase{0, 3500, 3500, false},
                                           BallCase{1399, 3500, 3500, false},
                                           BallCase{1400, 3500, 3500, true},
                                           BallCase{3000, 3601, 3601, true},
                                           BallCase{0, 3751, 3751, true},
                                           BallCase{100, 3751, 3751, false},
                                           BallCase{200, 3700, 3751, true}));

namespace {

// The shapes of one frame, in order: the x of the translation, the x of each scale and
// the alpha byte of the colour.
struct ShapeCalls {
    float x;
    std::vector<float> scales;
    int alpha;
};

std::vector<ShapeCalls> ShapesOf(const std::vector<GlDraw>& draws)
{
    std::vector<ShapeCalls> shapes;
    for (const GlDraw* draw : DrawsOf(draws, "g_listAse3")) {
        ShapeCalls shape{draw->transform.at(0).FloatArg(0), {}, static_cast<int>(std::lround(draw->state.colour.a * 255.0f))};
        for (const GlCall& call : draw->transform) {
            if (std::string(call.name) == "glScalef")
                shape.scales.push_back(call.FloatArg(0));
        }
        shapes.push_back(shape);
    }
    return shapes;
}

std::vector<ShapeCalls> ShapesAfter(uint32_t ticks, uint32_t musicPos)
{
    const RecordedScene run = RecordScene(7, ScriptShowing({{0, musicPos}, {0, musicPos}, {ticks, musicPos}}));
    return run.frames.size() == 3 ? ShapesOf(run.frames[2].gl.draws) : std::vector<ShapeCalls>{};
}

// The alpha byte is (x + 3) x 40 truncated, reduced modulo 256; shapes start at
// j x 0.5 - 8 and drift 0.01 a tick.
struct ShapeAlphaCase {
    uint32_t ticks;
    uint32_t musicPos;
    int shape;
    int alpha;
};

void PrintTo(const ShapeAlphaCase& row, std::ostream* out)
{
    *out << "shape " << row.shape << " after " << row.ticks << " ticks";
}

class Scene7ShapeAlphaTest : public Scene7Test, public ::testing::WithParamInterface<ShapeAlphaCase> {};

} // namespace

TEST_P(Scene7ShapeAlphaTest, ShapeAlphaWrapsModulo256)
{
    const ShapeAlphaCase& row = GetParam();
    const std::vector<ShapeCalls> shapes = ShapesAfter(row.ticks, row.musicPos);
    ASSERT_EQ(shapes.size(), static_cast<size_t>(kShapes));
    EXPECT_EQ(shapes[row.shape].alpha, row.alpha)
        << "scene 7, frame 2 at " << row.musicPos << "u after " << row.ticks << " ticks, shape " << row.shape
        << "'s glColor4ub at x = " << shapes[row.shape].x;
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
    SCOPED_TRACE("scene 7, frame 2 at 3779u after 560 ticks, the shapes' glTranslatef and glColor4ub");
    const std::vector<ShapeCalls> before = ShapesAfter(560, 3779);
    ASSERT_EQ(before.size(), static_cast<size_t>(kShapes));
    EXPECT_EQ(before[11].x, -3.0f);
    EXPECT_EQ(before[11].alpha, 0);
    EXPECT_NEAR(before[10].x, 2.6, 1e-3);
}

TEST_F(Scene7Test, ShapePastThreeKeepsDriftingFrom3780)
{
    SCOPED_TRACE("scene 7, frame 2 at 3780u after 560 ticks, shape 11's glTranslatef");
    const std::vector<ShapeCalls> after = ShapesAfter(560, 3780);
    ASSERT_EQ(after.size(), static_cast<size_t>(kShapes));
    EXPECT_NEAR(after[11].x, 3.1, 1e-3);
}

TEST_F(Scene7Test, ShapeSwellsWhileCrossingTheWindowFromMinusOneTo2Point5)
{
    // 7 ticks a frame: frame k shows shape 10 at -3 + 0.07 (k - 1).
    std::vector<SceneMoment> script;
    for (uint32_t k = 0; k < 82; ++k)
        script.push_back(SceneMoment{70 * k, 3500});
    const RecordedScene run = RecordScene(7, script);
    ASSERT_EQ(run.frames.size(), 82u);
    float largest = 0.0f;
    for (size_t k = 2; k < 82; ++k) {
        const std::vector<ShapeCalls> shapes = ShapesOf(run.frames[k].gl.draws);
        ASSERT_EQ(shapes.size(), static_cast<size_t>(kShapes));
        const ShapeCalls& shape = shapes[10];
        const bool inside = k >= 30 && k <= 79; // x from -0.97 to 2.46
        const std::string moment = "scene 7, frame " + std::to_string(k) + " at 3500u after " +
                                   std::to_string(7 * (k - 1)) + " ticks, shape 10's glScalef";
        ASSERT_EQ(shape.scales.size(), inside ? 2u : 1u) << moment << ", x = " << shape.x;
        EXPECT_EQ(shape.scales[0], 0.02f) << moment;
        if (!inside)
            continue;
        const double swell = 1.0 + 2.5 * std::sin(0.009 * 7 * static_cast<double>(k - 30));
        EXPECT_NEAR(shape.scales[1], swell, 1e-3) << moment;
        largest = std::max(largest, shape.scales[1]);
    }
    EXPECT_NEAR(largest, 3.5, 1e-3) << "scene 7 at 3500u, shape 10's largest glScalef";
}

namespace {

// Frame 0 reads the first position, frame 2 the later one and shows 100 ticks.
struct Scene7CueCase {
    uint32_t firstPos, laterPos;
    float firstOverlay, laterOverlay;   // fadeIn[0] rising, or fadeOut[0] from 1
    float firstPicture3, laterPicture3; // fadeIn[1] from 0; -1 when picture 3 is not drawn
    float firstSpacing, laterSpacing;   // linkSpacing from 1.4, or linkSpacingOut from 0
};

void PrintTo(const Scene7CueCase& row, std::ostream* out)
{
    *out << "music position " << row.firstPos << " then " << row.laterPos;
}

class Scene7CueTest : public Scene7Test, public ::testing::WithParamInterface<Scene7CueCase> {};

} // namespace

TEST_P(Scene7CueTest, EachCueTakesEffectInTheFirstFramePastIt)
{
    const Scene7CueCase& row = GetParam();
    const RecordedScene run =
        RecordScene(7, ScriptShowing({{0, row.firstPos}, {0, row.firstPos}, {100, row.laterPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const struct {
        size_t frame;
        uint32_t pos;
        float overlay, picture3, spacing;
    } moments[] = {{0, row.firstPos, row.firstOverlay, row.firstPicture3, row.firstSpacing},
                   {2, row.laterPos, row.laterOverlay, row.laterPicture3, row.laterSpacing}};
    for (const auto& m : moments) {
        const std::string moment = "scene 7, frame " + std::to_string(m.frame) + " at " + std::to_string(m.pos) + "u";
        const std::vector<GlCall>& calls = run.frames[m.frame].gl.calls;
        EXPECT_NEAR(ColourAfterBind(calls, "g_texSet7[0]").value_or(-1), m.overlay, 1e-4)
            << moment << ", picture 0's glColor4f";
        // Pictures 1 and 2 of the overlay take picture 0's colour; picture 4 is not drawn.
        EXPECT_FALSE(ColourAfterBind(calls, "g_texSet7[1]").has_value()) << moment << ", a glColor4f of picture 1";
        EXPECT_FALSE(ColourAfterBind(calls, "g_texSet7[2]").has_value()) << moment << ", a glColor4f of picture 2";
        EXPECT_NEAR(ColourAfterBind(calls, "g_texSet7[3]").value_or(-1), m.picture3, 1e-4)
            << moment << ", picture 3's glColor4f (-1: not drawn)";
        EXPECT_FALSE(ColourAfterBind(calls, "g_texSet7[4]").has_value()) << moment << ", a glColor4f of picture 4";
        const std::vector<GlDraw>& draws = run.frames[m.frame].gl.draws;
        ASSERT_FALSE(draws.empty()) << moment;
        EXPECT_NEAR(draws[0].transform.at(1).FloatArg(2), m.spacing, 1e-4)
            << moment << ", square 0's glTranslatef(0, 0, spacing)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cues, Scene7CueTest,
    ::testing::Values(Scene7CueCase{3600, 3600, 0, 0.2f, -1, -1, 1.4f, 1.3f},
                      Scene7CueCase{3601, 3601, 0, 0.2f, 0, 0.3f, 1.4f, 1.3f},
                      Scene7CueCase{3750, 3750, 0, 0.2f, 0, 0.3f, 1.4f, 1.3f},
                      // One frame passes phases 1 and 2.
                      Scene7CueCase{3751, 3751, 1, 0.7f, 0, 0.3f, 0, 0.6f},
                      // The cues in a later frame: the first, the second, then both at once.
                      Scene7CueCase{3600, 3601, 0, 0.2f, -1, 0, 1.4f, 1.3f},
                      Scene7CueCase{3601, 3751, 0, 1, 0, 0.3f, 1.4f, 0},
                      Scene7CueCase{3600, 3751, 0, 1, -1, 0, 1.4f, 0}));

namespace {

// With the Up arrow held every frame writes "shot.tga" (its pixels read back with
// glReadPixels). Scene 7 tests its cues before the key, so the frame that ends it
// writes none; every other scene tests the key first.
struct EndShotCase {
    int scene;
    uint32_t endPos;
    bool shotInEndFrame;
    size_t setUpFrames = 0; // frames its set-up presents before the loop (scene 1: one)
};

void PrintTo(const EndShotCase& row, std::ostream* out)
{
    *out << "scene " << row.scene;
}

class EndFrameShotTest : public HeadlessShowTest, public ::testing::WithParamInterface<EndShotCase> {};

size_t ReadPixelsIn(const std::vector<GlCall>& calls)
{
    size_t count = 0;
    for (const GlCall& call : calls)
        count += std::string(call.name) == "glReadPixels" ? 1 : 0;
    return count;
}

} // namespace

TEST_P(EndFrameShotTest, OnlyScene7WritesNoScreenshotInTheFrameThatEndsIt)
{
    const EndShotCase& row = GetParam();
    ASSERT_EQ(HeadlessStartShow(), 1);
    PressKey(VK_UP);
    std::vector<SceneMoment> script = {{0, row.endPos}, {10, row.endPos}, {20, row.endPos + 1}};
    script.insert(script.begin(), row.setUpFrames, SceneMoment{0, row.endPos});
    const RecordedScene running = RecordScene(row.scene, script);
    EXPECT_EQ(running.result, 1);
    ASSERT_EQ(running.frames.size(), 2u + row.setUpFrames);
    EXPECT_EQ(ReadPixelsIn(running.frames[1 + row.setUpFrames].gl.calls), 1u)
        << "scene " << row.scene << ", frame 1 at " << row.endPos << "u, glReadPixels of the screenshot";
    EXPECT_EQ(ReadPixelsIn(running.afterLast.calls), row.shotInEndFrame ? 1u : 0u)
        << "scene " << row.scene << ", the frame at " << row.endPos + 1 << "u, glReadPixels of the screenshot";
    // A run of the end frame alone writes the file or not.
    std::filesystem::remove("shot.tga");
    std::vector<SceneMoment> endScript(1 + row.setUpFrames, SceneMoment{0, row.endPos + 1});
    const RecordedScene ending = RecordScene(row.scene, endScript);
    EXPECT_EQ(ending.result, 1);
    EXPECT_EQ(ending.frames.size(), row.setUpFrames);
    EXPECT_EQ(std::filesystem::exists("shot.tga"), row.shotInEndFrame)
        << "scene " << row.scene << ", the frame at " << row.endPos + 1 << "u alone, shot.tga";
}

INSTANTIATE_TEST_SUITE_P(Scenes, EndFrameShotTest,
                         ::testing::Values(EndShotCase{1, 705, true, 1}, EndShotCase{2, 1300, true},
                                           EndShotCase{3, 1780, true}, EndShotCase{4, 2300, true},
                                           EndShotCase{5, 2980, true}, EndShotCase{6, 3400, true},
                                           EndShotCase{7, 3900, false}, EndShotCase{8, 4500, true}));

TEST_F(Scene7Test, EndCueReturnsOneBeforeDrawing)
{
    SCOPED_TRACE("scene 7, three frames at 3900u, then one at 3901u");
    const RecordedScene run = RecordScene(7, {{0, 3900}, {100, 3900}, {200, 3900}, {300, 3901}});
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), 3u);
    size_t clears = 0;
    for (const RecordedSceneFrame& frame : run.frames) {
        for (const GlCall& call : frame.gl.calls)
            clears += std::string(call.name) == "glClear" ? 1 : 0;
    }
    EXPECT_EQ(clears, 3u) << "glClear";
    EXPECT_TRUE(run.afterLast.calls.empty()) << "scene 7 called " << NamedCallText(run.afterLast.calls.at(0))
                                             << " in the frame past 3900u";
    // The 300 draws of the shared generator are made at set-up, before the first frame.
    ASSERT_FALSE(run.frames.empty());
    EXPECT_EQ(CountDraws(1, run.frames[0].randomState), 3 * kLinks);
    EXPECT_EQ(CountDraws(1, run.frames.back().randomState), 3 * kLinks);
}

TEST_F(Scene7Test, LeavesFarFogBlendCullingFillAndItsProjection)
{
    SCOPED_TRACE("scene 7, the state left after its end cue at 3901u");
    const RecordedScene run = RecordScene(7, {{0, 3900}, {100, 3900}, {200, 3901}});
    ASSERT_EQ(run.result, 1);
    const GlDrawState& s = run.endState;
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(s.fogStart, 0.0f);
    EXPECT_EQ(s.fogEnd, 25.0f);
    EXPECT_EQ(std::vector<float>(s.fogColour, s.fogColour + 4), std::vector<float>(4, 1.0f));
    EXPECT_EQ(s.shadeModel, static_cast<GLenum>(GL_SMOOTH));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(s.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(s.cullFace);
    EXPECT_TRUE(s.depthTest);
    EXPECT_EQ(s.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.lineWidth, 3.0f);
    EXPECT_EQ(s.projection.fovy, 45.0);
    EXPECT_EQ(s.projection.aspect, 2.0);
    EXPECT_EQ(s.projection.zNear, static_cast<double>(0.1f));
    EXPECT_EQ(s.projection.zFar, 100.0);
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}
