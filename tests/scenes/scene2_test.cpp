// Scene 2 under the GL recorder alone, after scene 1 as in the show: every object of every
// phase held against a table frame by frame (state, transform, corners), the calls of a
// frame in order, the set-up, the cues and their one-frame cascades, the picture chain's
// one step per frame, the clamps at drawing time, the tower's layers, and the GL state left
// for scene 3.
#include "scene_record.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Scene 1 runs first and draws one frame, so scene 2 finds the state it leaves.
class Scene2Test : public HeadlessShowTest {
protected:
    // The base fixture is set up first, since scene 1 is recorded with it. A failed ASSERT here
    // ends SetUp, and gtest then skips the test body, so scene 2 is not judged on a wrong starting
    // state.
    void SetUp() override
    {
        HeadlessShowTest::SetUp();
        ASSERT_EQ(RecordScene(1, {{0, 0}, {0, 0}, {0, 706}}).result, 1);
    }
};

// NaN marks a frame without a tower. It compares unequal to everything, itself included, so it has
// to be tested with std::isnan and not with ==.
const float kNone = std::numeric_limits<float>::quiet_NaN();
// The z of the first picture and of the chain's pictures. It stays a float because QuadAt compares
// it exactly with the recorded argument.
constexpr float kDepth = -2.41f;

// Degrees per tick of each tower layer, from the bottom.
constexpr float kLayerSpinRate[15] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f, 0.2f, 0.3f,
                                      0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.1f};

// One textured quad, moved to (x, y, kDepth). The texture is written as the name of its global,
// the form TextureGlobal gives back for a bound texture.
struct Picture {
    const char* texture;
    float x, y;
};

// The first picture (entry 0) and the pictures of chain groups 1 to 5, in drawing order.
const std::vector<Picture> kGroups[6] = {
    {{"g_texSet2[0]", -1.02f, 0.0f}},
    {{"g_texSet2[1]", -0.14f, 0.4f}},
    {{"g_texSet2[2]", -1.12f, 0.08f}, {"g_texSet2[3]", 0.28f, 0.094f}},
    {{"g_texSet2[4]", 0.67f, -0.15f}},
    {{"g_texSet2[5]", -0.3f, -0.4f}},
    {{"g_texSet2[6]", -0.1f, -0.73f}, {"g_texSet2[7]", 1.3f, -0.7f}},
};

// --- One frame as the table writes it ---------------------------------------------------------

struct GroupShown {
    // Index into kGroups, from 1 to 5. Entry 0, the first picture, has its own alpha in
    // Scene2Frame and does not belong in the chain.
    int group;
    float alpha;
};

// What one drawn frame shows, after clamping. The ticks in the moment count from the start of the
// scene, while the alphas and the fog end count from the cue or chain step that last set them.
struct Scene2Frame {
    const char* moment; // the phase, or the cue or chain step the frame is the first past
    ShownMoment at;
    float towerFogEnd; // kNone: no tower
    float shadeAlpha;
    float firstAlpha;
    std::vector<GroupShown> chain;
};

float WaveTime(int ticks)
{
    return TickedFloat(0.0f, 0.4f, ticks);
}

// The expected draw of one tower layer. Blending is on, but GL_ONE with GL_ZERO simply replaces
// what is there, so the tower is opaque and depth-tested and dissolves through its fog end alone.
ExpectedPrimitive LayerRow(int i, int ticks, float fogEnd)
{
    // The width swings between 0.05 and 0.85, so it never reaches zero or turns negative.
    // Neighbouring layers are 0.25 radians apart, which makes the wave travel up the tower; layer
    // 0 at 0 ticks has width 0.45. The sum is done in double and rounded to float once, because
    // the transform is compared as text.
    const double wave = std::sin((25.0 * i + WaveTime(ticks)) / 100.0) / 2.5 + 0.45;
    const float s = static_cast<float>(wave);
    // Layers are stacked 0.6 apart, from y = -4 for layer 0 to 4.4 for layer 14. The order of the
    // three calls is part of the expectation.
    const std::string transform = Translate(5.0f, static_cast<float>(i * 0.6 - 4.0), -10.0f) + " " +
                                  Scale(s, 1.3f, s) + " " + Rotate(TickedFloat(0.0f, kLayerSpinRate[i], ticks), 0, 1, 0);
    return {{"tower layer " + std::to_string(i), "g_listAse4", GL_FILL, true, GL_ONE, GL_ZERO, true, true, GL_LINEAR,
             0.0f, fogEnd, 0.55f, 5.0f, "g_texSmall[0]", Ub(152, 68, 186), transform},
            {}};
}

// The expected draw of the dark quad over the tower. It is drawn with the depth test off and with
// a fog end of 17, whatever fog end the tower had.
ExpectedPrimitive ShadeRow(int ticks, float alpha)
{
    // One angle, at most 20 degrees either way, serves both the x and the y rotation. After 157
    // ticks it is sin(62.8 / 50) x 20, about 19 degrees. The turn about z is separate and grows
    // steadily by 0.2 degrees per tick.
    const float rock = static_cast<float>(std::sin(WaveTime(ticks) / 50.0) * 20.0);
    const std::string transform = Translate(-6.0f, 3.0f, -9.0f) + " " + Rotate(rock, 1, 0, 0) + " " +
                                  Rotate(rock, 0, 1, 0) + " " + Rotate(TickedFloat(0.0f, 0.2f, ticks), 0, 0, 1);
    return {{"shade", "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, GL_LINEAR, 0.0f,
             17.0f, 0.55f, 5.0f, "g_texShared", GlColour{0, 0, 0, alpha}, transform},
            PictureQuadCorners(12.0f)};
}

// The expected draw of a picture: a white quad whose alpha does all the fading. It has no rotation
// or scale, so its transform is the single translation that QuadAt later searches for.
ExpectedPrimitive PictureRow(const std::string& object, const Picture& picture, float alpha)
{
    return {{object, "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, GL_LINEAR, 0.0f,
             17.0f, 0.55f, 5.0f, picture.texture, GlColour{1, 1, 1, alpha}, Translate(picture.x, picture.y, kDepth)},
            PictureQuadCorners(1.0f)};
}

// Builds the rows in the order the scene draws them: tower, shade, first picture, then the chain.
// The order matters because the quads are blended without a depth test. With groups 1 and 2
// showing beside the tower this gives 15 + 1 + 1 + 1 + 2 = 20 rows.
std::vector<ExpectedPrimitive> RowsOf(const Scene2Frame& frame)
{
    std::vector<ExpectedPrimitive> rows;
    if (!std::isnan(frame.towerFogEnd)) {
        for (int i = 0; i < 15; ++i)
            rows.push_back(LayerRow(i, frame.at.ticks, frame.towerFogEnd));
    }
    rows.push_back(ShadeRow(frame.at.ticks, frame.shadeAlpha));
    rows.push_back(PictureRow("first picture", kGroups[0][0], frame.firstAlpha));
    for (const GroupShown& shown : frame.chain) {
        const std::vector<Picture>& pictures = kGroups[shown.group];
        // Both pictures of a group get the same alpha, as the scene fades a group as a whole.
        for (size_t p = 0; p < pictures.size(); ++p) {
            const std::string object = "group " + std::to_string(shown.group) + ", picture " + std::to_string(p + 1);
            rows.push_back(PictureRow(object, pictures[p], shown.alpha));
        }
    }
    return rows;
}

// The label put in front of a failure message; present is the index of the frame in the recording.
std::string MomentText(const Scene2Frame& frame, size_t present)
{
    return "scene 2, " + std::string(frame.moment) + ", frame " + std::to_string(present) + " (" +
           std::to_string(frame.at.ticks) + " ticks, music " + std::to_string(frame.at.musicPos) + ")";
}

// The state every draw of the scene shares besides its row: fog colour, texturing,
// back-face culling and the scene's own projection.
void ExpectSceneState(const GlDraw& draw, const std::string& moment)
{
    const GlDrawState& s = draw.state;
    EXPECT_EQ(std::vector<float>(s.fogColour, s.fogColour + 4), (std::vector<float>{1, 1, 1, 1})) << moment;
    EXPECT_TRUE(s.texture2d) << moment;
    EXPECT_TRUE(s.cullFace) << moment << ", " << DescribeDraw(draw);
    EXPECT_EQ(s.cullFaceMode, static_cast<GLenum>(GL_BACK)) << moment;
    EXPECT_EQ(s.projection.fovy, 45.0) << moment;
    EXPECT_EQ(s.projection.aspect, 2.0) << moment;
    // The near plane is passed as a float and widened to double, which gives 0.10000000149011612.
    // Comparing with the double 0.1 would fail.
    EXPECT_EQ(s.projection.zNear, static_cast<double>(0.1f)) << moment;
    EXPECT_EQ(s.projection.zFar, 100.0) << moment;
}

// Every phase as the show reaches it, the chain's first two steps among them. Group k
// fades in from the frame that set its fadeIn to 0 and advances in the first frame that
// finds it past 1; from then on it fades out from 1 while group k + 1 fades in.
const std::vector<Scene2Frame>& Timeline()
{
    // The tick counts add up across rows. Group 1 starts at 157 ticks; 340 ticks later its alpha
    // is about 1.02, so the row at 497 has it back at 1 with group 2 at 0. From there 123 ticks
    // lead to 620 and 177 more to 797, hence the 300 ticks in the chain's alphas beside 177 for
    // the values restarted at 1150. Changing one row's ticks means recalculating the later rows.
    static const std::vector<Scene2Frame> frames = {
        {"phase 0, first frame", {0, 0}, 0.3f, 0.0f, 0.0f, {}},
        {"phase 0, no tick yet", {0, 0}, 0.3f, 0.0f, 0.0f, {}},
        {"phase 0", {157, 0}, TickedFloat(0.3f, 0.01f, 157), TickedFloat(0.0f, 0.001f, 157), TickedFloat(0.0f, 0.001f, 157), {}},
        {"past 770: phase 1, group 1 at 0", {157, 771}, TickedFloat(0.3f, 0.01f, 157), TickedFloat(0.0f, 0.001f, 157),
         TickedFloat(0.0f, 0.001f, 157), {{1, 0.0f}}},
        {"group 1 past 1: group 2 follows at 0, shade held at 0.2", {497, 771}, TickedFloat(0.3f, 0.01f, 497), 0.2f,
         TickedFloat(0.0f, 0.001f, 497), {{1, 1.0f}, {2, 0.0f}}},
        {"phase 1, groups 1 and 2 cross-fading", {620, 771}, TickedFloat(0.3f, 0.01f, 620), 0.2f,
         TickedFloat(0.0f, 0.001f, 620), {{1, TickedFloat(1.0f, -0.003f, 123)}, {2, TickedFloat(0.0f, 0.003f, 123)}}},
        {"past 1150: phase 2, fog end, shade and first picture restart", {620, 1151}, 17.0f, 0.2f, 1.0f,
         {{1, TickedFloat(1.0f, -0.003f, 123)}, {2, TickedFloat(0.0f, 0.003f, 123)}}},
        {"phase 2, tower dissolving", {797, 1151}, TickedFloat(17.0f, -0.03f, 177), TickedFloat(0.2f, -0.00025f, 177),
         TickedFloat(1.0f, -0.003f, 177), {{1, TickedFloat(1.0f, -0.003f, 300)}, {2, TickedFloat(0.0f, 0.003f, 300)}}},
        {"past 1270: phase 3, tower gone", {797, 1271}, kNone, TickedFloat(0.2f, -0.00025f, 177),
         TickedFloat(1.0f, -0.003f, 177), {{1, TickedFloat(1.0f, -0.003f, 300)}, {2, TickedFloat(0.0f, 0.003f, 300)}}},
        {"group 2 past 1: group 1 drawn a last time, group 3 at 0", {1197, 1271}, kNone,
         TickedFloat(0.2f, -0.00025f, 577), TickedFloat(1.0f, -0.003f, 577),
         {{1, TickedFloat(1.0f, -0.003f, 700)}, {2, 1.0f}, {3, 0.0f}}},
        {"phase 3, groups 2 and 3 cross-fading", {1297, 1271}, kNone, TickedFloat(0.2f, -0.00025f, 677),
         TickedFloat(1.0f, -0.003f, 677), {{2, TickedFloat(1.0f, -0.003f, 100)}, {3, TickedFloat(0.0f, 0.003f, 100)}}},
    };
    return frames;
}

TEST_F(Scene2Test, EveryObjectOfEveryPhaseIsDrawnAsTheTableSaysThenPast1300TheSceneEnds)
{
    std::vector<ShownMoment> shown;
    for (const Scene2Frame& frame : Timeline())
        shown.push_back(frame.at);
    // The extra moment lies past the last cue. It makes the scene return, so the recording has one
    // frame fewer than the script has moments.
    shown.push_back({1297, 1301});
    const RecordedScene run = RecordScene(2, ScriptShowing(shown));
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), Timeline().size()); // the end frame is not drawn
    // The sizes were asserted equal above, so the same index is valid in the table and in the
    // recording.
    for (size_t i = 0; i < Timeline().size(); ++i) {
        const std::string moment = MomentText(Timeline()[i], i);
        EXPECT_TRUE(DrawsMatchTable(run.frames[i].gl.draws, RowsOf(Timeline()[i]), moment));
        for (const GlDraw& draw : run.frames[i].gl.draws)
            ExpectSceneState(draw, moment);
    }
    // Once the last frame is drawn, the scene has to return without making another GL call.
    EXPECT_TRUE(run.afterLast.calls.empty());
}

// --- The calls themselves ------------------------------------------------------------------------

std::vector<std::string> OutlinesOf(const std::vector<GlCall>& calls)
{
    // Outlines leave out the arguments of calls such as glTranslatef and glVertex3f, which change
    // with time or are checked by the table. Names, enums, textures and the order of the calls
    // remain.
    std::vector<std::string> texts;
    for (const GlCall& call : calls)
        texts.push_back(CallOutline(call));
    return texts;
}

// The full text of each call with its arguments, for the set-up, whose values are fixed.
std::vector<std::string> CallTexts(const std::vector<GlCall>& calls)
{
    std::vector<std::string> texts;
    for (const GlCall& call : calls)
        texts.push_back(FormatGlCall(call));
    return texts;
}

// Appends the ten outlines of one quad: glBegin, four pairs of texture coordinate and vertex, and
// glEnd. Each texture coordinate has to come before its vertex, because glVertex takes the
// coordinate current at that moment.
void AppendQuad(std::vector<std::string>* calls)
{
    calls->push_back("glBegin(GL_QUADS)");
    for (int corner = 0; corner < 4; ++corner)
        calls->insert(calls->end(), {"glTexCoord2d", "glVertex3f"});
    calls->push_back("glEnd()");
}

TEST_F(Scene2Test, SetUpAndEachFrameMakeTheirCallsInOrder)
{
    // Phase 1, 620 ticks in: group 1 fading out, group 2 (two pictures) fading in.
    const RecordedScene run = RecordScene(2, ScriptShowing({{0, 771}, {0, 771}, {340, 771}, {620, 771}}));
    ASSERT_EQ(run.frames.size(), 4u);
    const std::vector<std::string> got = CallTexts(run.frames[0].gl.calls);
    // The set-up is recorded as part of frame 0, ahead of its drawing. The closing glClear already
    // belongs to the drawing, so its place in the list shows that nothing else comes between the
    // two.
    const std::vector<std::string> setUp = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)",
        "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)",
        "glFogf(GL_FOG_START, 0)",
        "glFogf(GL_FOG_END, 17)",
        "glEnable(GL_FOG)",
        "glBlendFunc(GL_ONE, GL_ZERO)",
        "glEnable(GL_BLEND)",
        "glEnable(GL_CULL_FACE)",
        "glCullFace(GL_BACK)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(45, 2, 0.10000000149011612, 100)",
        "glMatrixMode(GL_MODELVIEW)",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
    };
    ASSERT_GE(got.size(), setUp.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(setUp.size())), setUp);

    // Frame 3 is used because it holds no set-up and shows two groups at once. The tower's colour,
    // texture and blending are set once, ahead of the 15 layers.
    std::vector<std::string> expected = {
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glFogf(GL_FOG_END)",
        "glColor3ub(152, 68, 186)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glBlendFunc(GL_ONE, GL_ZERO)",
    };
    for (int i = 0; i < 15; ++i)
        expected.insert(expected.end(), {"glLoadIdentity()", "glTranslatef", "glScalef", "glRotatef",
                                         "glCallList(g_listAse4)"});
    // The depth test goes off and the fog end is set again before the shade. The blend function
    // set here stays in force for the pictures, which do not set it themselves.
    expected.insert(expected.end(), {"glDisable(GL_DEPTH_TEST)", "glFogf(GL_FOG_END)", "glLoadIdentity()",
                                     "glTranslatef", "glRotatef", "glRotatef", "glRotatef", "glColor4f",
                                     "glBindTexture(GL_TEXTURE_2D, g_texShared)",
                                     "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"});
    AppendQuad(&expected);
    for (const char* texture : {"g_texSet2[0]", "g_texSet2[1]", "g_texSet2[2]"}) {
        expected.insert(expected.end(), {"glLoadIdentity()", "glBindTexture(GL_TEXTURE_2D, " + std::string(texture) + ")",
                                         "glTranslatef", "glColor4f"});
        AppendQuad(&expected);
    }
    // The second picture of group 2 has no glColor4f of its own; it takes the colour still current
    // from the first.
    expected.insert(expected.end(), {"glLoadIdentity()", "glBindTexture(GL_TEXTURE_2D, g_texSet2[3])", "glTranslatef"});
    AppendQuad(&expected);
    // The depth test is switched on again at the end of the frame, since the tower of the next
    // frame needs it and does not enable it itself.
    expected.push_back("glEnable(GL_DEPTH_TEST)");
    const std::vector<std::string> frame = OutlinesOf(run.frames[3].gl.calls);
    // The loop stops at the shorter list and at the first difference, so the message names the
    // call where the order breaks. The size check after it catches calls missing or added at the
    // end.
    for (size_t i = 0; i < expected.size() && i < frame.size(); ++i)
        ASSERT_EQ(frame[i], expected[i]) << "scene 2, phase 1 at 620 ticks, call " << i;
    EXPECT_EQ(frame.size(), expected.size());
}

// --- Cues, the chain, clamps and the tower ------------------------------------------------------------

// A quad placed by a first translation to exactly (x, y, z), as drawn.
struct QuadDraw {
    double alpha;
    std::string texture;
};

// Finds a quad by its position, which works because the shade and the pictures all have different
// translations. The floats are compared exactly, so the caller must pass the very constants the
// scene uses. Without a match the result is empty.
std::optional<QuadDraw> QuadAt(const RecordedSceneFrame& frame, float x, float y, float z)
{
    for (const GlDraw* draw : DrawsOf(frame.gl.draws, "GL_QUADS")) {
        const GlCall& place = draw->transform.at(0);
        if (place.FloatArg(0) == x && place.FloatArg(1) == y && place.FloatArg(2) == z)
            return QuadDraw{draw->state.colour.a, TextureGlobal(draw->state.boundTexture)};
    }
    return std::nullopt;
}

// The alpha of picture group k (0: the first picture), or NAN when it is not drawn.
double GroupAlpha(const RecordedSceneFrame& frame, int k)
{
    // Only the group's first picture is looked up. When it is missing the NAN makes EXPECT_EQ and
    // EXPECT_LT fail, so an undrawn group cannot pass for one at alpha 0.
    const auto quad = QuadAt(frame, kGroups[k][0].x, kGroups[k][0].y, kDepth);
    return quad ? quad->alpha : NAN;
}

std::vector<int> GroupsDrawn(const RecordedSceneFrame& frame)
{
    // A group counts as drawn even at alpha 0 or below, because the test is whether its quad was
    // issued and not whether it can be seen.
    std::vector<int> groups;
    for (int k = 1; k <= 5; ++k) {
        if (!std::isnan(GroupAlpha(frame, k)))
            groups.push_back(k);
    }
    return groups;
}

bool TowerDrawn(const RecordedSceneFrame& frame)
{
    return !DrawsOf(frame.gl.draws, "g_listAse4").empty();
}

double ShadeAlpha(const RecordedSceneFrame& frame)
{
    const auto shade = QuadAt(frame, -6.0f, 3.0f, -9.0f);
    return shade ? shade->alpha : NAN;
}

// The fog ends in the order they were set: the tower's and then 17 for the quads, or 17 alone
// without a tower. In a frame that includes the set-up, the set-up's own 17 comes first.
std::vector<double> FogEnds(const RecordedSceneFrame& frame)
{
    std::vector<double> ends;
    for (const GlCall& call : frame.gl.calls) {
        if (std::string(call.name) == "glFogf" && call.Number(0) == GL_FOG_END)
            ends.push_back(call.Number(1));
    }
    return ends;
}

// The calls from the frame's last glClear on: its drawing without the set-up.
RecordedSceneFrame DrawingOf(const RecordedSceneFrame& frame)
{
    // Without a glClear the start stays 0 and all calls are kept. Only the calls are cut; the
    // draws are copied whole.
    size_t start = 0;
    for (size_t i = 0; i < frame.gl.calls.size(); ++i) {
        if (std::string(frame.gl.calls[i].name) == "glClear")
            start = i;
    }
    RecordedSceneFrame drawing;
    drawing.gl.calls.assign(frame.gl.calls.begin() + static_cast<std::ptrdiff_t>(start), frame.gl.calls.end());
    drawing.gl.draws = frame.gl.draws;
    return drawing;
}

struct PhaseRow {
    uint32_t musicPos;
    bool tower;
    // Read only when tower is true; the rows without a tower put 0 here.
    float towerFog;
    float shadeAlpha;
    float pictureAlpha;
    bool chain; // group 1 drawn at alpha 0
};

// Names the row by its music position in gtest's messages.
void PrintTo(const PhaseRow& row, std::ostream* out)
{
    *out << "music " << row.musicPos;
}

class Scene2PhaseTest : public Scene2Test, public ::testing::WithParamInterface<PhaseRow> {};

TEST_P(Scene2PhaseTest, FirstFrameAtPosition)
{
    const PhaseRow row = GetParam();
    const RecordedScene run = RecordScene(2, {{0, row.musicPos}});
    ASSERT_EQ(run.frames.size(), 1u);
    // The set-up is cut off because its glFogf would add another 17 to the fog ends.
    const RecordedSceneFrame calls = DrawingOf(run.frames[0]);
    const std::string moment = "scene 2, first frame at music " + std::to_string(row.musicPos);
    EXPECT_EQ(TowerDrawn(calls), row.tower) << moment;
    const std::vector<double> fogEnds =
        row.tower ? std::vector<double>{row.towerFog, 17.0} : std::vector<double>{17.0};
    EXPECT_EQ(FogEnds(calls), fogEnds) << moment;
    EXPECT_EQ(ShadeAlpha(calls), row.shadeAlpha) << moment;
    EXPECT_EQ(GroupAlpha(calls, 0), row.pictureAlpha) << moment;
    EXPECT_EQ(GroupsDrawn(calls), row.chain ? std::vector<int>{1} : std::vector<int>{}) << moment;
    if (row.chain) {
        EXPECT_EQ(GroupAlpha(calls, 1), 0.0) << moment;
    }
}

struct PositionName {
    std::string operator()(const ::testing::TestParamInfo<PhaseRow>& info) const
    {
        return "pos" + std::to_string(info.param.musicPos);
    }
};

// The rows stand in pairs on both sides of a cue, such as 770 and 771, because a cue fires only
// once the music is past its position. 1300 is the last position that still draws a frame.
INSTANTIATE_TEST_SUITE_P(Cues, Scene2PhaseTest,
                         ::testing::Values(PhaseRow{0, true, 0.3f, 0.0f, 0.0f, false},
                                           PhaseRow{770, true, 0.3f, 0.0f, 0.0f, false},
                                           PhaseRow{771, true, 0.3f, 0.0f, 0.0f, true},
                                           PhaseRow{1150, true, 0.3f, 0.0f, 0.0f, true},
                                           PhaseRow{1151, true, 17.0f, 0.2f, 1.0f, true},
                                           PhaseRow{1270, true, 17.0f, 0.2f, 1.0f, true},
                                           PhaseRow{1271, false, 0.0f, 0.2f, 1.0f, true},
                                           PhaseRow{1300, false, 0.0f, 0.2f, 1.0f, true}),
                         PositionName());

TEST_F(Scene2Test, EndCueReturnsOneWithoutDrawing)
{
    const RecordedScene run = RecordScene(2, {{0, 1301}});
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_TRUE(run.afterLast.draws.empty());
    // The set-up may still have made calls, so the list need not be empty. A glClear would mean
    // that a frame had been started.
    for (const GlCall& call : run.afterLast.calls)
        EXPECT_STRNE(call.name, "glClear");
}

TEST_F(Scene2Test, ChainAdvancesOneGroupPerFrameHoweverManyTicks)
{
    // Every second frame spans 2000 ticks: far more than any group needs to fade in.
    std::vector<SceneMoment> script = {{0, 771}};
    // Each time appears twice because a frame is drawn before the ticks up to its own time take
    // effect. The first frame at a new time still shows the old state, and the second shows the
    // 2000 ticks.
    for (uint32_t n = 1; n <= 6; ++n) {
        script.push_back({n * 20000, 771});
        script.push_back({n * 20000, 771});
    }
    const RecordedScene run = RecordScene(2, script);
    ASSERT_EQ(run.frames.size(), 13u);
    for (int n = 1; n <= 5; ++n) {
        // The n-th frame after a long span: group n has faded in and turns to fading out,
        // group n + 1 starts at 0 (and group n - 1 is drawn a last time, faded out).
        const RecordedSceneFrame& advancing = run.frames[2 * n];
        const RecordedSceneFrame& settled = run.frames[2 * n + 1];
        SCOPED_TRACE("scene 2, chain step " + std::to_string(n) + ", frames " + std::to_string(2 * n) + " and " +
                     std::to_string(2 * n + 1));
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
    EXPECT_EQ(GroupsDrawn(run.frames[12]), std::vector<int>{5});
    // The alpha is not held at 0 while fading out: 2000 ticks at -0.003 take it from 1 to about
    // -5, and the group is still drawn.
    EXPECT_LT(GroupAlpha(run.frames[12], 5), 0.0);
}

TEST_F(Scene2Test, GroupAdvancesInTheFirstFrameAfterItsAlphaPassesOne)
{
    int ticks = 0;
    // Counts the ticks by adding in float as the alpha grows, so rounding is included. 333 steps
    // give about 0.999 and 334 about 1.002, the first value past 1.
    for (float alpha = 0.0f; !(alpha > 1.0f); alpha += 0.003f)
        ++ticks;
    ASSERT_EQ(ticks, 334);
    // A tick is 10 ms, so these times are 3330 and 3340. Frame 2 runs at 3340 but still shows 333
    // ticks; frame 3, at the same time, is the first to show 334 and to advance the chain.
    const uint32_t before = uint32_t(ticks - 1) * 10, after = uint32_t(ticks) * 10;
    const RecordedScene run = RecordScene(2, {{0, 771}, {before, 771}, {after, 771}, {after, 771}});
    ASSERT_EQ(run.frames.size(), 4u);
    EXPECT_EQ(GroupsDrawn(run.frames[2]), std::vector<int>{1});
    EXPECT_EQ(GroupAlpha(run.frames[2], 1), TickedFloat(0.0f, 0.003f, ticks - 1));
    EXPECT_EQ(GroupsDrawn(run.frames[3]), (std::vector<int>{1, 2}));
    EXPECT_EQ(GroupAlpha(run.frames[3], 1), 1.0);
    EXPECT_EQ(GroupAlpha(run.frames[3], 2), 0.0);
}

TEST_F(Scene2Test, GroupsTwoAndFiveShowTwoPicturesInOneColour)
{
    // Frame 2 advances the chain and frame 3 is the one after it, so both pictures of group 2
    // stand at their starting alpha of 0.
    const RecordedScene run = RecordScene(2, {{0, 771}, {20000, 771}, {20000, 771}, {20000, 771}});
    const auto first = QuadAt(run.frames[3], -1.12f, 0.08f, kDepth);
    const auto second = QuadAt(run.frames[3], 0.28f, 0.094f, kDepth);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->alpha, 0.0);
    EXPECT_EQ(second->alpha, first->alpha);
    EXPECT_EQ(first->texture, "g_texSet2[2]");
    EXPECT_EQ(second->texture, "g_texSet2[3]");
    // Group 5, four steps on.
    const RecordedScene five = RecordScene(2, {{0, 771},    {20000, 771}, {20000, 771}, {40000, 771}, {40000, 771},
                                               {60000, 771}, {60000, 771}, {80000, 771}, {80000, 771}});
    ASSERT_EQ(five.frames.size(), 9u);
    const auto third = QuadAt(five.frames[8], -0.1f, -0.73f, kDepth);
    const auto fourth = QuadAt(five.frames[8], 1.3f, -0.7f, kDepth);
    ASSERT_TRUE(third && fourth);
    EXPECT_EQ(third->alpha, 0.0);
    EXPECT_EQ(fourth->alpha, third->alpha);
    EXPECT_EQ(third->texture, "g_texSet2[6]");
    EXPECT_EQ(fourth->texture, "g_texSet2[7]");
}

TEST_F(Scene2Test, FogAndShadeAreClampedAtDrawingTime)
{
    // 2000 ticks: the fog end has risen past 17 and the shade's alpha past 0.2.
    const RecordedScene run = RecordScene(2, {{0, 0}, {20000, 0}, {20000, 0}, {20000, 1151},
                                              {26000, 1151}, {26000, 1151}});
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(FogEnds(run.frames[2]), (std::vector<double>{17.0f, 17.0}));
    EXPECT_EQ(ShadeAlpha(run.frames[2]), 0.2f);
    EXPECT_EQ(GroupAlpha(run.frames[2], 0), TickedFloat(0.0f, 0.001f, 2000)); // unclamped
    // Phase 2, 600 ticks on: 17 - 600 x 0.03 is below 0.1, which is passed instead.
    EXPECT_EQ(FogEnds(run.frames[5]), (std::vector<double>{0.1f, 17.0}));
    EXPECT_EQ(ShadeAlpha(run.frames[5]), TickedFloat(0.2f, -0.00025f, 600));
    // The picture's alpha has no lower clamp either: 1 - 600 x 0.003 is about -0.8 and is passed
    // on as it is.
    EXPECT_EQ(GroupAlpha(run.frames[5], 0), TickedFloat(1.0f, -0.003f, 600));
}

TEST_F(Scene2Test, TowerLayersSwellOnTheWaveAndTurnAtTheirOwnRates)
{
    // At 777 ticks the wave time is about 310.8, which gives layer 0 a width of about 0.463. Its
    // angle is about 388.5 degrees, so the test also shows that angles run on past a full turn.
    const int ticks = 777;
    const RecordedScene run = RecordScene(2, {{0, 0}, {ticks * 10, 0}, {ticks * 10, 0}});
    const std::vector<const GlDraw*> layers = DrawsOf(run.frames[2].gl.draws, "g_listAse4");
    ASSERT_EQ(layers.size(), 15u);
    const float waveTime = WaveTime(ticks);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE("scene 2 at 777 ticks, tower layer " + std::to_string(i));
        const float height = static_cast<float>(i * 0.6 - 4.0);
        const double wave = std::sin((25.0 * i + waveTime) / 100.0);
        const float width = static_cast<float>(wave / 2.5 + 0.45);
        EXPECT_EQ(TransformText(layers[i]->transform),
                  Translate(5.0f, height, -10.0f) + " " + Scale(width, 1.3f, width) + " " +
                      Rotate(TickedFloat(0.0f, kLayerSpinRate[i], ticks), 0, 1, 0));
    }
    const std::vector<const GlDraw*> quads = DrawsOf(run.frames[2].gl.draws, "GL_QUADS");
    ASSERT_FALSE(quads.empty());
    // The first quad of a frame is the shade, as it is drawn ahead of the pictures.
    const float rock = static_cast<float>(20.0 * std::sin(waveTime / 50.0));
    EXPECT_EQ(TransformText(quads[0]->transform), Translate(-6, 3, -9) + " " + Rotate(rock, 1, 0, 0) + " " +
                                                      Rotate(rock, 0, 1, 0) + " " +
                                                      Rotate(TickedFloat(0.0f, 0.2f, ticks), 0, 0, 1));
}

TEST_F(Scene2Test, LeavesFogCullingAndItsProjectionForScene3)
{
    // One frame is drawn before the end cue, so the state checked below is what a full frame
    // leaves: the fog end and blending of the quads, and the depth test switched on again.
    const RecordedScene run = RecordScene(2, {{0, 0}, {100, 1301}});
    EXPECT_EQ(run.result, 1);
    const GlDrawState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(state.fogStart, 0.0f);
    EXPECT_EQ(state.fogEnd, 17.0f);
    EXPECT_EQ(std::vector<float>(state.fogColour, state.fogColour + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(state.cullFace);
    EXPECT_EQ(state.cullFaceMode, static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(state.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
    // The projection is compared with a tolerance of a few float steps, since the two matrices may
    // be rounded differently on the way.
    const std::vector<float> expected = PerspectiveMatrix(45.0, 2.0, 0.1f, 100.0);
    const float* projection = GlCurrentMatrix(GL_PROJECTION);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;
}

} // namespace
