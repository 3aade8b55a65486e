// Scene 4 recorded without GL: every sprite and picture of a frame in each phase and at
// each cue held against its row (state, transform, corners), the per-tick rates over two
// spans in both signs, the cloud drawn from the shared sequence at set-up and at every
// rebirth, no draws from 2260 on, the fog, the chain of pairs, the calls of the set-up
// and of a frame in order, and the state left for the next scene.
#include "random_model.h"
#include "scene_record.h"

#include "scene_common.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace {

constexpr int kSparks = 400;

class Scene4Test : public HeadlessShowTest {};

// --- What the scene starts from and how it steps ---------------------------------------------

// Scene 3 always takes the sequence's first 150 values before this scene starts.
const uint32_t kAfterScene3 = StateAfterDraws(1, 150);

struct SparkModel {
    float life;
    float position[3];
    float velocity[3];
};

// sin(3.14 - k) with k = (r mod 6280) / 1000, times the scale, stored as a float.
float Lattice(uint32_t* state, double scale)
{
    const int k = DrawRandom(state) % 6280 / 1000;
    return static_cast<float>(std::sin(3.14 - k) * scale);
}

// The set-up's cloud: per spark one unused value, the velocity, then the position on
// the wide lattice.
std::vector<SparkModel> SeededSparks(uint32_t* state)
{
    std::vector<SparkModel> sparks(kSparks);
    for (SparkModel& spark : sparks) {
        spark.life = 1.0f;
        DrawRandom(state);
        spark.velocity[0] = static_cast<float>(DrawRandom(state) % 50 - 26);
        spark.velocity[1] = static_cast<float>(DrawRandom(state) % 50 - 25);
        spark.velocity[2] = static_cast<float>(DrawRandom(state) % 50 - 25);
        for (float& p : spark.position)
            p = Lattice(state, 10.0);
    }
    return sparks;
}

// A rebirth: per spark one unused value, the position near the centre, then the velocity.
void Reborn(std::vector<SparkModel>* sparks, uint32_t* state)
{
    for (SparkModel& spark : *sparks) {
        spark.life = 1.0f;
        DrawRandom(state);
        for (float& p : spark.position)
            p = Lattice(state, 2.0);
        for (float& v : spark.velocity)
            v = static_cast<float>(DrawRandom(state) % 90 - 45);
    }
}

// The sparks' ticks: life falls, positions move, sums in 64-bit arithmetic stored as floats.
void Move(std::vector<SparkModel>* sparks, int ticks)
{
    for (int t = 0; t < ticks; ++t) {
        for (SparkModel& spark : *sparks) {
            spark.life -= 0.005f;
            for (int a = 0; a < 3; ++a)
                spark.position[a] = static_cast<float>(spark.position[a] + spark.velocity[a] / 600.0);
        }
    }
}

std::vector<SparkModel> SparksAfter(int ticks)
{
    uint32_t state = kAfterScene3;
    std::vector<SparkModel> sparks = SeededSparks(&state);
    Move(&sparks, ticks);
    return sparks;
}

// sparkAlpha stepped from 255, at least 0, truncated.
int SparkAlpha(int ticksSinceFull)
{
    const float alpha = TickedFloat(255.0f, -2.7f, ticksSinceFull);
    return static_cast<int>(alpha < 0.0f ? 0.0f : alpha);
}

float FogEndIn(int ticks) { return TickedFloat(5.0f, 0.01f, ticks); }
float FogEndOut(int ticks) { return TickedFloat(12.0f, -0.01f, ticks); }
float FadeIn0(int ticks) { return TickedFloat(0.0f, 0.001f, ticks); }
float FadeOut0(int ticks) { return TickedFloat(1.0f, -0.003f, ticks); }
float ChainIn(int ticks) { return TickedFloat(0.0f, 0.003f, ticks); }
float ChainOut(int ticks) { return TickedFloat(1.0f, -0.003f, ticks); }

// --- Rows: what each object is drawn with ---------------------------------------------------------

// The sprites: pale-cyan squares of g_texSmall[2], blended, depth-tested, fogged
// (the end varies with the phase), not culled.
const ExpectedPrimitive kSprite = {{"spark", "GL_TRIANGLE_STRIP", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                    true, true, GL_LINEAR, 0.0f, 0.0f, 0.55f, 3.0f, "g_texSmall[2]", {}, "", Culling::Off},
                                   {}};
// The pictures: as the sprites, without depth test.
const ExpectedPrimitive kPicture = {{"picture", "GL_QUADS", GL_FILL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false,
                                     true, GL_LINEAR, 0.0f, 0.0f, 0.55f, 3.0f, "", {}, "", Culling::Off},
                                    PictureQuadCorners(1.0f)};

// The pictures: the first one, outside the chain, then the chain's pairs in drawing order.
struct Picture {
    int group; // 0 for the first picture
    const char* texture;
    float x, y, z;
};

const Picture kPictures[] = {
    {0, "g_texSet4[0]", -0.98f, 0.0f, -0.83f},
    {1, "g_texSet4[1]", -0.5f, 0.2f, -0.83f},
    {1, "g_texSet4[2]", 1.055f, 0.19f, -0.83f},
    {2, "g_texSet4[3]", -0.57f, -0.3f, -0.83f},
    {2, "g_texSet4[4]", 0.5f, -0.3f, -0.83f},
    {3, "g_texSet4[5]", -0.7f, -0.7f, -0.83f},
    {3, "g_texSet4[6]", 1.0f, -0.66f, -0.8f},
};

// Corners of a sprite at (x, y, z - 10), each offset by the float 0.7.
std::vector<GlVertex> SpriteCorners(const SparkModel& spark)
{
    const float x = spark.position[0], y = spark.position[1], z = spark.position[2] - 10.0f;
    return {{1, 1, x + 0.7f, y + 0.7f, z}, {0, 1, x - 0.7f, y + 0.7f, z}, {1, 0, x + 0.7f, y - 0.7f, z},
            {0, 0, x - 0.7f, y - 0.7f, z}};
}

struct GroupAlpha {
    int group;
    float alpha;
};

std::vector<ExpectedPrimitive> PictureRows(float fogEnd, float firstAlpha, const std::vector<GroupAlpha>& groups)
{
    std::vector<ExpectedPrimitive> rows;
    std::vector<GroupAlpha> shown = {{0, firstAlpha}};
    shown.insert(shown.end(), groups.begin(), groups.end());
    for (const GroupAlpha& group : shown) {
        for (const Picture& picture : kPictures) {
            if (picture.group != group.group)
                continue;
            ExpectedPrimitive row = kPicture;
            row.draw.object = std::string("picture ") + picture.texture;
            row.draw.fogEnd = fogEnd;
            row.draw.texture = picture.texture;
            row.draw.colour = GlColour{1, 1, 1, group.alpha};
            row.draw.transform = Translate(picture.x, picture.y, picture.z);
            rows.push_back(row);
        }
    }
    return rows;
}

// One frame: the phase it is drawn in, the ticks counted before it, the fog end passed,
// the sprites' alpha byte and the pictures it shows.
struct Scene4At {
    int phase;
    int ticks;
    float fogEnd;
    int sparkAlpha;
    float firstAlpha;
    std::vector<GroupAlpha> groups;
};

std::vector<ExpectedPrimitive> FrameRows(const Scene4At& at, const std::vector<SparkModel>& sparks)
{
    std::vector<ExpectedPrimitive> rows;
    const std::string spin = Translate(0, 0, -10) + " " + Rotate(TickedFloat(0.0f, 0.2f, at.ticks), 1, 0, 0) + " " +
                             Rotate(TickedFloat(0.0f, -0.25f, at.ticks), 0, 1, 0) + " " +
                             Rotate(TickedFloat(0.0f, 0.15f, at.ticks), 0, 0, 1);
    for (int i = 0; i < kSparks; ++i) {
        ExpectedPrimitive row = kSprite;
        row.draw.object = "spark " + std::to_string(i);
        row.draw.fogEnd = at.fogEnd;
        row.draw.colour = Ub(170, 253, 251, at.sparkAlpha);
        row.draw.transform = spin;
        row.corners = SpriteCorners(sparks[static_cast<size_t>(i)]);
        rows.push_back(row);
    }
    const std::vector<ExpectedPrimitive> pictures = PictureRows(at.fogEnd, at.firstAlpha, at.groups);
    rows.insert(rows.end(), pictures.begin(), pictures.end());
    return rows;
}

std::string Moment(const std::string& what, int ticks, uint32_t musicPos)
{
    return "scene 4, " + what + ", frame after " + std::to_string(ticks) + " ticks at music " +
           std::to_string(musicPos);
}

// Runs the scene with the generator where scene 3 leaves it.
RecordedScene RecordScene4(const std::vector<SceneMoment>& script)
{
    g_randomState = kAfterScene3;
    return RecordScene(4, script);
}

// --- Every object of one frame --------------------------------------------------------------------

struct FrameCase {
    const char* name;
    std::vector<SceneMoment> script; // its last frame is held against the rows
    Scene4At at;                     // no spark has been reborn before it
};

void PrintTo(const FrameCase& frame, std::ostream* out)
{
    *out << frame.name;
}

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

// Frames at tick 0, at 90 (spark 0 still above half its life: full alpha) and at 150.
std::vector<SceneMoment> PhaseRun(uint32_t pos)
{
    return ScriptShowing({{0, pos}, {0, pos}, {90, pos}, {90, pos}, {150, pos}});
}

std::vector<FrameCase> FrameCases()
{
    const auto cueRun = [](uint32_t before, uint32_t at) {
        return ScriptShowing({{0, before}, {0, before}, {90, at}});
    };
    const auto after = [](uint32_t ticks, uint32_t pos) { return ScriptShowing({{0, pos}, {0, pos}, {ticks, pos}}); };
    const int faded = SparkAlpha(60);
    return {
        // One frame in every phase, 150 ticks in, 60 ticks after the last full alpha.
        {"phase 0", PhaseRun(0), {0, 150, FogEndIn(150), faded, FadeIn0(150), {}}},
        {"phase 1", PhaseRun(1901), {1, 150, FogEndIn(150), faded, FadeIn0(150), {{1, ChainIn(150)}}}},
        {"phase 2", PhaseRun(2201), {2, 150, FogEndOut(150), faded, FadeOut0(150), {{1, ChainIn(150)}}}},
        // The first frame, before any tick, and with every cue passed at once.
        {"first frame", {{0, 0}}, {0, 0, 5.0f, 255, 0.0f, {}}},
        {"first frame past both cues", {{0, 2300}}, {2, 0, 12.0f, 255, 1.0f, {{1, 0.0f}}}},
        // 1200 ticks: the fog end held at 15, or closing no nearer than 1; group 1 has
        // faded in, so group 2 starts at 0 in the same frame.
        {"phase 0, fog end held at 15", after(1200, 0), {0, 1200, 15.0f, 0, FadeIn0(1200), {}}},
        {"phase 2, fog end at least 1", after(1200, 2201), {2, 1200, 1.0f, 0, FadeOut0(1200), {{1, 1.0f}, {2, 0.0f}}}},
        // Group 1 passes 1 after 334 ticks (0.999003 after 333): it advances in that frame.
        {"phase 1, group 1 a tick short of 1", after(333, 1901), {1, 333, FogEndIn(333), 0, FadeIn0(333), {{1, ChainIn(333)}}}},
        {"phase 1, group 1 past 1", after(334, 1901), {1, 334, FogEndIn(334), 0, FadeIn0(334), {{1, 1.0f}, {2, 0.0f}}}},
        // Each cue at the frame on its threshold and the first frame past it, 90 ticks in.
        {"at cue 1900", cueRun(0, 1900), {0, 90, FogEndIn(90), 255, FadeIn0(90), {}}},
        {"past cue 1900: the chain starts", cueRun(0, 1901), {1, 90, FogEndIn(90), 255, FadeIn0(90), {{1, 0.0f}}}},
        {"at cue 2200", cueRun(1901, 2200), {1, 90, FogEndIn(90), 255, FadeIn0(90), {{1, ChainIn(90)}}}},
        {"past cue 2200: the fog closes from 12, the first picture fades out",
         cueRun(1901, 2201),
         {2, 90, 12.0f, 255, 1.0f, {{1, ChainIn(90)}}}},
        {"past cues 1900 and 2200 at once", cueRun(0, 2201), {2, 90, 12.0f, 255, 1.0f, {{1, 0.0f}}}},
    };
}

class Scene4FrameTest : public Scene4Test, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Scene4FrameTest, EveryObjectOfTheFrame)
{
    const FrameCase& frame = GetParam();
    const RecordedScene run = RecordScene4(frame.script);
    ASSERT_EQ(run.frames.size(), frame.script.size());
    const uint32_t pos = frame.script.back().musicPos;
    EXPECT_TRUE(DrawsMatchTable(run.frames.back().gl.draws, FrameRows(frame.at, SparksAfter(frame.at.ticks)),
                  Moment(frame.name, frame.at.ticks, pos)));
}

INSTANTIATE_TEST_SUITE_P(PhasesAndCues, Scene4FrameTest, ::testing::ValuesIn(FrameCases()), CaseName());

// --- Per-tick rates -------------------------------------------------------------------------------

// What a frame shows of one quantity that changes every tick, and how it shows it.
struct TickRateRow {
    std::string quantity; // and the call that shows it
    uint32_t musicPos;    // the phase the run is in from its first frame
    int since;            // the tick the quantity last started from start
    float start, perTick;
    std::function<float(const std::vector<GlDraw>&)> read;
    std::function<float(float)> shown;
};

float FirstDrawArg(const std::vector<GlDraw>& draws, size_t call, int arg)
{
    if (draws.empty() || call >= draws[0].transform.size())
        return NAN;
    return draws[0].transform[call].FloatArg(arg);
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

// The byte glColor4ub is given for an alpha, as GL holds it.
float AlphaByte(float alpha)
{
    return Ub(0, 0, 0, static_cast<int>(alpha < 0.0f ? 0.0f : alpha)).a;
}

std::vector<TickRateRow> TickRateRows()
{
    const auto spin = [](size_t call) {
        return [call](const std::vector<GlDraw>& draws) { return FirstDrawArg(draws, call, 0); };
    };
    const auto fogEnd = [](const std::vector<GlDraw>& draws) { return draws.empty() ? NAN : draws[0].state.fogEnd; };
    const auto alpha = [](const char* texture) {
        return [texture](const std::vector<GlDraw>& draws) { return AlphaOf(draws, texture); };
    };
    return {
        {"cloudSpinX, the cloud's glRotatef about x", 1901, 0, 0, 0.2f, spin(1), Same},
        {"cloudSpinY, the cloud's glRotatef about y", 1901, 0, 0, -0.25f, spin(2), Same},
        {"cloudSpinZ, the cloud's glRotatef about z", 1901, 0, 0, 0.15f, spin(3), Same},
        {"fogEndIn, glFogf(GL_FOG_END)", 1901, 0, 5, 0.01f, fogEnd, Same},
        {"fogEndOut, glFogf(GL_FOG_END)", 2201, 0, 12, -0.01f, fogEnd, Same},
        {"sparkAlpha, the sprites' glColor4ub alpha", 1901, 90, 255, -2.7f,
         [](const std::vector<GlDraw>& draws) { return draws.empty() ? NAN : draws[0].state.colour.a; }, AlphaByte},
        {"fadeIn[0], the first picture's glColor4f alpha", 1901, 0, 0, 0.001f, alpha("g_texSet4[0]"), Same},
        {"fadeOut[0], the first picture's glColor4f alpha", 2201, 0, 1, -0.003f, alpha("g_texSet4[0]"), Same},
        {"fadeIn[1], group 1's glColor4f alpha", 1901, 0, 0, 0.003f, alpha("g_texSet4[1]"), Same},
    };
}

TEST_F(Scene4Test, EveryPerTickRateOverTwoSpansInItsOwnSign)
{
    // Frames at tick 0, at 90 (full alpha again: spark 0 above half its life), then at
    // 103 and 127, both after spark 0 has passed half its life.
    const int spans[] = {103, 127};
    for (uint32_t pos : {1901u, 2201u}) {
        const RecordedScene run =
            RecordScene4(ScriptShowing({{0, pos}, {0, pos}, {90, pos}, {90, pos}, {103, pos}, {103, pos}, {127, pos}}));
        ASSERT_EQ(run.frames.size(), 7u);
        for (const TickRateRow& row : TickRateRows()) {
            if (row.musicPos != pos)
                continue;
            for (int s = 0; s < 2; ++s) {
                const int ticks = spans[s] - row.since;
                const float expected = row.shown(TickedFloat(row.start, row.perTick, ticks));
                // The span tells the rate from its opposite.
                ASSERT_NE(row.shown(TickedFloat(row.start, -row.perTick, ticks)), expected) << row.quantity;
                EXPECT_EQ(row.read(run.frames[4 + 2 * s].gl.draws), expected)
                    << Moment(row.quantity, spans[s], pos) << " (per tick " << row.perTick << ")";
            }
        }
    }
}

// --- The cloud from the shared sequence -----------------------------------------------------------

std::vector<GlDraw> SpritesOf(const std::vector<GlDraw>& draws)
{
    std::vector<GlDraw> sprites;
    for (const GlDraw& draw : draws) {
        if (draw.mode == GL_TRIANGLE_STRIP)
            sprites.push_back(draw);
    }
    return sprites;
}

// The sprites' corners against the cloud, one for one.
void ExpectCloud(const std::vector<GlDraw>& draws, const std::vector<SparkModel>& sparks, const std::string& moment)
{
    const std::vector<GlDraw> sprites = SpritesOf(draws);
    ASSERT_EQ(sprites.size(), sparks.size()) << moment;
    int reported = 0;
    for (size_t i = 0; i < sparks.size() && reported < 4; ++i) {
        const ::testing::AssertionResult held =
            CornersMatch(sprites[i], SpriteCorners(sparks[i]), moment + ", spark " + std::to_string(i));
        if (!held) {
            ADD_FAILURE() << held.message();
            ++reported;
        }
    }
}

GlColour SpriteColour(const std::vector<GlDraw>& draws)
{
    const std::vector<GlDraw> sprites = SpritesOf(draws);
    return sprites.empty() ? GlColour{NAN, NAN, NAN, NAN} : sprites[0].state.colour;
}

TEST_F(Scene4Test, EndCueReturnsOneWithoutDrawingAfterTheSetUpDraws)
{
    const RecordedScene run = RecordScene4({{0, 2301}});
    const char* moment = "scene 4, first frame at music 2301";
    EXPECT_EQ(run.result, 1) << moment;
    EXPECT_TRUE(run.frames.empty()) << moment;
    EXPECT_TRUE(run.afterLast.draws.empty()) << moment;
    EXPECT_EQ(CountDraws(kAfterScene3, g_randomState), 2800) << moment << ": random values taken";
}

TEST_F(Scene4Test, CloudStartsOnTheLatticeFromWhateverTheSequenceHoldsAndDrifts)
{
    const uint32_t entry = 0x1234567u; // whatever the earlier scenes left
    g_randomState = entry;
    const RecordedScene run = RecordScene(4, ScriptShowing({{0, 0}, {0, 0}, {73, 0}}));
    ASSERT_EQ(run.frames.size(), 3u);
    uint32_t state = entry;
    std::vector<SparkModel> sparks = SeededSparks(&state);
    EXPECT_EQ(run.frames[0].randomState, state);
    ExpectCloud(run.frames[0].gl.draws, sparks, "scene 4, first frame, entered at 0x1234567");
    EXPECT_EQ(SpriteColour(run.frames[0].gl.draws), Ub(170, 253, 251, 255));
    Move(&sparks, 73);
    ExpectCloud(run.frames[2].gl.draws, sparks, "scene 4, frame after 73 ticks, entered at 0x1234567");
    EXPECT_EQ(run.frames[2].randomState, run.frames[0].randomState); // no rebirth yet
}

TEST_F(Scene4Test, AllSparksAreRebornInOneFrameAndSeenInTheNext)
{
    const RecordedScene run = RecordScene4(ScriptShowing({{0, 0}, {0, 0}, {201, 0}, {201, 0}, {201, 0}, {251, 0}}));
    ASSERT_EQ(run.frames.size(), 6u);
    uint32_t state = kAfterScene3;
    std::vector<SparkModel> sparks = SeededSparks(&state);
    EXPECT_EQ(run.frames[0].randomState, state);
    Move(&sparks, 201);
    ASSERT_LT(sparks[0].life, 0.0f);
    // The frame of the rebirth draws the old cloud, at the alpha that has run out.
    const std::vector<GlDraw>& rebirth = run.frames[2].gl.draws;
    EXPECT_TRUE(DrawsMatchTable(rebirth, FrameRows({0, 201, FogEndIn(201), 0, FadeIn0(201), {}}, sparks),
                  Moment("the rebirth", 201, 0)));
    EXPECT_EQ(CountDraws(run.frames[1].randomState, run.frames[2].randomState), 2800)
        << Moment("the rebirth", 201, 0) << ": random values taken";
    // The next frame shows the new burst, close to the centre, fully opaque again.
    Reborn(&sparks, &state);
    EXPECT_EQ(run.frames[2].randomState, state);
    EXPECT_TRUE(DrawsMatchTable(run.frames[3].gl.draws, FrameRows({0, 201, FogEndIn(201), 255, FadeIn0(201), {}}, sparks),
                  Moment("after the rebirth", 201, 0)));
    EXPECT_EQ(run.frames[3].randomState, run.frames[2].randomState);
    for (const GlDraw& sprite : SpritesOf(run.frames[3].gl.draws))
        EXPECT_LE(std::fabs(sprite.vertices.at(0).x), 2.7f);
    // 50 ticks on the burst has spread at its new velocities.
    Move(&sparks, 50);
    EXPECT_TRUE(DrawsMatchTable(run.frames[5].gl.draws, FrameRows({0, 251, FogEndIn(251), 255, FadeIn0(251), {}}, sparks),
                  Moment("50 ticks after the rebirth", 251, 0)));
}

TEST_F(Scene4Test, RebornSparkLivesExactlyOneFullLife)
{
    // A thousand ticks leave every life near -4; it is set back to exactly 1: full alpha
    // for 100 more ticks, then the fade starts from 255.
    ASSERT_GT(TickedFloat(1.0f, -0.005f, 100), 0.5);
    ASSERT_LE(TickedFloat(1.0f, -0.005f, 101), 0.5);
    SCOPED_TRACE("scene 4, the sprites' glColor4ub after the rebirth at 1000 ticks, music 0 (frames 3 to 5)");
    const RecordedScene run =
        RecordScene4(ScriptShowing({{0, 0}, {0, 0}, {1000, 0}, {1000, 0}, {1100, 0}, {1101, 0}}));
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(CountDraws(run.frames[1].randomState, run.frames[2].randomState), 2800);
    EXPECT_EQ(SpriteColour(run.frames[3].gl.draws), Ub(170, 253, 251, 255));
    EXPECT_EQ(SpriteColour(run.frames[4].gl.draws), Ub(170, 253, 251, 255)); // 100 ticks on
    EXPECT_EQ(SpriteColour(run.frames[5].gl.draws), Ub(170, 253, 251, SparkAlpha(1))); // 101 ticks on
}

struct RebirthRow {
    uint32_t musicPos;
    int draws; // random values taken in the frame where every life has run out
};

class Scene4RebirthTest : public Scene4Test, public ::testing::WithParamInterface<RebirthRow> {};

TEST_P(Scene4RebirthTest, NoDrawsOnceThePositionReaches2260)
{
    const RebirthRow row = GetParam();
    const uint32_t pos = row.musicPos;
    SCOPED_TRACE("scene 4, the rebirths at 201 and 402 ticks at music " + std::to_string(pos));
    const RecordedScene run = RecordScene4(ScriptShowing({{0, pos}, {0, pos}, {201, pos}, {201, pos}, {402, pos}}));
    ASSERT_EQ(run.frames.size(), 5u);
    EXPECT_EQ(CountDraws(run.frames[1].randomState, run.frames[2].randomState), row.draws);
    EXPECT_EQ(SpriteColour(run.frames[3].gl.draws), Ub(170, 253, 251, row.draws ? 255 : 0));
    EXPECT_EQ(CountDraws(run.frames[3].randomState, run.frames[4].randomState), row.draws);
}

INSTANTIATE_TEST_SUITE_P(LastBurst, Scene4RebirthTest,
                         ::testing::Values(RebirthRow{2259, 2800}, RebirthRow{2260, 0}, RebirthRow{2300, 0}),
                         [](const auto& row) { return "pos" + std::to_string(row.param.musicPos); });

// --- Fog and pictures over the scene -------------------------------------------------------------

float FogEndOf(const std::vector<GlDraw>& draws)
{
    return draws.empty() ? NAN : draws[0].state.fogEnd;
}

TEST_F(Scene4Test, FogClearsToFifteenThenClosesToNoLessThanOne)
{
    const RecordedScene run = RecordScene4(ScriptShowing({{0, 0},
                                                          {0, 0},
                                                          {300, 0},
                                                          {300, 0},
                                                          {2000, 0},
                                                          {2000, 2201},
                                                          {2000, 2201},
                                                          {2500, 2201},
                                                          {2500, 2201},
                                                          {4000, 2201}}));
    ASSERT_EQ(run.frames.size(), 10u);
    SCOPED_TRACE("scene 4, glFogf(GL_FOG_END) after 300 and 2000 ticks at music 0, then 2000, 2500 and 4000 at 2201");
    EXPECT_EQ(FogEndOf(run.frames[2].gl.draws), FogEndIn(300));
    EXPECT_EQ(FogEndOf(run.frames[4].gl.draws), 15.0f); // held at drawing time
    EXPECT_EQ(FogEndOf(run.frames[5].gl.draws), 12.0f); // the second cue
    EXPECT_EQ(FogEndOf(run.frames[7].gl.draws), FogEndOut(500));
    EXPECT_EQ(FogEndOf(run.frames[9].gl.draws), 1.0f); // 12 - 15 is passed as 1
}

std::vector<GlDraw> PicturesOf(const std::vector<GlDraw>& draws)
{
    std::vector<GlDraw> pictures;
    for (const GlDraw& draw : draws) {
        if (draw.mode == GL_QUADS)
            pictures.push_back(draw);
    }
    return pictures;
}

TEST_F(Scene4Test, ChainShowsThreePairsOneAfterAnotherTheLastOneNearer)
{
    // Every 400 ticks a group has faded in (past 1 after 334): it starts fading out, the
    // next starts from 0 in the same frame, and the one before is drawn a last time.
    std::vector<ShownMoment> shown = {{0, 1901}, {0, 1901}};
    for (uint32_t m = 1; m <= 3; ++m) {
        shown.push_back({m * 400, 1901});
        shown.push_back({m * 400, 1901});
    }
    shown.push_back({1800, 1901});
    const RecordedScene run = RecordScene4(ScriptShowing(shown));
    ASSERT_EQ(run.frames.size(), 9u);
    for (int m = 1; m <= 3; ++m) {
        const int ticks = 400 * m;
        const float fogEnd = ticks < 1000 ? FogEndIn(ticks) : 15.0f; // held at 15 from 1000 ticks on
        std::vector<GroupAlpha> advancing;
        if (m > 1)
            advancing.push_back({m - 1, ChainOut(400)});
        advancing.push_back({m, 1.0f});
        if (m < 3)
            advancing.push_back({m + 1, 0.0f});
        const std::string moment = Moment("group " + std::to_string(m) + " faded in", ticks, 1901);
        EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[2 * m].gl.draws), PictureRows(fogEnd, FadeIn0(ticks), advancing), moment));
        advancing.erase(advancing.begin(), advancing.begin() + (m > 1 ? 1 : 0));
        EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[2 * m + 1].gl.draws), PictureRows(fogEnd, FadeIn0(ticks), advancing),
                      moment + ", next frame"));
    }
    // After group 3 only it is drawn, fading out.
    EXPECT_TRUE(DrawsMatchTable(PicturesOf(run.frames[8].gl.draws), PictureRows(15.0f, FadeIn0(1800), {{3, ChainOut(600)}}),
                  Moment("the chain run out", 1800, 1901)));
}

// --- Calls in order ---------------------------------------------------------------------------------

// The calls one for one against the expected texts; stops at the first difference,
// naming it.
void ExpectCalls(const std::vector<GlCall>& calls, const std::vector<std::string>& expected,
                 std::string (*text)(const GlCall&), const std::string& moment)
{
    for (size_t i = 0; i < std::max(calls.size(), expected.size()); ++i) {
        const std::string got = i < calls.size() ? text(calls[i]) : "nothing";
        const std::string want = i < expected.size() ? expected[i] : "nothing";
        ASSERT_EQ(got, want) << moment << ", call " << i;
    }
}

// The set-up's calls in full, textures by their globals.
std::string SetUpCallText(const GlCall& call)
{
    return std::string(call.name) == "glBindTexture" ? CallOutline(call) : FormatGlCall(call);
}

TEST_F(Scene4Test, SetUpMakesItsCallsInOrderBeforeTheFirstFrame)
{
    const RecordedScene run = RecordScene4({{0, 0}});
    ASSERT_EQ(run.frames.size(), 1u);
    const std::vector<GlCall>& calls = run.frames[0].gl.calls;
    const std::vector<std::string> expected = {
        "glFogi(GL_FOG_MODE, GL_LINEAR)",
        "glFogfv(GL_FOG_COLOR, 1, 1, 1, 1)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glHint(GL_FOG_HINT, GL_NICEST)",
        "glFogf(GL_FOG_START, 0)",
        "glFogf(GL_FOG_END, 15)",
        "glEnable(GL_FOG)",
        "glShadeModel(GL_SMOOTH)",
        "glEnable(GL_DEPTH_TEST)",
        "glEnable(GL_BLEND)",
        "glDisable(GL_CULL_FACE)",
        "glLineWidth(3)",
        "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
        "glMatrixMode(GL_PROJECTION)",
        "glLoadIdentity()",
        "gluPerspective(100, 2, 0.10000000149011612, 20)",
        "glMatrixMode(GL_MODELVIEW)",
        "glBindTexture(GL_TEXTURE_2D, g_texSmall[0])",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
    };
    const std::vector<GlCall> setUp(
        calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(calls.size(), expected.size())));
    ExpectCalls(setUp, expected, SetUpCallText, "scene 4, set-up");
}

void Append(std::vector<std::string>* calls, std::initializer_list<std::string> more)
{
    calls->insert(calls->end(), more);
}

void AppendCorners(std::vector<std::string>* calls, const char* primitive)
{
    Append(calls, {std::string("glBegin(") + primitive + ")", "glTexCoord2d", "glVertex3f", "glTexCoord2d",
                   "glVertex3f", "glTexCoord2d", "glVertex3f", "glTexCoord2d", "glVertex3f", "glEnd()"});
}

TEST_F(Scene4Test, AFrameMakesItsCallsInOrder)
{
    // Phase 1 from the first frame: group 1 shown.
    const RecordedScene run = RecordScene4({{0, 1901}, {0, 1901}});
    ASSERT_EQ(run.frames.size(), 2u);
    std::vector<std::string> expected;
    Append(&expected, {"glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)", "glFogf(GL_FOG_END)",
                       "glBindTexture(GL_TEXTURE_2D, g_texSmall[2])",
                       "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glLoadIdentity()", "glTranslatef",
                       "glRotatef", "glRotatef", "glRotatef", "glColor4ub(170, 253, 251, 255)"});
    for (int i = 0; i < kSparks; ++i)
        AppendCorners(&expected, "GL_TRIANGLE_STRIP");
    Append(&expected, {"glDisable(GL_DEPTH_TEST)", "glLoadIdentity()", "glBindTexture(GL_TEXTURE_2D, g_texSet4[0])",
                       "glTranslatef", "glColor4f"});
    AppendCorners(&expected, "GL_QUADS");
    Append(&expected, {"glLoadIdentity()", "glBindTexture(GL_TEXTURE_2D, g_texSet4[1])", "glTranslatef", "glColor4f"});
    AppendCorners(&expected, "GL_QUADS");
    Append(&expected, {"glLoadIdentity()", "glBindTexture(GL_TEXTURE_2D, g_texSet4[2])", "glTranslatef"});
    AppendCorners(&expected, "GL_QUADS");
    Append(&expected, {"glEnable(GL_DEPTH_TEST)"});
    ExpectCalls(run.frames[1].gl.calls, expected, CallOutline, Moment("phase 1", 0, 1901));
}

// --- Ending ------------------------------------------------------------------------------------------

TEST_F(Scene4Test, RunsUntilTheMusicPasses2300)
{
    const RecordedScene run = RecordScene4({{0, 2300}, {100, 2300}, {200, 2301}});
    const char* moment = "scene 4, frames at music 2300, 2300, 2301";
    EXPECT_EQ(run.result, 1) << moment;
    EXPECT_FALSE(run.stoppedByScript) << moment;
    EXPECT_EQ(run.frames.size(), 2u) << moment << ": frames presented";
    EXPECT_TRUE(run.afterLast.draws.empty()) << moment;
}

TEST_F(Scene4Test, LeavesFogCullingOffAndItsProjectionForScene5)
{
    const RecordedScene run = RecordScene4({{0, 0}, {100, 2301}});
    EXPECT_EQ(run.result, 1) << "scene 4, second frame at music 2301";
    SCOPED_TRACE("scene 4, the state on return at music 2301");
    const GlDrawState& state = run.endState;
    EXPECT_TRUE(state.fog);
    EXPECT_EQ(state.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(state.fogStart, 0.0f);
    EXPECT_EQ(state.fogEnd, 5.0f); // as the only frame set it
    EXPECT_EQ(std::vector<float>(state.fogColour, state.fogColour + 4), std::vector<float>(4, 1.0f));
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.blendSource, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(state.blendDestination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(state.cullFace);
    EXPECT_EQ(state.polygonModeFront, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.polygonModeBack, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(state.lineWidth, 3.0f);
    EXPECT_TRUE(state.depthTest);
    EXPECT_EQ(state.shadeModel, static_cast<GLenum>(GL_SMOOTH));
    EXPECT_EQ(GlCurrentMatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
    EXPECT_EQ(state.projection.fovy, 100.0);
    EXPECT_EQ(state.projection.aspect, 2.0);
    EXPECT_EQ(state.projection.zNear, static_cast<double>(0.1f));
    EXPECT_EQ(state.projection.zFar, 20.0);
}

} // namespace
