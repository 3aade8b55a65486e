// Scene 6 recorded without drawing: every panel and picture of every phase held against
// its row, the per-tick rates over spans of ticks, each cue in the first frame past it,
// the picture chain step by step, the panels' random placement (the shared generator
// modelled here) and their return by 10 at most once a frame and not from 3330 on, the
// set-up, the order of the drawing calls, the end cue and the state the scene leaves.
#include "random_model.h"
#include "scene_record.h"

#include "scene_common.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kPanels = 250;

// The two kinds of panel: solid squares on the wide ring, outlines twice as large on
// the narrow one.
struct PanelKind {
    int first, last;
    GLenum polygonMode;
    GlColour colour;
    float radius, halfSize;
};

const PanelKind kKinds[] = {
    {0, 125, GL_FILL, Ub(147, 106, 26), 8.0f, 0.9f},
    {126, 249, GL_LINE, Ub(0, 0, 0), 4.5f, 1.8f},
};

const PanelKind& KindOf(int panel)
{
    return panel <= kKinds[0].last ? kKinds[0] : kKinds[1];
}

float SpeedOf(int panel)
{
    return static_cast<float>(0.02 + panel * 0.0002);
}

float TurnOf(int panel)
{
    return static_cast<float>(panel * 0.002);
}

// The pictures after picture 0, each lower on the screen than the one before.
struct Picture {
    int number;
    const char* texture;
    float x, y, z;
};

const Picture kPictures[] = {
    {1, "g_texSet6[1]", -1.3f, 0.85f, -0.83f},
    {2, "g_texSet6[2]", -1.1f, 0.6f, -0.83f},
    {3, "g_texSet6[3]", -1.3f, 0.35f, -0.96f},
    {4, "g_texSet6[4]", -1.2f, 0.1f, -0.83f},
    {5, "g_texSet6[5]", -0.6f, -0.2f, -0.7f},
    {6, "g_texSet6[6]", -0.4f, -0.5f, -0.6f},
};

// Set-up's placement from the first state of the shared sequence: for each panel in
// order a depth from 10 to 29, then an angle from 0 to 999 degrees.
struct Placement {
    std::vector<float> depth, angle;
};

Placement SetUpPlacement()
{
    Placement placement;
    uint32_t state = 1;
    for (int i = 0; i < kPanels; ++i) {
        state = NextRandomState(state);
        placement.depth.push_back(static_cast<float>(RandomValueOf(state) % 2000 / 100 + 10));
        state = NextRandomState(state);
        placement.angle.push_back(static_cast<float>(RandomValueOf(state) % 1000));
    }
    return placement;
}

uint32_t StateAfterDraws(int draws)
{
    uint32_t state = 1;
    for (int i = 0; i < draws; ++i)
        state = NextRandomState(state);
    return state;
}

// While the music is before 3330, each frame brings a panel beyond depth 2 back by 10.
void BringBack(std::vector<float>* depths, uint32_t musicPos)
{
    for (float& depth : *depths) {
        if (musicPos < 3330 && depth > 2.0f)
            depth -= 10.0f;
    }
}

// Each panel flies towards the viewer at its own speed.
void Fly(std::vector<float>* depths, int ticks)
{
    for (int i = 0; i < kPanels; ++i)
        (*depths)[i] = TickedFloat((*depths)[i], SpeedOf(i), ticks);
}

std::vector<float> TurnedAngles(const Placement& placement, int ticks)
{
    std::vector<float> angles;
    for (int i = 0; i < kPanels; ++i)
        angles.push_back(TickedFloat(placement.angle[i], TurnOf(i), ticks));
    return angles;
}

int PhaseAt(uint32_t musicPos)
{
    return musicPos > 3300 ? 2 : musicPos > 3000 ? 1 : 0;
}

// --- The rows of a frame ---------------------------------------------------------------------

struct PictureAlpha {
    int picture;
    float alpha;
};

// What one frame of scene 6 shows, from which its rows follow.
struct Scene6Look {
    int ticks; // swayTime follows them
    std::vector<float> depth, angle;
    float picture0;
    std::vector<PictureAlpha> pictures;
};

ExpectedPrimitive PanelRow(int i, const Scene6Look& look)
{
    const float sway = TickedFloat(10.0f, -0.03f, look.ticks);
    const PanelKind& kind = KindOf(i);
    const float r = kind.radius, h = kind.halfSize, d = look.depth[i];
    return {{"panel " + std::to_string(i), "GL_QUADS", kind.polygonMode, true, GL_ONE, GL_ZERO, true, true,
                GL_LINEAR, 0.0f, 10.0f, 0.55f, 3.0f, "g_texSmall[0]", kind.colour,
                Rotate(SineProduct(25, sway, 2), 1, 0, 0) + " " + Translate(0, 0, d) + " "
                    + Translate(SineProduct(7, sway, 20), SineProduct(5, sway, 15), d) + " "
                    + Rotate(look.angle[i], 0, 0, 1)},
        {{0, 0, r, -h, -h}, {1, 0, r, -h, h}, {1, 1, r, h, h}, {0, 1, r, h, -h}}};
}

ExpectedPrimitive PictureRow(
    const std::string& object, const std::string& texture, float x, float y, float z, float alpha)
{
    return {{object, "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, GL_LINEAR,
                0.0f, 10.0f, 0.55f, 3.0f, texture, GlColour {1, 1, 1, alpha}, Translate(x, y, z)},
        PictureQuadCorners(1)};
}

std::vector<ExpectedPrimitive> PictureRows(const Scene6Look& look)
{
    std::vector<ExpectedPrimitive> rows {
        PictureRow("picture 0", "g_texSet6[0]", 0.42f, 0.0f, -0.56f, look.picture0)};
    for (const PictureAlpha& shown : look.pictures) {
        const Picture& p = kPictures[shown.picture - 1];
        rows.push_back(
            PictureRow("picture " + std::to_string(p.number), p.texture, p.x, p.y, p.z, shown.alpha));
    }
    return rows;
}

std::vector<ExpectedPrimitive> FrameRows(const Scene6Look& look)
{
    std::vector<ExpectedPrimitive> rows;
    for (int i = 0; i < kPanels; ++i)
        rows.push_back(PanelRow(i, look));
    for (ExpectedPrimitive& row : PictureRows(look))
        rows.push_back(std::move(row));
    return rows;
}

std::string Moment(size_t frame, int ticks, uint32_t musicPos)
{
    return "scene 6, frame " + std::to_string(frame) + " showing " + std::to_string(ticks)
        + " ticks at music " + std::to_string(musicPos);
}

// The depth of each panel as drawn (its first translation).
std::vector<float> DrawnDepths(const std::vector<GlDraw>& draws, const std::string& moment)
{
    std::vector<float> depths;
    for (int i = 0; i < kPanels && i < static_cast<int>(draws.size()); ++i) {
        EXPECT_EQ(draws[i].transform.size(), 4u)
            << moment << ", panel " << i << ": " << DescribeDraw(draws[i]);
        if (draws[i].transform.size() == 4)
            depths.push_back(draws[i].transform[1].FloatArg(2));
    }
    return depths;
}

class Scene6Test : public HeadlessShowTest { };

} // namespace

// --- Every object of every phase ------------------------------------------------------------

class Scene6PhaseTest : public Scene6Test,
                        public ::testing::WithParamInterface<std::tuple<uint32_t, int>> { };

TEST_P(Scene6PhaseTest, EveryObjectMatchesItsRow)
{
    const auto [musicPos, ticks] = GetParam();
    const int phase = PhaseAt(musicPos);
    const RecordedScene run = RecordScene(
        6, ScriptShowing({{0, musicPos}, {0, musicPos}, {static_cast<uint32_t>(ticks), musicPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(run.frames[0].randomState, StateAfterDraws(2 * kPanels))
        << Moment(0, 0, musicPos) << ": set-up's draws";

    // Frames 0 and 1 show the placement, brought back once a frame; frame 2 the ticks.
    const Placement placement = SetUpPlacement();
    Scene6Look look {0, placement.depth, placement.angle, phase < 2 ? 0.0f : 1.0f, {}};
    if (phase >= 1)
        look.pictures = {{1, 0.0f}};
    BringBack(&look.depth, musicPos);
    EXPECT_TRUE(DrawsMatchTable(run.frames[0].gl.draws, FrameRows(look), Moment(0, 0, musicPos)));
    BringBack(&look.depth, musicPos);
    EXPECT_TRUE(DrawsMatchTable(run.frames[1].gl.draws, FrameRows(look), Moment(1, 0, musicPos)));

    look.ticks = ticks;
    Fly(&look.depth, ticks);
    BringBack(&look.depth, musicPos);
    look.angle = TurnedAngles(placement, ticks);
    look.picture0 = phase < 2 ? TickedFloat(0.0f, 0.003f, ticks) : TickedFloat(1.0f, -0.003f, ticks);
    if (phase >= 1)
        look.pictures = {{1, TickedFloat(0.0f, 0.005f, ticks)}};
    EXPECT_TRUE(DrawsMatchTable(run.frames[2].gl.draws, FrameRows(look), Moment(2, ticks, musicPos)));
}

// A phase entered in frame 0 through every cue before it, at the edges of the cues
// (3000 and 3300 are not yet past), and past 3330 where no panel comes back; frame 2
// shows from one tick (the rates' first step) to 200 (picture 1 not yet stepping).
std::string MomentName(const ::testing::TestParamInfo<std::tuple<uint32_t, int>>& info)
{
    return "Music" + std::to_string(std::get<0>(info.param)) + "After" + std::to_string(std::get<1>(info.param))
        + "Ticks";
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene6PhaseTest,
    ::testing::Combine(::testing::Values(3000u, 3001u, 3300u, 3301u, 3330u), ::testing::Values(0, 1, 37, 200)),
    MomentName);

// --- The cues, each in the first frame past it ------------------------------------------------

TEST_F(Scene6Test, EachCueActsInTheFirstFramePastIt)
{
    struct CueFrame {
        int ticks;
        uint32_t musicPos;
        int phase;
    };
    const CueFrame frames[]
        = {{0, 3000, 0}, {0, 3001, 1}, {100, 3300, 1}, {100, 3301, 2}, {300, 3400, 2}, {300, 3401, -1}};
    std::vector<ShownMoment> script;
    for (const CueFrame& f : frames)
        script.push_back({static_cast<uint32_t>(f.ticks), f.musicPos});
    const RecordedScene run = RecordScene(6, ScriptShowing(script));
    SCOPED_TRACE("scene 6, the frame at music 3401 ends the scene before drawing");
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 5u); // the frame past 3400 is not drawn
    EXPECT_TRUE(run.afterLast.draws.empty());

    const Placement placement = SetUpPlacement();
    Scene6Look look {0, placement.depth, placement.angle, 0.0f, {}};
    for (size_t f = 0; f < run.frames.size(); ++f) {
        const CueFrame& at = frames[f];
        Fly(&look.depth, at.ticks - look.ticks);
        BringBack(&look.depth, at.musicPos);
        look.ticks = at.ticks;
        look.angle = TurnedAngles(placement, at.ticks);
        // Picture 0 falls from 1 from the frame at 100 ticks that passes 3300.
        look.picture0
            = at.phase < 2 ? TickedFloat(0.0f, 0.003f, at.ticks) : TickedFloat(1.0f, -0.003f, at.ticks - 100);
        // Picture 1 rises from the frame that passes 3000; past 1 at 300 ticks it steps,
        // and picture 2 begins at 0.
        if (at.phase >= 1 && at.ticks < 300)
            look.pictures = {{1, TickedFloat(0.0f, 0.005f, at.ticks)}};
        else if (at.phase >= 1)
            look.pictures = {{1, 1.0f}, {2, 0.0f}};
        EXPECT_TRUE(
            DrawsMatchTable(run.frames[f].gl.draws, FrameRows(look), Moment(f, at.ticks, at.musicPos)));
    }
}

// --- The picture chain, step by step -----------------------------------------------------------

TEST_F(Scene6Test, PicturesCrossFadeOneAfterAnother)
{
    // From the cue in frame 0: 0.005 a tick passes 1 after 201 ticks, so a picture steps
    // every 201 ticks. The frame that steps picture j still draws picture j - 1 and
    // already draws picture j + 1, at 0. Rising alphas in(n) and falling ones out(n)
    // after n ticks of their own.
    const auto in = [](int n) { return TickedFloat(0.0f, 0.005f, n); };
    const auto out = [](int n) { return TickedFloat(1.0f, -0.005f, n); };
    struct ChainFrame {
        int ticks;
        std::vector<PictureAlpha> pictures;
    };
    const ChainFrame chain[] = {
        {0, {{1, 0.0f}}},
        {0, {{1, 0.0f}}},
        {100, {{1, in(100)}}},
        {200, {{1, in(200)}}},
        {201, {{1, 1.0f}, {2, 0.0f}}},
        {301, {{1, out(100)}, {2, in(100)}}},
        {401, {{1, out(200)}, {2, in(200)}}},
        {402, {{1, out(201)}, {2, 1.0f}, {3, 0.0f}}},
        {502, {{2, out(100)}, {3, in(100)}}},
        {603, {{2, out(201)}, {3, 1.0f}, {4, 0.0f}}},
        {703, {{3, out(100)}, {4, in(100)}}},
        {804, {{3, out(201)}, {4, 1.0f}, {5, 0.0f}}},
        {904, {{4, out(100)}, {5, in(100)}}},
        {1005, {{4, out(201)}, {5, 1.0f}, {6, 0.0f}}},
        {1105, {{5, out(100)}, {6, in(100)}}},
        {1205, {{5, out(200)}, {6, in(200)}}},
        {1206, {{5, out(201)}, {6, 1.0f}}},
        {1306, {{6, out(100)}}},
        {1700, {{6, out(494)}}}, // passed below 0 as it is
    };
    std::vector<ShownMoment> script;
    for (const ChainFrame& f : chain)
        script.push_back({static_cast<uint32_t>(f.ticks), 3001});
    const RecordedScene run = RecordScene(6, ScriptShowing(script));
    ASSERT_EQ(run.frames.size(), std::size(chain));
    for (size_t f = 0; f < std::size(chain); ++f) {
        Scene6Look look {};
        look.picture0 = TickedFloat(0.0f, 0.003f, chain[f].ticks); // above 1 from 334 ticks, as it is
        look.pictures = chain[f].pictures;
        const std::vector<GlDraw>& draws = run.frames[f].gl.draws;
        ASSERT_GE(draws.size(), static_cast<size_t>(kPanels));
        EXPECT_TRUE(DrawsMatchTable(std::vector<GlDraw>(draws.begin() + kPanels, draws.end()),
            PictureRows(look), Moment(f, chain[f].ticks, 3001)));
    }
}

// --- Panels ------------------------------------------------------------------------------------------

TEST_F(Scene6Test, EveryDepthIsAtMostTwoAfterThreeFramesComingBackOnceAFrame)
{
    const RecordedScene run = RecordScene(6, ScriptShowing({{0, 2990}, {0, 2990}, {0, 2990}, {0, 2990}}));
    ASSERT_EQ(run.frames.size(), 4u);
    std::vector<std::vector<float>> depths;
    for (size_t k = 0; k < 4; ++k) {
        depths.push_back(DrawnDepths(run.frames[k].gl.draws, Moment(k, 0, 2990)));
        ASSERT_EQ(depths[k].size(), static_cast<size_t>(kPanels));
    }
    float firstFrameMax = 0.0f, secondFrameMax = 0.0f;
    for (int i = 0; i < kPanels; ++i) {
        const float first = depths[0][i];
        EXPECT_GE(first, 0.0f) << Moment(0, 0, 2990) << ", panel " << i;
        EXPECT_LE(first, 19.0f) << Moment(0, 0, 2990) << ", panel " << i;
        firstFrameMax = std::max(firstFrameMax, first);
        for (size_t k = 1; k < 4; ++k) {
            const float before = depths[k - 1][i];
            EXPECT_EQ(depths[k][i], before > 2.0f ? before - 10.0f : before)
                << Moment(k, 0, 2990) << ", panel " << i;
        }
        secondFrameMax = std::max(secondFrameMax, depths[1][i]);
        EXPECT_LE(depths[2][i], 2.0f) << Moment(2, 0, 2990) << ", panel " << i;
    }
    EXPECT_GT(firstFrameMax, 12.0f);
    EXPECT_GT(secondFrameMax, 2.0f);
}

TEST_F(Scene6Test, NoDepthIsReducedFrom3330On)
{
    // 25 ticks a frame; frame k reads 3328 + k: frames 0 and 1 still bring panels back,
    // none from 3330 on.
    constexpr int kFrames = 40;
    std::vector<ShownMoment> frames {{0, 3328}};
    for (int k = 1; k < kFrames; ++k)
        frames.push_back({static_cast<uint32_t>(25 * (k - 1)), 3328u + static_cast<uint32_t>(k)});
    const RecordedScene run = RecordScene(6, ScriptShowing(frames));
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));

    std::vector<float> expected = SetUpPlacement().depth;
    std::vector<float> before;
    for (int k = 0; k < kFrames; ++k) {
        const std::string moment = Moment(k, static_cast<int>(frames[k].ticks), frames[k].musicPos);
        Fly(&expected, k >= 2 ? 25 : 0);
        BringBack(&expected, frames[k].musicPos);
        const std::vector<float> depths = DrawnDepths(run.frames[k].gl.draws, moment);
        ASSERT_EQ(depths.size(), static_cast<size_t>(kPanels)) << moment;
        for (int i = 0; i < kPanels; ++i) {
            EXPECT_EQ(depths[i], expected[i]) << moment << ", panel " << i;
            if (k >= 2) {
                EXPECT_GT(depths[i], before[i]) << moment << ", panel " << i;
            }
        }
        before = depths;
    }
}

TEST_F(Scene6Test, PanelZeroNeverTurnsAndEachFliesAtItsOwnSpeed)
{
    // From 3330 on no panel comes back, so depths only gain their speed.
    const RecordedScene run = RecordScene(6, ScriptShowing({{0, 3330}, {0, 3330}, {100, 3330}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const struct {
        int panel;
        double turn;
        double speed;
    } rows[] = {{0, 0.0, 0.02}, {1, 0.002, 0.0202}, {125, 0.25, 0.045}, {249, 0.498, 0.0698}};
    for (const auto& row : rows) {
        const GlDraw& before = run.frames[0].gl.draws.at(row.panel);
        const GlDraw& after = run.frames[2].gl.draws.at(row.panel);
        ASSERT_EQ(before.transform.size(), 4u);
        ASSERT_EQ(after.transform.size(), 4u);
        // Angles up to 1000 degrees keep about 4 decimals in 32 bits.
        EXPECT_NEAR(after.transform[3].FloatArg(0) - before.transform[3].FloatArg(0), 100 * row.turn, 5e-3)
            << Moment(2, 100, 3330) << ", panel " << row.panel << "'s turn since frame 0";
        EXPECT_NEAR(after.transform[1].FloatArg(2) - before.transform[1].FloatArg(2), 100 * row.speed, 1e-3)
            << Moment(2, 100, 3330) << ", panel " << row.panel << "'s flight since frame 0";
    }
}

// --- Set-up, drawing order, end --------------------------------------------------------------------

TEST_F(Scene6Test, SetsUpFogShadingSwitchesLinesAndProjectionInOrder)
{
    const RecordedScene run = RecordScene(6, {{0, 2990}});
    ASSERT_EQ(run.frames.size(), 1u);
    const char* setUp[] = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)", "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)", "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)", "glFogf(GL_FOG_START, 0)", "glFogf(GL_FOG_END, 10)",
        "glEnable(GL_FOG)", "glShadeModel(GL_SMOOTH)", "glEnable(GL_DEPTH_TEST)", "glEnable(GL_BLEND)",
        "glDisable(GL_CULL_FACE)", "glLineWidth(3)", "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
        "glMatrixMode(GL_PROJECTION)", "glLoadIdentity()", "gluPerspective(100, 2, 0.10000000149011612, 40)",
        "glMatrixMode(GL_MODELVIEW)",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)", // the first frame begins
    };
    const std::vector<GlCall>& calls = run.frames[0].gl.calls;
    ASSERT_GE(calls.size(), std::size(setUp));
    for (size_t i = 0; i < std::size(setUp); ++i)
        EXPECT_EQ(FormatGlCall(calls[i]), setUp[i]) << "scene 6, set-up call " << i;
}

TEST_F(Scene6Test, DrawsEachFrameInTheOrderOfItsSteps)
{
    const RecordedScene run = RecordScene(6, ScriptShowing({{0, 3001}, {0, 3001}, {100, 3001}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<std::string> quad = {"glBegin(GL_QUADS)", "glTexCoord2d", "glVertex3f", "glTexCoord2d",
        "glVertex3f", "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f", "glEnd()"};
    std::vector<std::string> expected = {"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glBlendFunc(GL_ONE, GL_ZERO)", "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])"};
    for (int i = 0; i < kPanels; ++i) {
        const bool outline = KindOf(i).polygonMode == GL_LINE;
        expected.insert(expected.end(),
            {"glLoadIdentity()", "glRotatef", "glTranslatef", "glTranslatef", "glRotatef",
                outline ? "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)"
                        : "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
                outline ? "glColor3ub(0, 0, 0)" : "glColor3ub(147, 106, 26)"});
        expected.insert(expected.end(), quad.begin(), quad.end());
    }
    expected.insert(expected.end(),
        {"glDisable(GL_DEPTH_TEST)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
            "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)"});
    for (const char* texture : {"g_texSet6[0]", "g_texSet6[1]"}) {
        expected.insert(expected.end(),
            {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + texture + ")", "glTranslatef",
                "glColor4f"});
        expected.insert(expected.end(), quad.begin(), quad.end());
    }
    expected.push_back("glEnable(GL_DEPTH_TEST)");

    const std::vector<GlCall>& calls = run.frames[2].gl.calls;
    for (size_t i = 0; i < std::max(calls.size(), expected.size()); ++i) {
        const std::string got = i < calls.size() ? CallOutline(calls[i]) : "nothing";
        const std::string want = i < expected.size() ? expected[i] : "nothing";
        ASSERT_EQ(got, want) << Moment(2, 100, 3001) << ", call " << i;
    }
}

TEST_F(Scene6Test, EndCueReturnsOneBeforeDrawing)
{
    const RecordedScene run = RecordScene(6, {{0, 3400}, {100, 3400}, {200, 3400}, {300, 3401}});
    SCOPED_TRACE("scene 6, three frames at music 3400, then one at 3401");
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), 3u);
    size_t clears = 0;
    for (const RecordedSceneFrame& frame : run.frames)
        clears += std::count_if(frame.gl.calls.begin(), frame.gl.calls.end(),
            [](const GlCall& call) { return std::string(call.name) == "glClear"; });
    EXPECT_EQ(clears, 3u);
    EXPECT_TRUE(run.afterLast.calls.empty()) << FormatGlCall(run.afterLast.calls.front());
    EXPECT_EQ(g_randomState, StateAfterDraws(2 * kPanels));
}

TEST_F(Scene6Test, LeavesSteadyFogBlendNoCullingAndItsProjection)
{
    const RecordedScene run = RecordScene(6, {{0, 3400}, {100, 3400}, {200, 3401}});
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 2u);
    SCOPED_TRACE("scene 6, state on return after frame 1 (at music 3400)");
    const GlDrawState& s = run.endState;
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(s.fogStart, 0.0f);
    EXPECT_EQ(s.fogEnd, 10.0f);
    for (float channel : s.fogColour)
        EXPECT_EQ(channel, 1.0f);
    EXPECT_EQ(s.shadeModel, static_cast<GLenum>(GL_SMOOTH));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(s.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(s.cullFace);
    EXPECT_TRUE(s.depthTest);
    EXPECT_EQ(s.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(s.lineWidth, 3.0f);
    EXPECT_EQ(s.projection.fovy, 100.0);
    EXPECT_EQ(s.projection.aspect, 2.0);
    EXPECT_EQ(s.projection.zNear, static_cast<double>(0.1f));
    EXPECT_EQ(s.projection.zFar, 40.0);
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}
