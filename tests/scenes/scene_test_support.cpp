// Scripted headless scene runs for the scene tests.
#include "scene_test_support.h"

#include "scene_common.h"
#include "virtual_platform.h"

#include <cmath>

// Runs a scene under a script of times and music positions, records what each present leaves
// behind, and answers questions about the recorded calls. RunSceneScript stores calls, GL state
// and random state at every present, then puts the next script entry in force. The call-list
// functions filter or summarise those records, while PerspectiveMatrix, Stepped and DrawsBetween
// compute values to compare them with. ReadFrameState needs a current GL context, both during the
// run and after it.
FrameState ReadFrameState()
{
    FrameState state = {};
    state.fog = glIsEnabled(GL_FOG);
    state.blend = glIsEnabled(GL_BLEND);
    state.depthTest = glIsEnabled(GL_DEPTH_TEST);
    state.cullFace = glIsEnabled(GL_CULL_FACE);
    glGetFloatv(GL_FOG_END, &state.fogEnd);
    glGetFloatv(GL_FOG_START, &state.fogStart);
    glGetFloatv(GL_LINE_WIDTH, &state.lineWidth);
    glGetIntegerv(GL_FOG_MODE, &state.fogMode);
    glGetIntegerv(GL_BLEND_SRC, &state.blendSource);
    glGetIntegerv(GL_BLEND_DST, &state.blendDestination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.boundTexture);
    glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
    // This query writes two values, the front and the back mode, which fill the array.
    glGetIntegerv(GL_POLYGON_MODE, state.polygonMode);
    glGetFloatv(GL_PROJECTION_MATRIX, state.projection);
    return state;
}

namespace {

void ApplyFrameAt(const FrameAt& at)
{
    SetNextFrameTime(at.ms);
    SetNextMusicPos(at.musicPos);
}

} // namespace

SceneRun RunSceneScript(int scene, const std::vector<FrameAt>& script,
                        const std::set<size_t>& keepPixels)
{
    SceneRun run = {};
    // at() throws on an empty script, before anything has started.
    ApplyFrameAt(script.at(0));
    HeadlessDriver driver;
    driver.frameLimit = script.size();
    driver.onFrame = [&run, &script, &keepPixels](uint64_t frame) {
        FrameRecord record;
        // Copied and cleared at each present, so a call belongs to one frame only; the first
        // record also holds the scene's set-up calls.
        record.calls = RecordedGlCalls();
        ClearGlRecording();
        record.state = ReadFrameState();
        record.randomState = g_randomState;
        if (keepPixels.count(frame))
            record.pixels = ReadFrame();
        run.frames.push_back(std::move(record));
        if (frame + 1 < script.size())
            ApplyFrameAt(script[frame + 1]);
    };
    StartGlRecording();
    run.result = HeadlessRunScene(scene, driver);
    StopGlRecording();
    // The last present emptied the recording, so this is what the scene did afterwards; if nothing
    // was presented, it is every recorded call.
    run.lastCalls = RecordedGlCalls();
    run.endState = ReadFrameState();
    run.frameLimitHit = HeadlessFrameLimitHit();
    return run;
}

std::vector<float> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar)
{
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    // Terms are worked out in double and narrowed once, at the end; elements not set below stay 0.
    std::vector<float> m(16, 0.0f);
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    m[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    return m;
}

float Stepped(float start, float step, int ticks)
{
    // Added one step at a time because rounding accumulates; start + step * ticks could differ in
    // the last bits and fail an exact comparison.
    for (int i = 0; i < ticks; ++i)
        start += step;
    return start;
}

int DrawsBetween(uint32_t from, uint32_t to, int limit)
{
    for (int draws = 0; draws <= limit; ++draws) {
        // Tested before advancing, so equal states give 0 and exactly limit draws are still found.
        // From state 1 one draw leads to 214013 + 2531011 = 2745024; the unsigned arithmetic wraps
        // at 32 bits.
        if (from == to)
            return draws;
        from = from * 214013u + 2531011u;
    }
    return -1;
}

std::vector<LoggedCall> SinceLastClear(const std::vector<LoggedCall>& calls)
{
    // Without any glClear the start stays 0 and the whole list is returned.
    size_t start = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "glClear")
            start = i;
    }
    return std::vector<LoggedCall>(calls.begin() + static_cast<std::ptrdiff_t>(start), calls.end());
}

bool DrawsAnything(const std::vector<LoggedCall>& calls)
{
    for (const LoggedCall& call : calls) {
        if (call.name == "glClear" || call.name == "glBegin" || call.name == "glCallList")
            return true;
    }
    return false;
}

std::vector<LoggedCall> CallsWithArgs(const std::vector<LoggedCall>& calls, const std::string& name,
                                  const std::vector<float>& leadingArgs)
{
    std::vector<LoggedCall> found;
    for (const LoggedCall& call : calls) {
        // Skipping calls with too few arguments keeps the indexing below in range; empty
        // leadingArgs match every call of that name.
        if (call.name != name || call.args.size() < leadingArgs.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < leadingArgs.size(); ++i)
            same = same && call.args[i] == static_cast<double>(leadingArgs[i]);
        if (same)
            found.push_back(call);
    }
    return found;
}

std::vector<QuadDraw> QuadsDrawn(const std::vector<LoggedCall>& calls)
{
    std::vector<QuadDraw> quads;
    const LoggedCall* placed = nullptr;
    // NAN marks a quad begun before any glColor4f; it compares unequal to every expected alpha.
    double alpha = NAN;
    GLuint texture = 0;
    for (const LoggedCall& call : calls) {
        if (call.name == "glTranslatef") {
            // A later translation replaces the earlier one, with no summing, so the position is
            // that of the last glTranslatef alone.
            placed = &call;
        } else if (call.name == "glColor4f") {
            alpha = call.args[3];
        } else if (call.name == "glBindTexture") {
            texture = static_cast<GLuint>(call.args[1]);
        } else if (call.name == "glBegin" && call.args[0] == GL_QUADS && placed) {
            quads.push_back({float(placed->args[0]), float(placed->args[1]),
                             float(placed->args[2]), alpha, texture});
            // Each translation places one quad batch; a second glBegin(GL_QUADS) without a new
            // glTranslatef is left out.
            placed = nullptr;
        }
    }
    return quads;
}

std::optional<QuadDraw> FindQuadAt(const std::vector<QuadDraw>& quads, float x, float y, float z)
{
    for (const QuadDraw& quad : quads) {
        // Exact comparison works because QuadsDrawn narrowed the logged doubles to float, the type
        // of x, y and z.
        if (quad.x == x && quad.y == y && quad.z == z)
            return quad;
    }
    return std::nullopt;
}

void SceneTest::SetUp()
{
    HeadlessShowTest::SetUp();
    ASSERT_EQ(HeadlessStartShow(), 1);
}
