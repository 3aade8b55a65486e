// Scene 1 under the GL recorder alone: every object of every phase held against a table
// frame by frame (state, transform, corners), the calls of a frame in order, the set-up,
// the cues and their cascades, the picture's fades, the falling cubes' wrap and pulse, the
// fog closing on the mesh, and the GL state left for scene 2.
#include "scene_record.h"

#include <cmath>
#include <limits>

namespace {

class Scene1Test : public HeadlessShowTest {};

const float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr int kOutside = -1; // a cube outside the band: no pulse scale

// Where the eight cubes start, from the bottom one up.
constexpr float kCubeStart[8] = {8.0f, 9.25f, 10.5f, 11.75f, 13.0f, 14.25f, 15.5f, 16.75f};

// The set-up presents one blank band before the loop's first frame.
constexpr size_t kSetUpPresents = 1;

// The script of a run whose loop frames show these moments, after the blank band.
std::vector<SceneMoment> Scene1Script(const std::vector<ShownMoment>& loopFrames)
{
    std::vector<SceneMoment> script = ScriptShowing(loopFrames);
    script.insert(script.begin(), SceneMoment{0, 0});
    return script;
}

float Fall(float from, int ticks)
{
    return TickedFloat(from, -0.008f, ticks);
}

// --- One frame as the table writes it ---------------------------------------------------------

struct CubeAt {
    float y;
    int pulseTicks; // ticks since the frame in which the cube entered the band, or kOutside
};

struct Scene1Frame {
    const char* moment; // the phase, or the cue the frame is the first past
    ShownMoment at;
    float meshFogEnd;   // kNone: no mesh
    float pictureAlpha; // kNone: no picture
    CubeAt cubes[8];
};

// rotX, rotY, rotZ after the ticks, about x, y and z in that order.
std::string Turns(int ticks)
{
    return Rotate(TickedFloat(0.0f, 0.2f, ticks), 1, 0, 0) + " " + Rotate(TickedFloat(0.0f, -0.25f, ticks), 0, 1, 0) +
           " " + Rotate(TickedFloat(0.0f, 0.15f, ticks), 0, 0, 1);
}

ExpectedPrimitive MeshRow(int ticks, float fogEnd)
{
    const float rotX = TickedFloat(0.0f, 0.2f, ticks), rotZ = TickedFloat(0.0f, 0.15f, ticks);
    const float meshZ = std::min(TickedFloat(-30.0f, 0.01f, ticks), -14.0f);
    const std::string place = Translate(static_cast<float>(7.5 * std::sin(rotX / 40.0) - 9.0),
                                        static_cast<float>(5.0 * std::sin(rotZ / 40.0)), meshZ);
    return {{"wireframe mesh", "g_listAse2", GL_LINE, true, GL_ONE, GL_ZERO, true, true, GL_LINEAR, 0.0f, fogEnd,
             0.55f, 5.0f, "g_texSmall[0]", Ub(20, 104, 146), place + " " + Turns(ticks)},
            {}};
}

ExpectedPrimitive PictureRow(float alpha)
{
    return {{"picture", "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true, GL_LINEAR,
             0.0f, 15.0f, 0.55f, 5.0f, "g_texScene1", GlColour{1, 1, 1, alpha}, Translate(6.5f, -2.2f, -3.5f)},
            PictureQuadCorners(2.0f)};
}

// (5 - y) x 40 above the centre line, (5 + y) x 40 below, truncated toward zero; outside
// the band the value is negative and the byte keeps it modulo 256.
int CubeAlpha(float y)
{
    const float alpha = y > 0.0f ? (5.0f - y) * 40.0f : (5.0f + y) * 40.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(alpha));
}

ExpectedPrimitive CubeRow(int i, int ticks, const CubeAt& cube)
{
    std::string transform = Translate(3, cube.y, -3) + " " + Turns(ticks) + " " + Scale(0.06f, 0.06f, 0.06f);
    if (cube.pulseTicks != kOutside) {
        const float pulse = TickedFloat(0.0f, 0.02f, cube.pulseTicks);
        const float s = static_cast<float>(1.5 * std::sin(pulse / 1.5) + 3.0);
        transform += " " + Scale(s, s, s);
    }
    return {{"cube " + std::to_string(i), "g_listCube", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false,
             true, GL_LINEAR, 0.0f, 25.0f, 0.55f, 5.0f, "g_texSmall[1]", Ub(230, 140, 200, CubeAlpha(cube.y)),
             transform},
            {}};
}

std::vector<ExpectedPrimitive> RowsOf(const Scene1Frame& frame)
{
    std::vector<ExpectedPrimitive> rows;
    if (!std::isnan(frame.meshFogEnd))
        rows.push_back(MeshRow(frame.at.ticks, frame.meshFogEnd));
    if (!std::isnan(frame.pictureAlpha))
        rows.push_back(PictureRow(frame.pictureAlpha));
    for (int i = 0; i < 8; ++i)
        rows.push_back(CubeRow(i, frame.at.ticks, frame.cubes[i]));
    return rows;
}

std::string MomentText(const Scene1Frame& frame, size_t present)
{
    return "scene 1, " + std::string(frame.moment) + ", frame " + std::to_string(present) + " (" +
           std::to_string(frame.at.ticks) + " ticks, music " + std::to_string(frame.at.musicPos) + ")";
}

std::vector<SceneMoment> ScriptOf(const std::vector<Scene1Frame>& frames, std::vector<ShownMoment> after = {})
{
    std::vector<ShownMoment> shown;
    for (const Scene1Frame& frame : frames)
        shown.push_back(frame.at);
    shown.insert(shown.end(), after.begin(), after.end());
    return Scene1Script(shown);
}

void ExpectFramesMatch(const RecordedScene& run, const std::vector<Scene1Frame>& frames)
{
    ASSERT_GE(run.frames.size(), frames.size() + kSetUpPresents);
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t present = i + kSetUpPresents;
        EXPECT_TRUE(DrawsMatchTable(run.frames[present].gl.draws, RowsOf(frames[i]), MomentText(frames[i], present)));
        for (const GlDraw& draw : run.frames[present].gl.draws) {
            EXPECT_TRUE(draw.state.fog && draw.state.texture2d && !draw.state.cullFace) << MomentText(frames[i], present);
            EXPECT_EQ(std::vector<float>(draw.state.fogColour, draw.state.fogColour + 4),
                      (std::vector<float>{1, 1, 1, 1}))
                << MomentText(frames[i], present);
        }
    }
}

// Phases 0 to 3 as the show reaches them. Cube i enters the band in the first frame that
// finds it below 5; from then on its pulse counts the ticks since that frame. Below -5 it
// wraps to exactly 5 at drawing time, outside the band, and enters again after a tick.
const std::vector<Scene1Frame>& FirstPhases()
{
    static const std::vector<Scene1Frame> frames = {
        {"phase 0, first frame", {0, 0}, 15.0f, kNone,
         {{8.0f, kOutside}, {9.25f, kOutside}, {10.5f, kOutside}, {11.75f, kOutside},
          {13.0f, kOutside}, {14.25f, kOutside}, {15.5f, kOutside}, {16.75f, kOutside}}},
        {"phase 0, no tick yet", {0, 0}, 15.0f, kNone,
         {{8.0f, kOutside}, {9.25f, kOutside}, {10.5f, kOutside}, {11.75f, kOutside},
          {13.0f, kOutside}, {14.25f, kOutside}, {15.5f, kOutside}, {16.75f, kOutside}}},
        {"phase 0, cube 0 enters", {400, 0}, 15.0f, kNone,
         {{Fall(8.0f, 400), 0}, {Fall(9.25f, 400), kOutside}, {Fall(10.5f, 400), kOutside},
          {Fall(11.75f, 400), kOutside}, {Fall(13.0f, 400), kOutside}, {Fall(14.25f, 400), kOutside},
          {Fall(15.5f, 400), kOutside}, {Fall(16.75f, 400), kOutside}}},
        {"phase 0", {600, 0}, 15.0f, kNone,
         {{Fall(8.0f, 600), 200}, {Fall(9.25f, 600), 0}, {Fall(10.5f, 600), kOutside},
          {Fall(11.75f, 600), kOutside}, {Fall(13.0f, 600), kOutside}, {Fall(14.25f, 600), kOutside},
          {Fall(15.5f, 600), kOutside}, {Fall(16.75f, 600), kOutside}}},
        {"past 60: phase 1, picture at 0", {600, 61}, 15.0f, 0.0f,
         {{Fall(8.0f, 600), 200}, {Fall(9.25f, 600), 0}, {Fall(10.5f, 600), kOutside},
          {Fall(11.75f, 600), kOutside}, {Fall(13.0f, 600), kOutside}, {Fall(14.25f, 600), kOutside},
          {Fall(15.5f, 600), kOutside}, {Fall(16.75f, 600), kOutside}}},
        {"phase 1, picture fading in", {777, 61}, 15.0f, TickedFloat(0.0f, 0.001f, 177),
         {{Fall(8.0f, 777), 377}, {Fall(9.25f, 777), 177}, {Fall(10.5f, 777), 0},
          {Fall(11.75f, 777), kOutside}, {Fall(13.0f, 777), kOutside}, {Fall(14.25f, 777), kOutside},
          {Fall(15.5f, 777), kOutside}, {Fall(16.75f, 777), kOutside}}},
        {"past 310: phase 2, picture at 1", {777, 311}, 15.0f, 1.0f,
         {{Fall(8.0f, 777), 377}, {Fall(9.25f, 777), 177}, {Fall(10.5f, 777), 0},
          {Fall(11.75f, 777), kOutside}, {Fall(13.0f, 777), kOutside}, {Fall(14.25f, 777), kOutside},
          {Fall(15.5f, 777), kOutside}, {Fall(16.75f, 777), kOutside}}},
        {"phase 2, picture fading out", {1020, 311}, 15.0f, TickedFloat(1.0f, -0.001f, 243),
         {{Fall(8.0f, 1020), 620}, {Fall(9.25f, 1020), 420}, {Fall(10.5f, 1020), 243},
          {Fall(11.75f, 1020), 0}, {Fall(13.0f, 1020), 0}, {Fall(14.25f, 1020), kOutside},
          {Fall(15.5f, 1020), kOutside}, {Fall(16.75f, 1020), kOutside}}},
        {"picture alpha below 0: drawn a last time, cubes 0 to 2 wrap", {2021, 311}, 15.0f,
         TickedFloat(1.0f, -0.001f, 1244),
         {{5.0f, kOutside}, {5.0f, kOutside}, {5.0f, kOutside}, {Fall(11.75f, 2021), 1001},
          {Fall(13.0f, 2021), 1001}, {Fall(14.25f, 2021), 0}, {Fall(15.5f, 2021), 0}, {Fall(16.75f, 2021), 0}}},
        {"phase 3, picture gone, cube 3 wraps", {2100, 311}, 15.0f, kNone,
         {{Fall(5.0f, 79), 0}, {Fall(5.0f, 79), 0}, {Fall(5.0f, 79), 0}, {5.0f, kOutside},
          {Fall(13.0f, 2100), 1080}, {Fall(14.25f, 2100), 79}, {Fall(15.5f, 2100), 79},
          {Fall(16.75f, 2100), 79}}},
    };
    return frames;
}

// Phases 1 and 2 in one frame, the picture cut off at 500, then phases 4 to 6: the cubes
// fall away without wrapping and the fog closes on the mesh.
const std::vector<Scene1Frame>& LastPhases()
{
    static const std::vector<Scene1Frame> frames = {
        {"past 60 and 310 at once: phase 2, picture at 1", {0, 320}, 15.0f, 1.0f,
         {{8.0f, kOutside}, {9.25f, kOutside}, {10.5f, kOutside}, {11.75f, kOutside},
          {13.0f, kOutside}, {14.25f, kOutside}, {15.5f, kOutside}, {16.75f, kOutside}}},
        {"phase 2, no tick yet", {0, 320}, 15.0f, 1.0f,
         {{8.0f, kOutside}, {9.25f, kOutside}, {10.5f, kOutside}, {11.75f, kOutside},
          {13.0f, kOutside}, {14.25f, kOutside}, {15.5f, kOutside}, {16.75f, kOutside}}},
        {"phase 2, picture fading out", {500, 320}, 15.0f, TickedFloat(1.0f, -0.001f, 500),
         {{Fall(8.0f, 500), 0}, {Fall(9.25f, 500), kOutside}, {Fall(10.5f, 500), kOutside},
          {Fall(11.75f, 500), kOutside}, {Fall(13.0f, 500), kOutside}, {Fall(14.25f, 500), kOutside},
          {Fall(15.5f, 500), kOutside}, {Fall(16.75f, 500), kOutside}}},
        {"past 500: phase 4, picture cut off", {500, 501}, 15.0f, kNone,
         {{Fall(8.0f, 500), 0}, {Fall(9.25f, 500), kOutside}, {Fall(10.5f, 500), kOutside},
          {Fall(11.75f, 500), kOutside}, {Fall(13.0f, 500), kOutside}, {Fall(14.25f, 500), kOutside},
          {Fall(15.5f, 500), kOutside}, {Fall(16.75f, 500), kOutside}}},
        {"phase 4, all cubes in the band", {1500, 501}, 15.0f, kNone,
         {{Fall(8.0f, 1500), 1000}, {Fall(9.25f, 1500), 0}, {Fall(10.5f, 1500), 0}, {Fall(11.75f, 1500), 0},
          {Fall(13.0f, 1500), 0}, {Fall(14.25f, 1500), 0}, {Fall(15.5f, 1500), 0}, {Fall(16.75f, 1500), 0}}},
        {"phase 4, cubes 0 to 2 fallen out", {2000, 501}, 15.0f, kNone,
         {{Fall(8.0f, 2000), kOutside}, {Fall(9.25f, 2000), kOutside}, {Fall(10.5f, 2000), kOutside},
          {Fall(11.75f, 2000), 500}, {Fall(13.0f, 2000), 500}, {Fall(14.25f, 2000), 500},
          {Fall(15.5f, 2000), 500}, {Fall(16.75f, 2000), 500}}},
        {"past 650: phase 5, fog end not yet moved", {2000, 651}, 15.0f, kNone,
         {{Fall(8.0f, 2000), kOutside}, {Fall(9.25f, 2000), kOutside}, {Fall(10.5f, 2000), kOutside},
          {Fall(11.75f, 2000), 500}, {Fall(13.0f, 2000), 500}, {Fall(14.25f, 2000), 500},
          {Fall(15.5f, 2000), 500}, {Fall(16.75f, 2000), 500}}},
        {"phase 5, fog closing", {2200, 651}, TickedFloat(15.0f, -0.04f, 200), kNone,
         {{Fall(8.0f, 2200), kOutside}, {Fall(9.25f, 2200), kOutside}, {Fall(10.5f, 2200), kOutside},
          {Fall(11.75f, 2200), kOutside}, {Fall(13.0f, 2200), 700}, {Fall(14.25f, 2200), 700},
          {Fall(15.5f, 2200), 700}, {Fall(16.75f, 2200), 700}}},
        {"fog end below 0.1: mesh drawn a last time", {2373, 651}, TickedFloat(15.0f, -0.04f, 373), kNone,
         {{Fall(8.0f, 2373), kOutside}, {Fall(9.25f, 2373), kOutside}, {Fall(10.5f, 2373), kOutside},
          {Fall(11.75f, 2373), kOutside}, {Fall(13.0f, 2373), kOutside}, {Fall(14.25f, 2373), 873},
          {Fall(15.5f, 2373), 873}, {Fall(16.75f, 2373), 873}}},
        {"phase 6, cubes only", {2400, 651}, kNone, kNone,
         {{Fall(8.0f, 2400), kOutside}, {Fall(9.25f, 2400), kOutside}, {Fall(10.5f, 2400), kOutside},
          {Fall(11.75f, 2400), kOutside}, {Fall(13.0f, 2400), kOutside}, {Fall(14.25f, 2400), 900},
          {Fall(15.5f, 2400), 900}, {Fall(16.75f, 2400), 900}}},
    };
    return frames;
}

TEST_F(Scene1Test, EveryObjectOfPhases0To3IsDrawnAsTheTableSays)
{
    const RecordedScene run = RecordScene(1, ScriptOf(FirstPhases()));
    ASSERT_TRUE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), FirstPhases().size() + kSetUpPresents);
    ExpectFramesMatch(run, FirstPhases());
}

TEST_F(Scene1Test, EveryObjectOfPhases4To6IsDrawnAsTheTableSaysThenPast705TheSceneEnds)
{
    const RecordedScene run = RecordScene(1, ScriptOf(LastPhases(), {{2400, 706}}));
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), LastPhases().size() + kSetUpPresents); // the end frame is not drawn
    ExpectFramesMatch(run, LastPhases());
    EXPECT_TRUE(run.afterLast.calls.empty());
}

// --- The calls themselves ------------------------------------------------------------------------

// A call as the order test reads it: CallOutline, and the cubes' colour by name alone
// (the tables hold its alpha).
std::vector<std::string> OrderTexts(const std::vector<GlCall>& calls)
{
    std::vector<std::string> texts;
    for (const GlCall& call : calls)
        texts.push_back(std::string(call.name) == "glColor4ub" ? "glColor4ub" : CallOutline(call));
    return texts;
}

std::vector<std::string> CallTexts(const std::vector<GlCall>& calls)
{
    std::vector<std::string> texts;
    for (const GlCall& call : calls)
        texts.push_back(FormatGlCall(call));
    return texts;
}

TEST_F(Scene1Test, SetUpMakesItsCallsInOrderAndPresentsABlankBand)
{
    const RecordedScene run = RecordScene(1, {{0, 0}, {0, 0}});
    ASSERT_EQ(run.frames.size(), 2u);
    const std::vector<std::string> setUp = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)",
        "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)",
        "glFogf(GL_FOG_START, 0)",
        "glFogf(GL_FOG_END, 15)",
        "glEnable(GL_FOG)",
        "glEnable(GL_BLEND)",
        "glLineWidth(5)",
        "glClear(GL_COLOR_BUFFER_BIT)",
    };
    EXPECT_EQ(CallTexts(run.frames[0].gl.calls), setUp);
    EXPECT_TRUE(run.frames[0].gl.draws.empty());

    // The first loop frame: the mesh at z = -30 and every cube above the band.
    const std::vector<GlDraw>& first = run.frames[1].gl.draws;
    const std::vector<const GlDraw*> mesh = DrawsOf(first, "g_listAse2");
    ASSERT_EQ(mesh.size(), 1u);
    EXPECT_EQ(TransformText(mesh[0]->transform).rfind(Translate(-9, 0, -30), 0), 0u);
    EXPECT_TRUE(DrawsOf(first, "GL_QUADS").empty());
    const std::vector<const GlDraw*> cubes = DrawsOf(first, "g_listCube");
    ASSERT_EQ(cubes.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cubes[i]->transform.at(0).FloatArg(1), i * 1.25f + 8.0f);
        EXPECT_EQ(cubes[i]->transform.size(), 5u); // no pulse scale
    }
    std::vector<std::string> binds;
    for (const GlCall& call : run.frames[1].gl.calls) {
        if (std::string(call.name) == "glBindTexture")
            binds.push_back(CallOutline(call));
    }
    EXPECT_EQ(binds, (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
                                               "glBindTexture(GL_TEXTURE_2D, g_texSmall[1])"}));
}

TEST_F(Scene1Test, EachFrameMakesItsCallsInOrder)
{
    // Phase 1 with cube 0 and 1 pulsing and cube 2 just entered: every optional step drawn.
    const RecordedScene run = RecordScene(1, Scene1Script({{0, 61}, {0, 61}, {400, 61}, {600, 61}, {777, 61}}));
    ASSERT_EQ(run.frames.size(), 6u);
    std::vector<std::string> expected = {
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glFogf(GL_FOG_END)",
        "glBlendFunc(GL_ONE, GL_ZERO)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)",
        "glLoadIdentity()",
        "glTranslatef", "glRotatef", "glRotatef", "glRotatef",
        "glColor3ub(20, 104, 146)",
        "glCallList(g_listAse2)",
        "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
        "glLoadIdentity()",
        "glTranslatef",
        "glBindTexture(GL_TEXTURE_2D, g_texScene1)",
        "glColor4f",
        "glBegin(GL_QUADS)",
        "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f",
        "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f",
        "glEnd()",
        "glDisable(GL_DEPTH_TEST)",
        "glFogf(GL_FOG_END)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[1])",
    };
    for (int i = 0; i < 8; ++i) {
        expected.insert(expected.end(), {"glLoadIdentity()", "glTranslatef", "glRotatef", "glRotatef",
                                         "glRotatef", "glScalef"});
        if (i < 3)
            expected.push_back("glScalef"); // the pulse, inside the band
        expected.insert(expected.end(), {"glColor4ub", "glCallList(g_listCube)"});
    }
    expected.push_back("glEnable(GL_DEPTH_TEST)");
    const std::vector<std::string> got = OrderTexts(run.frames[5].gl.calls);
    for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "scene 1, phase 1 at 777 ticks, call " << i;
    EXPECT_EQ(got.size(), expected.size());
}

// --- Cues, fades, cubes and fog ---------------------------------------------------------------------

// One cube as drawn: its height, its pulse scale (0 when not pulsing) and alpha byte.
struct CubeDraw {
    float y;
    float pulse;
    int alpha;
};

std::vector<CubeDraw> CubesOf(const RecordedSceneFrame& frame)
{
    std::vector<CubeDraw> cubes;
    for (const GlDraw* draw : DrawsOf(frame.gl.draws, "g_listCube")) {
        const float pulse = draw->transform.size() > 5 ? draw->transform[5].FloatArg(0) : 0.0f;
        cubes.push_back({draw->transform.at(0).FloatArg(1), pulse,
                         static_cast<int>(std::lround(draw->state.colour.a * 255.0f))});
    }
    return cubes;
}

bool MeshDrawn(const RecordedSceneFrame& frame)
{
    return !DrawsOf(frame.gl.draws, "g_listAse2").empty();
}

// The alpha of the picture quad, or NAN when it is not drawn.
double PictureAlpha(const RecordedSceneFrame& frame)
{
    const std::vector<const GlDraw*> quads = DrawsOf(frame.gl.draws, "GL_QUADS");
    if (quads.empty())
        return NAN;
    return quads.size() == 1 ? quads[0]->state.colour.a : -100.0;
}

// The fog end the frame sets first: the mesh's, or the cubes' once the mesh is gone.
double FirstFogEnd(const RecordedSceneFrame& frame)
{
    for (const GlCall& call : frame.gl.calls) {
        if (std::string(call.name) == "glFogf" && call.Number(0) == GL_FOG_END)
            return call.Number(1);
    }
    return NAN;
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

struct PhaseRow {
    uint32_t musicPos;
    double pictureAlpha; // NAN: no picture
    bool cubesWrap;
    bool fogCloses; // phase 5: 2000 ticks on, the mesh is drawn a last time deep in the fog
};

// Names the row by its music position in gtest's messages.
void PrintTo(const PhaseRow& row, std::ostream* out)
{
    *out << "music " << row.musicPos;
}

class Scene1PhaseTest : public Scene1Test, public ::testing::WithParamInterface<PhaseRow> {};

// The first loop frame at the position, then the frame that shows 2000 ticks later
// (cube 0 has fallen to -8). A frame shows the ticks counted before the previous one.
TEST_P(Scene1PhaseTest, FirstFrameAtPosition)
{
    const PhaseRow row = GetParam();
    const uint32_t pos = row.musicPos;
    const RecordedScene run = RecordScene(1, {{0, pos}, {0, pos}, {20000, pos}, {20000, pos}});
    ASSERT_EQ(run.frames.size(), 4u);
    const RecordedSceneFrame& first = run.frames[1];
    const std::string moment = "scene 1, first frame at music " + std::to_string(pos);
    if (std::isnan(row.pictureAlpha))
        EXPECT_TRUE(std::isnan(PictureAlpha(first))) << moment;
    else
        EXPECT_EQ(PictureAlpha(first), row.pictureAlpha) << moment;
    EXPECT_TRUE(MeshDrawn(first)) << moment;
    EXPECT_EQ(FirstFogEnd(first), 15.0) << moment;
    const std::vector<CubeDraw> later = CubesOf(run.frames[3]);
    ASSERT_EQ(later.size(), 8u);
    if (row.cubesWrap)
        EXPECT_EQ(later[0].y, 5.0f) << moment << ", 2000 ticks on";
    else
        EXPECT_EQ(later[0].y, Fall(8.0f, 2000)) << moment << ", 2000 ticks on";
    EXPECT_EQ(FirstFogEnd(run.frames[3]), row.fogCloses ? TickedFloat(15.0f, -0.04f, 2000) : 15.0f)
        << moment << ", 2000 ticks on";
}

struct PositionName {
    std::string operator()(const ::testing::TestParamInfo<PhaseRow>& info) const
    {
        return "pos" + std::to_string(info.param.musicPos);
    }
};

INSTANTIATE_TEST_SUITE_P(Cues, Scene1PhaseTest,
                         ::testing::Values(PhaseRow{0, NAN, true, false},    // phase 0
                                           PhaseRow{60, NAN, true, false},   // not yet past 60
                                           PhaseRow{61, 0.0, true, false},   // phase 1, fading in from 0
                                           PhaseRow{310, 0.0, true, false},  // not yet past 310
                                           PhaseRow{311, 1.0, true, false},  // 1 and 2 in one frame
                                           PhaseRow{320, 1.0, true, false},
                                           PhaseRow{500, 1.0, true, false},  // not yet past 500
                                           PhaseRow{501, NAN, false, false}, // 1, 2 and 4 in one frame
                                           PhaseRow{650, NAN, false, false}, // not yet past 650
                                           PhaseRow{651, NAN, false, true},  // on to 5
                                           PhaseRow{705, NAN, false, true}),
                         PositionName());

TEST_F(Scene1Test, EndCueReturnsOneWithoutDrawingAfterTheBlankBand)
{
    const RecordedScene run = RecordScene(1, {{0, 706}, {0, 706}});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.frames.size(), 1u); // the set-up's blank band only
    EXPECT_TRUE(run.afterLast.calls.empty());
    EXPECT_EQ(run.endState.fogEnd, 15.0f);
}

TEST_F(Scene1Test, PictureFadesInThenOutThenIsGone)
{
    const float in = TickedFloat(0.0f, 0.001f, 500);
    const float out = TickedFloat(1.0f, -0.001f, 1001);
    ASSERT_LT(out, 0.0f);
    const RecordedScene run = RecordScene(1, {{0, 61},
                                              {0, 61},
                                              {5000, 61},
                                              {5000, 61},
                                              {5000, 311},
                                              {15010, 311},
                                              {15010, 311},
                                              {15010, 311}});
    ASSERT_EQ(run.frames.size(), 8u);
    EXPECT_EQ(PictureAlpha(run.frames[1]), 0.0);
    EXPECT_EQ(PictureAlpha(run.frames[3]), in);
    const std::vector<const GlDraw*> picture = DrawsOf(run.frames[3].gl.draws, "GL_QUADS");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(TransformText(picture[0]->transform), Translate(6.5f, -2.2f, -3.5f));
    EXPECT_EQ(TextureGlobal(picture[0]->state.boundTexture), "g_texScene1");
    EXPECT_EQ(PictureAlpha(run.frames[4]), 1.0);
    EXPECT_EQ(PictureAlpha(run.frames[5]), 1.0);
    EXPECT_EQ(PictureAlpha(run.frames[6]), out); // still drawn as it turns negative
    EXPECT_TRUE(std::isnan(PictureAlpha(run.frames[7])));
    EXPECT_TRUE(MeshDrawn(run.frames[7]));
}

TEST_F(Scene1Test, PictureIsCutOffAtOnceAt500)
{
    const RecordedScene run = RecordScene(1, {{0, 320}, {0, 320}, {100, 501}});
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(PictureAlpha(run.frames[1]), 1.0);
    EXPECT_TRUE(std::isnan(PictureAlpha(run.frames[2])));
}

TEST_F(Scene1Test, CubeEntersTheBandThenWrapsToExactlyFive)
{
    const int entry = FirstTickWithCubeBelow(8.0f, 5.0f);
    const int wrap = FirstTickWithCubeBelow(8.0f, -5.0f);
    ASSERT_EQ(entry, 376);
    // The clock starts at tick 1; each frame shows the ticks counted up to the frame
    // before it, so the frame after at(n) shows n ticks.
    const auto at = [](int ticks) { return SceneMoment{uint32_t(ticks + 1) * 10, 0}; };
    const RecordedScene run = RecordScene(1, {at(0), at(0), at(entry - 1), at(entry), at(wrap),
                                              at(wrap + 1), at(wrap + 2), at(wrap + 2)});
    ASSERT_EQ(run.frames.size(), 8u);
    const CubeDraw above = CubesOf(run.frames[3])[0];
    EXPECT_GE(above.y, 5.0f);
    EXPECT_EQ(above.pulse, 0.0f);
    const CubeDraw entered = CubesOf(run.frames[4])[0];
    EXPECT_LT(entered.y, 5.0f);
    EXPECT_EQ(entered.pulse, 3.0f); // the pulse starts at scale 3 (times 0.06)
    EXPECT_EQ(entered.alpha, 0);    // (5 - 4.992) x 40 truncates to 0

    const CubeDraw wrapped = CubesOf(run.frames[5])[0];
    EXPECT_EQ(wrapped.y, 5.0f);
    EXPECT_EQ(wrapped.pulse, 0.0f); // outside the band: flag cleared, no pulse
    EXPECT_EQ(wrapped.alpha, 0);
    const CubeDraw back = CubesOf(run.frames[6])[0];
    EXPECT_EQ(back.y, 5.0f - 0.008f);
    EXPECT_EQ(back.pulse, 3.0f); // the pulse restarts at 0
    const CubeDraw pulsing = CubesOf(run.frames[7])[0];
    EXPECT_EQ(pulsing.pulse, static_cast<float>(1.5 * std::sin(0.02f / 1.5) + 3.0));
}

TEST_F(Scene1Test, CubeAlphaPeaksAtTheCentreLine)
{
    // Cube 0 at y near 0 after 1000 ticks: (5 - y) x 40 close to 200.
    const RecordedScene run = RecordScene(1, {{0, 0}, {0, 0}, {10000, 0}, {10000, 0}});
    const CubeDraw centre = CubesOf(run.frames[3])[0];
    const float y = Fall(8.0f, 1000);
    EXPECT_EQ(centre.y, y);
    EXPECT_EQ(centre.alpha, static_cast<int>(y > 0.0f ? (5.0f - y) * 40.0f : (5.0f + y) * 40.0f));
    EXPECT_GE(centre.alpha, 198);
}

TEST_F(Scene1Test, MeshDriftsOnTheSineAndStopsAtMinus14)
{
    const RecordedScene run =
        RecordScene(1, {{0, 0}, {0, 0}, {12340, 0}, {12340, 0}, {17000, 0}, {17000, 0}});
    ASSERT_EQ(run.frames.size(), 6u);
    const float rotX = TickedFloat(0.0f, 0.2f, 1234), rotZ = TickedFloat(0.0f, 0.15f, 1234);
    const std::vector<const GlDraw*> moved = DrawsOf(run.frames[3].gl.draws, "g_listAse2");
    ASSERT_EQ(moved.size(), 1u);
    const GlCall& place = moved[0]->transform.at(0);
    EXPECT_EQ(place.FloatArg(0), static_cast<float>(7.5 * std::sin(rotX / 40.0) - 9.0));
    EXPECT_EQ(place.FloatArg(1), static_cast<float>(5.0 * std::sin(rotZ / 40.0)));
    EXPECT_EQ(place.FloatArg(2), TickedFloat(-30.0f, 0.01f, 1234));
    const std::vector<const GlDraw*> held = DrawsOf(run.frames[5].gl.draws, "g_listAse2");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->transform.at(0).FloatArg(2), -14.0f);
}

TEST_F(Scene1Test, CubesFallAwayFromPhase4On)
{
    const RecordedScene run = RecordScene(1, {{0, 501}, {0, 501}, {40000, 501}, {40000, 501}});
    const std::vector<CubeDraw> cubes = CubesOf(run.frames[3]);
    ASSERT_EQ(cubes.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cubes[i].y, Fall(kCubeStart[i], 4000)) << "scene 1, phase 4 at 4000 ticks, cube " << i;
}

TEST_F(Scene1Test, FogClosesOnTheMeshInPhase5UntilItIsGone)
{
    // 15 - 372 x 0.04 is still above 0.1; one tick more and the mesh is drawn a last time.
    ASSERT_GE(TickedFloat(15.0f, -0.04f, 372), 0.1f);
    ASSERT_LT(TickedFloat(15.0f, -0.04f, 373), 0.1f);
    const RecordedScene run = RecordScene(1, {{0, 501},
                                              {0, 501},
                                              {0, 651},
                                              {3720, 651},
                                              {3730, 651},
                                              {3730, 651},
                                              {3730, 651}});
    ASSERT_EQ(run.frames.size(), 7u);
    EXPECT_EQ(FirstFogEnd(run.frames[2]), 15.0);
    EXPECT_EQ(FirstFogEnd(run.frames[4]), TickedFloat(15.0f, -0.04f, 372));
    EXPECT_TRUE(MeshDrawn(run.frames[5]));
    EXPECT_EQ(FirstFogEnd(run.frames[5]), TickedFloat(15.0f, -0.04f, 373));
    EXPECT_FALSE(MeshDrawn(run.frames[6]));
    EXPECT_EQ(CubesOf(run.frames[6]).size(), 8u);
    EXPECT_EQ(FirstFogEnd(run.frames[6]), 25.0); // only the cube pass sets it now
}

TEST_F(Scene1Test, LeavesFogBlendAndCubeTextureForScene2)
{
    const RecordedScene run = RecordScene(1, {{0, 0}, {0, 0}, {100, 706}});
    EXPECT_EQ(run.result, 1);
    const GlDrawState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(state.fogStart, 0.0f);
    EXPECT_EQ(state.fogEnd, 25.0f);
    EXPECT_EQ(std::vector<float>(state.fogColour, state.fogColour + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(state.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.lineWidth, 5.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(TextureGlobal(state.boundTexture), "g_texSmall[1]");
    // Start-up's projection, untouched.
    EXPECT_EQ(state.projection.fovy, 100.0);
    EXPECT_EQ(state.projection.zNear, static_cast<double>(0.1f));
    const std::vector<float> expected = PerspectiveMatrix(100.0, 2.0, 0.1f, 100.0);
    const float* projection = GlCurrentMatrix(GL_PROJECTION);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}

} // namespace
