// Scenes run under a script with their GL recorded, and drawing calls held against rows.
#include "scene_record.h"

#include "assets.h"
#include "scene_common.h"
#include "shell.h"
#include "virtual_platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

// Points at the globals themselves instead of holding copies, so a lookup sees the names they hold
// at that moment. A single GLuint goes in by address with a count of 1.
struct NamedSlots {
    const char* name;
    const GLuint* names;
    int count;
};

// NameIn reads names[0] to names[count - 1], so a count must not exceed its array's length. A
// texture global left out here shows up as "texture N" in messages and fails rows that name it.
const NamedSlots kTextureSlots[] = {
    {"g_texSmall", g_texSmall, 3}, {"g_texScene1", &g_texScene1, 1}, {"g_texShared", &g_texShared, 1},
    {"g_texSet2", g_texSet2, 8},   {"g_texSet3", g_texSet3, 9},      {"g_texSet4", g_texSet4, 7},
    {"g_texSet5", g_texSet5, 10},  {"g_texSet6", g_texSet6, 7},      {"g_texSet7", g_texSet7, 5},
    {"g_texSet8", g_texSet8, 6},
};

const NamedSlots kListSlots[] = {
    {"g_listAse1", &g_listAse1, 1}, {"g_listAse2", &g_listAse2, 1}, {"g_listAse3", &g_listAse3, 1},
    {"g_listAse4", &g_listAse4, 1}, {"g_listAse5", &g_listAse5, 1}, {"g_listAse6", &g_listAse6, 1},
    {"g_listCube", &g_listCube, 1},
};

// The first slot holding the name wins. With a count of 1 the global stands alone ("g_texScene1"),
// otherwise the index follows ("g_texSet3[4]"). With no match the result is the kind and number,
// as in "list 12".
std::string NameIn(const NamedSlots* slots, size_t slotCount, GLuint name, const char* kind)
{
    for (size_t s = 0; s < slotCount; ++s) {
        for (int i = 0; i < slots[s].count; ++i) {
            // A global not yet filled may hold 0, so without the test for 0 the name 0 would be
            // reported as that global.
            if (slots[s].names[i] == name && name != 0)
                return slots[s].count == 1 ? std::string(slots[s].name)
                                           : std::string(slots[s].name) + "[" + std::to_string(i) + "]";
        }
    }
    return std::string(kind) + " " + std::to_string(name);
}

// std::to_chars without a precision writes the fewest digits that read back as the same float, so
// comparing two finite values as text is as strict as comparing the floats: 0.1f gives "0.1" and
// 1.0f gives "1". The one difference is that 0 and -0 have different texts.
std::string Shortest(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars adds no terminating null, so the string's end has to come from result.ptr.
    return std::string(text, result.ptr);
}

std::string Call(const char* name, std::initializer_list<float> values)
{
    std::string text = name;
    text += '(';
    bool first = true;
    for (float value : values) {
        text += first ? "" : ", ";
        text += Shortest(value);
        first = false;
    }
    return text + ')';
}

// OnPresent is given only a frame number, so RecordScene leaves the run being filled, the script
// and the frames to keep here. The two pointers refer to a local and a parameter of RecordScene
// and hold only while it runs.
RecordedScene* g_run;
const std::vector<SceneMoment>* g_script;
std::set<size_t> g_keepPixels;

void ApplyMoment(const SceneMoment& moment)
{
    SetNextFrameTime(moment.ms);
    SetNextMusicPos(moment.musicPos);
}

// Runs at a present: closes the frame just produced, then sets the clock and music position for
// the one after it.
void OnPresent(uint64_t frame)
{
    RecordedSceneFrame recorded;
    recorded.gl = GlRecordTakeFrame();
    recorded.randomState = g_randomState;
    // Pixels are read back only for the frames asked for; the others keep an empty vector.
    if (g_keepPixels.count(frame))
        recorded.pixels = ReadFrame();
    g_run->frames.push_back(std::move(recorded));
    // RecordScene applies script[0] itself, so present i sets up moment i + 1. With three moments,
    // present 0 applies script[1], present 1 applies script[2], and present 2 has nothing left to
    // apply.
    if (frame + 1 < g_script->size())
        ApplyMoment((*g_script)[frame + 1]);
}

// Adds a line to out and clears same on a difference, and does nothing when the texts agree. As
// same is not set back to true, a chain of calls gathers all the differences and one flag.
void Mismatch(std::ostringstream* out, bool* same, const char* field, const std::string& expected,
              const std::string& got)
{
    if (expected == got)
        return;
    *out << "\n    " << field << ": expected " << expected << ", got " << got;
    *same = false;
}

std::string ColourText(const GlColour& colour)
{
    return "(" + Shortest(colour.r) + ", " + Shortest(colour.g) + ", " + Shortest(colour.b) + ", " +
           Shortest(colour.a) + ")";
}

// A nonzero list marks a display list call and takes precedence over mode, which is read only for
// a glBegin primitive.
std::string WhatText(const GlDraw& draw)
{
    if (draw.list)
        return ListGlobal(draw.list);
    return GlEnumName(draw.mode);
}

} // namespace

std::string TextureGlobal(GLuint texture)
{
    if (texture == 0)
        return "none";
    return NameIn(kTextureSlots, std::size(kTextureSlots), texture, "texture");
}

std::string ListGlobal(GLuint list)
{
    return NameIn(kListSlots, std::size(kListSlots), list, "list");
}

std::string Translate(float x, float y, float z)
{
    return Call("translate", {x, y, z});
}

std::string Rotate(float angle, float x, float y, float z)
{
    return Call("rotate", {angle, x, y, z});
}

std::string Scale(float x, float y, float z)
{
    return Call("scale", {x, y, z});
}

// Keeps the order of the calls, as transforms do not commute. Two calls read as "translate(0, 0,
// -5) rotate(90, 0, 1, 0)", and an empty list gives an empty string. A call other than the three
// known ones is written by FormatGlCall.
std::string TransformText(const std::vector<GlCall>& transform)
{
    std::string text;
    for (const GlCall& call : transform) {
        text += text.empty() ? "" : " ";
        const std::string name = call.name;
        if (name == "glTranslatef")
            text += Translate(call.FloatArg(0), call.FloatArg(1), call.FloatArg(2));
        else if (name == "glRotatef")
            text += Rotate(call.FloatArg(0), call.FloatArg(1), call.FloatArg(2), call.FloatArg(3));
        else if (name == "glScalef")
            text += Scale(call.FloatArg(0), call.FloatArg(1), call.FloatArg(2));
        else
            text += FormatGlCall(call);
    }
    return text;
}

// Divides in 32-bit floats because rows are held exactly: a double division or a rounded literal
// could differ in the last digit and fail the match. 255 gives 1 and 51 gives 0.2.
GlColour Ub(int r, int g, int b, int a)
{
    return GlColour{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

RecordedScene RecordScene(int scene, const std::vector<SceneMoment>& script,
                          const std::set<size_t>& keepPixels)
{
    // Zeroed, so an early return gives result 0, no frames and stoppedByScript false. A caller
    // should check the number of frames before indexing them.
    RecordedScene run{};
    if (script.empty())
        return run;
    // A context that is already current means the show has been started, so start-up is skipped.
    // Otherwise anything but 1 from the start ends the run with no frames.
    if (!VirtualContextCurrent()) {
        if (HeadlessStartShow() != 1)
            return run;
    }
    g_run = &run;
    g_script = &script;
    g_keepPixels = keepPixels;
    // No present comes before the first frame, so its moment is set here, ahead of the scene's
    // set-up.
    ApplyMoment(script[0]);
    // Recording begins after start-up, which keeps the start-up's own GL calls out of frame 0.
    GlRecordStart();
    HeadlessDriver driver;
    // One frame for each moment, so the script's last entry is also the last frame produced.
    driver.frameLimit = script.size();
    driver.onFrame = OnPresent;
    run.result = HeadlessRunScene(scene, driver);
    run.stoppedByScript = HeadlessFrameLimitHit();
    // OnPresent took the calls up to the last present; this picks up what the scene made after it.
    run.afterLast = GlRecordTakeFrame();
    run.endState = GlCurrentState();
    GlRecordStop();
    // run and script end with this call, so the pointers to them are dropped.
    g_run = nullptr;
    g_script = nullptr;
    return run;
}

::testing::AssertionResult DrawMatches(const GlDraw& draw, const ExpectedDraw& row,
                                       const std::string& moment)
{
    // All the fields are compared before returning, so one failure lists every difference in the
    // draw. Floats and colours go through Shortest, which makes the comparison exact, with no
    // tolerance.
    const GlDrawState& s = draw.state;
    std::ostringstream out;
    bool same = true;
    Mismatch(&out, &same, "drawn", row.what, WhatText(draw));
    // The row has one polygon mode for both faces, so front and back are each held against it and
    // reported apart.
    Mismatch(&out, &same, "polygon mode (front)", GlEnumName(row.polygonMode), GlEnumName(s.polygonModeFront));
    Mismatch(&out, &same, "polygon mode (back)", GlEnumName(row.polygonMode), GlEnumName(s.polygonModeBack));
    Mismatch(&out, &same, "blending", row.blend ? "on" : "off", s.blend ? "on" : "off");
    Mismatch(&out, &same, "blend function",
             GlEnumName(row.blendSource) + ", " + GlEnumName(row.blendDestination),
             GlEnumName(s.blendSource) + ", " + GlEnumName(s.blendDestination));
    Mismatch(&out, &same, "depth test", row.depthTest ? "on" : "off", s.depthTest ? "on" : "off");
    Mismatch(&out, &same, "fog", row.fog ? "on" : "off", s.fog ? "on" : "off");
    Mismatch(&out, &same, "fog mode", GlEnumName(row.fogMode), GlEnumName(s.fogMode));
    Mismatch(&out, &same, "fog start", Shortest(row.fogStart), Shortest(s.fogStart));
    Mismatch(&out, &same, "fog end", Shortest(row.fogEnd), Shortest(s.fogEnd));
    Mismatch(&out, &same, "fog density", Shortest(row.fogDensity), Shortest(s.fogDensity));
    Mismatch(&out, &same, "line width", Shortest(row.lineWidth), Shortest(s.lineWidth));
    Mismatch(&out, &same, "texture", row.texture, TextureGlobal(s.boundTexture));
    Mismatch(&out, &same, "colour", ColourText(row.colour), ColourText(s.colour));
    Mismatch(&out, &same, "transform", row.transform, TransformText(draw.transform));
    // Culling::Unchecked is the row's default, so a row that says nothing of culling passes with
    // either setting.
    if (row.cullFace != Culling::Unchecked)
        Mismatch(&out, &same, "face culling", row.cullFace == Culling::On ? "on" : "off",
                 s.cullFace ? "on" : "off");
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << moment << ", " << row.object << " (call " << draw.call << ", "
                                         << draw.what << " of " << WhatText(draw) << "):" << out.str();
}

std::string DescribeDraw(const GlDraw& draw)
{
    const GlDrawState& s = draw.state;
    std::ostringstream out;
    out << draw.what << " " << WhatText(draw) << " [" << TransformText(draw.transform) << "] polygon "
        << GlEnumName(s.polygonModeFront) << "/" << GlEnumName(s.polygonModeBack) << ", blend "
        << (s.blend ? "on " : "off ") << GlEnumName(s.blendSource) << " " << GlEnumName(s.blendDestination)
        << ", depth " << (s.depthTest ? "on" : "off") << ", fog " << (s.fog ? "on " : "off ")
        << GlEnumName(s.fogMode) << " " << Shortest(s.fogStart) << ".." << Shortest(s.fogEnd) << " density "
        << Shortest(s.fogDensity) << ", line " << Shortest(s.lineWidth) << ", texture "
        << TextureGlobal(s.boundTexture) << ", colour " << ColourText(s.colour);
    return out.str();
}

// The pointers lead into draws, so the vector must outlive the result and must not be changed
// meanwhile. A temporary must not be passed.
std::vector<const GlDraw*> DrawsOf(const std::vector<GlDraw>& draws, const std::string& what)
{
    std::vector<const GlDraw*> found;
    for (const GlDraw& draw : draws) {
        if (WhatText(draw) == what)
            found.push_back(&draw);
    }
    return found;
}

std::vector<SceneMoment> ScriptShowing(const std::vector<ShownMoment>& frames)
{
    // Frame k reads the clock the next frame's ticks are counted to; the last frame's
    // clock no frame shows.
    std::vector<SceneMoment> script;
    // For ticks 0, 0, 5, 12 the clocks are 0, 5, 12, 12 ticks, or 0, 50, 120, 120 ms. Frame 1
    // carries the 5 that frame 2 shows, and the last frame repeats its own count. The music
    // position is not shifted: frame k keeps its own.
    for (size_t k = 0; k < frames.size(); ++k) {
        const uint32_t clockTicks = k == 0                 ? 0
                                    : k + 1 < frames.size() ? frames[k + 1].ticks
                                                            : frames[k].ticks;
        script.push_back(SceneMoment{clockTicks * 10u, frames[k].musicPos});
    }
    return script;
}

namespace {

std::string CornerText(const GlVertex& corner)
{
    return "(" + Shortest(corner.s) + ", " + Shortest(corner.t) + ") at (" + Shortest(corner.x) + ", " +
           Shortest(corner.y) + ", " + Shortest(corner.z) + ")";
}

// Exact float equality with no tolerance. Unlike a comparison by Shortest, 0 and -0 count as equal
// here.
bool SameCorner(const GlVertex& a, const GlVertex& b)
{
    return a.s == b.s && a.t == b.t && a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

::testing::AssertionResult CornersMatch(const GlDraw& draw, const std::vector<GlVertex>& corners,
                                        const std::string& moment)
{
    std::ostringstream out;
    // A different number of corners fails the match but does not end it: the corners both sides
    // have are still compared, so the message shows where they part.
    bool same = draw.vertices.size() == corners.size();
    if (!same)
        out << "\n    corners: expected " << corners.size() << ", got " << draw.vertices.size();
    for (size_t i = 0; i < std::min(corners.size(), draw.vertices.size()); ++i) {
        if (SameCorner(corners[i], draw.vertices[i]))
            continue;
        out << "\n    corner " << i << ": expected texture " << CornerText(corners[i]) << ", got texture "
            << CornerText(draw.vertices[i]);
        same = false;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << moment << " (call " << draw.call << ", " << draw.what << " of "
                                         << WhatText(draw) << "):" << out.str();
}

::testing::AssertionResult DrawsMatchTable(const std::vector<GlDraw>& draws,
                                           const std::vector<ExpectedPrimitive>& rows,
                                           const std::string& moment)
{
    std::ostringstream out;
    bool same = true;
    // Draws and rows pair by position alone. One extra draw early in the frame shifts the pairs
    // after it, so the first difference in the message is the one to look at.
    for (size_t i = 0; i < std::min(draws.size(), rows.size()); ++i) {
        const ::testing::AssertionResult drawn = DrawMatches(draws[i], rows[i].draw, moment);
        if (!drawn) {
            out << "\n  " << drawn.message();
            same = false;
        }
        // An empty corner list means unchecked, not "no corners": a glBegin row without corners
        // passes whatever vertices were drawn.
        if (rows[i].corners.empty())
            continue;
        const ::testing::AssertionResult corners =
            CornersMatch(draws[i], rows[i].corners, moment + ", " + rows[i].draw.object);
        if (!corners) {
            out << "\n  " << corners.message();
            same = false;
        }
    }
    // At most one of this loop and the next runs: this one when there are more draws than rows,
    // the next when there are fewer.
    for (size_t i = rows.size(); i < draws.size(); ++i) {
        out << "\n  " << moment << ": draw " << i << " has no row: " << DescribeDraw(draws[i]);
        same = false;
    }
    for (size_t i = draws.size(); i < rows.size(); ++i) {
        out << "\n  " << moment << ": " << rows[i].draw.object << " is not drawn";
        same = false;
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.str();
}

std::string CallOutline(const GlCall& call)
{
    const std::string name = call.name;
    for (const char* pinned :
         {"glTranslatef", "glRotatef", "glScalef", "glColor4f", "glTexCoord2d", "glVertex3f"}) {
        if (name == pinned)
            return name;
    }
    // Only the fog end is cut to its name; glFogf with another parameter falls through to
    // FormatGlCall and keeps its value.
    if (name == "glFogf" && call.argCount > 0 && call.args[0].bits == GL_FOG_END)
        return "glFogf(GL_FOG_END)";
    if (name == "glBindTexture" && call.argCount == 2)
        return "glBindTexture(" + FormatGlArg(call.args[0]) + ", " +
               TextureGlobal(static_cast<GLuint>(call.args[1].bits)) + ")";
    if (name == "glCallList" && call.argCount == 1)
        return "glCallList(" + ListGlobal(static_cast<GLuint>(call.args[0].bits)) + ")";
    return FormatGlCall(call);
}

void FillTexture(GLuint texture, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t pixel[4] = {r, g, b, a};
    uint8_t image[16];
    // Four pixels of four bytes: i % 4 repeats r, g, b, a across the 16 bytes.
    for (int i = 0; i < 16; ++i)
        image[i] = pixel[i % 4];
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is given, and GL's default minifying filter needs mipmaps. Without this line
    // the texture would be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
}

// Beginning and ending the list with nothing between defines it, so it can be called. The name is
// the caller's to delete.
GLuint EmptyDisplayList()
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    return list;
}

// Fog mixes white into black, giving 1 - f; blending that over white by alpha a gives a(1 - f) +
// (1 - a) = 1 - af. For alpha 0.5, fogEnd 10 and depth 5, f is 0.5 and the result is 255 x 0.75 =
// 191.25, so 191. Only alpha is clamped: depth must lie within 0 to fogEnd, and fogEnd must be
// above 0.
uint8_t FoggedBlackOverWhite(double alpha, double fogEnd, double depth)
{
    const double opacity = alpha < 0.0 ? 0.0 : alpha > 1.0 ? 1.0 : alpha;
    const double fogFactor = (fogEnd - depth) / fogEnd;
    return static_cast<uint8_t>(255.0 * (1.0 - opacity * fogFactor) + 0.5);
}

// Adds step by step because each addition rounds: start + ticks * perTick can end on a different
// float and fail an exact comparison. Zero ticks returns start unchanged.
float TickedFloat(float start, float perTick, int ticks)
{
    for (int t = 0; t < ticks; ++t)
        start += perTick;
    return start;
}

float SineProduct(double amplitude, float time, double divisor)
{
    return static_cast<float>(amplitude * std::sin(static_cast<double>(time) / divisor));
}

std::vector<GlVertex> PictureQuadCorners(float halfSize)
{
    const float h = halfSize;
    return {{0, 0, -h, -h, 0}, {1, 0, h, -h, 0}, {1, 1, h, h, 0}, {0, 1, -h, h, 0}};
}

// Unlike CallOutline, keeps the arguments of every call, so CallsFollow can check them or skip
// them with "*".
std::string NamedCallText(const GlCall& call)
{
    const std::string name = call.name;
    if (name == "glBindTexture" && call.argCount == 2)
        return name + "(" + FormatGlArg(call.args[0]) + ", " +
               TextureGlobal(static_cast<GLuint>(call.args[1].bits)) + ")";
    if (name == "glCallList" && call.argCount == 1)
        return name + "(" + ListGlobal(static_cast<GLuint>(call.args[0].bits)) + ")";
    return FormatGlCall(call);
}

namespace {

// "glRotatef(90, 0, 1, 0)" as its name and arguments.
std::vector<std::string> CallParts(const std::string& text)
{
    // The example gives "glRotatef", "90", "0", "1", "0" and a last empty part for what follows
    // the bracket. "glEnd()" gives "glEnd" and two empty parts. Spaces are dropped, so spacing
    // cannot cause a difference.
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '(' || c == ',' || c == ')') {
            parts.push_back(part);
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// A "*" stands for exactly one part, so the number of arguments must still agree: "glVertex3f(*)"
// does not match a call with three arguments.
bool LineMatches(const std::string& expected, const std::string& got)
{
    const std::vector<std::string> want = CallParts(expected);
    const std::vector<std::string> have = CallParts(got);
    if (want.size() != have.size())
        return false;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != "*" && want[i] != have[i])
            return false;
    }
    return true;
}

std::string PerspectiveText(const GlPerspective& p)
{
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // values.
    out.precision(17);
    out << p.fovy << ", " << p.aspect << ", " << p.zNear << ", " << p.zFar;
    return out.str();
}

} // namespace

::testing::AssertionResult CallsFollow(const std::vector<GlCall>& calls, size_t first,
                                       const std::vector<std::string>& expected,
                                       const std::string& moment)
{
    // Stops at the first difference, as the lines after it would likely be out of step too. Calls
    // beyond the last expected line are not looked at, and an empty list of lines passes.
    for (size_t i = 0; i < expected.size(); ++i) {
        const size_t index = first + i;
        if (index >= calls.size())
            return ::testing::AssertionFailure() << moment << ": call " << index << " missing, expected "
                                                 << expected[i];
        const std::string got = NamedCallText(calls[index]);
        if (!LineMatches(expected[i], got))
            return ::testing::AssertionFailure() << moment << ", call " << index << ": expected "
                                                 << expected[i] << ", got " << got;
    }
    return ::testing::AssertionSuccess();
}

// Gives two lines for each corner plus the begin and end, so four corners make ten lines.
std::vector<std::string> QuadCalls(const std::vector<GlVertex>& corners)
{
    std::vector<std::string> calls = {"glBegin(GL_QUADS)"};
    for (const GlVertex& v : corners) {
        calls.push_back("glTexCoord2d(" + Shortest(v.s) + ", " + Shortest(v.t) + ")");
        calls.push_back(Call("glVertex3f", {v.x, v.y, v.z}));
    }
    calls.push_back("glEnd()");
    return calls;
}

::testing::AssertionResult ViewMatches(const GlDraw& draw, const ExpectedView& view,
                                       const std::string& moment)
{
    std::ostringstream out;
    bool same = true;
    Mismatch(&out, &same, "culling", view.cullFace ? "on" : "off", draw.state.cullFace ? "on" : "off");
    Mismatch(&out, &same, "projection", PerspectiveText(view.projection),
             PerspectiveText(draw.state.projection));
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << moment << " (call " << draw.call << ", " << draw.what << " of "
                                         << WhatText(draw) << "):" << out.str();
}

// Binds of other textures before the wanted one are passed over, and so are colours set before it.
// Once it is bound, any further bind ends the search, even one of the same texture.
std::optional<float> ColourAfterBind(const std::vector<GlCall>& calls, const std::string& texture)
{
    bool bound = false;
    for (const GlCall& call : calls) {
        const std::string name = call.name;
        if (name == "glBindTexture") {
            if (bound)
                return std::nullopt;
            bound = TextureGlobal(static_cast<GLuint>(call.args[1].bits)) == texture;
        } else if (bound && name == "glColor4f") {
            return call.FloatArg(3);
        }
    }
    return std::nullopt;
}

// The indices are captured by value, so the reading can be kept in a table and run later. at()
// throws std::out_of_range when the frame has too few draws or transform calls.
DrawReading TransformArg(size_t draw, size_t transformCall, int arg)
{
    return [=](const std::vector<GlDraw>& draws) { return draws.at(draw).transform.at(transformCall).FloatArg(arg); };
}

DrawReading AlphaOfTexture(const std::string& texture)
{
    return [=](const std::vector<GlDraw>& draws) {
        for (const GlDraw& draw : draws) {
            if (TextureGlobal(draw.state.boundTexture) == texture)
                return draw.state.colour.a;
        }
        // NaN fails the comparison in ExpectRates, so a texture that was not drawn cannot pass as
        // a rate.
        return std::nanf("");
    };
}

// frames must be the list the run's script was made from, since entry i of it gives the ticks of
// run.frames[i].
void ExpectRates(const RecordedScene& run, const std::vector<ShownMoment>& frames,
                 const std::vector<RateRow>& rates, const std::string& scene)
{
    for (const RateRow& rate : rates) {
        // A failed ASSERT leaves the function, so later rows go unchecked. Only to is tested, so
        // from must be the earlier frame; the two must also differ in ticks, as their difference
        // is the divisor.
        ASSERT_LT(rate.to, run.frames.size()) << scene << ", " << rate.what;
        const float from = rate.read(run.frames[rate.from].gl.draws);
        const float to = rate.read(run.frames[rate.to].gl.draws);
        const double ticks = static_cast<double>(frames[rate.to].ticks) - frames[rate.from].ticks;
        // A reading going from 0 to 25 between ticks 10 and 60 gives 0.5 a tick; for an expected
        // 0.5 the tolerance is 0.01. An expected rate of 0 leaves no tolerance, so the reading
        // must not change at all.
        EXPECT_NEAR((to - from) / ticks, rate.perTick, std::fabs(rate.perTick) * 0.02)
            << scene << ", " << rate.what << " from frame " << rate.from << " (" << frames[rate.from].ticks
            << " ticks, " << from << ") to frame " << rate.to << " (" << frames[rate.to].ticks << " ticks, " << to
            << ")";
    }
}

std::vector<float> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar)
{
    // fovy is the full angle in degrees, so pi / 360 both halves it and turns it into radians: 90
    // gives tan(45 degrees) = 1 and f = 1.
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    std::vector<float> m(16, 0.0f);
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    // With zNear 1 and zFar 3, m[10] is 4 / -2 = -2 and m[14] is 6 / -2 = -3. The two planes must
    // differ, and aspect must not be 0.
    m[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    // Puts -z into w, so the later division by w shrinks things with distance.
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    return m;
}
