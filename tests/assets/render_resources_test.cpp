// Tests of InitRenderResources on the virtual backend: texture names, lists, the GL
// state it leaves, the cube list, mesh lists as copies, and the textures of a real
// archive.
#include "gl_fixture.h"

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
    std::vector<GLuint> names(g_texSmall, g_texSmall + 3);
    names.push_back(g_texScene1);
    names.push_back(g_texShared);
    for (auto [slot, count] : {std::pair{g_texSet2, 8}, {g_texSet3, 9}, {g_texSet4, 7},
                               {g_texSet5, 10}, {g_texSet6, 7}, {g_texSet7, 5}, {g_texSet8, 6}})
        names.insert(names.end(), slot, slot + count);
    return names;
}

std::vector<GLuint> ListNames()
{
    return {g_listAse1, g_listAse2, g_listAse3, g_listAse4, g_listAse5, g_listAse6, g_listCube};
}

class RenderResources : public ShowWindowTest {};

TEST_F(RenderResources, WithoutDataEveryNameAndListExists)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::vector<GLuint> textures = TextureNamesInGenerationOrder();
    ASSERT_EQ(textures.size(), 57u);
    EXPECT_NE(textures.front(), 0u);
    EXPECT_TRUE(std::is_sorted(textures.begin(), textures.end()));
    EXPECT_EQ(std::set<GLuint>(textures.begin(), textures.end()).size(), 57u);
    // Only g_texSmall[0] was ever bound; no other texture got an image.
    EXPECT_TRUE(glIsTexture(g_texSmall[0]));
    for (size_t i = 1; i < textures.size(); ++i)
        EXPECT_FALSE(glIsTexture(textures[i])) << i;
    const std::vector<GLuint> lists = ListNames();
    for (GLuint list : lists)
        EXPECT_TRUE(glIsList(list)) << list;
    EXPECT_EQ(std::set<GLuint>(lists.begin(), lists.end()).size(), 7u);
    // Compiled in the order 2, 6, 4, 3, 1, 5, then the cube.
    EXPECT_LT(g_listAse2, g_listAse6);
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
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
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
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, g_meshAse5.vertices);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, g_meshAse5.texCoords);
}

// 100 degrees over the integer aspect 640 / 480 = 1, near the float 0.1, far 100.
TEST_F(RenderResources, ProjectionUsesTheIntegerAspect)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const double f = 1.0 / std::tan(50.0 * M_PI / 180.0);
    const double nearPlane = static_cast<double>(0.1f), farPlane = 100.0;
    EXPECT_EQ(m[0], m[5]);
    EXPECT_FLOAT_EQ(m[5], static_cast<float>(f));
    EXPECT_FLOAT_EQ(m[10], static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane)));
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane)));
}

bool SameVertex(const FeedbackVertex& a, const FeedbackVertex& b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f &&
           std::fabs(a.z - b.z) < 1e-5f && a.s == b.s && a.t == b.t;
}

TEST_F(RenderResources, CubeListDrawsSixQuadsOfItsTable)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    // Drawn as outlines, each quad gives its four edges, starting at its four corners.
    const std::vector<FeedbackPrimitive> edges = FeedbackOfList(g_listCube, GL_LINE);
    ASSERT_EQ(edges.size(), 24u);
    const float corners[24][5] = {
        {0, 0, -6, -6, 6},  {1, 0, 6, -6, 6},  {1, 1, 6, 6, 6},   {0, 1, -6, 6, 6},
        {1, 0, -6, -6, -6}, {1, 1, -6, 6, -6}, {0, 1, 6, 6, -6},  {0, 0, 6, -6, -6},
        {0, 1, -6, 6, -6},  {0, 0, -6, 6, 6},  {1, 0, 6, 6, 6},   {1, 1, 6, 6, -6},
        {1, 1, -6, -6, -6}, {0, 1, 6, -6, -6}, {0, 0, 6, -6, 6},  {1, 0, -6, -6, 6},
        {1, 0, 6, -6, -6},  {1, 1, 6, 6, -6},  {0, 1, 6, 6, 6},   {0, 0, 6, -6, 6},
        {0, 0, -6, -6, -6}, {1, 0, -6, -6, 6}, {1, 1, -6, 6, 6},  {0, 1, -6, 6, -6},
    };
    for (int quad = 0; quad < 6; ++quad) {
        for (int k = 0; k < 4; ++k) {
            const float* c = corners[quad * 4 + k];
            const FeedbackVertex expected = ExpectedFeedback(c[2], c[3], c[4], c[0], c[1]);
            bool found = false;
            for (int e = 0; e < 4; ++e)
                found = found || SameVertex(edges[quad * 4 + e].vertices[0], expected);
            EXPECT_TRUE(found) << "quad " << quad << " corner " << k;
        }
    }
}

// The triangles a mesh list should draw, from the mesh's own arrays.
std::vector<FeedbackPrimitive> MeshTriangles(const Mesh& mesh)
{
    std::vector<FeedbackPrimitive> triangles;
    for (int32_t i = 0; i < mesh.faceCount; ++i) {
        FeedbackPrimitive triangle;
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
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i].vertices.size(), 3u) << "triangle " << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(SameVertex(drawn[i].vertices[k], expected[i].vertices[k]))
                << "triangle " << i << " corner " << k;
    }
}

TEST_F(RenderResources, EachMeshListDrawsItsMesh)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::pair<GLuint, const Mesh*> lists[] = {
        {g_listAse1, &g_meshAse1}, {g_listAse2, &g_meshAse2}, {g_listAse3, &g_meshAse3},
        {g_listAse4, &g_meshAse4}, {g_listAse5, &g_meshAse5}, {g_listAse6, &g_meshAse6},
    };
    for (const auto& [list, mesh] : lists) {
        SCOPED_TRACE(testing::Message() << "list " << list);
        ASSERT_EQ(mesh->faceCount, 12);
        ExpectSameTriangles(FeedbackOfList(list, GL_FILL), MeshTriangles(*mesh));
    }
}

TEST_F(RenderResources, MeshListIsACopyOfItsMesh)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::vector<FeedbackPrimitive> before = MeshTriangles(g_meshAse2);
    for (int32_t i = 0; i < g_meshAse2.vertexCount; ++i) {
        g_meshAse2.vertices[i] = {5.0f, 5.0f, 5.0f};
        g_meshAse2.texCoords[i] = {0.5f, 0.5f};
    }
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
    const size_t pixels = static_cast<size_t>(e.width) * static_cast<size_t>(e.height);
    std::vector<uint8_t> colour(pixels * 3), alpha(pixels);
    EXPECT_EQ(DepackChunk(&archive[e.colourOffset], e.colourLength, colour.data(), colour.size()),
              colour.size());
    if (e.kind == TextureKind::Rgb) {
        std::vector<uint8_t> rows(colour.size());
        ReverseRows(colour.data(), e.width, e.height, 3, rows.data());
        return rows;
    }
    EXPECT_EQ(DepackChunk(&archive[e.alphaOffset], e.alphaLength, alpha.data(), alpha.size()),
              alpha.size());
    std::vector<uint8_t> rgba(pixels * 4);
    const uint8_t key = e.kind == TextureKind::GreenKey ? 0 : 255;
    BuildKeyedImage(colour.data(), alpha.data(), static_cast<int32_t>(pixels), key, 255, key,
                    rgba.data());
    return rgba;
}

TEST_F(RenderResourcesWithData, EveryTextureHoldsItsTableImage)
{
    ASSERT_NO_FATAL_FAILURE(CreateShowWindow());
    const std::string bytes = ReadWholeFile("data");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kDataFileSize));
    const std::vector<uint8_t> archive(bytes.begin(), bytes.end());
    std::map<std::string, GLuint> slots = TexturesBySlotName();
    ASSERT_EQ(slots.size(), 57u);
    for (const TextureTableEntry& e : g_textureTable) {
        SCOPED_TRACE(e.slotName);
        ASSERT_EQ(slots.count(e.slotName), 1u);
        const GLuint texture = slots[e.slotName];
        ASSERT_TRUE(glIsTexture(texture));
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0, height = 0, filter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, e.height);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        const bool rgb = e.kind == TextureKind::Rgb;
        std::vector<uint8_t> uploaded(static_cast<size_t>(e.width) * e.height * (rgb ? 3 : 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
        EXPECT_TRUE(uploaded == ExpectedPixels(archive, e));
    }
}

} // namespace
