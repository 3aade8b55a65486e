// Scene 8 recorded without drawing: both meshes, the picture wall and the chain held
// against their table rows in every phase and chain step, the calls of set-up and of a
// frame in their order, the per-tick rates, the cues with their one-frame cascade, the
// meshes' alpha bytes and their bounds, the two projections of every frame, the end
// cue and the state it leaves behind.
#include "scene_record.h"

#include "random_model.h"

#include <cmath>
#include <optional>
#include <ostream>

namespace {

// The near plane is the float 0.1f widened to double, 0.10000000149011612, which is also how the
// call lists below spell it. A plain double 0.1 is a different number and would not compare equal.
const ExpectedView kFarView{true, {110, 2, static_cast<double>(0.1f), 25}};
const ExpectedView kNearView{true, {45, 2, static_cast<double>(0.1f), 25}};
// All six pictures share these corners, so size and place on screen come from the transforms in
// kWall and kChain alone.
const std::vector<GlVertex> kPictureQuad = PictureQuadCorners(1);

// A mesh alpha in byte units: rising from 0 and held at most `most`, or falling from
// `from` and held at least 1; truncated toward zero.
int RisingByte(float step, uint32_t ticks, float most)
{
    // The sum is taken in 32-bit floats and capped before the cast, so at 1300 ticks a step of 0.1
    // reaches about 130 and gives 128. Truncation matters just below a whole number: 127.9992
    // gives 127, not 128.
    const float value = TickedFloat(0, step, ticks);
    return static_cast<int>(value > most ? most : value);
}

// The ticks here count from the frame that passed the second cue, not from the start of the scene.
// In the phase 2 run that is 300, so the frame at 450 ticks uses 150 and the far mesh falls from
// 128 to about 113. After 1800 the sum is about -52 and the floor gives 1.
int FallingByte(float from, float step, uint32_t ticks)
{
    const float value = TickedFloat(from, step, ticks);
    return static_cast<int>(value < 1 ? 1 : value);
}

// spinA, spinB, spinC after this many ticks.
struct Spins {
    float a, b, c;
};

// The angles start at 0 and are not wrapped to 360, so the expected value is the plain running
// sum: 2000 ticks of 0.18 give about 360, not 0.
Spins SpinsAfter(uint32_t ticks)
{
    return {TickedFloat(0, -0.14f, ticks), TickedFloat(0, 0.18f, ticks), TickedFloat(0, -0.22f, ticks)};
}

// --- The objects' rows -----------------------------------------------------------------------

ExpectedDraw FarMesh(const Spins& spin, int alpha)
{
    return {"far mesh", "g_listAse3", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true, GL_LINEAR,
            0, 25, 0.55f, 2, "g_texSmall[1]", Ub(157, 129, 85, alpha),
            Translate(0, 0, -21.5f) + " " + Rotate(spin.a, 1, 0, 0) + " " + Rotate(spin.b, 0, 1, 0) + " " +
                Rotate(spin.c, 0, 0, 1)};
}

// This mesh shares the three spins with the far one but on other axes: b turns about x, c about y
// and a about z, where the far mesh takes a, b, c in that order. Mixing up the two orders fails on
// the transform even though the angles are the same.
ExpectedDraw NearMesh(const Spins& spin, int alpha)
{
    return {"near mesh", "g_listAse5", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true, GL_LINEAR,
            0, 25, 0.55f, 2, "g_texSmall[2]", Ub(55, 27, 155, alpha),
            Translate(0, 0, -14) + " " + Rotate(spin.b, 1, 0, 0) + " " + Rotate(spin.c, 0, 1, 0) + " " +
                Rotate(spin.a, 0, 0, 1)};
}

struct Picture {
    const char* object;
    const char* texture;
    std::string transform;
};

const Picture kWall[3] = {
    {"wall picture 0", "g_texSet8[0]", Translate(-1, 0, -2.41f)},
    {"wall picture 1", "g_texSet8[1]", Translate(-1, 0, -2.41f) + " " + Translate(2, 0, 0)},
    {"wall picture 2", "g_texSet8[2]", Translate(0, 0, -1.2f)},
};
// These are counted from 0 here, while the names and Scene8FrameCalls count the chain from 1, and
// the textures start at g_texSet8[3]. Index k is therefore chain picture k + 1 with texture k + 3.
const Picture kChain[3] = {
    {"chain picture 1", "g_texSet8[3]", Translate(-0.1f, 0.5f, -2.41f)},
    {"chain picture 2", "g_texSet8[4]", Translate(-0.1f, 0.1f, -2.1f)},
    {"chain picture 3", "g_texSet8[5]", Translate(0, -0.3f, -1.8f)},
};

// The one state flag that differs from the mesh rows is the false after the blend factors:
// pictures are drawn with the depth test off. The colour is white, so only its alpha changes over
// time.
ExpectedDraw PictureRow(const Picture& picture, float alpha)
{
    return {picture.object, "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true,
            GL_LINEAR, 0, 25, 0.55f, 2, picture.texture, GlColour{1, 1, 1, alpha}, picture.transform};
}

// --- One frame against the tables -------------------------------------------------------------

struct Scene8Frame {
    // This index picks the same moment in the script and in the recording, so the two lists must
    // run in step.
    size_t frame;
    const char* what;
    int farAlpha, nearAlpha; // the meshes' alpha bytes
    float wall;              // alpha of the three wall pictures
    // An empty entry means the picture must not be drawn at all, while 0.0f means it must be drawn
    // with alpha 0. The two differ in the number of draws, which is how the first frame of a chain
    // step is told apart from the frame before it.
    std::optional<float> chain[3];
};

// Every picture, on the wall or in the chain, goes through the 45 degree view, so the view is
// fixed here and only the row, the alpha and the moment are passed in.
void ExpectPicture(const GlDraw& draw, const Picture& picture, float alpha, const std::string& moment)
{
    EXPECT_TRUE(DrawMatches(draw, PictureRow(picture, alpha), moment));
    EXPECT_TRUE(ViewMatches(draw, kNearView, moment));
    EXPECT_TRUE(CornersMatch(draw, kPictureQuad, moment));
}

// Draws are matched by position: far mesh, near mesh, three wall pictures, then the chain pictures
// present. A failed ASSERT leaves only this function, so the caller still checks its remaining
// rows.
void ExpectScene8Frame(const RecordedScene& run, const std::vector<ShownMoment>& frames, const Scene8Frame& row)
{
    const ShownMoment& shown = frames[row.frame];
    const std::string moment = "scene 8, frame " + std::to_string(row.frame) + " (" + row.what + ") at " +
                               std::to_string(shown.musicPos) + "u after " + std::to_string(shown.ticks) + " ticks";
    ASSERT_LT(row.frame, run.frames.size()) << moment;
    const std::vector<GlDraw>& draws = run.frames[row.frame].gl.draws;
    size_t chainDrawn = 0;
    for (const std::optional<float>& alpha : row.chain)
        chainDrawn += alpha ? 1 : 0;
    // An exact count catches a picture drawn too long or too early, and it keeps the indexing
    // below in range. At the start of chain step 3 all three chain pictures show, which makes 8
    // draws.
    ASSERT_EQ(draws.size(), 2 + 3 + chainDrawn) << moment;
    // The spins take the ticks since the start of the scene in every phase, since neither cue
    // resets them; only the alphas change their starting point.
    const Spins spin = SpinsAfter(shown.ticks);
    EXPECT_TRUE(DrawMatches(draws[0], FarMesh(spin, row.farAlpha), moment));
    EXPECT_TRUE(ViewMatches(draws[0], kFarView, moment));
    EXPECT_TRUE(DrawMatches(draws[1], NearMesh(spin, row.nearAlpha), moment));
    EXPECT_TRUE(ViewMatches(draws[1], kNearView, moment));
    size_t next = 2;
    for (const Picture& picture : kWall)
        ExpectPicture(draws[next++], picture, row.wall, moment);
    // The counter moves on only for pictures that are present. With the first entry empty and the
    // other two set, draws 5 and 6 are chain pictures 2 and 3.
    for (int k = 0; k < 3; ++k) {
        if (row.chain[k])
            ExpectPicture(draws[next++], kChain[k], *row.chain[k], moment);
    }
}

struct Scene8Run {
    const char* name;
    // The whole script is played, but only the moments named in the list below are compared. The
    // others are there to move the scene on, such as the second frame at 0 ticks.
    std::vector<ShownMoment> frames;
    std::vector<Scene8Frame> checked;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of its type. It makes
// a failing parameter print as its name rather than as raw bytes.
void PrintTo(const Scene8Run& run, std::ostream* out)
{
    *out << run.name;
}

// The meshes' rising alpha bytes and the wall's rising alpha after this many ticks.
int FarIn(uint32_t ticks) { return RisingByte(0.1f, ticks, 128); }
// The hold at 254 is reached after about 1270 ticks and the far mesh's 128 after about 1280, so
// both are held well within 1300.
int NearIn(uint32_t ticks) { return RisingByte(0.2f, ticks, 254); }
// Unlike the mesh alphas this has no cap: at 1300 ticks the expected value is about 1.3, and the
// recorded colour is compared as it was passed. Clamping it to 1 would break the later rows of
// phases 0 and 1.
float WallIn(uint32_t ticks) { return TickedFloat(0, 0.001f, ticks); }
float ChainIn(uint32_t ticks) { return TickedFloat(0, 0.002f, ticks); }
// The ticks count from the frame in which the picture turned. With steps 600 ticks apart the last
// drawn value is about 1 - 1.2 = -0.2, and the table expects that negative alpha, not 0.
float ChainOut(uint32_t ticks) { return TickedFloat(1, -0.002f, ticks); }

// Phase 0: blank at the start, the meshes held at 128 and 254 by 1300 ticks.
// Phase 1 from the first frame: each chain step changes 600 ticks after the last (the
// picture that turns is drawn at 1 and the next at 0; the one fading out is drawn once
// more in the frame the next one turns).
// Phase 2 reached at 300 ticks; by 2100 ticks both meshes are held at 1.
const Scene8Run kScene8Runs[] = {
    {"phase 0",
     {{0, 3950}, {0, 3950}, {640, 3950}, {1300, 3950}},
     {{0, "phase 0, the blank start", 0, 0, 0, {}},
      {2, "phase 0", FarIn(640), NearIn(640), WallIn(640), {}},
      {3, "phase 0, meshes held", FarIn(1300), NearIn(1300), WallIn(1300), {}}}},
    {"phase 1",
     {{0, 4001}, {0, 4001}, {300, 4100}, {600, 4150}, {800, 4200}, {1200, 4220}, {1400, 4240}, {1800, 4245},
      {2000, 4248}},
     {{0, "phase 1, picture 1 starts", 0, 0, 0, {0.0f}},
      {2, "phase 1, step 1", FarIn(300), NearIn(300), WallIn(300), {ChainIn(300)}},
      {3, "phase 1, step 2 begins", FarIn(600), NearIn(600), WallIn(600), {1.0f, 0.0f}},
      {4, "phase 1, step 2", FarIn(800), NearIn(800), WallIn(800), {ChainOut(200), ChainIn(200)}},
      {5, "phase 1, step 3 begins", FarIn(1200), NearIn(1200), WallIn(1200), {ChainOut(600), 1.0f, 0.0f}},
      {6, "phase 1, step 3", FarIn(1400), NearIn(1400), WallIn(1400), {{}, ChainOut(200), ChainIn(200)}},
      {7, "phase 1, step 4 begins", FarIn(1800), NearIn(1800), WallIn(1800), {{}, ChainOut(600), 1.0f}},
      {8, "phase 1, step 4", FarIn(2000), NearIn(2000), WallIn(2000), {{}, {}, ChainOut(200)}}}},
    {"phase 2",
     {{0, 4100}, {0, 4100}, {300, 4251}, {450, 4300}, {2100, 4400}},
     {{2, "phase 2 begins", 128, 254, 1, {ChainIn(300)}},
      {3, "phase 2", FallingByte(128, -0.1f, 150), FallingByte(254, -0.2f, 150), TickedFloat(1, -0.0015f, 150),
       {ChainIn(450)}},
      {4, "phase 2, meshes held at 1", FallingByte(128, -0.1f, 1800), FallingByte(254, -0.2f, 1800),
       TickedFloat(1, -0.0015f, 1800), {1.0f, 0.0f}}}},
};

class Scene8Test : public HeadlessShowTest {};

class Scene8TableTest : public Scene8Test, public ::testing::WithParamInterface<Scene8Run> {};

} // namespace

// Each run starts the scene afresh, so a row's ticks and alphas depend only on its own script. The
// size check comes first because the rows index the recording by script position.
TEST_P(Scene8TableTest, EveryObjectIsDrawnAsItsRowSays)
{
    const Scene8Run& row = GetParam();
    const RecordedScene run = RecordScene(8, ScriptShowing(row.frames));
    ASSERT_EQ(run.frames.size(), row.frames.size());
    for (const Scene8Frame& frame : row.checked)
        ExpectScene8Frame(run, row.frames, frame);
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene8TableTest, ::testing::ValuesIn(kScene8Runs));

namespace {

// These calls are made once, ahead of frame 0's own, and are therefore recorded as part of frame
// 0. The order counts: the list is matched call by call, and it ends with the modelview matrix
// selected.
const std::vector<std::string> kScene8SetUp = {
    "glFogi(GL_FOG_MODE, GL_LINEAR)",
    "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
    "glFogf(GL_FOG_DENSITY, 0.55)",
    "glHint(GL_FOG_HINT, GL_NICEST)",
    "glFogf(GL_FOG_START, 0)",
    "glFogf(GL_FOG_END, 25)",
    "glEnable(GL_FOG)",
    "glEnable(GL_BLEND)",
    "glEnable(GL_CULL_FACE)",
    "glCullFace(GL_BACK)",
    "glEnable(GL_DEPTH_TEST)",
    "glLineWidth(2)",
    "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
    "glMatrixMode(GL_PROJECTION)",
    "glLoadIdentity()",
    "gluPerspective(110, 2, 0.10000000149011612, 25)",
    "glMatrixMode(GL_MODELVIEW)",
};

void Add(std::vector<std::string>* calls, const std::vector<std::string>& more)
{
    calls->insert(calls->end(), more.begin(), more.end());
}

// The drawing steps of one frame with the chain pictures drawn; "*" where the value is
// a table's.
std::vector<std::string> Scene8FrameCalls(const std::vector<int>& chainDrawn)
{
    // The quad's calls are the same for every picture, so they are built once and appended after
    // each picture's own bind and placement.
    const std::vector<std::string> quad = QuadCalls(kPictureQuad);
    std::vector<std::string> calls = {
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(110, 2, 0.10000000149011612, 25)",
        "glMatrixMode(GL_MODELVIEW)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[1])",
        "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
        "glLoadIdentity()",
        "glTranslatef(0, 0, -21.5)",
        "glRotatef(*, 1, 0, 0)",
        "glRotatef(*, 0, 1, 0)",
        "glRotatef(*, 0, 0, 1)",
        "glColor4ub(157, 129, 85, *)",
        "glCallList(g_listAse3)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(45, 2, 0.10000000149011612, 25)",
        "glMatrixMode(GL_MODELVIEW)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[2])",
        "glLoadIdentity()",
        "glTranslatef(0, 0, -14)",
        "glRotatef(*, 1, 0, 0)",
        "glRotatef(*, 0, 1, 0)",
        "glRotatef(*, 0, 0, 1)",
        "glColor4ub(55, 27, 155, *)",
        "glCallList(g_listAse5)",
        "glDisable(GL_DEPTH_TEST)",
        "glColor4f(1, 1, 1, *)",
        "glBindTexture(GL_TEXTURE_2D, g_texSet8[0])",
        "glLoadIdentity()",
        "glTranslatef(-1, 0, -2.41)",
    };
    Add(&calls, quad);
    // There is no glLoadIdentity here, so the 2 adds to the -1 already in the matrix. Adding a
    // reset would put the picture at x = 2 and depth 0. The colour is not set again either; the
    // one before picture 0 still holds.
    Add(&calls, {"glBindTexture(GL_TEXTURE_2D, g_texSet8[1])", "glTranslatef(2, 0, 0)"});
    Add(&calls, quad);
    // The reset is needed here to drop the two translations before it and centre this picture at
    // depth 1.2, in front of the other two.
    Add(&calls, {"glBindTexture(GL_TEXTURE_2D, g_texSet8[2])", "glLoadIdentity()", "glTranslatef(0, 0, -1.2)"});
    Add(&calls, quad);
    const char* const chain[3][2] = {{"g_texSet8[3]", "glTranslatef(-0.1, 0.5, -2.41)"},
                                     {"g_texSet8[4]", "glTranslatef(-0.1, 0.1, -2.1)"},
                                     {"g_texSet8[5]", "glTranslatef(0, -0.3, -1.8)"}};
    for (int k : chainDrawn) {
        // A chain picture resets the matrix before its bind and sets its own colour after it,
        // where the wall sets one colour before its first bind. ColourAfterBind in the cue test
        // depends on that difference.
        Add(&calls, {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + chain[k - 1][0] + ")",
                     chain[k - 1][1], "glColor4f(1, 1, 1, *)"});
        Add(&calls, quad);
    }
    // The frame turns the depth test on nowhere else. Without this last call the meshes of the
    // next frame would be drawn with it off, since set-up enables it only once.
    calls.push_back("glEnable(GL_DEPTH_TEST)");
    return calls;
}

} // namespace

TEST_F(Scene8Test, SetUpAndEveryFrameMakeTheirCallsInOrder)
{
    // Frame 0 follows set-up; chain steps change in frames 2, 3 and 5, so frame 2 draws
    // chain pictures 1 and 2, frame 3 all three and frame 6 picture 3 alone.
    const std::vector<ShownMoment> frames = {{0, 4001},    {0, 4001},    {1200, 4100}, {2000, 4100},
                                              {2100, 4100}, {2800, 4100}, {2900, 4100}};
    const RecordedScene run = RecordScene(8, ScriptShowing(frames));
    ASSERT_EQ(run.frames.size(), frames.size());
    const std::vector<GlCall>& first = run.frames[0].gl.calls;
    EXPECT_TRUE(CallsFollow(first, 0, kScene8SetUp, "scene 8, set-up"));
    const std::vector<std::string> frame0 = Scene8FrameCalls({1});
    EXPECT_TRUE(CallsFollow(first, kScene8SetUp.size(), frame0, "scene 8, frame 0 at 4001u"));
    // The two matches above cover the start of the list; the total rules out stray calls after
    // them.
    EXPECT_EQ(first.size(), kScene8SetUp.size() + frame0.size());
    const struct {
        size_t frame;
        std::vector<int> chain;
    } later[] = {{2, {1, 2}}, {3, {1, 2, 3}}, {6, {3}}};
    for (const auto& row : later) {
        const std::vector<GlCall>& calls = run.frames[row.frame].gl.calls;
        const std::vector<std::string> expected = Scene8FrameCalls(row.chain);
        const std::string moment = "scene 8, frame " + std::to_string(row.frame) + " at 4100u";
        EXPECT_TRUE(CallsFollow(calls, 0, expected, moment));
        EXPECT_EQ(calls.size(), expected.size()) << moment;
    }
}

namespace {

// The alpha byte of a mesh's colour.
DrawReading MeshAlpha(size_t draw)
{
    // The recorded alpha is the byte divided by 255, so rounding the product restores it exactly.
    // The index is the draw's place in the frame, 0 for the far mesh and 1 for the near one, and
    // it is captured by value because the reading outlives this call.
    return [=](const std::vector<GlDraw>& draws) { return std::round(draws.at(draw).state.colour.a * 255.0f); };
}

// Phase 1 from the start; chain steps at 577, 1111 and 1700 ticks, phase 2 at 1300. The
// spans are long and uneven so that no other rate gives the same change, and the mesh
// alphas are read before they are held.
const std::vector<ShownMoment> kRateFrames = {{0, 4001},    {0, 4001},    {137, 4100},  {389, 4150},  {577, 4200},
                                               {731, 4240},  {905, 4245},  {1111, 4248}, {1300, 4251}, {1523, 4300},
                                               {1700, 4350}, {1913, 4400}, {2099, 4450}};

// The two numbers are the frames compared. Frames 2 to 7 span 1111 - 137 = 974 ticks, in which the
// far mesh gains about 97 and ends near 111, below its hold. Frames 8 to 12 span 799 ticks, and
// the near mesh falls from 254 to about 94, above its floor. Each chain span stays inside one
// step, as a fade restarts when the step changes.
const std::vector<RateRow> kScene8Rates = {
    {"spinA, far mesh's glRotatef(*, 1, 0, 0)", 2, 7, TransformArg(0, 1, 0), -0.14},
    {"spinB, far mesh's glRotatef(*, 0, 1, 0)", 2, 7, TransformArg(0, 2, 0), 0.18},
    {"spinC, far mesh's glRotatef(*, 0, 0, 1)", 2, 7, TransformArg(0, 3, 0), -0.22},
    {"ase3AlphaIn, far mesh's glColor4ub", 2, 7, MeshAlpha(0), 0.1},
    {"ase5AlphaIn, near mesh's glColor4ub", 2, 7, MeshAlpha(1), 0.2},
    {"ase3AlphaOut, far mesh's glColor4ub", 8, 12, MeshAlpha(0), -0.1},
    {"ase5AlphaOut, near mesh's glColor4ub", 8, 12, MeshAlpha(1), -0.2},
    {"fadeIn[0], the wall's glColor4f", 2, 7, AlphaOfTexture("g_texSet8[0]"), 0.001},
    {"fadeOut[0], the wall's glColor4f", 8, 9, AlphaOfTexture("g_texSet8[0]"), -0.0015},
    {"fadeIn[1], chain picture 1's glColor4f", 2, 3, AlphaOfTexture("g_texSet8[3]"), 0.002},
    {"fadeOut[1], chain picture 1's glColor4f", 5, 6, AlphaOfTexture("g_texSet8[3]"), -0.002},
    {"fadeIn[2], chain picture 2's glColor4f", 5, 6, AlphaOfTexture("g_texSet8[4]"), 0.002},
    {"fadeOut[2], chain picture 2's glColor4f", 8, 9, AlphaOfTexture("g_texSet8[4]"), -0.002},
    {"fadeIn[3], chain picture 3's glColor4f", 8, 9, AlphaOfTexture("g_texSet8[5]"), 0.002},
    {"fadeOut[3], chain picture 3's glColor4f", 11, 12, AlphaOfTexture("g_texSet8[5]"), -0.002},
};

} // namespace

// The readings compare two frames of one recording, so a rate is checked apart from the value it
// started at; the starting values are the table test's concern.
TEST_F(Scene8Test, EveryRateChangesItsValueByItsStepEachTick)
{
    const RecordedScene run = RecordScene(8, ScriptShowing(kRateFrames));
    ASSERT_EQ(run.frames.size(), kRateFrames.size());
    ExpectRates(run, kRateFrames, kScene8Rates, "scene 8");
}

namespace {

// The alpha byte of the mesh drawn from this list; -1 when it is not drawn.
int MeshAlphaOf(const std::vector<GlDraw>& draws, const char* list)
{
    // Draws are found by display list name rather than by position, so the result does not depend
    // on the drawing order. The alpha goes back from the 0 to 1 range to the byte the scene
    // passed.
    const std::vector<const GlDraw*> found = DrawsOf(draws, list);
    return found.empty() ? -1 : static_cast<int>(std::lround(found[0]->state.colour.a * 255.0f));
}

// Frame 2 shows the ticks. Rising alphas gain 0.1 and 0.2 a tick (32-bit steps a little
// short, so 640 ticks give 63.9996 and 127.9992) and are held at 128 and 254; from the
// second cue the falling ones start there and are held at 1.
struct MeshAlphaCase {
    uint32_t ticks;
    // Frames 0 and 1 both read this position at 0 ticks; the third frame reads the later one.
    uint32_t firstPos;
    uint32_t laterPos;
    int far;
    int near;
};

void PrintTo(const MeshAlphaCase& row, std::ostream* out)
{
    *out << row.ticks << " ticks, music position " << row.firstPos << " then " << row.laterPos;
}

class Scene8MeshAlphaTest : public Scene8Test, public ::testing::WithParamInterface<MeshAlphaCase> {};

} // namespace

TEST_P(Scene8MeshAlphaTest, MeshAlphaBytesRiseFallAndAreHeld)
{
    const MeshAlphaCase& row = GetParam();
    const RecordedScene run =
        RecordScene(8, ScriptShowing({{0, row.firstPos}, {0, row.firstPos}, {row.ticks, row.laterPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<GlDraw>& draws = run.frames[2].gl.draws;
    const std::string moment = "scene 8, frame 2 at " + std::to_string(row.laterPos) + "u after " +
                               std::to_string(row.ticks) + " ticks";
    EXPECT_EQ(MeshAlphaOf(draws, "g_listAse3"), row.far) << moment << ", far mesh's glColor4ub";
    EXPECT_EQ(MeshAlphaOf(draws, "g_listAse5"), row.near) << moment << ", near mesh's glColor4ub";
}

// In the last row the rising alphas would stand near only 30 and 60 after 300 ticks, yet 128 and
// 254 are expected: passing the second cue starts the fall from the holds, whatever had been
// reached. With both cues passed at the start, 200 ticks give 128 - 20 = 108 and 254 - 40 = 214.
INSTANTIATE_TEST_SUITE_P(Alphas, Scene8MeshAlphaTest,
                         ::testing::Values(MeshAlphaCase{0, 3950, 3950, 0, 0},
                                           MeshAlphaCase{640, 3950, 3950, 63, 127},
                                           // Just below the holds: 127.49 and 252.99.
                                           MeshAlphaCase{1275, 3950, 3950, 127, 254},
                                           MeshAlphaCase{1265, 3950, 3950, 126, 252},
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
    std::vector<SceneMoment> script;
    // The script is longer than the scene on purpose. Moment 183 is at 4499 and is still drawn,
    // moment 184 is at 4502 and ends the scene, which gives the 184 frames asserted below.
    for (uint32_t k = 0; k < 190; ++k)
        script.push_back(SceneMoment{170 * k, 3950 + 3 * k});
    const RecordedScene run = RecordScene(8, script);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 184u);
    int farMax = 0, nearMax = 0, farMin = 255, nearMin = 255;
    SCOPED_TRACE("scene 8, 17 ticks and 3u a frame from 3950u, the meshes' glColor4ub");
    for (size_t k = 0; k < run.frames.size(); ++k) {
        const int far = MeshAlphaOf(run.frames[k].gl.draws, "g_listAse3");
        const int near = MeshAlphaOf(run.frames[k].gl.draws, "g_listAse5");
        ASSERT_LE(far, 128) << "scene 8, frame " << k;
        ASSERT_LE(near, 254) << "scene 8, frame " << k;
        farMax = std::max(farMax, far);
        nearMax = std::max(nearMax, near);
        // The floor of 1 holds only once the fall has begun, as the rise starts from 0. The first
        // frame here is 101, at 4253. The 82 frames after it give 1394 ticks, enough for both
        // alphas to fall to 1, which takes about 1270.
        if (3950 + 3 * k > 4250) {
            ASSERT_GE(far, 1) << "scene 8, frame " << k;
            ASSERT_GE(near, 1) << "scene 8, frame " << k;
            farMin = std::min(farMin, far);
            nearMin = std::min(nearMin, near);
        }
    }
    // The loop shows that the bounds are not crossed; these four show that they are reached, so a
    // fade that stopped short would fail too.
    EXPECT_EQ(farMax, 128);
    EXPECT_EQ(nearMax, 254);
    EXPECT_EQ(farMin, 1);
    EXPECT_EQ(nearMin, 1);
}

// Two frames are needed. Set-up has already loaded the 110 degree projection for frame 0, so only
// frame 1, which follows a frame that ended at 45, shows that each frame loads it again.
TEST_F(Scene8Test, FarMeshThroughA110DegreeViewEverythingAfterThrough45)
{
    const RecordedScene run = RecordScene(8, {{0, 3950}, {100, 3950}});
    ASSERT_EQ(run.frames.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const std::string moment = "scene 8, frame " + std::to_string(k) + " at 3950u";
        const std::vector<GlDraw>& draws = run.frames[k].gl.draws;
        std::vector<const GlDraw*> lists;
        for (const GlDraw& draw : draws) {
            // A nonzero list marks a mesh; the pictures are drawn as plain quads and are checked
            // separately below.
            if (draw.list)
                lists.push_back(&draw);
        }
        ASSERT_EQ(lists.size(), 2u) << moment;
        EXPECT_EQ(ListGlobal(lists[0]->list), "g_listAse3") << moment;
        EXPECT_TRUE(ViewMatches(*lists[0], kFarView, moment));
        EXPECT_EQ(ListGlobal(lists[1]->list), "g_listAse5") << moment;
        EXPECT_TRUE(ViewMatches(*lists[1], kNearView, moment));
        for (const GlDraw* quad : DrawsOf(draws, "GL_QUADS"))
            EXPECT_TRUE(ViewMatches(*quad, kNearView, moment));
        // The modelview matrix is current when the frame is presented.
        std::string lastMode;
        for (const GlCall& call : run.frames[k].gl.calls) {
            if (std::string(call.name) == "glMatrixMode")
                lastMode = FormatGlCall(call);
        }
        EXPECT_EQ(lastMode, "glMatrixMode(GL_MODELVIEW)") << moment;
    }
}

namespace {

// Frame 0 reads the first position, frame 2 the later one and shows 100 ticks.
struct Scene8CueCase {
    // Both cues are passed only beyond their position: 4000 and 4250 leave the phase as it was,
    // 4001 and 4251 change it.
    uint32_t firstPos, laterPos;
    float firstWall, laterWall;   // fadeIn[0] rising, or fadeOut[0] from 1
    float firstChain, laterChain; // fadeIn[1] from 0; -1 when chain picture 1 is not drawn
};

void PrintTo(const Scene8CueCase& row, std::ostream* out)
{
    *out << "music position " << row.firstPos << " then " << row.laterPos;
}

class Scene8CueTest : public Scene8Test, public ::testing::WithParamInterface<Scene8CueCase> {};

// The alpha of the frame's first glColor4f: the wall's one colour.
float WallAlpha(const std::vector<GlCall>& calls)
{
    // This works because the meshes are coloured with glColor4ub and the wall comes before the
    // chain. A glColor4f added earlier in the frame would be read instead.
    for (const GlCall& call : calls) {
        if (std::string(call.name) == "glColor4f")
            return call.FloatArg(3);
    }
    return -1;
}

} // namespace

TEST_P(Scene8CueTest, EachCueTakesEffectInTheFirstFramePastIt)
{
    const Scene8CueCase& row = GetParam();
    const RecordedScene run =
        RecordScene(8, ScriptShowing({{0, row.firstPos}, {0, row.firstPos}, {100, row.laterPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const struct {
        size_t frame;
        uint32_t pos;
        float wall, chain;
    } moments[] = {{0, row.firstPos, row.firstWall, row.firstChain}, {2, row.laterPos, row.laterWall, row.laterChain}};
    for (const auto& m : moments) {
        const std::string moment = "scene 8, frame " + std::to_string(m.frame) + " at " + std::to_string(m.pos) + "u";
        const std::vector<GlCall>& calls = run.frames[m.frame].gl.calls;
        // One colour, set before the wall's first picture, serves all three.
        EXPECT_NEAR(WallAlpha(calls), m.wall, 1e-4) << moment << ", the wall's glColor4f";
        EXPECT_FALSE(ColourAfterBind(calls, "g_texSet8[0]").has_value()) << moment << ", a glColor4f after the wall's bind";
        // The tolerance is a tenth of the smallest change in a tick, 0.001 for the wall, so a
        // value one tick early or late fails while float rounding passes.
        EXPECT_NEAR(ColourAfterBind(calls, "g_texSet8[3]").value_or(-1), m.chain, 1e-4)
            << moment << ", chain picture 1's glColor4f (-1: not drawn)";
        // Chain picture 2 has to wait for picture 1's step to end, and 100 ticks are too few for
        // that, even when both cues have been passed.
        EXPECT_FALSE(ColourAfterBind(calls, "g_texSet8[4]").has_value()) << moment << ", a glColor4f of chain picture 2";
    }
}

// After 100 ticks the wall is at 0.1 while rising and at 1 - 0.15 = 0.85 while falling. The last
// row goes straight from 4000 to 4251: the wall jumps to 1 and chain picture 1 still starts at 0,
// so the first cue's work is not lost when one frame passes both.
INSTANTIATE_TEST_SUITE_P(Cues, Scene8CueTest,
                         ::testing::Values(Scene8CueCase{4000, 4000, 0, 0.1f, -1, -1},
                                           Scene8CueCase{4001, 4001, 0, 0.1f, 0, 0.2f},
                                           Scene8CueCase{4250, 4250, 0, 0.1f, 0, 0.2f},
                                           // One frame passes both cues.
                                           Scene8CueCase{4251, 4251, 1, 0.85f, 0, 0.2f},
                                           // The cues in a later frame: the first, the second, then both.
                                           Scene8CueCase{4000, 4001, 0, 0.1f, -1, 0},
                                           Scene8CueCase{4001, 4251, 0, 1, 0, 0.2f},
                                           Scene8CueCase{4000, 4251, 0, 1, -1, 0}));

TEST_F(Scene8Test, EndCueReturnsOneBeforeDrawing)
{
    SCOPED_TRACE("scene 8, three frames at 4500u, then one at 4501u");
    const RecordedScene run = RecordScene(8, {{0, 4500}, {100, 4500}, {200, 4500}, {300, 4501}});
    EXPECT_EQ(run.result, 1);
    // The scene must end by its own return; running out of script would also stop the recording,
    // and this tells the two apart.
    EXPECT_FALSE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), 3u);
    size_t clears = 0;
    for (const RecordedSceneFrame& frame : run.frames) {
        for (const GlCall& call : frame.gl.calls)
            clears += std::string(call.name) == "glClear" ? 1 : 0;
    }
    EXPECT_EQ(clears, 3u) << "glClear";
    // The message is built only when the check fails, so at(0) is not reached on an empty list.
    EXPECT_TRUE(run.afterLast.calls.empty()) << "scene 8 called " << NamedCallText(run.afterLast.calls.at(0))
                                             << " in the frame past 4500u";
    // The last frame is read just below, and back() on an empty vector is undefined.
    ASSERT_FALSE(run.frames.empty());
    // No draws counted from state 1 means the scene takes no random numbers.
    EXPECT_EQ(CountDraws(1, run.frames.back().randomState), 0);
}

TEST_F(Scene8Test, LeavesFogBlendCullingLineWidthTwoAndThe45DegreeProjection)
{
    SCOPED_TRACE("scene 8, the state left after its end cue at 4501u");
    // Two frames are drawn before the end cue, so the state checked is that of a finished frame,
    // not of set-up alone.
    const RecordedScene run = RecordScene(8, {{0, 4500}, {100, 4500}, {200, 4501}});
    ASSERT_EQ(run.result, 1);
    const GlDrawState& s = run.endState;
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(s.fogStart, 0.0f);
    EXPECT_EQ(s.fogEnd, 25.0f);
    EXPECT_EQ(s.fogDensity, 0.55f);
    EXPECT_EQ(std::vector<float>(s.fogColour, s.fogColour + 4), std::vector<float>(4, 1.0f));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(s.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(s.cullFace);
    EXPECT_EQ(s.cullFaceMode, static_cast<GLenum>(GL_BACK));
    EXPECT_TRUE(s.depthTest);
    EXPECT_EQ(s.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.lineWidth, 2.0f);
    // A frame loads the 110 degree view first and the 45 degree one second, and the end cue
    // returns before the next frame could load 110 again.
    EXPECT_EQ(s.projection.fovy, 45.0);
    EXPECT_EQ(s.projection.aspect, 2.0);
    EXPECT_EQ(s.projection.zNear, static_cast<double>(0.1f));
    EXPECT_EQ(s.projection.zFar, 25.0);
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}
