// Scenes 5 to 8 under test on the virtual backend: start-up as the show does it, then
// fixture textures and a fixture mesh in the show's slots (so pixels do not depend on
// the asset files), and a frame plan that gives every frame its clock and music
// position.
#pragma once

#include "gl_trace.h"
#include "random_model.h"
#include "test_support.h"

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

// What one frame reads: the clock in whole 10 ms ticks since the music started, and
// the music position (g_musicPos).
struct FramePlan {
    uint32_t ticks;
    uint32_t musicPos;
};

std::vector<FramePlan> SteadyPlan(uint32_t frames, uint32_t ticksPerFrame, uint32_t firstPos,
                                  uint32_t posPerFrame = 0);
// Frame k reads k x ticksPerFrame ticks and firstPos + k x posPerFrame.
std::vector<FramePlan> ShowAfterTicks(uint32_t ticks, uint32_t musicPos, uint32_t frames = 3);
// Frames 0 and 1 show the initial state, frames 2 on the state after `ticks` ticks
// (frame 1 applies them), all at one music position.

int RunScenePlan(int scene, const std::vector<FramePlan>& plan,
                 const std::function<void(uint64_t frame)>& onPresent = {});
// Runs RunScene5 ... 8 with frame k reading plan[k]; onPresent(k) sees frame k while it is
// presented, before its ticks. A "present" mark goes into the GL trace each frame. If the
// scene is still running after the plan's last frame it is stopped (result 0).

struct Rgba {
    uint8_t r, g, b, a;
};

void PaintTexture(GLuint texture, Rgba colour);
// Gives the texture object a 2 x 2 image of one colour.
GLuint FixtureCubeList();
// A display list of a cube of half-size 1, quads counter-clockwise seen from outside.
GLuint EmptyList();
// A display list that draws nothing.


float FogEnd();
// GL's current fog end.
bool IsOn(GLenum capability);
// glIsEnabled.
GLint IntegerState(GLenum name);
// The first value glGetIntegerv gives.

::testing::AssertionResult IsPerspective(const float* matrix, double fovy, double zFar);
// The matrix is gluPerspective(fovy, 2.0, 0.1f widened, zFar).
void ExpectPerspective(double fovy, double zFar);
// The current projection matrix is that perspective and GL_MODELVIEW is current.

uint8_t BlackPictureOverWhite(double alpha, double fogEnd, double depth);
// The grey a black picture at this alpha (clamped to 0..1) and eye depth gives over the
// white band in white linear fog from 0 to fogEnd.

struct EndCueRun {
    int result;          // the scene routine's result
    uint64_t presents;   // frames presented
    size_t clears;       // glClear calls made
    size_t drawsAfterLastPresent; // glClear, glBegin and glCallList calls after it
    int randomDraws;     // values taken from the shared generator (it starts at 1)
};
EndCueRun RunToEndCue(int scene, uint32_t endPos, uint32_t framesAtEnd);
// Runs the scene for framesAtEnd frames at music position endPos, then one frame just
// past it, with 10 ticks a frame, tracing GL.

// Start-up done; small textures and g_texShared opaque white, the picture sets opaque
// black, g_listAse3, 5 and 6 the fixture cube; the clock at the music's start.
class SceneFixture : public HeadlessShowTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
