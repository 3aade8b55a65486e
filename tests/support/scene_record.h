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

// --- Corners and readable calls ---------------------------------------------------------------

std::vector<GlVertex> PictureQuadCorners(float halfSize);
// The picture quad's corners in drawing order: texture (0, 0) at (-h, -h, 0), (1, 0) at
// (h, -h, 0), (1, 1) at (h, h, 0), (0, 1) at (-h, h, 0).
::testing::AssertionResult CornersMatch(const GlDraw& draw, const std::vector<GlVertex>& corners,
                                        const std::string& moment, const std::string& object);
// Every corner of a glBegin/glEnd primitive (texture coordinate, then position) against
// the expected ones, exactly and in order; the message names the moment, the object,
// the draw call and each differing corner.
std::string NamedCallText(const GlCall& call);
// FormatGlCall with bound textures and called lists named by their globals:
// "glBindTexture(GL_TEXTURE_2D, g_texSet3[0])", "glCallList(g_listAse1)".

// --- Whole frames against tables -------------------------------------------------------------

// One object of a frame as a table row: its draw, whether faces are culled, and the
// corners of its primitive (none for a list call).
struct ObjectRow {
    ExpectedDraw draw;
    bool cullFace;
    std::vector<GlVertex> corners;
};

::testing::AssertionResult ObjectMatches(const GlDraw& draw, const ObjectRow& row, const std::string& moment);
// DrawMatches, face culling and CornersMatch together, in one message.
void ExpectObjects(const std::vector<GlDraw>& draws, const std::vector<ObjectRow>& rows,
                   const std::string& moment);
// The frame's drawing calls against the rows, one for one and in order: a failure for a
// differing count and for each of the first few differing objects (one wrong object
// usually shifts all that follow).
std::vector<std::string> CallSkeleton(const std::vector<GlCall>& calls);
// The calls with the numbers the rows hold left out: glTranslatef, glRotatef, glScalef,
// glColor4ub and glColor4f by name alone, glTexCoord2d and glVertex3f dropped, every
// other call as NamedCallText.
::testing::AssertionResult SameCalls(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& got, const std::string& moment);
// The two lists are equal; else the message names the moment, the first differing call
// by its index, expected and got, and both lengths.
