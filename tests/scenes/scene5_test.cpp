// Scene 5 recorded without drawing: every object of every phase held against its row,
// the per-tick rates over spans of ticks, each cue in the first frame past it, the
// picture chain step by step, the layers' restarts and new heights (the shared
// generator modelled here), the veils' return, the set-up, the order of the drawing
// calls, the end cue and the state the scene leaves.
#include "random_model.h"
#include "scene_record.h"

#include "scene_common.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLayers = 20;
constexpr int kVeils = 3;
constexpr float kVeilStart[kVeils] = {-14.0f, -18.0f, -22.0f};

// --- The scene's quantities -------------------------------------------------------------------

float InitialScale(int layer)
{
    return static_cast<float>(layer * 0.15);
}

// The height one draw of the shared sequence gives a layer: a whole number from -10 to
// 9, never 0.
float HeightOf(int value)
{
    const int height = (value % 2000 - 1000) / 100;
    return static_cast<float>(height == 0 ? 1 : height);
}

// The next height from the modelled generator.
float NextHeight(uint32_t* state)
{
    *state = NextRandomState(*state);
    return HeightOf(RandomValueOf(*state));
}

uint32_t StateAfterDraws(int draws)
{
    uint32_t state = 1;
    for (int i = 0; i < draws; ++i)
        state = NextRandomState(state);
    return state;
}

// The heights set-up gives the twenty layers: draws 1 to 20 of the sequence from its
// first state (the show's start, as every test here begins).
std::vector<float> SetUpHeights()
{
    uint32_t state = 1;
    std::vector<float> heights;
    for (int i = 0; i < kLayers; ++i)
        heights.push_back(NextHeight(&state));
    return heights;
}

// The cues in their order: the phase a music position leads to from phase 0.
int PhaseAt(uint32_t musicPos)
{
    return musicPos > 2850 ? 3 : musicPos > 2700 ? 2 : musicPos > 2350 ? 1 : 0;
}

// The fog end drawn in a phase, ticks after the start of the scene or of phase 2: the
// rising end held at 17, the falling one never passed below 1.
float FogEndIn(int ticks)
{
    return std::min(TickedFloat(1.0f, 0.01f, ticks), 17.0f);
}

float FogEndOut(int ticksSincePhase2)
{
    return std::max(TickedFloat(17.0f, -0.01f, ticksSincePhase2), 1.0f);
}

// --- The rows of a frame ---------------------------------------------------------------------

struct GroupAlpha {
    int group;
    float alpha;
};

// What one frame of scene 5 shows, from which its rows follow.
struct Scene5Look {
    int ticks; // waveTime and layerSpin follow them
    float fogEnd;
    float scale[kLayers];
    float height[kLayers];
    float veilDepth[kVeils];
    float picture0;
    std::vector<GroupAlpha> groups;
};

// The groups' pictures, each group lower on the screen than the one before.
struct GroupPicture {
    int group;
    const char* texture;
    float x, y, z;
};

const GroupPicture kGroupPictures[] = {
    {1, "g_texSet5[1]", -1.3f, 0.8f, -0.83f},
    {1, "g_texSet5[2]", 0.12f, 0.8f, -0.83f},
    {2, "g_texSet5[3]", -1.0f, 0.5f, -0.83f},
    {2, "g_texSet5[4]", 0.8f, 0.5f, -0.83f},
    {3, "g_texSet5[5]", -1.5f, 0.16f, -1.0f},
    {3, "g_texSet5[6]", 0.1f, 0.1f, -1.0f},
    {4, "g_texSet5[7]", -0.2f, -0.25f, -0.55f},
    {5, "g_texSet5[8]", -1.25f, -0.8f, -0.83f},
    {5, "g_texSet5[9]", 0.45f, -0.8f, -0.83f},
};

ExpectedPrimitive LayerRow(int i, const Scene5Look& look)
{
    const float wave = TickedFloat(0.0f, 0.4f, look.ticks);
    const float spin = TickedFloat(0.0f, -0.5f, look.ticks);
    const float scale = look.scale[i];
    return {{"layer " + std::to_string(i), "g_listAse6", GL_FILL, true, GL_ONE, GL_ZERO, true, true,
                GL_LINEAR, 0.0f, look.fogEnd, 0.55f, 3.0f, "g_texSmall[0]", Ub(108, 100, 240),
                Rotate(SineProduct(30, wave, 120), 0, 0, 1) + " " + Rotate(SineProduct(30, wave, 70), 0, 1, 0)
                    + " " + Translate(SineProduct(10, wave, 50), look.height[i], -10) + " "
                    + Scale(scale, 0.4f, scale) + " " + Rotate(spin, 0, 1, 0)},
        {}};
}

ExpectedPrimitive VeilRow(int k, const Scene5Look& look)
{
    const float wave = TickedFloat(0.0f, 0.4f, look.ticks);
    return {{"veil " + std::to_string(k), "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                false, true, GL_LINEAR, 0.0f, look.fogEnd, 0.55f, 3.0f, "g_texShared", Ub(255, 100, 200, 25),
                Translate(SineProduct(3, wave, 40), SineProduct(3, wave, 45), look.veilDepth[k]) + " "
                    + Rotate(wave / 5.0f, 0, 0, 1)},
        PictureQuadCorners(10)};
}

ExpectedPrimitive PictureRow(const std::string& object, const std::string& texture, float x, float y, float z,
    float alpha, float fogEnd)
{
    return {{object, "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, GL_LINEAR,
                0.0f, fogEnd, 0.55f, 3.0f, texture, GlColour {1, 1, 1, alpha}, Translate(x, y, z)},
        PictureQuadCorners(1)};
}

// Picture 0, then the pictures of each shown group in the group's colour.
std::vector<ExpectedPrimitive> PictureRows(const Scene5Look& look)
{
    std::vector<ExpectedPrimitive> rows {
        PictureRow("picture 0", "g_texSet5[0]", 1.0f, 0.0f, -0.83f, look.picture0, look.fogEnd)};
    for (const GroupAlpha& shown : look.groups) {
        int picture = 0;
        for (const GroupPicture& p : kGroupPictures) {
            if (p.group == shown.group)
                rows.push_back(
                    PictureRow("group " + std::to_string(p.group) + ", picture " + std::to_string(++picture),
                        p.texture, p.x, p.y, p.z, shown.alpha, look.fogEnd));
        }
    }
    return rows;
}

std::vector<ExpectedPrimitive> FrameRows(const Scene5Look& look)
{
    std::vector<ExpectedPrimitive> rows;
    for (int i = 0; i < kLayers; ++i)
        rows.push_back(LayerRow(i, look));
    for (int k = 0; k < kVeils; ++k)
        rows.push_back(VeilRow(k, look));
    for (ExpectedPrimitive& row : PictureRows(look))
        rows.push_back(std::move(row));
    return rows;
}

constexpr size_t kPictureDraws = kLayers + kVeils; // the first picture's draw

std::string Moment(size_t frame, int ticks, uint32_t musicPos)
{
    return "scene 5, frame " + std::to_string(frame) + " showing " + std::to_string(ticks)
        + " ticks at music " + std::to_string(musicPos);
}

class Scene5Test : public HeadlessShowTest { };

} // namespace

// --- Every object of every phase ------------------------------------------------------------

// The frame after `ticks` ticks with every cue up to the position passed in frame 0.
Scene5Look PhaseLook(uint32_t musicPos, int ticks)
{
    const int phase = PhaseAt(musicPos);
    Scene5Look look {};
    look.ticks = ticks;
    look.fogEnd = phase < 2 ? FogEndIn(ticks) : FogEndOut(ticks);
    const std::vector<float> heights = SetUpHeights();
    for (int i = 0; i < kLayers; ++i) {
        // A layer past scale 3 restarts while it is drawn: at scale 0, at its old height.
        const float scale = TickedFloat(InitialScale(i), 0.005f, ticks);
        look.scale[i] = phase < 3 && scale > 3.0f ? 0.0f : scale;
        look.height[i] = heights[i];
    }
    for (int k = 0; k < kVeils; ++k)
        look.veilDepth[k] = TickedFloat(kVeilStart[k], 0.01f, ticks);
    look.picture0 = phase < 2 ? TickedFloat(0.0f, 0.001f, ticks) : TickedFloat(1.0f, -0.001f, ticks);
    if (phase >= 1)
        look.groups = {{1, TickedFloat(0.0f, 0.003f, ticks)}};
    return look;
}

class Scene5PhaseTest : public Scene5Test,
                        public ::testing::WithParamInterface<std::tuple<uint32_t, int>> { };

TEST_P(Scene5PhaseTest, EveryObjectMatchesItsRow)
{
    const auto [musicPos, ticks] = GetParam();
    const RecordedScene run = RecordScene(
        5, ScriptShowing({{0, musicPos}, {0, musicPos}, {static_cast<uint32_t>(ticks), musicPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_TRUE(
        DrawsMatchTable(run.frames[0].gl.draws, FrameRows(PhaseLook(musicPos, 0)), Moment(0, 0, musicPos)));
    const Scene5Look later = PhaseLook(musicPos, ticks);
    EXPECT_TRUE(DrawsMatchTable(run.frames[2].gl.draws, FrameRows(later), Moment(2, ticks, musicPos)));

    // Set-up draws the twenty heights; every restart in frame 2 draws one more.
    EXPECT_EQ(run.frames[0].randomState, StateAfterDraws(kLayers))
        << Moment(0, 0, musicPos) << ": set-up's draws";
    int restarts = 0;
    for (int i = 0; i < kLayers; ++i)
        restarts += PhaseAt(musicPos) < 3 && TickedFloat(InitialScale(i), 0.005f, ticks) > 3.0f;
    EXPECT_EQ(run.frames[2].randomState, StateAfterDraws(kLayers + restarts))
        << Moment(2, ticks, musicPos) << ": " << restarts << " restarts";
}

// A phase entered in frame 0 through every cue before it, at the edges of the cues
// (2350, 2700 and 2850 are not yet past); frame 2 shows from one tick (the rates' first
// step) to 333 (groups not yet stepping): layer 19 restarts from 30 ticks on, layers
// 14 to 19 by 200, layers 9 to 19 by 333.
std::string MomentName(const ::testing::TestParamInfo<std::tuple<uint32_t, int>>& info)
{
    return "Music" + std::to_string(std::get<0>(info.param)) + "After"
        + std::to_string(std::get<1>(info.param)) + "Ticks";
}

INSTANTIATE_TEST_SUITE_P(Phases, Scene5PhaseTest,
    ::testing::Combine(
        ::testing::Values(2350u, 2351u, 2700u, 2701u, 2850u, 2851u), ::testing::Values(0, 1, 37, 200, 333)),
    MomentName);

// --- The cues, each in the first frame past it ------------------------------------------------

TEST_F(Scene5Test, EachCueActsInTheFirstFramePastIt)
{
    // Layers 17-19 restart at 100 ticks (phase 1), 14-16 at 200 (phase 2); 12 and 13 pass
    // scale 3 by 250 ticks, in phase 3, and keep growing.
    struct CueFrame {
        int ticks;
        uint32_t musicPos;
        int phase;
    };
    const CueFrame frames[] = {{0, 2350, 0}, {0, 2351, 1}, {100, 2700, 1}, {100, 2701, 2}, {200, 2850, 2},
        {250, 2851, 3}, {300, 2980, 3}, {300, 2981, -1}};
    std::vector<ShownMoment> script;
    for (const CueFrame& f : frames)
        script.push_back({static_cast<uint32_t>(f.ticks), f.musicPos});
    const RecordedScene run = RecordScene(5, ScriptShowing(script));
    SCOPED_TRACE("scene 5, the frame at music 2981 ends the scene before drawing");
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 7u); // the frame past 2980 is not drawn
    EXPECT_TRUE(run.afterLast.draws.empty());

    const std::vector<float> setUp = SetUpHeights();
    uint32_t state = StateAfterDraws(kLayers);
    float newHeight[kLayers] = {};
    for (int i : {17, 18, 19, 14, 15, 16}) // in the order the restarts draw
        newHeight[i] = NextHeight(&state);
    const auto restartTick = [](int i) { return i >= 17 ? 100 : i >= 14 ? 200 : 1 << 30; };
    for (size_t f = 0; f < run.frames.size(); ++f) {
        const CueFrame& at = frames[f];
        Scene5Look look {};
        look.ticks = at.ticks;
        look.fogEnd = at.phase < 2 ? FogEndIn(at.ticks) : FogEndOut(at.ticks - 100);
        for (int i = 0; i < kLayers; ++i) {
            const int restart = restartTick(i);
            look.scale[i] = at.ticks >= restart ? TickedFloat(0.0f, 0.005f, at.ticks - restart)
                                                : TickedFloat(InitialScale(i), 0.005f, at.ticks);
            // The restart frame still draws the old height: frames 2 and 4.
            const size_t restartFrame = i >= 17 ? 2 : 4;
            look.height[i] = i >= 14 && f > restartFrame ? newHeight[i] : setUp[i];
        }
        for (int k = 0; k < kVeils; ++k)
            look.veilDepth[k] = TickedFloat(kVeilStart[k], 0.01f, at.ticks);
        look.picture0
            = at.phase < 2 ? TickedFloat(0.0f, 0.001f, at.ticks) : TickedFloat(1.0f, -0.001f, at.ticks - 100);
        if (at.phase >= 1)
            look.groups = {{1, TickedFloat(0.0f, 0.003f, at.ticks)}};
        EXPECT_TRUE(
            DrawsMatchTable(run.frames[f].gl.draws, FrameRows(look), Moment(f, at.ticks, at.musicPos)));
    }
    EXPECT_EQ(run.frames[2].randomState, StateAfterDraws(kLayers + 3))
        << Moment(2, 100, 2700) << ": 3 restarts";
    EXPECT_EQ(run.frames[6].randomState, StateAfterDraws(kLayers + 6))
        << Moment(6, 300, 2980) << ": 6 restarts";
}

// --- The picture chain, step by step -----------------------------------------------------------

TEST_F(Scene5Test, PictureGroupsCrossFadeOneAfterAnother)
{
    // From the cue in frame 0: 0.003 a tick passes 1 after 334 ticks, so a group steps
    // every 334 ticks. The frame that steps group j still draws group j - 1 (the step
    // was j when it was drawn) and already draws group j + 1, at 0. Rising alphas in(n)
    // and falling ones out(n) after n ticks of their own.
    const auto in = [](int n) { return TickedFloat(0.0f, 0.003f, n); };
    const auto out = [](int n) { return TickedFloat(1.0f, -0.003f, n); };
    struct ChainFrame {
        int ticks;
        std::vector<GroupAlpha> groups;
    };
    const ChainFrame chain[] = {
        {0, {{1, 0.0f}}},
        {0, {{1, 0.0f}}},
        {100, {{1, in(100)}}},
        {333, {{1, in(333)}}},
        {334, {{1, 1.0f}, {2, 0.0f}}},
        {434, {{1, out(100)}, {2, in(100)}}},
        {667, {{1, out(333)}, {2, in(333)}}},
        {668, {{1, out(334)}, {2, 1.0f}, {3, 0.0f}}},
        {768, {{2, out(100)}, {3, in(100)}}},
        {1002, {{2, out(334)}, {3, 1.0f}, {4, 0.0f}}},
        {1102, {{3, out(100)}, {4, in(100)}}},
        {1336, {{3, out(334)}, {4, 1.0f}, {5, 0.0f}}},
        {1436, {{4, out(100)}, {5, in(100)}}},
        {1669, {{4, out(333)}, {5, in(333)}}},
        {1670, {{4, out(334)}, {5, 1.0f}}},
        {1770, {{5, out(100)}}},
        {2200, {{5, out(530)}}}, // passed below 0 as it is
    };
    std::vector<ShownMoment> script;
    for (const ChainFrame& f : chain)
        script.push_back({static_cast<uint32_t>(f.ticks), 2351});
    const RecordedScene run = RecordScene(5, ScriptShowing(script));
    ASSERT_EQ(run.frames.size(), std::size(chain));
    for (size_t f = 0; f < std::size(chain); ++f) {
        Scene5Look look {};
        look.fogEnd = FogEndIn(chain[f].ticks);
        look.picture0 = TickedFloat(0.0f, 0.001f, chain[f].ticks); // above 1 from 1001 ticks, as it is
        look.groups = chain[f].groups;
        const std::vector<GlDraw>& draws = run.frames[f].gl.draws;
        ASSERT_GE(draws.size(), kPictureDraws);
        EXPECT_TRUE(DrawsMatchTable(std::vector<GlDraw>(draws.begin() + kPictureDraws, draws.end()),
            PictureRows(look), Moment(f, chain[f].ticks, 2351)));
    }
}

// --- Layers ----------------------------------------------------------------------------------------

TEST_F(Scene5Test, LayerRestartsAfter600Minus30iTicksWithItsNewHeightFromTheNextFrame)
{
    // One tick a frame: frame k shows k - 1 ticks. Layer i first passes scale 3 after
    // 600 - 30 i ticks, then every 600.
    constexpr int kFrames = 634;
    std::vector<ShownMoment> script {{0, 2300}};
    for (int k = 1; k < kFrames; ++k)
        script.push_back({static_cast<uint32_t>(k - 1), 2300});
    const RecordedScene run = RecordScene(5, ScriptShowing(script));
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));

    uint32_t state = 1;
    float height[kLayers], pendingHeight[kLayers];
    int restartedAt[kLayers];
    for (int i = 0; i < kLayers; ++i) {
        height[i] = pendingHeight[i] = NextHeight(&state);
        restartedAt[i] = -1;
    }
    int restarts = 0;
    for (int k = 0; k < kFrames; ++k) {
        const int ticks = std::max(k - 1, 0);
        const std::vector<const GlDraw*> layers = DrawsOf(run.frames[k].gl.draws, "g_listAse6");
        ASSERT_EQ(layers.size(), static_cast<size_t>(kLayers)) << Moment(k, ticks, 2300);
        for (int i = 0; i < kLayers; ++i) {
            height[i] = pendingHeight[i]; // a new height shows from the frame after its restart
            const int first = 600 - 30 * i;
            float scale = restartedAt[i] < 0 ? TickedFloat(InitialScale(i), 0.005f, ticks)
                                             : TickedFloat(0.0f, 0.005f, ticks - restartedAt[i]);
            if (ticks == first || ticks == first + 600) {
                ++restarts;
                restartedAt[i] = ticks;
                scale = 0.0f;
                pendingHeight[i] = NextHeight(&state);
            }
            const std::string what
                = Moment(k, ticks, 2300) + ", layer " + std::to_string(i) + ": " + DescribeDraw(*layers[i]);
            ASSERT_EQ(layers[i]->transform.size(), 5u) << what;
            EXPECT_EQ(layers[i]->transform[2].FloatArg(1), height[i]) << what;
            EXPECT_EQ(layers[i]->transform[3].FloatArg(0), scale) << what;
            EXPECT_EQ(layers[i]->transform[3].FloatArg(2), scale) << what;
        }
        ASSERT_EQ(run.frames[k].randomState, state) << Moment(k, ticks, 2300);
    }
    // Every layer once by 600 ticks, and layer 19 again at 630.
    EXPECT_EQ(restarts, kLayers + 1) << "scene 5, restarts in 632 ticks";
}

// --- Veils and fog -----------------------------------------------------------------------------------

// A veil is put back to -12 only once it is beyond the viewer (depth above 0) and only
// while the music is before 2800; frame 2 shows the ticks.
struct VeilCase {
    int ticks;
    uint32_t musicPos;
    float depths[kVeils];
};

void PrintTo(const VeilCase& row, std::ostream* out)
{
    *out << row.ticks << " ticks at music " << row.musicPos;
}

class Scene5VeilTest : public Scene5Test, public ::testing::WithParamInterface<VeilCase> { };

TEST_P(Scene5VeilTest, VeilComesBackOnlyBeyondTheViewerAndBefore2800)
{
    const VeilCase& row = GetParam();
    const uint32_t ticks = static_cast<uint32_t>(row.ticks);
    const RecordedScene run
        = RecordScene(5, ScriptShowing({{0, row.musicPos}, {0, row.musicPos}, {ticks, row.musicPos}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<GlDraw>& draws = run.frames[2].gl.draws;
    ASSERT_GE(draws.size(), kPictureDraws);
    Scene5Look look {};
    look.ticks = row.ticks;
    look.fogEnd = PhaseAt(row.musicPos) < 2 ? FogEndIn(row.ticks) : FogEndOut(row.ticks);
    std::copy(std::begin(row.depths), std::end(row.depths), look.veilDepth);
    for (int k = 0; k < kVeils; ++k)
        EXPECT_TRUE(
            DrawMatches(draws[kLayers + k], VeilRow(k, look).draw, Moment(2, row.ticks, row.musicPos)));
}

float Drift(int veil, int ticks)
{
    return TickedFloat(kVeilStart[veil], 0.01f, ticks);
}

INSTANTIATE_TEST_SUITE_P(Veils, Scene5VeilTest,
    ::testing::Values(VeilCase {0, 2300, {-14.0f, -18.0f, -22.0f}},
        VeilCase {1399, 2799, {Drift(0, 1399), Drift(1, 1399), Drift(2, 1399)}},
        VeilCase {1400, 2799, {-12.0f, Drift(1, 1400), Drift(2, 1400)}},
        VeilCase {1400, 2800, {Drift(0, 1400), Drift(1, 1400), Drift(2, 1400)}},
        VeilCase {2300, 2799, {-12.0f, -12.0f, -12.0f}},
        VeilCase {2300, 2900, {Drift(0, 2300), Drift(1, 2300), Drift(2, 2300)}}));

TEST_F(Scene5Test, FogEndHeldAt17AndFallingOneNeverPassedBelow1)
{
    for (const auto& [musicPos, fogEnd] : {std::pair {2300u, 17.0f}, std::pair {2701u, 1.0f}}) {
        const RecordedScene run
            = RecordScene(5, ScriptShowing({{0, musicPos}, {0, musicPos}, {1700, musicPos}}));
        ASSERT_EQ(run.frames.size(), 3u);
        for (const GlDraw& draw : run.frames[2].gl.draws)
            EXPECT_EQ(draw.state.fogEnd, fogEnd) << Moment(2, 1700, musicPos) << ": " << DescribeDraw(draw);
    }
}

// --- Set-up, drawing order, end --------------------------------------------------------------------

TEST_F(Scene5Test, SetsUpFogBlendCullingLinesAndProjectionInOrder)
{
    const RecordedScene run = RecordScene(5, {{0, 2300}});
    ASSERT_EQ(run.frames.size(), 1u);
    const char* setUp[] = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)", "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)", "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)", "glFogf(GL_FOG_START, 0)", "glFogf(GL_FOG_END, 17)",
        "glEnable(GL_FOG)", "glEnable(GL_BLEND)", "glEnable(GL_CULL_FACE)", "glLineWidth(3)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)", "glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
        "gluPerspective(100, 2, 0.10000000149011612, 40)", "glMatrixMode(GL_MODELVIEW)",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)", // the first frame begins
    };
    const std::vector<GlCall>& calls = run.frames[0].gl.calls;
    ASSERT_GE(calls.size(), std::size(setUp));
    for (size_t i = 0; i < std::size(setUp); ++i)
        EXPECT_EQ(FormatGlCall(calls[i]), setUp[i]) << "scene 5, set-up call " << i;
}

TEST_F(Scene5Test, DrawsEachFrameInTheOrderOfItsSteps)
{
    const RecordedScene run = RecordScene(5, ScriptShowing({{0, 2351}, {0, 2351}, {100, 2351}}));
    ASSERT_EQ(run.frames.size(), 3u);
    const std::vector<std::string> quad = {"glBegin(GL_QUADS)", "glTexCoord2d", "glVertex3f", "glTexCoord2d",
        "glVertex3f", "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f", "glEnd()"};
    std::vector<std::string> expected = {"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glFogf(GL_FOG_END)", "glBlendFunc(GL_ONE, GL_ZERO)", "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glColor3ub(108, 100, 240)"};
    for (int i = 0; i < kLayers; ++i)
        expected.insert(expected.end(),
            {"glLoadIdentity()", "glRotatef", "glRotatef", "glTranslatef", "glScalef", "glRotatef",
                "glCallList(g_listAse6)"});
    expected.insert(expected.end(),
        {"glDisable(GL_DEPTH_TEST)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
            "glBindTexture(GL_TEXTURE_2D, g_texShared)", "glColor4ub(255, 100, 200, 25)"});
    for (int k = 0; k < kVeils; ++k) {
        expected.insert(expected.end(), {"glLoadIdentity()", "glTranslatef", "glRotatef"});
        expected.insert(expected.end(), quad.begin(), quad.end());
    }
    for (const char* texture : {"g_texSet5[0]", "g_texSet5[1]", "g_texSet5[2]"}) {
        expected.insert(expected.end(),
            {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + texture + ")",
                "glTranslatef"});
        if (texture != std::string("g_texSet5[2]")) // a group's second picture keeps the colour
            expected.push_back("glColor4f");
        expected.insert(expected.end(), quad.begin(), quad.end());
    }
    expected.push_back("glEnable(GL_DEPTH_TEST)");

    const std::vector<GlCall>& calls = run.frames[2].gl.calls;
    for (size_t i = 0; i < std::max(calls.size(), expected.size()); ++i) {
        const std::string got = i < calls.size() ? CallOutline(calls[i]) : "nothing";
        const std::string want = i < expected.size() ? expected[i] : "nothing";
        ASSERT_EQ(got, want) << Moment(2, 100, 2351) << ", call " << i;
    }
}

TEST_F(Scene5Test, EndCueReturnsOneBeforeDrawing)
{
    const RecordedScene run = RecordScene(5, {{0, 2980}, {100, 2980}, {200, 2980}, {300, 2981}});
    SCOPED_TRACE("scene 5, three frames at music 2980, then one at 2981");
    EXPECT_EQ(run.result, 1);
    EXPECT_FALSE(run.stoppedByScript);
    EXPECT_EQ(run.frames.size(), 3u);
    size_t clears = 0;
    for (const RecordedSceneFrame& frame : run.frames)
        clears += std::count_if(frame.gl.calls.begin(), frame.gl.calls.end(),
            [](const GlCall& call) { return std::string(call.name) == "glClear"; });
    EXPECT_EQ(clears, 3u);
    EXPECT_TRUE(run.afterLast.calls.empty()) << FormatGlCall(run.afterLast.calls.front());
    EXPECT_EQ(g_randomState, StateAfterDraws(kLayers));
}

TEST_F(Scene5Test, StartingPastTheEndCueDrawsNothingAfterItsSetUp)
{
    const RecordedScene run = RecordScene(5, {{0, 2981}});
    SCOPED_TRACE("scene 5, first frame at music 2981");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_TRUE(run.afterLast.draws.empty());
    for (const GlCall& call : run.afterLast.calls)
        EXPECT_NE(std::string(call.name), "glClear");
    EXPECT_EQ(g_randomState, StateAfterDraws(kLayers));
}

TEST_F(Scene5Test, LeavesFogBlendCullingAndItsProjection)
{
    // Phase 3 from the first frame; the last drawn frame shows 100 ticks.
    const RecordedScene run = RecordScene(5, ScriptShowing({{0, 2980}, {0, 2980}, {100, 2980}, {100, 2981}}));
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 3u);
    SCOPED_TRACE("scene 5, state on return after frame 2 (100 ticks at music 2980)");
    const GlDrawState& s = run.endState;
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(s.fogStart, 0.0f);
    EXPECT_EQ(s.fogEnd, FogEndOut(100)); // the last end passed
    for (float channel : s.fogColour)
        EXPECT_EQ(channel, 1.0f);
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(s.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(s.cullFace);
    EXPECT_EQ(s.cullFaceMode, static_cast<GLenum>(GL_BACK));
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
