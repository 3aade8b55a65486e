// The fixed-function layer on its own, on a small GLES 3 frame of Mesa through EGL:
// what GL 1.1 draws where the layer departs from GLES (polygon edges, wide lines, fog,
// lists, read-back) and the state it answers queries with.
#include "ff_calls.h"
#include "fixed_gl.h"
#include "gles_functions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Draws small shapes through the Ff calls and checks the result either as pixels read back from a
// 64x64 surface or as the state the layer reports. The EGL surface outlives a single test, so
// SetUp makes a new layer context, clears to white and picks black as the drawing colour. From
// then on a red byte of 255 means untouched and 0 means drawn. The tests probe pixels on and just
// beside an edge, and draw again after a state change to see the difference. Until a test changes
// the matrices, -1 to 1 spans the 64 pixels.
constexpr int kSize = 64;
constexpr GLenum kQuads = 0x0007, kLine = 0x1B01, kFill = 0x1B02, kFog = 0x0B60, kFogMode = 0x0B65;
constexpr GLenum kFogStart = 0x0B63, kFogEnd = 0x0B64, kFogDensity = 0x0B62, kFogColour = 0x0B66;
constexpr GLenum kExp = 0x0800, kExp2 = 0x0801, kCompile = 0x1300, kVertexArray = 0x8074;
constexpr GLenum kProjection = 0x1701, kModelview = 0x1700, kPolygonMode = 0x0B40, kMatrixMode = 0x0BA0;

// One surfaceless display and 64x64 pbuffer for the whole program; a fresh layer
// context for every test.
class FixedGlTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This comes before EGL is initialised, so that Mesa finds it when it picks a driver. The
        // final 0 keeps a value the caller has already set.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        const auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        s_display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        eglInitialize(s_display, nullptr, nullptr);
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16,
                                 EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        eglChooseConfig(s_display, wanted, &config, 1, &count);
        const EGLint size[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        s_surface = eglCreatePbufferSurface(s_display, config, size);
        s_context = eglCreateContext(s_display, config, EGL_NO_CONTEXT, version);
        // The order of the && chain matters: the functions are loaded only once the context is
        // current, and s_ready stays false if an earlier step fails. SetUp turns that into a
        // failure of each test, since nothing here asserts.
        s_ready = count == 1 && eglMakeCurrent(s_display, s_surface, s_surface, s_context) &&
                  GlesLoad([](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); });
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "no GLES 3 context on Mesa";
        // The layer context must be current before the Ff calls below, which set up its viewport,
        // clear colour and drawing colour.
        m_context = FfCreateContext();
        FfMakeCurrent(m_context);
        FfViewport(0, 0, kSize, kSize);
        FfClearColor(1, 1, 1, 1);
        FfClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        FfColor4ub(0, 0, 0, 255);
    }

    void TearDown() override { FfDestroyContext(m_context); }

    // The red byte of the pixel at (x, y), y from the bottom.
    static int Red(int x, int y)
    {
        // One RGBA pixel is exactly four bytes, so the result does not depend on the pack
        // alignment a test may have set.
        uint8_t rgba[4] = {};
        FfReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0];
    }

    // A square of half-size h around the centre, counter-clockwise, at depth z.
    static void Square(float h, float z = 0)
    {
        // With identity matrices, h = 0.5 covers window 16 to 48 on both axes. The corners start
        // at the bottom left, so a cut into triangles from the first corner runs along the
        // diagonal x = y, which the line mode test probes.
        FfBegin(kQuads);
        FfVertex3f(-h, -h, z);
        FfVertex3f(h, -h, z);
        FfVertex3f(h, h, z);
        FfVertex3f(-h, h, z);
        FfEnd();
    }

    static EGLDisplay s_display;
    static EGLSurface s_surface;
    static EGLContext s_context;
    static bool s_ready;
    FfContext* m_context = nullptr;
};

// Static storage starts as zero, so s_ready is false until SetUpTestSuite has succeeded.
EGLDisplay FixedGlTest::s_display;
EGLSurface FixedGlTest::s_surface;
EGLContext FixedGlTest::s_context;
bool FixedGlTest::s_ready;

// Window x or y (pixel centres at n + 0.5) as a coordinate of the identity matrices.
float Ndc(float window)
{
    // 0 gives -1 and 64 gives 1. The centre of pixel 32 is 32.5, which gives 32.5 / 32 - 1 =
    // 0.015625.
    return window / (kSize / 2.0f) - 1;
}

TEST_F(FixedGlTest, LineModeDrawsAQuadsFourEdgesAndNotItsDiagonal)
{
    FfPolygonMode(GL_FRONT_AND_BACK, kLine);
    // The left edge lies at window x = 16, on the border between pixels 15 and 16. A width of 3
    // reaches from 14.5 to 17.5, so pixel 16 is covered whichever way a border case is rounded.
    FfLineWidth(3);
    Square(0.5f);
    EXPECT_EQ(Red(16, 40), 0) << "left edge";
    EXPECT_EQ(Red(40, 16), 0) << "bottom edge";
    EXPECT_EQ(Red(32, 32), 255) << "the centre, on the diagonal";
    EXPECT_EQ(Red(24, 24), 255) << "inside, on the diagonal";
    FfPolygonMode(GL_FRONT_AND_BACK, kFill);
    // Window 24 to 40, smaller than the outline before it. The centre was still white, so black
    // there can only come from this filled square.
    Square(0.25f);
    EXPECT_EQ(Red(32, 32), 0) << "filled again";
}

TEST_F(FixedGlTest, WideLinesCoverTheirWidthAcrossTheMinorAxis)
{
    // A nearly horizontal edge through the centre of row 32 is widened in y only.
    FfPolygonMode(GL_FRONT_AND_BACK, kLine);
    // Centred on 32.5, a width of 5 reaches from 30 to 35, which takes in the centres of rows 30
    // to 34. Rows 29 and 35 are the first ones outside.
    FfLineWidth(5);
    FfBegin(GL_TRIANGLES);
    FfVertex3f(Ndc(4.5f), Ndc(32.5f), 0);
    FfVertex3f(Ndc(60.5f), Ndc(32.5f), 0);
    FfVertex3f(Ndc(60.5f), Ndc(32.5f), 0); // no area: the other edges lie on this one
    FfEnd();
    for (int row = 30; row <= 34; ++row)
        EXPECT_EQ(Red(32, row), 0) << "row " << row;
    EXPECT_EQ(Red(32, 29), 255);
    EXPECT_EQ(Red(32, 35), 255);
    // A steep edge is widened in x.
    FfClear(GL_COLOR_BUFFER_BIT);
    // Around 20.5 a width of 3 reaches from 19 to 22, so columns 19 to 21 are drawn and 18 and 22
    // stay white.
    FfLineWidth(3);
    FfBegin(GL_TRIANGLES);
    FfVertex3f(Ndc(20.5f), Ndc(4.5f), 0);
    FfVertex3f(Ndc(20.5f), Ndc(60.5f), 0);
    FfVertex3f(Ndc(20.5f), Ndc(60.5f), 0);
    FfEnd();
    EXPECT_EQ(Red(19, 32), 0);
    EXPECT_EQ(Red(21, 32), 0);
    EXPECT_EQ(Red(18, 32), 255);
    EXPECT_EQ(Red(22, 32), 255);
}

TEST_F(FixedGlTest, LineModeHonoursFaceCullingAndTheNearPlane)
{
    FfPolygonMode(GL_FRONT_AND_BACK, kLine);
    FfLineWidth(3);
    FfEnable(GL_CULL_FACE);
    FfCullFace(GL_BACK);
    // Half a turn about y swaps left and right, so the square lands on the same pixels with its
    // winding reversed. The same probe at (16, 32) therefore serves both culling settings.
    FfRotatef(180, 0, 1, 0); // the square now faces away
    Square(0.5f);
    EXPECT_EQ(Red(16, 32), 255) << "a culled polygon draws no edges";
    FfCullFace(GL_FRONT);
    Square(0.5f);
    EXPECT_EQ(Red(16, 32), 0) << "its edges once the front is culled instead";

    // An edge wholly behind the eye draws nothing, not its mirror image.
    FfClear(GL_COLOR_BUFFER_BIT);
    // With culling off, a blank result must come from the clipping and not from the way the
    // triangle faces.
    FfDisable(GL_CULL_FACE);
    // The half turn has to go: it would carry z = 1 to z = -1 and put the triangle in front of the
    // eye.
    FfLoadIdentity();
    FfMatrixMode(kProjection);
    FfPerspective(90, 1, 0.1, 10);
    FfMatrixMode(kModelview);
    FfBegin(GL_TRIANGLES);
    // The eye looks down -z, so z = 1 gives w = -1. Dividing by that without clipping would mirror
    // the point to (1, 0.2), well inside the view, and z = 2 would bring the third corner to
    // (-0.5, 0.1).
    FfVertex3f(-1, -0.2f, 1);
    FfVertex3f(1, -0.2f, 1);
    FfVertex3f(1, -0.2f, 2);
    FfEnd();
    // A grid of every fourth pixel is enough: the slanting edges of a mirrored triangle would
    // cross the sampled row 36, one of them near column 12.
    for (int x = 0; x < kSize; x += 4)
        for (int y = 0; y < kSize; y += 4)
            ASSERT_EQ(Red(x, y), 255) << x << "," << y;
}

TEST_F(FixedGlTest, FogBlendsTowardsItsColourByEyeDepthInEveryMode)
{
    // Linear fog keeps f = (end - depth) / (end - start) of the drawn colour. For 0 to 2 at depth
    // 0.5 that is 0.75, and 255 x 0.25 gives 64. The exponential modes use the density alone:
    // kExp2 with density 2 has the exponent (2 x 0.5)^2 = 1. The fields a mode does not use hold
    // filler.
    struct Case {
        GLenum mode;
        float start, end, density;
        int red; // 255 x (1 - f) over black, fog colour white, eye depth 0.5
    } cases[] = {
        {GL_LINEAR, 0, 1, 1, 128},
        {GL_LINEAR, 0.25f, 0.75f, 1, 128},
        {GL_LINEAR, 0, 2, 1, 64},
        {kExp, 0, 1, 1, 100},   // 1 - e^-0.5
        {kExp2, 0, 1, 2, 161},  // 1 - e^-1
    };
    const float white[4] = {1, 1, 1, 1};
    FfEnable(kFog);
    FfFogfv(kFogColour, white);
    for (const Case& c : cases) {
        FfClear(GL_COLOR_BUFFER_BIT);
        FfFogi(kFogMode, static_cast<GLint>(c.mode));
        FfFogf(kFogStart, c.start);
        FfFogf(kFogEnd, c.end);
        FfFogf(kFogDensity, c.density);
        // Without the reset the translations would add up, and the second case would be drawn at
        // depth 1 instead of 0.5.
        FfLoadIdentity();
        // The projection is still the identity, so z = -0.5 lies inside the clip range and the eye
        // depth is 0.5 across the whole square.
        FfTranslatef(0, 0, -0.5f);
        Square(0.5f);
        EXPECT_NEAR(Red(32, 32), c.red, 2) << "mode 0x" << std::hex << c.mode;
    }
    FfDisable(kFog);
    // The last fogged square left about 161 at the centre, so 0 shows that this one was drawn, and
    // without fog.
    Square(0.5f);
    EXPECT_EQ(Red(32, 32), 0) << "fog off";
}

TEST_F(FixedGlTest, ListsKeepTheArraysAsTheyWereCompiled)
{
    std::vector<float> positions = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    const GLuint faces[] = {0, 1, 2, 0, 2, 3};
    const GLuint list = FfGenLists(1);
    FfNewList(list, kCompile);
    // In GL the two array calls take effect at once, even while a list is being compiled. The draw
    // below is what goes into the list, with the vertices it reads from the array at that moment.
    FfEnableClientState(kVertexArray);
    FfVertexPointer(3, GL_FLOAT, 0, positions.data());
    FfDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, faces);
    FfEndList();
    EXPECT_EQ(Red(32, 32), 255) << "compiling draws nothing";
    // If the list still read the array, the square would shrink to window 30.4 to 33.6 and miss
    // pixel (20, 20), which lies inside the compiled 16 to 48.
    for (float& coordinate : positions)
        coordinate *= 0.1f;
    FfColor4ub(0, 0, 0, 255);
    FfCallList(list);
    EXPECT_EQ(Red(20, 20), 0) << "the square as compiled, not as the array is now";
    FfClear(GL_COLOR_BUFFER_BIT);
    // The list sets no colour, so the current one applies. Red 255 rules out the earlier black and
    // green 0 rules out the white of the clear, so both are checked.
    FfColor4ub(255, 0, 0, 255);
    FfCallList(list);
    uint8_t rgb[3];
    FfReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0) << "the colour of the call, not of the compile";
}

TEST_F(FixedGlTest, TexturesModulateTheColourAndAnIncompleteOneDrawsUntextured)
{
    GLuint textures[2];
    FfGenTextures(2, textures);
    FfBindTexture(GL_TEXTURE_2D, textures[0]);
    // GL's default minifying filter wants mipmaps and only level 0 is uploaded, so without this
    // line the texture would be incomplete and the first check would fail.
    FfTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    FfTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The four texels are equal, so neither filtering nor the texture coordinate, which Square
    // never sets, can change the sampled value.
    const uint8_t texel[4 * 4] = {128, 64, 255, 255, 128, 64, 255, 255, 128, 64, 255, 255, 128, 64, 255, 255};
    FfPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    FfTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    FfEnable(GL_TEXTURE_2D);
    // Modulation gives 128 x 255 / 255 = 128 in red, 64 in green and 255 x 128 / 255 = 128 in
    // blue. Blue shows that the colour takes part, red and green that the texel does.
    FfColor4ub(255, 255, 128, 255);
    Square(1);
    uint8_t rgb[3];
    FfReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_NEAR(rgb[0], 128, 1);
    EXPECT_NEAR(rgb[1], 64, 1);
    EXPECT_NEAR(rgb[2], 128, 1) << "texel times colour";
    // A texture with no image (as every one is when the archive is missing), or one
    // whose filter asks for mipmaps it lacks, leaves the colour as it is.
    FfBindTexture(GL_TEXTURE_2D, textures[1]);
    Square(1);
    FfReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // The textured square left 128 here, so 255 shows that the new one was drawn with the plain
    // colour.
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[2], 128);
    FfBindTexture(GL_TEXTURE_2D, textures[0]);
    FfTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 0x2703); // GL_LINEAR_MIPMAP_LINEAR
    Square(1);
    FfReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // The texel would have given 64.
    EXPECT_EQ(rgb[1], 255);
}

TEST_F(FixedGlTest, ReadPixelsGivesRgbRowsAtThePackAlignment)
{
    // Three different values, so that swapped channels would show.
    FfColor4ub(10, 20, 30, 255);
    Square(1);
    std::vector<uint8_t> rows(24, 0xEE); // rows of 3 pixels, 9 bytes padded to 12
    FfPixelStorei(GL_PACK_ALIGNMENT, 4);
    FfReadPixels(0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const uint8_t expected[] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    EXPECT_TRUE(std::equal(expected, expected + 9, rows.begin()));
    // The second row starts at byte 12 because 9 is rounded up to the next multiple of 4.
    EXPECT_TRUE(std::equal(expected, expected + 9, rows.begin() + 12));
    EXPECT_EQ(rows[9], 0xEE) << "padding is left alone";
}

TEST_F(FixedGlTest, QueriesAnswerWithTheStateSet)
{
    FfEnable(GL_DEPTH_TEST);
    FfEnable(kFog);
    FfPolygonMode(GL_FRONT_AND_BACK, kLine);
    FfFogf(kFogEnd, 25);
    FfLineWidth(3);
    // The mode stays on projection, so the translation goes into that matrix and the mode query
    // has something other than the default to report.
    FfMatrixMode(kProjection);
    FfTranslatef(1, 2, 3);
    EXPECT_TRUE(FfIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(FfIsEnabled(kFog));
    EXPECT_FALSE(FfIsEnabled(GL_CULL_FACE));
    GLint modes[2], matrixMode, viewport[4];
    // This query writes two values, front then back, so it needs an array of two.
    FfGetIntegerv(kPolygonMode, modes);
    FfGetIntegerv(kMatrixMode, &matrixMode);
    FfGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(modes[0], static_cast<GLint>(kLine));
    EXPECT_EQ(modes[1], static_cast<GLint>(kLine));
    EXPECT_EQ(matrixMode, static_cast<GLint>(kProjection));
    EXPECT_EQ(viewport[2], kSize);
    GLfloat fogEnd, width, projection[16];
    FfGetFloatv(kFogEnd, &fogEnd);
    FfGetFloatv(GL_LINE_WIDTH, &width);
    FfGetFloatv(0x0BA7, projection); // GL_PROJECTION_MATRIX
    EXPECT_EQ(fogEnd, 25);
    EXPECT_EQ(width, 3);
    // Matrices are returned column by column, so the translation (1, 2, 3) sits in elements 12, 13
    // and 14.
    EXPECT_EQ(projection[12], 1);
    EXPECT_EQ(projection[14], 3);
}

} // namespace
