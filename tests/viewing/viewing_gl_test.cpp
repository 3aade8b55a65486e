// A later start in Mesa: the frames before it run unseen with their drawing skipped,
// and the GL is left exactly as a run from the first note leaves it at the same frame.
#include "asset_folder.h"
#include "fixed_clock.h"
#include "shell.h"
#include "show_viewing.h"
#include "test_support.h"
#include "viewing_fixture.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = 4;
// Both runs draw into a small output, which costs Mesa little to fill.
constexpr int kOutputWidth = 64, kOutputHeight = 28;

using GlState = std::map<std::string, std::vector<float>>;

// Every piece of GL state the show sets or its drawing leaves behind.
GlState ReadGlState()
{
    GlState state;
    const auto floats = [&state](const char* name, GLenum what, int count) {
        std::vector<float> values(16, 0.0f);
        glGetFloatv(what, values.data());
        values.resize(static_cast<size_t>(count));
        state[name] = values;
    };
    floats("current colour", GL_CURRENT_COLOR, 4);
    floats("current texture coordinate", GL_CURRENT_TEXTURE_COORDS, 4);
    floats("model-view matrix", GL_MODELVIEW_MATRIX, 16);
    floats("projection matrix", GL_PROJECTION_MATRIX, 16);
    floats("viewport", GL_VIEWPORT, 4);
    floats("scissor box", GL_SCISSOR_BOX, 4);
    floats("matrix mode", GL_MATRIX_MODE, 1);
    floats("cull face mode", GL_CULL_FACE_MODE, 1);
    floats("blend source", GL_BLEND_SRC, 1);
    floats("blend destination", GL_BLEND_DST, 1);
    floats("bound texture", GL_TEXTURE_BINDING_2D, 1);
    floats("polygon mode", GL_POLYGON_MODE, 2);
    floats("fog mode", GL_FOG_MODE, 1);
    floats("fog start", GL_FOG_START, 1);
    floats("fog end", GL_FOG_END, 1);
    floats("fog density", GL_FOG_DENSITY, 1);
    floats("fog colour", GL_FOG_COLOR, 4);
    floats("line width", GL_LINE_WIDTH, 1);
    floats("point size", GL_POINT_SIZE, 1);
    floats("shade model", GL_SHADE_MODEL, 1);
    floats("depth function", GL_DEPTH_FUNC, 1);
    floats("depth mask", GL_DEPTH_WRITEMASK, 1);
    floats("colour mask", GL_COLOR_WRITEMASK, 4);
    floats("clear colour", GL_COLOR_CLEAR_VALUE, 4);
    for (const auto& [name, cap] : std::map<std::string, GLenum>{{"blend", GL_BLEND}, {"depth test", GL_DEPTH_TEST},
                                                                  {"cull face", GL_CULL_FACE}, {"fog", GL_FOG},
                                                                  {"texture 2d", GL_TEXTURE_2D},
                                                                  {"scissor test", GL_SCISSOR_TEST}})
        state[name] = {glIsEnabled(cap) ? 1.0f : 0.0f};
    state["error"] = {static_cast<float>(glGetError())};
    return state;
}

class ViewingGlTest : public ViewingFixture {
protected:
    ViewingGlTest() : ViewingFixture("viewing-gl") {}

    // The GL state after frame `frame` was drawn, in a run from the first note with the
    // clock and the music moved on by a frame at each present.
    static GlState DrawnUpTo(uint64_t frame)
    {
        ResetHeadlessShow();
        VirtualSetOutput(kOutputWidth, kOutputHeight);
        EXPECT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
        VirtualAudioSetPosition(0);
        uint64_t presents = 0;
        GlState state;
        VirtualSetPresentHook([&](uint64_t) {
            if (presents == frame) {
                state = ReadGlState();
                StopHeadlessShow();
            }
            ++presents;
            VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(presents, kCatchUpRate)));
            VirtualAudioSetPosition(FrameSample(presents, kCatchUpRate, kSampleRate) * kFrameBytes);
        });
        RunViewedShow();
        VirtualSetPresentHook(nullptr);
        EndShow();
        return state;
    }

    // The GL state when the frames before the start have run unseen, and which frame
    // is the first shown.
    static GlState CaughtUpTo(const Moment& from, uint64_t* firstShown)
    {
        ResetHeadlessShow();
        VirtualSetOutput(kOutputWidth, kOutputHeight);
        ShowViewing viewing;
        viewing.hasFrom = true;
        viewing.from = from;
        SetShowViewing(viewing);
        GlState state;
        SetCatchUpHook([&](uint64_t first) {
            state = ReadGlState();
            *firstShown = first;
            StopHeadlessShow();
        });
        EXPECT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
        RunViewedShow();
        EndShow();
        SetCatchUpHook(nullptr);
        SetShowViewing({});
        return state;
    }

};

// In scene 1 after its cubes came (the cube list and the mesh lists), at scene 4's
// sparks (strips of their own), at the change to scene 6 and in the middle of scene 5.
TEST_F(ViewingGlTest, UnseenFramesLeaveTheGlAsDrawingThemDoes)
{
    for (const char* text : {"0:12.5", "2:05", "2981u", "2:40.25"}) {
        SCOPED_TRACE(text);
        Moment from;
        ASSERT_TRUE(ParseMoment(text, &from));
        uint64_t first = 0;
        const GlState caughtUp = CaughtUpTo(from, &first);
        ASSERT_EQ(first, FirstFrameAtSample(MomentSample(from, {kSampleRate, kFrameBytes}), kCatchUpRate, kSampleRate));
        ASSERT_GT(first, 0u);
        const GlState drawn = DrawnUpTo(first - 1);
        ASSERT_FALSE(drawn.empty());
        for (const auto& [name, values] : drawn)
            EXPECT_EQ(caughtUp.at(name), values) << name;
    }
}

} // namespace
