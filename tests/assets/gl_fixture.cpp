// The GL fixture of the asset tests: start-up to window creation, and list feedback.
#include "gl_fixture.h"

#include "shell.h"
#include "virtual_platform.h"

#include <GL/gl.h>

// Opens the hidden show window while GL calls are recorded, and reads display lists back as
// window-space primitives. FeedbackOfList draws a list in feedback mode under a fixed view, and
// ParseFeedback splits the returned floats into primitives; ExpectedFeedback computes the same
// view by hand for comparison. Drawing needs a current GL context, so CreateShowWindow comes
// first. Its assertions follow GlRecordStop, so a failed opening does not leave recording on.
void ShowWindowTest::CreateShowWindow()
{
    GlRecordStart(false);
    const int opened = OpenShowWindow(GetModuleHandleA(NULL));
    creationCalls = GlRecordTake();
    GlRecordStop();
    ASSERT_EQ(opened, 1);
    ASSERT_NE(g_hwnd, nullptr);
    ASSERT_TRUE(VirtualContextCurrent());
    ASSERT_TRUE(VirtualMessageBoxes().empty());
}

namespace {

constexpr int kFeedbackFloatsPerVertex = 11; // x y z, r g b a, s t r q

void PushFeedbackVertices(const std::vector<GLfloat>& buffer, size_t* at, int count,
                          FeedbackPrimitive* primitive)
{
    for (int i = 0; i < count; ++i) {
        const GLfloat* v = &buffer[*at];
        primitive->vertices.push_back({v[0], v[1], v[2], v[7], v[8]});
        *at += kFeedbackFloatsPerVertex;
    }
}

std::vector<FeedbackPrimitive> ParseFeedback(const std::vector<GLfloat>& buffer, size_t used)
{
    std::vector<FeedbackPrimitive> primitives;
    size_t at = 0;
    while (at < used) {
        // A triangle takes 35 floats: the token, the count 3 and 3 * 11 values.
        const GLenum token = static_cast<GLenum>(buffer[at++]);
        FeedbackPrimitive primitive;
        if (token == GL_POLYGON_TOKEN) {
            const int count = static_cast<int>(buffer[at++]);
            PushFeedbackVertices(buffer, &at, count, &primitive);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            PushFeedbackVertices(buffer, &at, 2, &primitive);
        } else if (token == GL_POINT_TOKEN) {
            PushFeedbackVertices(buffer, &at, 1, &primitive);
        } else {
            // An unknown token gives no record length, so parsing cannot go on past it.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        primitives.push_back(primitive);
    }
    return primitives;
}

} // namespace

std::vector<FeedbackPrimitive> FeedbackOfList(GLuint list, GLenum polygonMode)
{
    std::vector<GLfloat> buffer(1 << 20);
    glPushAttrib(GL_POLYGON_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, 640, 480);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-8, 8, -8, 8, -8, 8);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    // Leaving feedback mode is what yields the count of floats written; it is negative on
    // overflow, which then gives an empty result.
    const GLint used = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    return ParseFeedback(buffer, used > 0 ? static_cast<size_t>(used) : 0);
}

FeedbackVertex ExpectedFeedback(float x, float y, float z, float s, float t)
{
    // The corner (6, -6, 6) lands at (560, 60, 0.125).
    return {40.0f * (x + 8.0f), 30.0f * (y + 8.0f), (8.0f - z) / 16.0f, s, t};
}
