// Tests of InitRenderResources on the virtual backend: texture names, lists, the GL
// state it leaves, the cube list's corners and winding as compiled, mesh lists as
// compiled and as copies, and the textures of a real archive.
#include "gl_fixture.h"
#include "show_gl.h"
#include "show_output.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The texture slots in glGenTextures order.
std::vector<GLuint> TextureNamesInGenerationOrder()
{
    // Start-up fills these slots, so call this only after CreateShowWindow. The result holds 3 + 1
    // + 1 + 8 + 9 + 7 + 10 + 7 + 5 + 6 = 57 names, and its order matters because a caller checks
    // that the names rise.
    std::vector<GLuint> names(g_texSmall, g_texSmall + 3);
    names.push_back(g_texScene1);
    names.push_back(g_texShared);
    // The first pair fixes the element type as pointer and int, with the array decayed to a
    // pointer. The braced entries after it take that type, so each count must be kept in step with
    // its array by hand.
    for (auto [slot, count] : {std::pair{g_texSet2, 8}, {g_texSet3, 9}, {g_texSet4, 7},
                               {g_texSet5, 10}, {g_texSet6, 7}, {g_texSet7, 5}, {g_texSet8, 6}})
        names.insert(names.end(), slot, slot + count);
    return names;
}

// In slot order, which is not the order of compilation, so a test of compile order has to compare
// the lists pair by pair.
std::vector<GLuint> ListNames()
{
    return {g_listAse1, g_listAse2, g_listAse3, g_listAse4, g_listAse5, g_listAse6, g_listCube};
}

class RenderResources : public ShowWindowTest {};

TEST_F(RenderResources, WithoutDataEveryNameAndListExists)
{
    // A fatal failure inside CreateShowWindow only returns from that function. The macro makes the
    // test stop too, instead of going on without a GL context.
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::vector<GLuint> textures = TextureNamesInGenerationOrder();
    ASSERT_EQ(textures.size(), 57u);
    EXPECT_NE(textures.front(), 0u);
    // Sorting alone would let equal neighbours pass, and the set below rules those out. With a
    // first name other than 0, the two checks prove 57 nonzero, strictly rising names.
    EXPECT_TRUE(std::is_sorted(textures.begin(), textures.end()));
    EXPECT_EQ(std::set<GLuint>(textures.begin(), textures.end()).size(), 57u);
    // Only g_texSmall[0] was ever bound; no other texture got an image.
    EXPECT_TRUE(glIsTexture(g_texSmall[0]));
    // glGenTextures only reserves a name, and glIsTexture stays false until the name is first
    // bound. The loop starts at 1 to leave out the one slot that was bound.
    for (size_t i = 1; i < textures.size(); ++i)
        EXPECT_FALSE(glIsTexture(textures[i])) << i;
    const std::vector<GLuint> lists = ListNames();
    for (GLuint list : lists)
        EXPECT_TRUE(glIsList(list)) << list;
    EXPECT_EQ(std::set<GLuint>(lists.begin(), lists.end()).size(), 7u);
    // Compiled in the order 2, 6, 4, 3, 1, 5, then the cube.
    EXPECT_LT(g_listAse2, g_listAse6);
    // The chain of comparisons covers all seven lists by transitivity. OpenGL does not promise
    // rising list names, so reading compile order from them relies on how this backend hands them
    // out.
    EXPECT_LT(g_listAse6, g_listAse4);
    EXPECT_LT(g_listAse4, g_listAse3);
    EXPECT_LT(g_listAse3, g_listAse1);
    EXPECT_LT(g_listAse1, g_listAse5);
    EXPECT_LT(g_listAse5, g_listCube);
}

TEST_F(RenderResources, LeavesTheInitialState)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    // Client state commands are never stored in a display list but run at once. The arrays enabled
    // while the mesh lists were being compiled are therefore still enabled here.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    // With the default alignment of 4, an upload of tightly packed RGB rows would skip bytes at
    // the end of every row whose length is not a multiple of 4, and the image would shear.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), g_texSmall[0]);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(clear[1], 1.0f);
    EXPECT_EQ(clear[2], 1.0f);
    EXPECT_EQ(clear[3], 0.0f);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0f);
    // The vertex arrays point at the last mesh compiled.
    GLvoid* pointer = nullptr;
    // The GL keeps the client address it was given, so comparing addresses is enough to tell which
    // mesh was set last. The mesh arrays must outlive any later draw that uses these pointers.
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, g_meshAse5.vertices);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, g_meshAse5.texCoords);
}

// 100 degrees over the integer aspect 640 / 480 = 1, near the float 0.1, far 100.
TEST_F(RenderResources, ProjectionUsesTheIntegerAspect)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    std::vector<std::string> perspectives;
    for (const GlCall& call : creationCalls) {
        if (std::string(call.name) == "gluPerspective")
            perspectives.push_back(FormatGlCall(call));
    }
    // The long decimal is the float 0.1 widened to double; a double 0.1 would print differently.
    // Comparing the whole vector also proves that the projection was set exactly once.
    EXPECT_EQ(perspectives, (std::vector<std::string>{"gluPerspective(100, 1, 0.10000000149011612, 100)"}));
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // gluPerspective scales by the cotangent of half the field of view: 100 degrees gives cot(50
    // degrees), about 0.839.
    const double f = 1.0 / std::tan(50.0 * M_PI / 180.0);
    const double nearPlane = static_cast<double>(0.1f), farPlane = 100.0;
    // The x scale is f divided by the aspect, so the two are exactly equal only for an aspect of
    // 1. A true 4:3 aspect would make m[0] about 0.629.
    EXPECT_EQ(m[0], m[5]);
    EXPECT_FLOAT_EQ(m[5], static_cast<float>(f));
    // The matrix is stored by columns, so m[10] and m[14] are the depth scale and offset, here
    // about -1.002 and -0.2002. The -1 in m[11] makes w equal to -z, which gives the perspective
    // divide.
    EXPECT_FLOAT_EQ(m[10], static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane)));
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane)));
}

// The calls a list took in while it was compiled, glNewList and glEndList left out.
std::vector<std::string> CompiledCalls(const std::vector<GlCall>& calls, GLuint list)
{
    // Stays empty if the list was never compiled in these calls. If the same name was compiled
    // twice, both bodies are joined, so a caller's check on the number of calls would fail.
    std::vector<std::string> inside;
    bool compiling = false;
    for (const GlCall& call : calls) {
        const std::string name = call.name;
        if (name == "glNewList")
            compiling = static_cast<GLuint>(call.Number(0)) == list;
        else if (name == "glEndList")
            compiling = false;
        else if (compiling)
            inside.push_back(FormatGlCall(call));
    }
    return inside;
}

bool SameVertex(const FeedbackVertex& a, const FeedbackVertex& b)
{
    // Window coordinates have been through the transform and need a tolerance, while texture
    // coordinates pass unchanged and are compared exactly. Depth spans only 0 to 1, so its limit
    // is tighter: 1e-5 there is 0.00016 object units, and 1e-3 in x is 0.000025.
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f &&
           std::fabs(a.z - b.z) < 1e-5f && a.s == b.s && a.t == b.t;
}

// The cube as the table gives it: six quads of four corners, each (s, t) -> (x, y, z).
const float kCubeCorners[24][5] = {
    {0, 0, -6, -6, 6},  {1, 0, 6, -6, 6},  {1, 1, 6, 6, 6},   {0, 1, -6, 6, 6},   // z = +6
    {1, 0, -6, -6, -6}, {1, 1, -6, 6, -6}, {0, 1, 6, 6, -6},  {0, 0, 6, -6, -6},  // z = -6
    {0, 1, -6, 6, -6},  {0, 0, -6, 6, 6},  {1, 0, 6, 6, 6},   {1, 1, 6, 6, -6},   // y = +6
    {1, 1, -6, -6, -6}, {0, 1, 6, -6, -6}, {0, 0, 6, -6, 6},  {1, 0, -6, -6, 6},  // y = -6
    {1, 0, 6, -6, -6},  {1, 1, 6, 6, -6},  {0, 1, 6, 6, 6},   {0, 0, 6, -6, 6},   // x = +6
    {0, 0, -6, -6, -6}, {1, 0, -6, -6, 6}, {1, 1, -6, 6, 6},  {0, 1, -6, 6, -6},  // x = -6
};

// Whole numbers as the recorder prints them: "0, 1", "-6, 6, 6".
std::string FormatFloats(std::initializer_list<float> values)
{
    // The cast drops any fraction, so 0.5 would come out as "0". Use this only for tables of whole
    // numbers such as the cube's.
    std::string text;
    for (float value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(static_cast<int>(value));
    return text;
}

// Takes indices from 0 and prints them from 1, so Corner(0, 3) gives "quad 1 corner 4".
std::string Corner(int quad, int k)
{
    return "quad " + std::to_string(quad + 1) + " corner " + std::to_string(k + 1);
}

// The list holds one GL_QUADS primitive of the table's 24 corners, texture coordinate
// before each vertex, and nothing else: no texture, colour or matrix of its own.
TEST_F(RenderResources, CubeListHoldsTheTableCornersInOrder)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::vector<std::string> calls = CompiledCalls(creationCalls, g_listCube);
    // glBegin and glEnd, plus two calls for each of the 24 corners: 50 in all. This must be fatal,
    // because the loop below indexes up to entry 48.
    ASSERT_EQ(calls.size(), 2u + 24u * 2u);
    EXPECT_EQ(calls.front(), "glBegin(GL_QUADS)");
    EXPECT_EQ(calls.back(), "glEnd()");
    for (int quad = 0; quad < 6; ++quad) {
        for (int k = 0; k < 4; ++k) {
            const float* c = kCubeCorners[quad * 4 + k];
            // Entry 0 is glBegin and each corner takes two entries. Quad 1, corner 2 is table row
            // 6, so its texture coordinate is at 13 and its vertex at 14.
            const size_t at = 1 + static_cast<size_t>(quad * 4 + k) * 2;
            EXPECT_EQ(calls[at], "glTexCoord2f(" + FormatFloats({c[0], c[1]}) + ")") << Corner(quad, k);
            EXPECT_EQ(calls[at + 1], "glVertex3f(" + FormatFloats({c[2], c[3], c[4]}) + ")")
                << Corner(quad, k);
        }
    }
    // The checks above read the calls recorded during compilation. This one asks what the finished
    // list draws, so the two views have to agree.
    const std::vector<GlPrimitive> drawn = GlListPrimitives(g_listCube);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].mode, static_cast<GLenum>(GL_QUADS));
    EXPECT_EQ(drawn[0].vertices.size(), 24u);
}

// Seen from outside, each quad's corners turn counter-clockwise: the normal of its
// first three corners points away from the centre.
TEST_F(RenderResources, CubeQuadsAreCounterClockwiseFromOutside)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::vector<GlPrimitive> drawn = GlListPrimitives(g_listCube);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 24u);
    for (int quad = 0; quad < 6; ++quad) {
        const GlVertex* v = &drawn[0].vertices[static_cast<size_t>(quad) * 4];
        // The cross product of two consecutive edges gives the normal. For the first quad the
        // edges are (12, 0, 0) and (0, 12, 0), so the normal is (0, 0, 144), pointing towards +z.
        const float ax = v[1].x - v[0].x, ay = v[1].y - v[0].y, az = v[1].z - v[0].z;
        const float bx = v[2].x - v[1].x, by = v[2].y - v[1].y, bz = v[2].z - v[1].z;
        const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        // Two opposite corners add up to twice the quad's centre. As the cube is centred on the
        // origin, this vector points outwards, and its length does not affect the sign tested.
        const float cx = v[0].x + v[2].x, cy = v[0].y + v[2].y, cz = v[0].z + v[2].z;
        // For the first quad the outward vector is (0, 0, 12), giving 144 * 12 = 1728. Reversing
        // the corner order would flip the normal and make the product negative.
        EXPECT_GT(nx * cx + ny * cy + nz * cz, 0.0f)
            << "quad " << quad + 1 << " is wound clockwise seen from outside";
    }
}

// The triangles a mesh list should draw, from the mesh's own arrays.
std::vector<FeedbackPrimitive> MeshTriangles(const Mesh& mesh)
{
    // The result holds computed values and no pointers into the mesh, so it stays valid as a
    // snapshot when the mesh is changed afterwards.
    std::vector<FeedbackPrimitive> triangles;
    for (int32_t i = 0; i < mesh.faceCount; ++i) {
        FeedbackPrimitive triangle;
        // One index picks both the position and the texture coordinate, so the two arrays must run
        // in parallel.
        for (uint32_t v : {mesh.faces[i].a, mesh.faces[i].b, mesh.faces[i].c})
            triangle.vertices.push_back(ExpectedFeedback(mesh.vertices[v].x, mesh.vertices[v].y,
                                                         mesh.vertices[v].z, mesh.texCoords[v].u,
                                                         mesh.texCoords[v].v));
        triangles.push_back(triangle);
    }
    return triangles;
}

void ExpectSameTriangles(const std::vector<FeedbackPrimitive>& drawn,
                         const std::vector<FeedbackPrimitive>& expected)
{
    // The sizes must match before the loop, which indexes both vectors with the same i. The fatal
    // checks are possible because this function returns void, but they end only this function and
    // not the calling test.
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i].vertices.size(), 3u) << "triangle " << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(SameVertex(drawn[i].vertices[k], expected[i].vertices[k]))
                << "triangle " << i << " corner " << k;
    }
}

// Each mesh list holds the mesh's triangles as compiled: every face's three corners in
// order, positions and texture coordinates exactly as the mesh holds them.
TEST_F(RenderResources, EachMeshListDrawsItsMesh)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::tuple<const char*, GLuint, const Mesh*> lists[] = {
        {"g_listAse1", g_listAse1, &g_meshAse1}, {"g_listAse2", g_listAse2, &g_meshAse2},
        {"g_listAse3", g_listAse3, &g_meshAse3}, {"g_listAse4", g_listAse4, &g_meshAse4},
        {"g_listAse5", g_listAse5, &g_meshAse5}, {"g_listAse6", g_listAse6, &g_meshAse6},
    };
    for (const auto& [name, list, mesh] : lists) {
        SCOPED_TRACE(name);
        // Pins the mesh to 12 faces, and so to the 36 vertices and indices expected below. Without
        // it, an empty mesh would pass the per-face loop unchecked.
        ASSERT_EQ(mesh->faceCount, 12);
        const std::vector<GlPrimitive> drawn = GlListPrimitives(list);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].mode, static_cast<GLenum>(GL_TRIANGLES));
        ASSERT_EQ(drawn[0].vertices.size(), 36u);
        for (int32_t i = 0; i < mesh->faceCount; ++i) {
            const Face& face = mesh->faces[i];
            const uint32_t corners[3] = {face.a, face.b, face.c};
            for (int k = 0; k < 3; ++k) {
                // The indexed mesh is expanded to three vertices per face: face 2, corner 1 is
                // drawn vertex 7.
                const GlVertex& got = drawn[0].vertices[static_cast<size_t>(i) * 3 + k];
                const Vec3& position = mesh->vertices[corners[k]];
                const TexCoord& texCoord = mesh->texCoords[corners[k]];
                // No tolerance is needed, because the list's vertices are read before any
                // transform. Comparing all five numbers as one vector shows them together on a
                // failure.
                EXPECT_EQ(std::vector<float>({got.x, got.y, got.z, got.s, got.t}),
                          std::vector<float>({position.x, position.y, position.z, texCoord.u, texCoord.v}))
                    << "face " << i << " corner " << k;
            }
        }
        // Positions and texture coordinates only: no colour, texture or matrix.
        std::vector<std::string> calls = CompiledCalls(creationCalls, list);
        // Four array set-up calls and one draw. The recorder notes the set-up calls because they
        // are made between glNewList and glEndList, although the GL runs them at once and does not
        // store them.
        ASSERT_EQ(calls.size(), 5u);
        // rfind with position 0 tests for a prefix, so whatever the recorder prints after "#" is
        // ignored. The count 36 is 12 faces times 3 indices.
        EXPECT_EQ(calls.back().rfind("glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, #", 0), 0u)
            << calls.back();
        calls.pop_back();
        EXPECT_EQ(calls, (std::vector<std::string>{"glEnableClientState(GL_VERTEX_ARRAY)",
                                                   "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
                                                   "glVertexPointer(3, GL_FLOAT, 0)",
                                                   "glTexCoordPointer(2, GL_FLOAT, 0)"}));
    }
}

TEST_F(RenderResources, MeshListIsACopyOfItsMesh)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    // Must be taken before the loop below overwrites the arrays it reads.
    const std::vector<FeedbackPrimitive> before = MeshTriangles(g_meshAse2);
    // glDrawElements reads the arrays while the list is compiled. If the list still depended on
    // them, every triangle would now collapse to the single window point (520, 390) with depth
    // 0.1875.
    for (int32_t i = 0; i < g_meshAse2.vertexCount; ++i) {
        g_meshAse2.vertices[i] = {5.0f, 5.0f, 5.0f};
        g_meshAse2.texCoords[i] = {0.5f, 0.5f};
    }
    // GL_FILL makes feedback report whole polygons with three corners each, as ExpectSameTriangles
    // requires; line mode would report edges with two ends.
    ExpectSameTriangles(FeedbackOfList(g_listAse2, GL_FILL), before);
}

// The default archive, built with the program.
class RenderResourcesWithData : public ShowWindowTest {
protected:
    TestAssetOptions AssetOptions() const override
    {
        TestAssetOptions options;
        options.dataFile = VORLAK_DEFAULT_DATA;
        return options;
    }
};

// Every texture slot by the name the table gives it.
std::map<std::string, GLuint> TexturesBySlotName()
{
    // The names are copied, so build the map only after start-up has generated the textures. The
    // keys must be spelled as slotName in g_textureTable spells them, for example "g_texSet3[8]".
    std::map<std::string, GLuint> slots = {{"g_texScene1", g_texScene1},
                                           {"g_texShared", g_texShared}};
    const std::tuple<const char*, const GLuint*, int> arrays[] = {
        {"g_texSmall", g_texSmall, 3}, {"g_texSet2", g_texSet2, 8}, {"g_texSet3", g_texSet3, 9},
        {"g_texSet4", g_texSet4, 7},   {"g_texSet5", g_texSet5, 10}, {"g_texSet6", g_texSet6, 7},
        {"g_texSet7", g_texSet7, 5},   {"g_texSet8", g_texSet8, 6},
    };
    for (const auto& [name, names, count] : arrays) {
        for (int i = 0; i < count; ++i)
            slots[std::string(name) + "[" + std::to_string(i) + "]"] = names[i];
    }
    return slots;
}

// The pixels a table row should upload, decoded here from the file.
std::vector<uint8_t> ExpectedPixels(const std::vector<uint8_t>& archive, const TextureTableEntry& e)
{
    // The sizes follow from the table row: a 64 by 64 image has 4096 pixels, so 12288 colour bytes
    // and 4096 alpha bytes.
    const size_t pixels = static_cast<size_t>(e.width) * static_cast<size_t>(e.height);
    std::vector<uint8_t> colour(pixels * 3), alpha(pixels);
    // DepackChunk's result must equal the full buffer size, so a chunk that unpacks short is
    // reported. The check is not fatal because fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_EQ(DepackChunk(&archive[e.colourOffset], e.colourLength, colour.data(), colour.size()),
              colour.size());
    // An Rgb row has its rows reversed and returns here, so its alpha fields are never read.
    if (e.kind == TextureKind::Rgb) {
        std::vector<uint8_t> rows(colour.size());
        ReverseRows(colour.data(), e.width, e.height, 3, rows.data());
        return rows;
    }
    EXPECT_EQ(DepackChunk(&archive[e.alphaOffset], e.alphaLength, alpha.data(), alpha.size()),
              alpha.size());
    std::vector<uint8_t> rgba(pixels * 4);
    // The key passed on is (0, 255, 0) for GreenKey and (255, 255, 255) for the remaining kind.
    // The keyed image is returned as BuildKeyedImage leaves it, with no row reversal here.
    const uint8_t key = e.kind == TextureKind::GreenKey ? 0 : 255;
    BuildKeyedImage(colour.data(), alpha.data(), static_cast<int32_t>(pixels), key, 255, key,
                    rgba.data());
    return rgba;
}

TEST_F(RenderResourcesWithData, EveryTextureHoldsItsTableImage)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::string bytes = ReadWholeFile("data");
    // Fatal, because ExpectedPixels indexes the archive by the table's offsets without checking
    // them against its size.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kDataFileSize));
    const std::vector<uint8_t> archive(bytes.begin(), bytes.end());
    std::map<std::string, GLuint> slots = TexturesBySlotName();
    ASSERT_EQ(slots.size(), 57u);
    for (const TextureTableEntry& e : g_textureTable) {
        SCOPED_TRACE(e.slotName);
        // The map's operator[] would quietly insert texture name 0 for an unknown slot, so the
        // slot's presence is checked first.
        ASSERT_EQ(slots.count(e.slotName), 1u);
        const GLuint texture = slots[e.slotName];
        // This has to come before glBindTexture, since binding a reserved name creates the texture
        // and would make the check pass regardless.
        ASSERT_TRUE(glIsTexture(texture));
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0, filter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, e.height);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        // The GL's default minifying filter samples mipmaps, and a texture holding only level 0
        // would then be incomplete and not be applied.
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        const bool rgb = e.kind == TextureKind::Rgb;
        std::vector<uint8_t> uploaded(static_cast<size_t>(e.width) * e.height * (rgb ? 3 : 4));
        // With the default pack alignment of 4, glGetTexImage pads each row: an RGB row 5 pixels
        // wide takes 16 bytes instead of 15. The tightly sized buffer would be overrun.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
        EXPECT_TRUE(uploaded == ExpectedPixels(archive, e));
    }
}

// The names of the calls recorded, in order.
std::vector<std::string> CallNames(const std::vector<GlCall>& calls)
{
    std::vector<std::string> names;
    for (const GlCall& call : calls)
        names.push_back(call.name);
    return names;
}

// glGetFloatv writes four values for each of these states, so the arrays cannot be shorter even
// where only s and t were set.
struct CurrentAttributes {
    GLfloat texCoord[4];
    GLfloat colour[4];
};

CurrentAttributes ReadCurrentAttributes()
{
    CurrentAttributes current;
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current.texCoord);
    glGetFloatv(GL_CURRENT_COLOR, current.colour);
    return current;
}

void ExpectSameAttributes(const CurrentAttributes& skipped, const CurrentAttributes& drawn)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(skipped.texCoord[i], drawn.texCoord[i]) << "texture coordinate " << i;
        EXPECT_EQ(skipped.colour[i], drawn.colour[i]) << "colour " << i;
    }
}

// Frames run unseen skip their drawing: every list start-up compiled, called with
// drawing skipped, draws nothing and leaves the GL's current texture coordinate and
// colour where calling it leaves them (the cube's last corner; the meshes, drawn from
// arrays, none); a list start-up did not compile is still called.
TEST_F(RenderResources, SkippedListsDrawNothingAndEndWhereTheirCallEnds)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const GLuint other = glGenLists(1);
    glNewList(other, GL_COMPILE);
    // Differs from the white set before each call, so leaving this list uncalled would show in the
    // colour comparison.
    glColor4f(0.5f, 0.25f, 0.75f, 1.0f);
    glEndList();
    std::vector<GLuint> lists = ListNames();
    lists.push_back(other);
    for (GLuint list : lists) {
        SCOPED_TRACE(list);
        // Start values that no list here sets: the cube ends at (0, 1), while a mesh list must
        // leave (7, 9) in place.
        glTexCoord2f(7.0f, 9.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glCallList(list);
        const CurrentAttributes drawn = ReadCurrentAttributes();
        // Set again before the skipped run. Otherwise the values left by the real call would still
        // be current, and a skipped call that did nothing would seem to match.
        glTexCoord2f(7.0f, 9.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        GlRecordStart(false);
        SkipShowDrawing(true);
        ShowCallList(list);
        // The switch stays on until it is turned off, so it is reset at once to keep later calls
        // in this and the next round drawing.
        SkipShowDrawing(false);
        const std::vector<std::string> calls = CallNames(GlRecordTake());
        GlRecordStop();
        ExpectSameAttributes(ReadCurrentAttributes(), drawn);
        // For the cube a single glTexCoord2f stands for all 24, since only the last one remains
        // current. The uncompiled-by-start-up list is called in full, and a mesh list needs no
        // call at all.
        if (list == other)
            EXPECT_EQ(calls, std::vector<std::string>{"glCallList"});
        else if (list == g_listCube)
            EXPECT_EQ(calls, std::vector<std::string>{"glTexCoord2f"});
        else
            EXPECT_TRUE(calls.empty());
    }
    // Not skipping, the list is called.
    GlRecordStart(false);
    ShowCallList(g_listCube);
    EXPECT_EQ(CallNames(GlRecordTake()), std::vector<std::string>{"glCallList"});
    GlRecordStop();
}

// The show's own primitives and clears with drawing skipped: the coordinates and
// colours given between glBegin and glEnd still become the current ones, nothing else
// reaches the GL.
TEST_F(RenderResources, SkippedPrimitivesKeepTheirColoursAndTextureCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    // Both runs share this body. Colours and texture coordinates go straight to the GL, while the
    // Show calls are the ones that skipping suppresses.
    const auto quad = [] {
        ShowBegin(GL_QUADS);
        glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
        glTexCoord2d(0.0, 1.0);
        ShowVertex3f(-1.0f, 1.0f, -5.0f);
        glTexCoord2d(0.375, 0.625);
        ShowVertex3f(1.0f, 1.0f, -5.0f);
        ShowEnd();
        ShowClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    glTexCoord2f(7.0f, 9.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    GlRecordStart(false);
    quad();
    EXPECT_EQ(CallNames(GlRecordTake()), (std::vector<std::string>{"glBegin", "glColor4f", "glTexCoord2d",
                                                                   "glVertex3f", "glTexCoord2d", "glVertex3f",
                                                                   "glEnd", "glClear"}));
    const CurrentAttributes drawn = ReadCurrentAttributes();
    glTexCoord2f(7.0f, 9.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Taking the record empties it while recording goes on. The result is dropped here so that the
    // two resets above do not appear among the calls of the skipped run.
    GlRecordTake();
    SkipShowDrawing(true);
    quad();
    SkipShowDrawing(false);
    // The begin, both vertices, the end and the clear are gone. The three that remain are legal
    // outside glBegin and glEnd, so they still update the current values.
    EXPECT_EQ(CallNames(GlRecordTake()), (std::vector<std::string>{"glColor4f", "glTexCoord2d", "glTexCoord2d"}));
    GlRecordStop();
    ExpectSameAttributes(ReadCurrentAttributes(), drawn);
    // Shows that the drawn run really moved t from 9 to the last value given, so the comparison
    // above cannot pass merely because neither run changed anything.
    EXPECT_EQ(drawn.texCoord[1], 0.625f);
    // An unpaired glBegin or glEnd, or a vertex run that left one open, would have raised a GL
    // error by now.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
