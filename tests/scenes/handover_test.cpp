// Scenes 3 to 8 as the show hands them over: every scene before one runs to its end
// cue, the GL state it leaves is held against the list of what that scene leaves, and
// the scene then draws exactly as it does straight after start-up (each draw's state),
// so a set-up that leans on start-up's state instead of setting its own is caught.
#include "scene_record.h"

#include <sstream>
#include <utility>

namespace {

// A scene's cue positions: one in its first phase, one in its last phase, its end.
struct SceneCues {
    uint32_t first, last, end;
};

const SceneCues kCues[9] = {
    {},
    {0, 660, 705},     {710, 1280, 1300},  {1310, 1740, 1780}, {1800, 2210, 2300},
    {2310, 2860, 2980}, {2990, 3310, 3400}, {3410, 3760, 3900}, {3910, 4260, 4500},
};

// Two frames in the first phase, one that passes the last phase's cues, and the end:
// the last drawn frame is the one that entered the last phase.
std::vector<SceneMoment> RunToTheEnd(int scene)
{
    const SceneCues& cue = kCues[scene];
    std::vector<SceneMoment> script = {{0, cue.first}, {500, cue.first}, {1000, cue.last}, {1500, cue.end + 1}};
    if (scene == 1)
        script.insert(script.begin(), SceneMoment{0, cue.first}); // its set-up presents a frame
    return script;
}

// What a scene leaves when it returns after a drawn frame, as its description lists it.
struct LeftState {
    int scene;
    float fogEnd;
    bool cullFace;
    float lineWidth; // 0: not listed
    bool smoothListed;
    GlPerspective projection;
};

const float kNear = 0.1f;
const LeftState kLeft[] = {
    {2, 17, true, 0, false, {45, 2, kNear, 100}},
    {3, 25, true, 3, false, {100, 2, kNear, 40}},
    {4, 12, false, 3, true, {100, 2, kNear, 20}}, // fog end as the phase-2 cue sets it
    {5, 17, true, 3, false, {100, 2, kNear, 40}}, // the fog end passed in the frame of the last cues
    {6, 10, false, 3, true, {100, 2, kNear, 40}},
    {7, 25, true, 3, true, {45, 2, kNear, 100}},
};

// Calls that would change what holds for the whole show: viewport, scissor box and
// test, clear colour and depth, depth function, 2D texturing.
bool ChangesWholeShowState(const GlCall& call)
{
    const std::string name = call.name;
    if (name == "glViewport" || name == "glScissor" || name == "glClearColor" || name == "glClearDepth" ||
        name == "glDepthFunc")
        return true;
    if (name == "glDisable" && call.argCount == 1) {
        const GLenum cap = static_cast<GLenum>(call.args[0].bits);
        return cap == GL_SCISSOR_TEST || cap == GL_TEXTURE_2D;
    }
    return false;
}

::testing::AssertionResult LeavesItsList(const RecordedScene& run, const LeftState& left)
{
    const GlDrawState& s = run.endState;
    std::ostringstream out;
    const auto check = [&out](bool same, const char* what, const std::string& expected, const std::string& got) {
        if (!same)
            out << "\n  " << what << ": expected " << expected << ", got " << got;
    };
    const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    const auto number = [](double value) { std::ostringstream text; text << value; return text.str(); };
    check(run.result == 1, "result", "1", std::to_string(run.result));
    check(s.fog, "fog", "on", onOff(s.fog));
    check(s.fogMode == GL_LINEAR, "fog mode", "GL_LINEAR", GlEnumName(s.fogMode));
    check(s.fogColour[0] == 1 && s.fogColour[1] == 1 && s.fogColour[2] == 1 && s.fogColour[3] == 1, "fog colour",
          "1 1 1 1",
          number(s.fogColour[0]) + " " + number(s.fogColour[1]) + " " + number(s.fogColour[2]) + " " +
              number(s.fogColour[3]));
    check(s.fogStart == 0, "fog start", "0", number(s.fogStart));
    check(s.fogEnd == left.fogEnd, "fog end", number(left.fogEnd), number(s.fogEnd));
    check(s.blend, "blending", "on", onOff(s.blend));
    check(s.blendSource == GL_SRC_ALPHA && s.blendDestination == GL_ONE_MINUS_SRC_ALPHA, "blend function",
          "GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA", GlEnumName(s.blendSource) + ", " + GlEnumName(s.blendDestination));
    check(s.cullFace == left.cullFace, "face culling", onOff(left.cullFace), onOff(s.cullFace));
    check(s.cullFaceMode == GL_BACK, "cull-face mode", "GL_BACK", GlEnumName(s.cullFaceMode));
    check(s.polygonModeFront == GL_FILL && s.polygonModeBack == GL_FILL, "polygon mode", "GL_FILL",
          GlEnumName(s.polygonModeFront) + ", " + GlEnumName(s.polygonModeBack));
    if (left.lineWidth != 0)
        check(s.lineWidth == left.lineWidth, "line width", number(left.lineWidth), number(s.lineWidth));
    if (left.smoothListed)
        check(s.shadeModel == GL_SMOOTH, "shading", "GL_SMOOTH", GlEnumName(s.shadeModel));
    check(s.depthTest, "depth test", "on", onOff(s.depthTest));
    check(s.texture2d, "2D texturing", "on", onOff(s.texture2d));
    const GlPerspective& p = s.projection;
    const GlPerspective& e = left.projection;
    check(p.fovy == e.fovy && p.aspect == e.aspect && p.zNear == e.zNear && p.zFar == e.zFar, "projection",
          "gluPerspective(" + number(e.fovy) + ", " + number(e.aspect) + ", " + number(e.zNear) + ", " +
              number(e.zFar) + ")",
          "gluPerspective(" + number(p.fovy) + ", " + number(p.aspect) + ", " + number(p.zNear) + ", " +
              number(p.zFar) + ")");
    check(GlCurrentMatrixMode() == GL_MODELVIEW, "matrix mode", "GL_MODELVIEW", GlEnumName(GlCurrentMatrixMode()));
    for (const RecordedSceneFrame& frame : run.frames) {
        for (const GlCall& call : frame.gl.calls) {
            if (ChangesWholeShowState(call))
                out << "\n  a call that changes what holds for the whole show: " << FormatGlCall(call);
        }
    }
    if (out.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "scene " << left.scene << " at its end cue (" << kCues[left.scene].end + 1
                                         << "u) leaves:" << out.str();
}

// Every field of a draw's state, named and written for a message.
std::vector<std::pair<std::string, std::string>> StateFields(const GlDraw& draw)
{
    const GlDrawState& s = draw.state;
    const auto text = [](auto... values) {
        std::ostringstream out;
        ((out << values << " "), ...);
        std::string written = out.str();
        written.pop_back();
        return written;
    };
    const auto onOff = [](bool on) { return on ? "on" : "off"; };
    return {
        {"drawn", draw.what},
        {"polygon mode", text(GlEnumName(s.polygonModeFront), GlEnumName(s.polygonModeBack))},
        {"blending", text(onOff(s.blend), GlEnumName(s.blendSource), GlEnumName(s.blendDestination))},
        {"depth test", onOff(s.depthTest)},
        {"face culling", text(onOff(s.cullFace), GlEnumName(s.cullFaceMode))},
        {"texturing", text(onOff(s.texture2d), TextureGlobal(s.boundTexture))},
        {"fog", text(onOff(s.fog), GlEnumName(s.fogMode), s.fogStart, s.fogEnd, s.fogDensity)},
        {"fog colour", text(s.fogColour[0], s.fogColour[1], s.fogColour[2], s.fogColour[3])},
        {"line width", text(s.lineWidth)},
        {"shading", GlEnumName(s.shadeModel)},
        {"colour", text(s.colour.r, s.colour.g, s.colour.b, s.colour.a)},
        {"projection", text(s.projection.fovy, s.projection.aspect, s.projection.zNear, s.projection.zFar)},
    };
}

// The fields in which two draws differ: "face culling: after start-up off GL_BACK, handed over on GL_BACK".
std::string StateDifference(const GlDraw& afterStartUp, const GlDraw& handedOver)
{
    const auto expected = StateFields(afterStartUp);
    const auto got = StateFields(handedOver);
    std::string difference;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].second != got[i].second)
            difference += "\n  " + expected[i].first + ": after start-up " + expected[i].second + ", handed over " +
                          got[i].second;
    }
    return difference;
}

class HandoverTest : public HeadlessShowTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(HandoverTest, InheritsWhatTheSceneBeforeLeavesAndDrawsAsAfterStartUp)
{
    const int scene = GetParam();
    for (int before = 1; before < scene; ++before) {
        const RecordedScene run = RecordScene(before, RunToTheEnd(before));
        ASSERT_EQ(run.result, 1) << "scene " << before << " did not reach its end cue";
        if (before == scene - 1) {
            EXPECT_TRUE(LeavesItsList(run, kLeft[before - 2]));
        }
    }
    const SceneCues& cue = kCues[scene];
    const std::vector<SceneMoment> script = {{0, cue.first}, {500, cue.first}, {1000, cue.last}};
    const RecordedScene handedOver = RecordScene(scene, script);

    ResetHeadlessShow();
    const RecordedScene afterStartUp = RecordScene(scene, script);
    ASSERT_EQ(handedOver.frames.size(), script.size());
    ASSERT_EQ(afterStartUp.frames.size(), script.size());
    for (size_t f = 0; f < script.size(); ++f) {
        const std::vector<GlDraw>& got = handedOver.frames[f].gl.draws;
        const std::vector<GlDraw>& expected = afterStartUp.frames[f].gl.draws;
        const std::string moment = "scene " + std::to_string(scene) + " after scene " + std::to_string(scene - 1) +
                                   ", frame " + std::to_string(f) + " at " + std::to_string(script[f].musicPos) + "u";
        ASSERT_EQ(got.size(), expected.size()) << moment << ": draws";
        size_t differing = 0;
        std::string first;
        for (size_t d = 0; d < got.size(); ++d) {
            const std::string difference = StateDifference(expected[d], got[d]);
            if (!difference.empty() && differing++ == 0)
                first = "draw " + std::to_string(d) + " (" + expected[d].what + "):" + difference;
        }
        EXPECT_EQ(differing, 0u) << moment << ": draws drawn otherwise than after start-up; the first, " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, HandoverTest, ::testing::Range(3, 9),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return "Scene" + std::to_string(row.param);
                         });
