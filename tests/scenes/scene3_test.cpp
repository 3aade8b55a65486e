// Scene 3 recorded without GL: every tile, pulse and picture of a frame in each phase
// and at each cue held against its row (state, transform, corners), the per-tick rates
// over two spans in both signs, the tile field from the shared sequence, tiles put back
// with their overshoot, pulses restarting, the picture chain, the calls of the set-up and
// of a frame in order, and the state left for the next scene.
#include "random_model.h"
#include "scene_record.h"

#include "scene_common.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace {

constexpr int kTiles = 75;
constexpr int kPulses = 5;

class Scene3Test : public HeadlessShowTest {};

// --- What the scene starts from and how it steps ---------------------------------------------

// The tile field and its speeds, from the sequence's first 150 values.
struct TileField {
    float depth[kTiles], x[kTiles], speed[kTiles];
};

TileField PlacedTiles()
{
    TileField field = {};
    uint32_t state = 1;
    for (int i = 0; i < kTiles; ++i) {
        field.depth[i] = static_cast<float>(DrawRandom(&state) % 2000 / 100 + 10);
        field.x[i] = static_cast<float>((1000 - DrawRandom(&state) % 2000) / 30);
        field.speed[i] = static_cast<float>(i * 0.0006666666666666668 + 0.02 + static_cast<double>(0.03f));
    }
    return field;
}

const float kPulseStart[kPulses] = {0.0f, -0.25f, -0.5f, -0.75f, -1.0f};

// 255 - 200 s in 32-bit float, at least 0, truncated.
int PulseAlpha(float scale)
{
    const float alpha = 255.0f - 200.0f * scale;
    return static_cast<int>(alpha < 0.0f ? 0.0f : alpha);
}

float SwayAngle(int ticks)
{
    return static_cast<float>(std::sin(TickedFloat(10.0f, -0.03f, ticks) / 20.0) * 30.0);
}

float FadeIn0(int ticks) { return TickedFloat(0.0f, 0.001f, ticks); }
float FadeOut0(int ticks) { return TickedFloat(1.0f, -0.003f, ticks); }
float ChainIn(int ticks) { return TickedFloat(0.0f, 0.003f, ticks); }
float ChainOut(int ticks) { return TickedFloat(1.0f, -0.003f, ticks); }

// --- Rows: what each object is drawn with ---------------------------------------------------------

// Tile quad: texture (0, 0) at (-1.8, 0, -1.8), (1, 0) at (-1.8, 0, 1.8), (1, 1) at
// (1.8, 0, 1.8), (0, 1) at (1.8, 0, -1.8).
const std::vector<GlVertex> kTileQuad = {
    {0, 0, -1.8f, 0, -1.8f}, {1, 0, -1.8f, 0, 1.8f}, {1, 1, 1.8f, 0, 1.8f}, {0, 1, 1.8f, 0, -1.8f}};

// The tiles: black outlines, unblended, fog ending at 12, no culling.
const ExpectedPrimitive kTile = {{"tile", "GL_QUADS", GL_LINE, true, GL_ONE, GL_ZERO, true, true, GL_LINEAR, 0.0f,
                                  12.0f, 0.55f, 3.0f, "g_texSmall[0]", Ub(0, 0, 0), "", Culling::Off},
                                 kTileQuad};
// The pulses: mesh 1 filled, blended by its alpha, fog ending at 25, culled.
const ExpectedPrimitive kPulse = {{"pulse", "g_listAse1", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true,
                                   true, GL_LINEAR, 0.0f, 25.0f, 0.55f, 3.0f, "g_texSmall[1]", {}, "", Culling::On},
                                  {}};
// The pictures: as the pulses, without depth test.
const ExpectedPrimitive kPicture = {{"picture", "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false,
                                     true, GL_LINEAR, 0.0f, 25.0f, 0.55f, 3.0f, "", {}, "", Culling::On},
                                    PictureQuadCorners(1.0f)};

// The pictures: the first one, outside the chain, then the chain's groups in drawing order.
struct Picture {
    int group; // 0 for the first picture
    const char* texture;
    float x, y, z;
};

const Picture kPictures[] = {
    {0, "g_texSet3[0]", 0.98f, 0.0f, -0.83f},
    {1, "g_texSet3[1]", 0.58f, 0.66f, -0.83f},
    {2, "g_texSet3[2]", -0.73f, 0.35f, -0.83f},
    {2, "g_texSet3[3]", 0.42f, 0.4f, -0.83f},
    {3, "g_texSet3[4]", -0.65f, 0.1f, -0.83f},
    {3, "g_texSet3[5]", 0.75f, 0.06f, -0.83f},
    {4, "g_texSet3[6]", -1.2f, -0.18f, -0.83f},
    {5, "g_texSet3[7]", -0.15f, -0.42f, -0.83f},
    {6, "g_texSet3[8]", 0.35f, -0.8f, -0.83f},
};

ExpectedPrimitive With(const ExpectedPrimitive& kind, const std::string& object, const std::string& transform)
{
    ExpectedPrimitive row = kind;
    row.draw.object = object;
    row.draw.transform = transform;
    return row;
}

// A group shown in a frame and the alpha its pictures are drawn with.
struct GroupAlpha {
    int group;
    float alpha;
};

std::vector<ExpectedPrimitive> PictureRows(float firstAlpha, const std::vector<GroupAlpha>& groups)
{
    std::vector<ExpectedPrimitive> rows;
    std::vector<GroupAlpha> shown = {{0, firstAlpha}};
    shown.insert(shown.end(), groups.begin(), groups.end());
    for (const GroupAlpha& group : shown) {
        for (const Picture& picture : kPictures) {
            if (picture.group != group.group)
                continue;
            ExpectedPrimitive row =
                With(kPicture, std::string("picture ") + picture.texture, Translate(picture.x, picture.y, picture.z));
            row.draw.texture = picture.texture;
            row.draw.colour = GlColour{1, 1, 1, group.alpha};
            rows.push_back(row);
        }
    }
    return rows;
}

// One frame of the scene: the phase it is drawn in, the ticks counted before it, and the
// pictures it shows. The run's earlier frames were drawn at tick 0 or at these same
// ticks, so a tile is put back and a pulse restarted at most once before this frame.
struct Scene3At {
    int phase;
    int ticks;
    float firstAlpha;
    std::vector<GroupAlpha> groups;
};

std::vector<ExpectedPrimitive> FrameRows(const Scene3At& at)
{
    std::vector<ExpectedPrimitive> rows;
    const TileField tiles = PlacedTiles();
    const float a = SwayAngle(at.ticks);
    const std::string sway = Rotate(a, 1, 0, 0) + " " + Rotate(a, 0, 1, 0) + " " + Rotate(a, 0, 0, 1);
    for (int i = 0; i < kTiles; ++i) {
        float depth = TickedFloat(tiles.depth[i], -tiles.speed[i], at.ticks);
        if (at.phase < 3 && depth < -16.0f)
            depth += 20.0f;
        const std::string ceiling = sway + " " + Translate(tiles.x[i], 0, 2.0f * depth) + " " + Translate(0, 8, 0);
        const std::string name = "tile " + std::to_string(i);
        rows.push_back(With(kTile, name + ", ceiling", ceiling));
        rows.push_back(With(kTile, name + ", floor", ceiling + " " + Translate(0, -16, 0)));
    }
    const float tumbleX = TickedFloat(0.0f, -0.14f, at.ticks);
    const std::string place =
        Translate(static_cast<float>(std::sin(tumbleX / 10.0) * 4.0 - 5.0),
                  static_cast<float>(std::sin(tumbleX / 15.0) * 4.0), -10) +
        " " + Rotate(tumbleX, 1, 0, 0) + " " + Rotate(TickedFloat(0.0f, 0.18f, at.ticks), 0, 1, 0) + " " +
        Rotate(TickedFloat(0.0f, -0.22f, at.ticks), 0, 0, 1);
    for (int j = 0; j < kPulses; ++j) {
        float s = TickedFloat(kPulseStart[j], 0.005f, at.ticks);
        if (at.phase < 3 && s > 1.2)
            s = 0.0f;
        if (!(s > 0.0f))
            continue;
        ExpectedPrimitive row = With(kPulse, "pulse " + std::to_string(j), place + " " + Scale(s, s, s));
        row.draw.colour = Ub(40, 100, 220, PulseAlpha(s));
        rows.push_back(row);
    }
    const std::vector<ExpectedPrimitive> pictures = PictureRows(at.firstAlpha, at.groups);
    rows.insert(rows.end(), pictures.begin(), pictures.end());
    return rows;
}

std::string Moment(const std::string& what, int ticks, uint32_t musicPos)
{
    return "scene 3, " + what + ", frame after " + std::to_string(ticks) + " ticks at music " +
           std::to_string(musicPos);
}

// Two frames of the set-up state, then one after the ticks.
std::vector<SceneMoment> AfterTicks(uint32_t ticks, uint32_t musicPos)
{
    return ScriptShowing({{0, musicPos}, {0, musicPos}, {ticks, musicPos}});
}

// --- Every object of one frame --------------------------------------------------------------------

struct FrameCase {
    const char* name;
    std::vector<SceneMoment> script; // its last frame is held against the rows
    Scene3At at;
};

void PrintTo(const FrameCase& frame, std::ostream* out)
{
    *out << frame.name;
}

// "past_cue_1350__the_chain_starts" from the case's name.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    }
};

std::vector<FrameCase> FrameCases()
{
    const auto cueRun = [](uint32_t before, uint32_t at) {
        return ScriptShowing({{0, before}, {0, before}, {130, at}});
    };
    return {
        // One frame in every phase, 300 ticks in: pulses 0 and 1 have passed 1.2, the
        // fastest tiles have passed -16.
        {"phase 0", AfterTicks(300, 0), {0, 300, FadeIn0(300), {}}},
        {"phase 1", AfterTicks(300, 1351), {1, 300, FadeIn0(300), {{1, ChainIn(300)}}}},
        {"phase 2", AfterTicks(300, 1681), {2, 300, FadeOut0(300), {{1, ChainIn(300)}}}},
        {"phase 3, nothing comes back", AfterTicks(300, 1731), {3, 300, FadeOut0(300), {{1, ChainIn(300)}}}},
        // 2000 ticks: tile 0 at -90 is put back once and stays below -16; every pulse
        // restarts; group 1 has faded in, so group 2 starts in the same frame at 0.
        {"phase 1, long fall", AfterTicks(2000, 1351), {1, 2000, FadeIn0(2000), {{1, 1.0f}, {2, 0.0f}}}},
        {"phase 3, long fall", AfterTicks(2000, 1780), {3, 2000, FadeOut0(2000), {{1, 1.0f}, {2, 0.0f}}}},
        // Group 1 passes 1 after 334 ticks (0.999003 after 333): it advances in that frame.
        {"phase 1, group 1 a tick short of 1", AfterTicks(333, 1351), {1, 333, FadeIn0(333), {{1, ChainIn(333)}}}},
        {"phase 1, group 1 past 1", AfterTicks(334, 1351), {1, 334, FadeIn0(334), {{1, 1.0f}, {2, 0.0f}}}},
        // Each cue at the frame on its threshold and the first frame past it, 130 ticks in.
        {"at cue 1350", cueRun(0, 1350), {0, 130, FadeIn0(130), {}}},
        {"past cue 1350: the chain starts", cueRun(0, 1351), {1, 130, FadeIn0(130), {{1, 0.0f}}}},
        {"at cue 1680", cueRun(1351, 1680), {1, 130, FadeIn0(130), {{1, ChainIn(130)}}}},
        {"past cue 1680: the first picture fades out", cueRun(1351, 1681), {2, 130, 1.0f, {{1, ChainIn(130)}}}},
        {"at cue 1730", ScriptShowing({{0, 1681}, {0, 1681}, {300, 1730}}), {2, 300, FadeOut0(300), {{1, ChainIn(300)}}}},
        {"past cue 1730: no tile put back, no pulse restarted",
         ScriptShowing({{0, 1681}, {0, 1681}, {300, 1731}}),
         {3, 300, FadeOut0(300), {{1, ChainIn(300)}}}},
        // Several cues in one frame.
        {"past cues 1350 and 1680 at once", cueRun(0, 1681), {2, 130, 1.0f, {{1, 0.0f}}}},
        {"past cues 1350, 1680 and 1730 at once", ScriptShowing({{0, 0}, {0, 0}, {300, 1731}}), {3, 300, 1.0f, {{1, 0.0f}}}},
    };
}

class Scene3FrameTest : public Scene3Test, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Scene3FrameTest, EveryObjectOfTheFrame)
{
    const FrameCase& frame = GetParam();
    const RecordedScene run = RecordScene(3, frame.script);
    ASSERT_EQ(run.frames.size(), frame.script.size());
    const uint32_t pos = frame.script.back().musicPos;
    EXPECT_TRUE(DrawsMatchTable(run.frames.back().gl.draws, FrameRows(frame.at), Moment(frame.name, frame.at.ticks, pos)));
}

INSTANTIATE_TEST_SUITE_P(PhasesAndCues, Scene3FrameTest, ::testing::ValuesIn(FrameCases()), CaseName());

// --- Per-tick rates -------------------------------------------------------------------------------

// What a frame shows of one quantity that changes every tick, and how it shows it.
struct TickRateRow {
    std::string quantity; // and the call that shows it
    float start, perTick;
    std::function<float(const std::vector<GlDraw>&)> read;
    std::function<float(float)> shown;
};

float Arg(const std::vector<const GlDraw*>& draws, size_t draw, size_t call, int arg)
{
    if (draw >= draws.size() || call >= draws[draw]->transform.size())
        return NAN;
    return draws[draw]->transform[call].FloatArg(arg);
}

std::vector<const GlDraw*> All(const std::vector<GlDraw>& draws)
{
    std::vector<const GlDraw*> all;
    for (const GlDraw& draw : draws)
        all.push_back(&draw);
    return all;
}

float AlphaOf(const std::vector<GlDraw>& draws, const std::string& texture)
{
    for (const GlDraw& draw : draws) {
        if (TextureGlobal(draw.state.boundTexture) == texture)
            return draw.state.colour.a;
    }
    return NAN;
}

float Same(float value) { return value; }

std::vector<TickRateRow> TickRateRows()
{
    const auto pulse = [](size_t call, int arg) {
        return [call, arg](const std::vector<GlDraw>& draws) {
            return Arg(DrawsOf(draws, "g_listAse1"), 0, call, arg);
        };
    };
    std::vector<TickRateRow> rows = {
        {"tumbleX, pulse 0's glRotatef about x", 0, -0.14f, pulse(1, 0), Same},
        {"tumbleX, pulse 0's glTranslatef x", 0, -0.14f, pulse(0, 0),
         [](float t) { return static_cast<float>(std::sin(t / 10.0) * 4.0 - 5.0); }},
        {"tumbleY, pulse 0's glRotatef about y", 0, 0.18f, pulse(2, 0), Same},
        {"tumbleZ, pulse 0's glRotatef about z", 0, -0.22f, pulse(3, 0), Same},
        {"pulseScale[0], pulse 0's glScalef", 0, 0.005f, pulse(4, 0), Same},
        {"swayTime, tile 0's first glRotatef", 10, -0.03f,
         [](const std::vector<GlDraw>& draws) { return Arg(All(draws), 0, 0, 0); },
         [](float t) { return static_cast<float>(std::sin(t / 20.0) * 30.0); }},
        {"fadeOut[0], the first picture's glColor4f alpha", 1, -0.003f,
         [](const std::vector<GlDraw>& draws) { return AlphaOf(draws, "g_texSet3[0]"); }, Same},
        {"fadeIn[1], group 1's glColor4f alpha", 0, 0.003f,
         [](const std::vector<GlDraw>& draws) { return AlphaOf(draws, "g_texSet3[1]"); }, Same},
    };
    const TileField tiles = PlacedTiles();
    for (int i = 0; i < kTiles; ++i) {
        rows.push_back({"tileDepth[" + std::to_string(i) + "], tile " + std::to_string(i) + "'s glTranslatef z",
                        tiles.depth[i], -tiles.speed[i],
                        [i](const std::vector<GlDraw>& draws) { return Arg(All(draws), 2 * size_t(i), 3, 2); },
                        [](float depth) { return 2.0f * depth; }});
    }
    return rows;
}

TEST_F(Scene3Test, EveryPerTickRateOverTwoSpansInItsOwnSign)
{
    // Phase 2 from the first frame: the first picture fades out and group 1 in. After
    // 97 and 229 ticks pulse 0 is still drawn and no tile has passed -16.
    const int spans[] = {97, 229};
    const RecordedScene run =
        RecordScene(3, ScriptShowing({{0, 1681}, {0, 1681}, {97, 1681}, {97, 1681}, {229, 1681}}));
    ASSERT_EQ(run.frames.size(), 5u);
    for (const TickRateRow& row : TickRateRows()) {
        for (int s = 0; s < 2; ++s) {
            const int ticks = spans[s];
            const float expected = row.shown(TickedFloat(row.start, row.perTick, ticks));
            // The span tells the rate from its opposite.
            ASSERT_NE(row.shown(TickedFloat(row.start, -row.perTick, ticks)), expected) << row.quantity;
            EXPECT_EQ(row.read(run.frames[2 + 2 * s].gl.draws), expected)
                << Moment(row.quantity, ticks, 1681) << " (per tick " << row.perTick << ")";
        }
    }
}

TEST_F(Scene3Test, FirstPictureFadesInAtItsOwnRateBeforeTheSecondCue)
{
    const RecordedScene run = RecordScene(3, ScriptShowing({{0, 0}, {0, 0}, {97, 0}, {97, 0}, {229, 0}}));
    ASSERT_EQ(run.frames.size(), 5u);
    for (int s = 0; s < 2; ++s) {
        const int ticks = s == 0 ? 97 : 229;
        ASSERT_NE(TickedFloat(0.0f, -0.001f, ticks), FadeIn0(ticks));
        EXPECT_EQ(AlphaOf(run.frames[2 + 2 * s].gl.draws, "g_texSet3[0]"), FadeIn0(ticks))
            << Moment("fadeIn[0], the first picture's glColor4f alpha", ticks, 0);
    }
}

// --- Edge cases of the tiles and the pulses ---------------------------------------------------------

float TileZ(const std::vector<GlDraw>& draws, int tile)
{
    return Arg(All(draws), 2 * static_cast<size_t>(tile), 3, 2);
}

TEST_F(Scene3Test, TheTileFieldComesFromTheSequencesFirstHundredFiftyValues)
{
    SCOPED_TRACE("scene 3, first frame at music 0: each tile's glTranslatef(x, 0, 2 depth)");
    const RecordedScene run = RecordScene(3, {{0, 0}});
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(CountDraws(1, run.frames[0].randomState), 150) << "random values taken";
    const std::vector<GlDraw>& draws = run.frames[0].gl.draws;
    // From 41, 18467 / 6334, 26500 / 19169, 15724: the x of tile 2 truncates toward 0.
    const float first[3][2] = {{17, 20}, {16, 26}, {-24, 42}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Arg(All(draws), 2 * size_t(i), 3, 0), first[i][0]) << "tile " << i;
        EXPECT_EQ(TileZ(draws, i), first[i][1]) << "tile " << i;
    }
    const TileField tiles = PlacedTiles();
    for (int i = 0; i < kTiles; ++i) {
        EXPECT_GE(tiles.depth[i], 10.0f);
        EXPECT_LE(tiles.depth[i], 29.0f);
        EXPECT_EQ(TileZ(draws, i), 2.0f * tiles.depth[i]) << "tile " << i;
    }
}

TEST_F(Scene3Test, TileIsPutBackByTwentyKeepingItsOvershoot)
{
    // Tile 0 falls 0.05 a tick from 10: after 600 ticks to about -20, one put-back
    // reaches about 0; 1400 ticks later it is near -70 and still below -16 after one,
    // so the next frame moves it again.
    SCOPED_TRACE("scene 3, tile 0's glTranslatef z in frames after 600 and 2000 ticks at music 0");
    const float once = TickedFloat(10.0f, -0.05f, 600);
    const RecordedScene run =
        RecordScene(3, ScriptShowing({{0, 0}, {0, 0}, {600, 0}, {600, 0}, {2000, 0}, {2000, 0}}));
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(TileZ(run.frames[2].gl.draws, 0), 2.0f * (once + 20.0f));
    const float depth = TickedFloat(once + 20.0f, -0.05f, 1400);
    EXPECT_EQ(TileZ(run.frames[4].gl.draws, 0), 2.0f * (depth + 20.0f));
    EXPECT_EQ(TileZ(run.frames[5].gl.draws, 0), 2.0f * (depth + 20.0f + 20.0f));
}

TEST_F(Scene3Test, PulseResetToZeroIsNotDrawnInThatFrameAndGrowsAgain)
{
    ASSERT_LE(TickedFloat(0.0f, 0.005f, 240), 1.2);
    ASSERT_GT(TickedFloat(0.0f, 0.005f, 241), 1.2);
    SCOPED_TRACE("scene 3, glCallList(g_listAse1) of the pulses in frames after 0, 241 and 242 ticks at music 0");
    const RecordedScene run =
        RecordScene(3, ScriptShowing({{0, 0}, {0, 0}, {241, 0}, {241, 0}, {242, 0}, {242, 0}}));
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_TRUE(DrawsOf(run.frames[0].gl.draws, "g_listAse1").empty()); // 0 and below: none
    const std::vector<const GlDraw*> reset = DrawsOf(run.frames[2].gl.draws, "g_listAse1");
    ASSERT_EQ(reset.size(), 4u); // pulse 0 is set to 0 and skipped
    const float scale1 = TickedFloat(-0.25f, 0.005f, 241);
    EXPECT_EQ(Arg(reset, 0, 4, 0), scale1);
    EXPECT_EQ(reset[0]->state.colour, Ub(40, 100, 220, PulseAlpha(scale1)));
    EXPECT_EQ(DrawsOf(run.frames[3].gl.draws, "g_listAse1").size(), 4u);
    const std::vector<const GlDraw*> back = DrawsOf(run.frames[5].gl.draws, "g_listAse1");
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(Arg(back, 0, 4, 0), 0.005f);
    EXPECT_EQ(back[0]->state.colour, Ub(40, 100, 220, 254));
}

// --- The picture chain ------------------------------------------------------------------------------

std::vector<GlDraw> PicturesOf(const std::vector<GlDraw>& draws)
{
    std::vector<GlDraw> pictures;
    for (size_t i = 2 * kTiles; i < draws.size(); ++i) {
        if (draws[i].list == 0)
            pictures.push_back(draws[i]);
    }
    return pictures;
}

TEST_F(Scene3Test, ChainShowsItsSixGroupsOneAfterAnother)
{
    // Every 400 ticks a group has faded in (past 1 after 334): it starts fading out, the
    // next starts from 0 in the same frame, and the one before is drawn a last time.
    std::vector<ShownMoment> shown = {{0, 1351}, {0, 1351}};
    for (uint32_t m = 1; m <= 6; ++m) {
        shown.push_back({m * 400, 1351});
        shown.push_back({m * 400, 1351});
    }
    shown.push_back({3000, 1351});
    const RecordedScene run = RecordScene(3, ScriptShowing(shown));
    ASSERT_EQ(run.frames.size(), 15u);
    for (int m = 1; m <= 6; ++m) {
        const int ticks = 400 * m;
        std::vector<GroupAlpha> advancing;
        if (m > 1)
            advancing.push_back({m - 1, ChainOut(400)});
        advancing.push_back({m, 1.0f});
        if (m < 6)
            advancing.push_back({m + 1, 0.0f});
        const std::string moment = Moment("group " + std::to_string(m) + " faded in", ticks, 1351);
        EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[2 * m].gl.draws), PictureRows(FadeIn0(ticks), advancing), moment));
        advancing.erase(advancing.begin(), advancing.begin() + (m > 1 ? 1 : 0));
        EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[2 * m + 1].gl.draws), PictureRows(FadeIn0(ticks), advancing),
                    moment + ", next frame"));
    }
    // After group 6 only it is drawn, fading out.
    EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[14].gl.draws), PictureRows(FadeIn0(3000), {{6, ChainOut(600)}}),
                Moment("the chain run out", 3000, 1351)));
}

// --- Calls in order ---------------------------------------------------------------------------------

size_t FirstCall(const std::vector<GlCall>& calls, const std::string& name)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (name == calls[i].name)
            return i;
    }
    return calls.size();
}

// The calls from `from` on, one for one against the expected texts; stops at the first
// difference, naming it.
void ExpectCalls(const std::vector<GlCall>& calls, size_t from, const std::vector<std::string>& expected,
                 std::string (*text)(const GlCall&), const std::string& moment)
{
    for (size_t i = 0; i < std::max(calls.size() - from, expected.size()); ++i) {
        const std::string got = from + i < calls.size() ? text(calls[from + i]) : "nothing";
        const std::string want = i < expected.size() ? expected[i] : "nothing";
        ASSERT_EQ(got, want) << moment << ", call " << i;
    }
}

// The set-up's calls in full, textures by their globals.
std::string SetUpCallText(const GlCall& call)
{
    return std::string(call.name) == "glBindTexture" ? CallOutline(call) : FormatGlCall(call);
}

TEST_F(Scene3Test, SetUpMakesItsCallsInOrderBeforeTheFirstFrame)
{
    const RecordedScene run = RecordScene(3, {{0, 0}});
    ASSERT_EQ(run.frames.size(), 1u);
    const std::vector<GlCall>& calls = run.frames[0].gl.calls;
    const std::vector<std::string> expected = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)",
        "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)",
        "glFogf(GL_FOG_START, 0)",
        "glFogf(GL_FOG_END, 12)",
        "glEnable(GL_FOG)",
        "glEnable(GL_BLEND)",
        "glDisable(GL_CULL_FACE)",
        "glLineWidth(3)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(100, 2, 0.10000000149011612, 40)",
        "glMatrixMode(GL_MODELVIEW)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
    };
    const std::vector<GlCall> setUp(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(
                                                                     std::min(calls.size(), expected.size())));
    ExpectCalls(setUp, 0, expected, SetUpCallText, "scene 3, set-up");
}

void Append(std::vector<std::string>* calls, std::initializer_list<std::string> more)
{
    calls->insert(calls->end(), more);
}

void AppendQuad(std::vector<std::string>* calls)
{
    Append(calls, {"glBegin(GL_QUADS)", "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f", "glTexCoord2d",
                   "glVertex3f", "glTexCoord2d", "glVertex3f", "glEnd()"});
}

TEST_F(Scene3Test, AFrameMakesItsCallsInOrder)
{
    // Phase 1 after 300 ticks: pulses 0 and 1 restarted (not drawn), group 1 shown.
    const RecordedScene run = RecordScene(3, AfterTicks(300, 1351));
    ASSERT_EQ(run.frames.size(), 3u);
    std::vector<std::string> expected;
    Append(&expected, {"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)", "glDisable(GL_CULL_FACE)",
                       "glFogf(GL_FOG_END)", "glBlendFunc(GL_ONE, GL_ZERO)",
                       "glPolygonMode(GL_FRONT_AND_BACK, GL_LINE)", "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
                       "glColor3ub(0, 0, 0)"});
    for (int i = 0; i < kTiles; ++i) {
        Append(&expected, {"glLoadIdentity()", "glRotatef", "glRotatef", "glRotatef", "glTranslatef", "glTranslatef"});
        AppendQuad(&expected);
        Append(&expected, {"glTranslatef"});
        AppendQuad(&expected);
    }
    Append(&expected, {"glEnable(GL_CULL_FACE)", "glFogf(GL_FOG_END)",
                       "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
                       "glBindTexture(GL_TEXTURE_2D, g_texSmall[1])"});
    for (int j = 0; j < kPulses; ++j) {
        Append(&expected, {"glLoadIdentity()", "glTranslatef", "glRotatef", "glRotatef", "glRotatef"});
        const int alpha = PulseAlpha(TickedFloat(kPulseStart[j], 0.005f, 300));
        if (j >= 2)
            Append(&expected, {"glScalef", "glColor4ub(40, 100, 220, " + std::to_string(alpha) + ")",
                               "glCallList(g_listAse1)"});
    }
    Append(&expected, {"glDisable(GL_DEPTH_TEST)"});
    for (const char* texture : {"g_texSet3[0]", "g_texSet3[1]"}) {
        Append(&expected, {"glLoadIdentity()", std::string("glBindTexture(GL_TEXTURE_2D, ") + texture + ")",
                           "glTranslatef", "glColor4f"});
        AppendQuad(&expected);
    }
    Append(&expected, {"glEnable(GL_DEPTH_TEST)"});
    ExpectCalls(run.frames[2].gl.calls, 0, expected, CallOutline, Moment("phase 1", 300, 1351));
}

// --- Ending ------------------------------------------------------------------------------------------

TEST_F(Scene3Test, EndCueReturnsOneWithoutDrawingAfterTheRandomDraws)
{
    const RecordedScene run = RecordScene(3, {{0, 1781}});
    const char* moment = "scene 3, first frame at music 1781";
    EXPECT_EQ(run.result, 1) << moment;
    EXPECT_TRUE(run.frames.empty()) << moment;
    EXPECT_TRUE(run.afterLast.draws.empty()) << moment;
    EXPECT_EQ(FirstCall(run.afterLast.calls, "glClear"), run.afterLast.calls.size()) << moment << ": glClear";
    EXPECT_EQ(CountDraws(1, g_randomState), 150) << moment << ": random values taken";
}

TEST_F(Scene3Test, RunsUntilTheMusicPasses1780)
{
    const RecordedScene run = RecordScene(3, {{0, 1780}, {100, 1780}, {200, 1781}});
    const char* moment = "scene 3, frames at music 1780, 1780, 1781";
    EXPECT_EQ(run.result, 1) << moment;
    EXPECT_FALSE(run.stoppedByScript) << moment;
    EXPECT_EQ(run.frames.size(), 2u) << moment << ": frames presented";
    EXPECT_TRUE(run.afterLast.draws.empty()) << moment;
}

TEST_F(Scene3Test, LeavesFogEnd25CullingAndItsProjectionForScene4)
{
    const RecordedScene run = RecordScene(3, {{0, 0}, {100, 1781}});
    EXPECT_EQ(run.result, 1) << "scene 3, second frame at music 1781";
    SCOPED_TRACE("scene 3, the state on return at music 1781");
    const GlDrawState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(state.fogStart, 0.0f);
    EXPECT_EQ(state.fogEnd, 25.0f);
    EXPECT_EQ(std::vector<float>(state.fogColour, state.fogColour + 4), std::vector<float>(4, 1.0f));
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(state.cullFace);
    EXPECT_EQ(state.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.lineWidth, 3.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(TextureGlobal(state.boundTexture), "g_texSet3[0]"); // the first picture
    EXPECT_EQ(state.projection.fovy, 100.0);
    EXPECT_EQ(state.projection.aspect, 2.0);
    EXPECT_EQ(state.projection.zNear, static_cast<double>(0.1f));
    EXPECT_EQ(state.projection.zFar, 40.0);
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
}

} // namespace
