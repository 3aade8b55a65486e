// The default meshes: the show's reader takes them whole, they are closed and face
// outwards, and each is sized for the scenes that draw it.
#include "assets.h"
#include "meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

namespace {

float StartupScale(int number)
{
    return number == 2 ? 0.11f : 0.13f;
}

struct LoadedMesh {
    Mesh mesh{};
    LoadedMesh(int number)
    {
        std::string text = DefaultMeshText(number);
        loaded = LoadAseMeshFromMemory(text.data(), text.size(), &mesh, StartupScale(number));
    }
    ~LoadedMesh() { FreeMesh(&mesh); }
    int loaded = 0;
};

TEST(DefaultMeshes, LoadWithTheirCountsAndEveryIndexInRange)
{
    for (int number = 1; number <= kDefaultMeshCount; ++number) {
        SCOPED_TRACE(DefaultMeshFileName(number));
        LoadedMesh loaded(number);
        ASSERT_EQ(loaded.loaded, 1);
        const Mesh& m = loaded.mesh;
        EXPECT_GT(m.vertexCount, 0);
        EXPECT_GT(m.faceCount, 0);
        EXPECT_EQ(m.texFaceCount, m.faceCount);
        EXPECT_GT(m.texVertexCount, 0);
        EXPECT_EQ(m.hasNormals, number % 2) << "meshes 1, 3 and 5 carry normals";
        ASSERT_NE(m.texCoords, nullptr);
        for (int i = 0; i < m.faceCount; ++i)
            for (uint32_t corner : {m.faces[i].a, m.faces[i].b, m.faces[i].c})
                ASSERT_LT(corner, static_cast<uint32_t>(m.vertexCount)) << "face " << i;
    }
}

TEST(DefaultMeshes, WriteTheExportersLayout)
{
    for (int number = 1; number <= kDefaultMeshCount; ++number) {
        SCOPED_TRACE(DefaultMeshFileName(number));
        std::istringstream text(DefaultMeshText(number));
        std::string line;
        int faces = 0, textureVertices = 0;
        while (std::getline(text, line)) {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword == "*MESH_FACE") {
                ++faces;
                for (const char* part : {"A:", "B:", "C:", "AB:", "BC:", "CA:", "*MESH_SMOOTHING",
                                         "*MESH_MTLID"})
                    EXPECT_NE(line.find(part), std::string::npos) << line;
            }
            if (keyword == "*MESH_TVERT") {
                ++textureVertices;
                int index;
                float u, v, w;
                EXPECT_TRUE(words >> index >> u >> v >> w) << line;
            }
        }
        LoadedMesh loaded(number);
        EXPECT_EQ(faces, loaded.mesh.faceCount);
        EXPECT_EQ(textureVertices, loaded.mesh.texVertexCount);
    }
}

using EdgeKey = std::tuple<long, long, long, long, long, long>;

long Grid(float value)
{
    return std::lround(value * 1000);
}

// Every edge, by its rounded end positions, is used once in each direction: the
// surface is closed even where faces have vertices of their own.
bool IsClosed(const Mesh& m)
{
    std::map<EdgeKey, int> uses;
    for (int i = 0; i < m.faceCount; ++i) {
        uint32_t corners[3] = {m.faces[i].a, m.faces[i].b, m.faces[i].c};
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = m.vertices[corners[k]];
            const Vec3& q = m.vertices[corners[(k + 1) % 3]];
            ++uses[{Grid(p.x), Grid(p.y), Grid(p.z), Grid(q.x), Grid(q.y), Grid(q.z)}];
        }
    }
    for (const auto& [edge, count] : uses) {
        auto [px, py, pz, qx, qy, qz] = edge;
        auto back = uses.find({qx, qy, qz, px, py, pz});
        if (count != 1 || back == uses.end() || back->second != 1)
            return false;
    }
    return true;
}

double SignedVolume(const Mesh& m)
{
    double volume = 0;
    for (int i = 0; i < m.faceCount; ++i) {
        const Vec3 &a = m.vertices[m.faces[i].a], &b = m.vertices[m.faces[i].b],
                   &c = m.vertices[m.faces[i].c];
        volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                   a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return volume;
}

TEST(DefaultMeshes, AreClosedAndWoundOutwards)
{
    // Scenes 2, 3, 5, 7 and 8 cull back faces, so a face wound inwards would vanish.
    for (int number = 1; number <= kDefaultMeshCount; ++number) {
        SCOPED_TRACE(DefaultMeshFileName(number));
        LoadedMesh loaded(number);
        EXPECT_TRUE(IsClosed(loaded.mesh));
        EXPECT_GT(SignedVolume(loaded.mesh), 0.0);
    }
}

struct Extent {
    float radius;     // farthest vertex from the origin
    float halfHeight; // farthest vertex from the plane y = 0
};

Extent MeasureExtent(const Mesh& m)
{
    Extent extent{0, 0};
    for (int i = 0; i < m.vertexCount; ++i) {
        const Vec3& v = m.vertices[i];
        extent.radius = std::max(extent.radius, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        extent.halfHeight = std::max(extent.halfHeight, std::fabs(v.y));
    }
    return extent;
}

double HalfHeightOfView(double fieldOfView, double depth)
{
    return depth * std::tan(fieldOfView / 2 * 3.14159265358979 / 180);
}

TEST(DefaultMeshes, AreFramedForTheirScenes)
{
    Extent mesh1 = MeasureExtent(LoadedMesh(1).mesh), mesh2 = MeasureExtent(LoadedMesh(2).mesh);
    Extent mesh3 = MeasureExtent(LoadedMesh(3).mesh), mesh4 = MeasureExtent(LoadedMesh(4).mesh);
    Extent mesh5 = MeasureExtent(LoadedMesh(5).mesh), mesh6 = MeasureExtent(LoadedMesh(6).mesh);

    // Scene 1: resting at depth 14 with the fog ending at 15, the near side must come
    // out of the fog, and the whole wireframe fit the band's height.
    EXPECT_GT(mesh2.radius, 5.0f);
    EXPECT_LT(mesh2.radius, 0.7 * HalfHeightOfView(100, 14));
    // Scene 2: layers 0.6 apart, stretched 1.3 in height, must not touch; the widest
    // (scale 0.85, centred at x = 5, depth 10) must end inside the view.
    EXPECT_LT(2 * mesh4.halfHeight * 1.3f, 0.6f);
    EXPECT_LT(5 + 0.85f * mesh4.radius, 2 * HalfHeightOfView(45, 10));
    EXPECT_GT(0.85f * mesh4.radius, 1.5f);
    // Scene 3: a pulse at its largest (1.2) stays within the view at depth 10.
    EXPECT_LT(1.2f * mesh1.radius, HalfHeightOfView(100, 10));
    EXPECT_GT(1.2f * mesh1.radius, 0.4 * HalfHeightOfView(100, 10));
    // Scene 5: layers centred 10 in front of the camera; at three times its size, just
    // before it starts again, a layer must still end well in front of the camera.
    EXPECT_LT(3 * mesh6.radius, 0.75f * 10);
    EXPECT_GT(3 * mesh6.radius, 0.2 * 2 * HalfHeightOfView(100, 10));
    // Scene 7: a shape swollen 3.5 times (scale 0.02) fits the band at depth 3.
    EXPECT_LT(0.02f * 3.5f * mesh3.radius, HalfHeightOfView(45, 3));
    // Scene 8: the far body at depth 21.5 reaches well inside the fog's end (25), and
    // the near one at depth 14 fits the band.
    EXPECT_LT(21.5f - mesh3.radius, 0.6f * 25);
    EXPECT_LT(mesh5.radius, 0.8 * HalfHeightOfView(45, 14));
    EXPECT_GT(mesh5.radius, 0.4 * HalfHeightOfView(45, 14));
}

} // namespace
