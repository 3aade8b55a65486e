// Scenes run headless under a script of clock and music positions, with every frame's
// GL calls and drawing calls recorded (GlDraw: the state in force and the transform
// calls), and the means to hold a drawing call against a row of an expected table.
//
// A typical per-object test:
//
//   const RecordedScene run = RecordScene(1, {{0, 0}, {100, 0}});   // after start-up
//   const std::vector<GlDraw>& draws = run.frames[1].gl.draws;
//   EXPECT_TRUE(DrawMatches(draws[0], ExpectedDraw{...}, "scene 1 at 0u, 100 ms"));
//
// Works in programs linked with Mesa (pixels can be kept) and in programs with no GL
// (the recorder's model answers; pixels read black).
#pragma once

#include "gl_record.h"
#include "test_support.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// --- Names ---------------------------------------------------------------------------------

std::string TextureGlobal(GLuint texture);
// The global that holds this texture name after start-up: "g_texSet3[4]", "g_texScene1";
// "none" for 0; "texture N" when no global holds it.
std::string ListGlobal(GLuint list);
// "g_listAse2" ... "g_listCube"; "list N" when no global holds it.

// --- Transforms, written as the tables write them --------------------------------------------

std::string Translate(float x, float y, float z);
// "translate(x, y, z)", each float in its shortest exact form.
std::string Rotate(float angle, float x, float y, float z);
// "rotate(angle, x, y, z)".
std::string Scale(float x, float y, float z);
// "scale(x, y, z)".
std::string TransformText(const std::vector<GlCall>& transform);
// The draw's transform calls in that form, joined by " ".
GlColour Ub(int r, int g, int b, int a = 255);
// A colour given as bytes, as GL holds it (each / 255 as a float).

// --- Running a scene ---------------------------------------------------------------------------

struct SceneMoment {
    uint32_t ms;       // time since the music started, read by the frame's tick clock
    uint32_t musicPos; // g_musicPos of the frame
};

struct RecordedSceneFrame {
    GlRecordedFrame gl;          // the calls made while this frame was produced
    uint32_t randomState;        // the shared generator at its present
    std::vector<uint8_t> pixels; // the frame as presented, only where asked
};

struct RecordedScene {
    int result;                        // the scene routine's result
    std::vector<RecordedSceneFrame> frames; // one per present
    GlRecordedFrame afterLast;         // calls after the last present, before the return
    GlDrawState endState;              // the model's state when the routine returned
    bool stoppedByScript;              // the script ran out before the scene ended
};

RecordedScene RecordScene(int scene, const std::vector<SceneMoment>& script,
                          const std::set<size_t>& keepPixels = {});
// Starts the show (unless already started in this test) and runs RunSceneN with
// script[i] in force while present i is produced (script[0] also for the set-up and
// the loop's first tick reading). Stopped with a quit message after the script's last
// present if the scene has not ended by then.

// --- Holding a drawing call against a table row --------------------------------------------------

// Whether a row holds face culling: most scenes set it once, and their rows leave it.
enum class Culling { Unchecked, Off, On };

// What the scene draws for one object, as a row of a test table. Strings are compared
// as written; floats exactly.
struct ExpectedDraw {
    std::string object;    // what the row is, for messages: "mesh 2, wireframe"
    std::string what;      // "g_listAse2" (a list call) or "GL_QUADS" (a glBegin primitive)
    GLenum polygonMode;    // on both faces
    bool blend;
    GLenum blendSource, blendDestination;
    bool depthTest;
    bool fog;
    GLenum fogMode;
    float fogStart, fogEnd, fogDensity;
    float lineWidth;
    std::string texture;   // TextureGlobal of the bound texture
    GlColour colour;
    std::string transform; // TransformText of the draw
    Culling cullFace = Culling::Unchecked;
};

::testing::AssertionResult DrawMatches(const GlDraw& draw, const ExpectedDraw& row,
                                       const std::string& moment);
// Every field of the row against the draw; on a difference the message names the
// moment ("scene 1, frame 2 at 61u"), the row's object, the draw call and each
// differing field with expected and got.
std::string DescribeDraw(const GlDraw& draw);
// One line: what is drawn and the state it is drawn with.
std::vector<const GlDraw*> DrawsOf(const std::vector<GlDraw>& draws, const std::string& what);
// The draws whose ListGlobal (for list calls) or primitive name (glEnd) is what.

// --- Scripts by the ticks each frame shows ---------------------------------------------------

struct ShownMoment {
    uint32_t ticks;    // 10 ms ticks of animation the frame shows, counted from the scene's start
    uint32_t musicPos; // g_musicPos of the frame
};

std::vector<SceneMoment> ScriptShowing(const std::vector<ShownMoment>& frames);
// The script under which frame k draws the state after frames[k].ticks ticks at
// frames[k].musicPos. A frame draws what the ticks of the frames before it left, and the
// loop counts ticks from the clock of its first frame, so frames 0 and 1 both show the
// set-up state: their ticks must be 0, and the ticks must not decrease.

// --- Whole frames against a table --------------------------------------------------------------

// A row of a frame's table: the draw, and for a glBegin primitive the corners the
// scene gives, each texture coordinate and position in order (empty for a list call).
struct ExpectedPrimitive {
    ExpectedDraw draw;
    std::vector<GlVertex> corners;
};

::testing::AssertionResult CornersMatch(const GlDraw& draw, const std::vector<GlVertex>& corners,
                                        const std::string& moment);
// The primitive has exactly these corners, in this order, texture coordinates included.
::testing::AssertionResult DrawsMatchTable(const std::vector<GlDraw>& draws,
                                           const std::vector<ExpectedPrimitive>& rows,
                                           const std::string& moment);
// Draw i against row i (DrawMatches, then CornersMatch where the row has corners), and
// as many draws as rows; the message gives every differing row and every draw without
// a row or row without a draw.
std::string CallOutline(const GlCall& call);
// A call as FormatGlCall writes it, with texture and list names written as their
// globals ("glBindTexture(GL_TEXTURE_2D, g_texSet5[3])", "glCallList(g_listAse6)"),
// except the calls whose arguments draws and tables pin, written as the name alone:
// glTranslatef, glRotatef, glScalef, glColor4f, glTexCoord2d, glVertex3f, and
// glFogf(GL_FOG_END) as "glFogf(GL_FOG_END)". For holding a frame's call order against
// the order a scene is drawn in.

// --- Pictures that pixel checks can count on (programs drawn with Mesa) -------------------------

void FillTexture(GLuint texture, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Gives the texture object a 2 x 2 image of one colour with nearest filtering, so what
// a picture shows does not depend on the asset files. Leaves it bound.
GLuint EmptyDisplayList();
// A new display list that draws nothing.
uint8_t FoggedBlackOverWhite(double alpha, double fogEnd, double depth);
// The grey a black picture at this alpha (clamped to 0..1) and eye depth leaves on the
// white band in white linear fog from 0 to fogEnd (rounded to a byte).

// --- The scenes' own arithmetic, for expected values ---------------------------------------------

float TickedFloat(float start, float perTick, int ticks);
// start with perTick added `ticks` times in 32-bit floats, as a scene steps its state.
float SineProduct(double amplitude, float time, double divisor);
// amplitude x sin(time / divisor) in 64 bits, narrowed to the 32-bit float GL is given.
std::vector<GlVertex> PictureQuadCorners(float halfSize);
// The picture quad: texture (0, 0) at (-h, -h, 0), (1, 0) at (h, -h, 0), (1, 1) at
// (h, h, 0), (0, 1) at (-h, h, 0).

// --- Calls in order, the view at a draw, colours after a bind, rates --------------------------

std::string NamedCallText(const GlCall& call);
// FormatGlCall with the texture of glBindTexture and the list of glCallList named by
// their globals: "glBindTexture(GL_TEXTURE_2D, g_texSet7[2])", "glCallList(g_listAse3)".
::testing::AssertionResult CallsFollow(const std::vector<GlCall>& calls, size_t first,
                                       const std::vector<std::string>& expected,
                                       const std::string& moment);
// From calls[first] on, each call read as NamedCallText equals the next expected line;
// an argument written "*" in a line stands for any value (the tables pin those). On a
// difference the message names the moment, the call's index, the expected line and
// the call made.
std::vector<std::string> QuadCalls(const std::vector<GlVertex>& corners);
// The lines of one GL_QUADS primitive with these corners, as CallsFollow reads them:
// glBegin, then glTexCoord2d and glVertex3f for each corner, then glEnd.

// What a row of a table says of culling and the projection.
struct ExpectedView {
    bool cullFace;            // back faces culled
    GlPerspective projection; // the last gluPerspective: fovy, aspect, near, far
};
::testing::AssertionResult ViewMatches(const GlDraw& draw, const ExpectedView& view,
                                       const std::string& moment);
// Culling and every argument of the projection in force at the draw, exactly; the
// message names the moment, the call and each differing field.

std::optional<float> ColourAfterBind(const std::vector<GlCall>& calls, const std::string& texture);
// The alpha of the first glColor4f after the texture (by its global) is first bound;
// nothing when it is not bound or the next bind comes first.

using DrawReading = std::function<float(const std::vector<GlDraw>&)>;
DrawReading TransformArg(size_t draw, size_t transformCall, int arg);
// Argument arg of a transform call of the frame's draw number draw.
DrawReading AlphaOfTexture(const std::string& texture);
// The colour alpha of the frame's first draw with this texture bound; NaN when none.

// A per-tick rate read from two frames of one run.
struct RateRow {
    const char* what; // the value and the call it is read from
    size_t from, to;  // frames of the run
    DrawReading read;
    double perTick;   // the change a tick, with its sign
};
void ExpectRates(const RecordedScene& run, const std::vector<ShownMoment>& frames,
                 const std::vector<RateRow>& rates, const std::string& scene);
// For each row, the reading's change from frame `from` to frame `to` divided by the
// ticks between them is perTick within 2% of it; a failure names the scene, the value
// and its call, both frames with their ticks and readings.

std::vector<float> PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
// The column-major matrix gluPerspective multiplies in, as 32-bit floats.
