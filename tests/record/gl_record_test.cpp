// The GL recorder: calls kept exactly, readable forms that read back, digests that see
// every difference, and a model that follows state, matrices and lists.
#include "gl_record.h"
#include "scene_record.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Checks a recorder of GL calls at three levels: the calls as data and text, a digest over them,
// and a model that turns them into draws with state, transform and vertices. Tests issue plain gl
// and glu calls without creating a window or context, then read back what was recorded. SetUp
// resets the recorder before starting it, so object names, current state and recorded calls begin
// afresh for each test. The list test stops recording first, to show that lists are followed all
// the same.
class GlRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlRecordReset();
        GlRecordStart();
    }
    void TearDown() override { GlRecordStop(); }
};

TEST_F(GlRecordTest, KeepsEveryCallInOrderWithItsArgumentsReadableAndExact)
{
    glEnable(GL_FOG);
    glFogf(GL_FOG_DENSITY, 0.55f);
    glRotatef(0.1f, 0, 1, 0);
    glTexCoord2d(0.1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4ub(230, 140, 200, 42);
    // 0.1f widened to double is no longer 0.1, so its shortest exact text is 0.10000000149011612,
    // whereas the float passed to glRotatef prints as 0.1.
    gluPerspective(100.0, 2.0, static_cast<double>(0.1f), 100.0);
    const std::vector<GlCall>& calls = GlRecordedCalls();
    const char* expected[] = {
        "glEnable(GL_FOG)",
        "glFogf(GL_FOG_DENSITY, 0.55)",
        "glRotatef(0.1, 0, 1, 0)",
        "glTexCoord2d(0.1, 1)",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glColor4ub(230, 140, 200, 42)",
        "gluPerspective(100, 2, 0.10000000149011612, 100)",
    };
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(FormatGlCall(calls[i]), expected[i]);
    // The shortest forms read back to the very bits passed.
    EXPECT_EQ(std::strtof(FormatGlArg(calls[2].args[0]).c_str(), nullptr), 0.1f);
    // Compared as doubles: reading back 0.1 here would give a different value.
    EXPECT_EQ(std::strtod(FormatGlArg(calls[6].args[2]).c_str(), nullptr), static_cast<double>(0.1f));
}

TEST_F(GlRecordTest, DigestSeesOneCallMoreOrLessAndEveryArgumentBit)
{
    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 0, 1);
    const std::vector<GlCall> base = GlRecordTake();
    const uint64_t digest = DigestGlCalls(base.data(), base.size());
    // The same calls digest to the same value, without which the inequalities below would prove
    // nothing.
    EXPECT_EQ(DigestGlCalls(base.data(), base.size()), digest);
    EXPECT_NE(DigestGlCalls(base.data(), 1), digest); // one call less

    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 0, 1);
    glRotatef(90, 0, 0, 1);
    const std::vector<GlCall> oneMore = GlRecordTake();
    EXPECT_NE(DigestGlCalls(oneMore.data(), oneMore.size()), digest);

    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 1, 0); // another axis
    const std::vector<GlCall> otherAxis = GlRecordTake();
    EXPECT_NE(DigestGlCalls(otherAxis.data(), otherAxis.size()), digest);

    // The next float above 3 is about 3.0000002, so a digest made from rounded text could miss the
    // change.
    glTranslatef(1, 2, std::nextafter(3.0f, 4.0f)); // one unit in the last place
    glRotatef(90, 0, 0, 1);
    const std::vector<GlCall> lastBit = GlRecordTake();
    EXPECT_NE(DigestGlCalls(lastBit.data(), lastBit.size()), digest);

    glTranslatef(1, 2, 3);
    glScalef(90, 0, 0); // same numbers, another call
    const std::vector<GlCall> otherCall = GlRecordTake();
    EXPECT_NE(DigestGlCalls(otherCall.data(), otherCall.size()), digest);
}

TEST_F(GlRecordTest, DrawsCarryTheStateInForceAndTheTransformSinceTheIdentity)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_END, 15);
    glLineWidth(5);
    glColor3ub(20, 104, 146);
    glTranslatef(9, 9, 9); // before the identity: not part of the draw's transform
    glLoadIdentity();
    glTranslatef(-9, 0, -30);
    glRotatef(45, 1, 0, 0);
    glScalef(2, 2, 2);
    // No list 7 was compiled, yet the call counts as a draw and carries its list number.
    glCallList(7);
    // Changed between the two draws: the first must keep blending on and the second show it off,
    // so each draw holds its own copy of the state.
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2d(1, 1);
    glVertex3f(1, 1, 0);
    glEnd();

    const std::vector<GlDraw>& draws = GlRecordedDraws();
    ASSERT_EQ(draws.size(), 2u);
    const GlDrawState& first = draws[0].state;
    EXPECT_EQ(first.polygonModeFront, static_cast<GLenum>(GL_LINE));
    EXPECT_EQ(first.polygonModeBack, static_cast<GLenum>(GL_LINE));
    EXPECT_TRUE(first.blend);
    EXPECT_EQ(first.blendDestination, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(first.fogMode, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(first.fogEnd, 15.0f);
    EXPECT_EQ(first.lineWidth, 5.0f);
    EXPECT_EQ(first.colour, Ub(20, 104, 146));
    EXPECT_EQ(draws[0].list, 7u);
    // The text holds the three steps since glLoadIdentity in call order; the earlier translation
    // by 9 is gone.
    EXPECT_EQ(TransformText(draws[0].transform),
              Translate(-9, 0, -30) + " " + Rotate(45, 1, 0, 0) + " " + Scale(2, 2, 2));
    // Translation then rotation then scale: the origin lands at the translation.
    EXPECT_FLOAT_EQ(draws[0].modelview[12], -9);
    // The matrix is stored by columns, so elements 12 to 14 are the translation. Had the scale
    // been applied after it, they would read -18 and -60.
    EXPECT_FLOAT_EQ(draws[0].modelview[14], -30);
    EXPECT_FALSE(draws[1].state.blend);
    // Two corners do not complete a quad, but they are recorded as given.
    ASSERT_EQ(draws[1].vertices.size(), 2u);
    EXPECT_EQ(draws[1].vertices[1].s, 1.0f);
    EXPECT_EQ(draws[1].vertices[1].x, 1.0f);
    EXPECT_EQ(draws[1].mode, static_cast<GLenum>(GL_QUADS));
}

TEST_F(GlRecordTest, CompilingAListDrawsNothingAndCallingItReplaysItsTextureCoordinate)
{
    GLuint textures[3];
    glGenTextures(3, textures);
    EXPECT_EQ(textures[0], 1u); // a fresh context hands out 1, 2, 3
    EXPECT_EQ(textures[2], 3u);
    const GLuint list = glGenLists(1);
    EXPECT_EQ(list, 1u);
    glNewList(list, GL_COMPILE);
    // GL_COMPILE stores commands without running them, so the current colour read below is still
    // the initial white.
    glColor3ub(1, 2, 3); // compiled, not in force
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex3f(0, 0, 0);
    glEnd();
    glEndList();
    EXPECT_TRUE(GlRecordedDraws().empty());
    EXPECT_EQ(GlCurrentState().colour, (GlColour{1, 1, 1, 1}));
    // Running the list leaves its last texture coordinate, (0, 1), current. The quad below sets
    // none of its own, so its corner takes t = 1 from the list.
    glCallList(list);
    glBegin(GL_QUADS);
    glVertex3f(5, 5, 5);
    glEnd();
    // The list call is one draw and the quad after it the other.
    ASSERT_EQ(GlRecordedDraws().size(), 2u);
    EXPECT_EQ(GlRecordedDraws()[1].vertices.at(0).t, 1.0f);
}

TEST_F(GlRecordTest, DrawElementsIsRecordedByWhatItReadsNotWhereItLives)
{
    const GLfloat vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1};
    const GLuint faces[] = {0, 1, 2};
    const GLuint flipped[] = {0, 2, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, faces);
    // The same numbers at another address, so a record that kept the pointer would differ.
    const std::vector<GLfloat> copy(std::begin(vertices), std::end(vertices));
    glVertexPointer(3, GL_FLOAT, 0, copy.data());
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, faces);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, flipped);
    const std::vector<GlCall>& calls = GlRecordedCalls();
    // Two enables, two pointers and the first draw are calls 0 to 4; then come a pointer (5) and
    // two draws (6 and 7).
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(FormatGlCall(calls[4]), FormatGlCall(calls[6])); // same data elsewhere
    EXPECT_NE(FormatGlCall(calls[6]), FormatGlCall(calls[7])); // other winding
}

// A list keeps what it draws as the corners read when it was compiled: later changes
// to the arrays, or recording switched off, change nothing.
TEST_F(GlRecordTest, ListKeepsTheCornersItWasCompiledFrom)
{
    GLfloat vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1};
    const GLuint faces[] = {2, 0, 1};
    // From here on nothing is being recorded, yet the lists below must still be compiled and
    // readable.
    GlRecordStop();
    // Reserves two names in a row, list and list + 1; list + 2 is never made.
    const GLuint list = glGenLists(2);
    glNewList(list, GL_COMPILE);
    // Client-state and pointer calls take effect at once even while a list is being compiled, so
    // the draw below can read the arrays.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    // The arrays are read here, at compile time, and the corners go into the list in the order 2,
    // 0, 1.
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, faces);
    glEndList();
    glNewList(list + 1, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex3f(6, -6, 6);
    glTexCoord2f(1, 1);
    glVertex3f(6, 6, 6);
    glEnd();
    glEndList();
    // Changes the x of index 0 after compiling; the list must still give 0 for it.
    vertices[0] = 9;

    const std::vector<GlPrimitive> mesh = GlListPrimitives(list);
    ASSERT_EQ(mesh.size(), 1u);
    EXPECT_EQ(mesh[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    ASSERT_EQ(mesh[0].vertices.size(), 3u);
    const GlVertex& first = mesh[0].vertices[0]; // index 2
    // Index 2 has texture coordinate (0, 1) and position (0, 1, 0), listed here as s, t, x, y, z.
    EXPECT_EQ(std::vector<float>({first.s, first.t, first.x, first.y, first.z}),
              std::vector<float>({0, 1, 0, 1, 0}));
    EXPECT_EQ(mesh[0].vertices[1].x, 0.0f); // index 0, read before it became 9
    const std::vector<GlPrimitive> quad = GlListPrimitives(list + 1);
    ASSERT_EQ(quad.size(), 1u);
    EXPECT_EQ(quad[0].mode, static_cast<GLenum>(GL_QUADS));
    ASSERT_EQ(quad[0].vertices.size(), 2u);
    EXPECT_EQ(quad[0].vertices[1].t, 1.0f);
    EXPECT_EQ(quad[0].vertices[1].y, 6.0f);
    // An unknown list gives an empty result rather than an error.
    EXPECT_TRUE(GlListPrimitives(list + 2).empty());
}

} // namespace
