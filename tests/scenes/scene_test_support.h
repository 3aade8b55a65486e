// Running one scene headless under a script of clock and music positions, with the GL
// calls, GL state, random state and (where asked) pixels of every presented frame.
#pragma once

#include "gl_recorder.h"
#include "test_support.h"
#include "win32.h"

#include <GL/gl.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What one presented frame sees: the time since the music started and the position.
struct FrameAt {
    uint32_t ms;
    uint32_t musicPos;
};

// GL state read back at present.
struct FrameState {
    bool fog, blend, depthTest, cullFace;
    float fogEnd, fogStart, lineWidth;
    GLint fogMode, blendSource, blendDestination, boundTexture, matrixMode;
    GLint polygonMode[2];
    float projection[16];
};

struct FrameRecord {
    std::vector<LoggedCall> calls;   // made while this frame was produced
    FrameState state;
    uint32_t randomState;        // g_randomState at present
    std::vector<uint8_t> pixels; // only for the frames asked for
};

struct SceneRun {
    int result;
    std::vector<FrameRecord> frames; // one per present
    std::vector<LoggedCall> lastCalls;   // made after the last present, before the return
    FrameState endState;             // GL state when the routine had returned
    bool frameLimitHit;              // the script ran out before the scene ended
};

FrameState ReadFrameState();
// The GL state the scene tests look at, from the current context.

SceneRun RunSceneScript(int scene, const std::vector<FrameAt>& script,
                        const std::set<size_t>& keepPixels = {});
// Runs RunSceneN with script[i] in force while present i is produced (script[0] also
// for the set-up and the first tick-clock reading); the run is stopped after the
// script's last present if the scene has not ended by then.

std::vector<float> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
// The column-major matrix gluPerspective multiplies in, as 32-bit floats.
float Stepped(float start, float step, int ticks);
// start with step added ticks times in 32-bit float arithmetic.
int DrawsBetween(uint32_t from, uint32_t to, int limit = 100000);
// How many draws of the shared generator lead from state from to state to; -1 when
// more than limit.

std::vector<LoggedCall> SinceLastClear(const std::vector<LoggedCall>& calls);
// The calls from the last glClear on: the drawing of a frame without the set-up.
bool DrawsAnything(const std::vector<LoggedCall>& calls);
// Some glClear, glBegin or glCallList is among the calls.

std::vector<LoggedCall> CallsWithArgs(const std::vector<LoggedCall>& calls, const std::string& name,
                                  const std::vector<float>& leadingArgs);
// The calls of name whose first arguments are leadingArgs. The expected values are held
// as 32-bit floats, so a value narrowed by the test stays narrowed (enums, names and
// bytes are exact as floats).

// A textured quad as drawn: where its last translation put it, the alpha of the
// glColor4f in force when it began and the texture bound then.
struct QuadDraw {
    float x, y, z;
    double alpha;
    GLuint texture;
};

std::vector<QuadDraw> QuadsDrawn(const std::vector<LoggedCall>& calls);
// Every GL_QUADS primitive that follows a glTranslatef, in drawing order.
std::optional<QuadDraw> FindQuadAt(const std::vector<QuadDraw>& quads, float x, float y, float z);
// The first quad placed at exactly (x, y, z), if any.

// Names a case of a table whose rows have a musicPos: "pos1351".
struct PositionName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return "pos" + std::to_string(info.param.musicPos);
    }
};

// Starts the show (window, resources, view) on the test asset folder before each test.
class SceneTest : public HeadlessShowTest {
protected:
    void SetUp() override;
};
