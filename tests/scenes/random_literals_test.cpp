// What the shared random sequence places, as literal values: scene 4's sparks at set-up,
// through their first deaths at tick 201 and the rebirth, scene 5's layer heights and
// layer 19's new height, scene 6's panels at set-up and 100 ticks on. The values come
// from random_literals.py beside this file, which derives them from the generator and
// the scenes' placement rules alone; the run here is the one that script tells.
#include "scene_record.h"

#include <array>

namespace {

// Scenes 1 to 3 run to their end cues without drawing from the generator beyond scene
// 3's 150 values at set-up.
void RunScenesOneToThree()
{
    const std::vector<SceneMoment> scripts[3] = {
        {{0, 0}, {0, 0}, {500, 660}, {1000, 706}},
        {{0, 710}, {500, 1280}, {1000, 1301}},
        {{0, 1310}, {500, 1740}, {1000, 1781}},
    };
    for (int scene = 1; scene <= 3; ++scene)
        ASSERT_EQ(RecordScene(scene, scripts[scene - 1]).result, 1) << "scene " << scene;
}

// The frames showing these ticks at one music position, then the frame past the end.
std::vector<SceneMoment> Showing(const std::vector<uint32_t>& ticks, uint32_t musicPos, uint32_t endPos)
{
    std::vector<ShownMoment> frames;
    for (uint32_t t : ticks)
        frames.push_back({t, musicPos});
    std::vector<SceneMoment> script = ScriptShowing(frames);
    script.push_back({script.back().ms, endPos + 1});
    return script;
}

// Scene 4: every spark dies at tick 201 and is reborn in the frame that shows it dead.
const std::vector<uint32_t> kScene4Ticks = {0, 0, 200, 200, 201, 201, 211};
// Scene 5: layer 19 passes scale 3 at tick 30 and starts again in that frame.
const std::vector<uint32_t> kScene5Ticks = {0, 0, 29, 30, 30};
const std::vector<uint32_t> kScene6Ticks = {0, 0, 100};

RecordedScene RunScene4()
{
    return RecordScene(4, Showing(kScene4Ticks, 1800, 2300));
}

RecordedScene RunScene5()
{
    return RecordScene(5, Showing(kScene5Ticks, 2310, 2980));
}

struct SparkCorner {
    int spark;
    std::array<float, 3> corner; // the first corner of its strip: (x + 0.7, y + 0.7, z - 10)
};

struct SparkMoment {
    size_t frame;
    const char* what;
    std::vector<SparkCorner> sparks;
};

const std::vector<SparkMoment> kSparks = {
    {0, "at set-up",
     {{0, {2.095431f, -6.8784256f, -9.984074f}},
      {1, {0.7159265f, 9.786335f, -1.5766954f}},
      {399, {0.7159265f, 0.7159265f, -1.5766954f}}}},
    {3, "after 200 ticks, still alive",
     {{0, {8.762093f, -13.211777f, -8.317408f}},
      {1, {-3.950743f, 3.1196597f, -6.576707f}},
      {399, {-4.284084f, -5.2840843f, -8.243361f}}}},
    {4, "after 201 ticks, drawn once more before the rebirth",
     {{0, {8.795426f, -13.2434435f, -8.309074f}},
      {1, {-3.9740765f, 3.0863264f, -6.601707f}},
      {399, {-4.309084f, -5.3140845f, -8.276695f}}}},
    {5, "reborn",
     {{0, {0.9790862f, 2.384661f, -11.916943f}},
      {1, {2.517267f, -0.8156851f, -9.996815f}},
      {399, {2.517267f, 0.7031853f, -8.182734f}}}},
    {6, "10 ticks after the rebirth",
     {{0, {1.0624194f, 2.5846608f, -12.366943f}},
      {1, {2.5006003f, -1.2656846f, -9.746815f}},
      {399, {2.033934f, 1.0698519f, -8.116066f}}}},
};

const std::array<float, 20> kLayerHeights = {-5, 6, 8, -3, -6, 9, 5, 4, -5, -1, 1, 3, 1, -5, 6, 1, 5, 5, 1, -8};

struct PanelRow {
    int panel;
    float depth, angle;           // at set-up
    float laterDepth, laterAngle; // 100 ticks on
};

const PanelRow kPanels[] = {
    {0, 14.0f, 224.0f, 16.000046f, 224.0f},
    {125, 24.0f, 549.0f, 28.500008f, 574.0f},
    {126, 15.0f, 9.0f, 19.520035f, 34.20004f},
    {249, 16.0f, 364.0f, 22.979942f, 413.79858f},
};

class RandomLiteralsTest : public HeadlessShowTest {};

} // namespace

TEST_F(RandomLiteralsTest, Scene4SparksAfterScene3sTilesDieAtTick201AndAreRebornFromTheNextValues)
{
    RunScenesOneToThree();
    const RecordedScene run = RunScene4();
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), kScene4Ticks.size());
    for (const SparkMoment& moment : kSparks) {
        const std::vector<GlDraw>& draws = run.frames[moment.frame].gl.draws;
        ASSERT_GE(draws.size(), 400u) << "scene 4, frame " << moment.frame;
        for (const SparkCorner& row : moment.sparks) {
            const GlDraw& draw = draws[row.spark];
            ASSERT_EQ(draw.mode, static_cast<GLenum>(GL_TRIANGLE_STRIP)) << "spark " << row.spark;
            ASSERT_FALSE(draw.vertices.empty());
            const GlVertex& v = draw.vertices[0];
            EXPECT_EQ((std::array<float, 3>{v.x, v.y, v.z}), row.corner)
                << "scene 4, frame " << moment.frame << " (" << kScene4Ticks[moment.frame] << " ticks, "
                << moment.what << "), spark " << row.spark << "'s first glVertex3f";
        }
    }
}

TEST_F(RandomLiteralsTest, Scene5LayerHeightsFollowScene4sRebirthAndLayer19TakesTheNextAtTick30)
{
    RunScenesOneToThree();
    ASSERT_EQ(RunScene4().result, 1);
    const RecordedScene run = RunScene5();
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), kScene5Ticks.size());
    const auto layer = [&run](size_t frame, int i) -> const GlDraw& { return run.frames[frame].gl.draws.at(i); };
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(ListGlobal(layer(0, i).list), "g_listAse6") << "scene 5, draw " << i;
        EXPECT_EQ(layer(0, i).transform.at(2).FloatArg(1), kLayerHeights[i])
            << "scene 5 at set-up, layer " << i << "'s height (glTranslatef y)";
    }
    const struct {
        size_t frame;
        const char* what;
        float height, scale;
    } layer19[] = {
        {2, "29 ticks: not yet past 3", -8.0f, 2.9950032f},
        {3, "30 ticks: past 3, drawn at scale 0 and its old height", -8.0f, 0.0f},
        {4, "30 ticks, the frame after: its new height", 9.0f, 0.0f},
    };
    for (const auto& row : layer19) {
        const std::string moment = "scene 5, frame " + std::to_string(row.frame) + " (" + row.what + "), layer 19";
        EXPECT_EQ(layer(row.frame, 19).transform.at(2).FloatArg(1), row.height) << moment << "'s glTranslatef y";
        EXPECT_EQ(layer(row.frame, 19).transform.at(3).FloatArg(0), row.scale) << moment << "'s glScalef x";
        EXPECT_EQ(layer(row.frame, 18).transform.at(2).FloatArg(1), kLayerHeights[18]) << moment << ", layer 18";
    }
}

TEST_F(RandomLiteralsTest, Scene6PanelsTakeTheValuesAfterScene5s)
{
    RunScenesOneToThree();
    ASSERT_EQ(RunScene4().result, 1);
    ASSERT_EQ(RunScene5().result, 1);
    // Past 3330 no panel is brought back, so the depths are as placed.
    const RecordedScene run = RecordScene(6, Showing(kScene6Ticks, 3350, 3400));
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), kScene6Ticks.size());
    for (const PanelRow& row : kPanels) {
        const struct {
            size_t frame;
            float depth, angle;
        } moments[] = {{0, row.depth, row.angle}, {2, row.laterDepth, row.laterAngle}};
        for (const auto& m : moments) {
            const GlDraw& draw = run.frames[m.frame].gl.draws.at(row.panel);
            const std::string moment = "scene 6, frame " + std::to_string(m.frame) + " (" +
                                       std::to_string(kScene6Ticks[m.frame]) + " ticks), panel " +
                                       std::to_string(row.panel);
            ASSERT_EQ(draw.transform.size(), 4u) << moment;
            EXPECT_EQ(draw.transform[1].FloatArg(2), m.depth) << moment << "'s depth (first glTranslatef z)";
            EXPECT_EQ(draw.transform[2].FloatArg(2), m.depth) << moment << "'s depth (second glTranslatef z)";
            EXPECT_EQ(draw.transform[3].FloatArg(0), m.angle) << moment << "'s angle (glRotatef about z)";
        }
    }
}
