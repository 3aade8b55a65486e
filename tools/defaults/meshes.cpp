// Mesh shapes for the scenes (torus wireframe, gear layer, flower layer, spiky star,
// knot, ring) and the ASE writer.
#include "meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct Point {
    float x, y, z;
};

struct Triangle {
    int a, b, c;
    int smoothing;
};

// A mesh in the scenes' frame (y up), one texture vertex per vertex.
struct MeshBuilder {
    std::vector<Point> positions;
    std::vector<Point> normals;
    std::vector<float> u, v;
    std::vector<Triangle> triangles;
};

Point Add(Point p, Point q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Point Sub(Point p, Point q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Point Times(Point p, float s) { return {p.x * s, p.y * s, p.z * s}; }
float Dot(Point p, Point q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Point Cross(Point p, Point q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
Point Normalised(Point p)
{
    float length = std::sqrt(Dot(p, p));
    return length > 0 ? Times(p, 1 / length) : Point{0, 1, 0};
}

int AddVertex(MeshBuilder* mesh, Point position, Point normal, float u, float v)
{
    mesh->positions.push_back(position);
    mesh->normals.push_back(Normalised(normal));
    mesh->u.push_back(u);
    mesh->v.push_back(v);
    return static_cast<int>(mesh->positions.size()) - 1;
}

void AddTriangle(MeshBuilder* mesh, int a, int b, int c, int smoothing)
{
    mesh->triangles.push_back({a, b, c, smoothing});
}

// Shading painted into the texture coordinate: g_texSmall[0] darkens with u, so a
// face turned to the light reads bright and one turned away reads dark.
float ShadeU(Point normal)
{
    Point light = Normalised({-0.45f, 0.75f, 0.5f});
    float lit = std::max(0.0f, Dot(Normalised(normal), light));
    return 0.9f - 0.8f * (0.25f + 0.75f * lit);
}

// A flat triangle with its own vertices, shaded by its facing.
void AddFlatTriangle(MeshBuilder* mesh, Point p, Point q, Point r, int smoothing)
{
    Point normal = Cross(Sub(q, p), Sub(r, p));
    float u = ShadeU(normal);
    AddTriangle(mesh, AddVertex(mesh, p, normal, u, 0.5f), AddVertex(mesh, q, normal, u, 0.5f),
                AddVertex(mesh, r, normal, u, 0.5f), smoothing);
}

void AddFlatQuad(MeshBuilder* mesh, Point p, Point q, Point r, Point s, int smoothing)
{
    AddFlatTriangle(mesh, p, q, r, smoothing);
    AddFlatTriangle(mesh, r, s, p, smoothing);
}

// Quads between consecutive rows of a (rows + 1) x (columns + 1) vertex grid whose
// first vertex is at base; the grid's last row and column repeat the first ones.
void AddGridFaces(MeshBuilder* mesh, int base, int rows, int columns)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            int p = base + i * (columns + 1) + j, q = p + columns + 1;
            AddTriangle(mesh, p, q, q + 1, 1);
            AddTriangle(mesh, q + 1, p + 1, p, 1);
        }
}

// Torus about the y axis; when shaded its texture u follows the light, otherwise it
// wraps the texture tiles times along the ring.
void AddTorus(MeshBuilder* mesh, float ringRadius, float tubeRadius, int segments, int sides,
              bool shaded, float tiles)
{
    int base = static_cast<int>(mesh->positions.size());
    for (int i = 0; i <= segments; ++i) {
        float phi = 2 * kPi * i / segments;
        Point centre = {ringRadius * std::cos(phi), 0, -ringRadius * std::sin(phi)};
        Point out = {std::cos(phi), 0, -std::sin(phi)};
        for (int j = 0; j <= sides; ++j) {
            float theta = 2 * kPi * j / sides;
            Point normal = Add(Times(out, std::cos(theta)), Point{0, std::sin(theta), 0});
            Point position = Add(centre, Times(normal, tubeRadius));
            float u = shaded ? ShadeU(normal) : tiles * i / segments;
            float v = shaded ? 0.5f : static_cast<float>(j) / sides;
            AddVertex(mesh, position, normal, u, v);
        }
    }
    AddGridFaces(mesh, base, segments, sides);
}

// A flat solid ring between two outlines in the xz plane (radius per angle step),
// halfHeight above and below y = 0: caps, outer wall and inner wall, flat shaded.
void AddRingSolid(MeshBuilder* mesh, const std::vector<float>& outer,
                  const std::vector<float>& inner, float halfHeight)
{
    int count = static_cast<int>(outer.size());
    auto at = [count](float radius, int i, float y) {
        float angle = 2 * kPi * (i % count) / count;
        return Point{radius * std::cos(angle), y, -radius * std::sin(angle)};
    };
    for (int i = 0; i < count; ++i) {
        int n = (i + 1) % count;
        Point outTop0 = at(outer[i], i, halfHeight), outTop1 = at(outer[n], i + 1, halfHeight);
        Point outLow0 = at(outer[i], i, -halfHeight), outLow1 = at(outer[n], i + 1, -halfHeight);
        Point inTop0 = at(inner[i], i, halfHeight), inTop1 = at(inner[n], i + 1, halfHeight);
        Point inLow0 = at(inner[i], i, -halfHeight), inLow1 = at(inner[n], i + 1, -halfHeight);
        AddFlatQuad(mesh, inTop0, outTop0, outTop1, inTop1, 1);
        AddFlatQuad(mesh, inLow0, inLow1, outLow1, outLow0, 2);
        AddFlatQuad(mesh, outLow0, outLow1, outTop1, outTop0, 3);
        AddFlatQuad(mesh, inLow0, inTop0, inTop1, inLow1, 4);
    }
}

// Mesh 4, one layer of scene 2's tower: a gear of ten teeth round a hole.
MeshBuilder GearLayer()
{
    MeshBuilder mesh;
    std::vector<float> outer, inner;
    const float toothShape[] = {2.75f, 3.4f, 3.4f, 2.75f};
    for (int tooth = 0; tooth < 10; ++tooth)
        for (float radius : toothShape) {
            outer.push_back(radius);
            inner.push_back(1.1f);
        }
    AddRingSolid(&mesh, outer, inner, 0.16f);
    return mesh;
}

// Mesh 6, scene 5's widening layer: a flat flower of eight round petals.
MeshBuilder FlowerLayer()
{
    MeshBuilder mesh;
    std::vector<float> outer, inner;
    for (int i = 0; i < 96; ++i) {
        float angle = 2 * kPi * i / 96;
        outer.push_back(2.0f + 0.35f * std::cos(8 * angle));
        inner.push_back(0.8f);
    }
    AddRingSolid(&mesh, outer, inner, 0.5f);
    return mesh;
}

// Mesh 2, scene 1's wireframe: a coarse torus, so its thick lines stay apart.
MeshBuilder WireTorus()
{
    MeshBuilder mesh;
    AddTorus(&mesh, 6.5f, 2.4f, 12, 6, true, 1);
    return mesh;
}

// Mesh 5, scene 8's near body: a ring whose outer side takes the opaque middle of the
// spark texture and whose inner side its fading rim.
MeshBuilder SparkRing()
{
    MeshBuilder mesh;
    int base = static_cast<int>(mesh.positions.size());
    AddTorus(&mesh, 2.8f, 1.1f, 40, 16, false, 1);
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 16; ++j) {
            float phi = 2 * kPi * i / 40, theta = 2 * kPi * j / 16;
            float reach = 0.3f * (1 - std::cos(theta)) / 2;
            size_t k = static_cast<size_t>(base + i * 17 + j);
            mesh.u[k] = 0.5f + reach * std::cos(3 * phi);
            mesh.v[k] = 0.5f + reach * std::sin(3 * phi);
        }
    return mesh;
}

// A triangle turned so that it faces away from a point inside its solid.
void AddOutwardTriangle(MeshBuilder* mesh, Point p, Point q, Point r, Point inside,
                        const float* uv)
{
    Point normal = Cross(Sub(q, p), Sub(r, p));
    if (Dot(normal, Sub(Times(Add(Add(p, q), r), 1.0f / 3), inside)) < 0) {
        std::swap(q, r);
        normal = Times(normal, -1);
    }
    AddTriangle(mesh, AddVertex(mesh, p, normal, uv[0], uv[1]),
                AddVertex(mesh, q, normal, uv[2], uv[3]), AddVertex(mesh, r, normal, uv[4], uv[5]),
                1);
}

// Mesh 1, scene 3's pulse: an icosahedron with a spike on every face.
MeshBuilder SpikyStar()
{
    const float g = 1.618034f;
    const Point corners[12] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                               {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                               {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const float uv[6] = {0, 0, 1, 0, 0.5f, 1};
    MeshBuilder mesh;
    for (const auto& face : faces) {
        Point a = Times(Normalised(corners[face[0]]), 3.0f);
        Point b = Times(Normalised(corners[face[1]]), 3.0f);
        Point c = Times(Normalised(corners[face[2]]), 3.0f);
        Point apex = Times(Normalised(Add(Add(a, b), c)), 6.5f);
        Point inside = Times(Add(Add(Add(a, b), c), apex), 0.25f);
        AddOutwardTriangle(&mesh, a, b, apex, inside, uv);
        AddOutwardTriangle(&mesh, b, c, apex, inside, uv);
        AddOutwardTriangle(&mesh, c, a, apex, inside, uv);
    }
    return mesh;
}

Point TrefoilPoint(float t, float size)
{
    return Times(Point{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                       -std::sin(3 * t)},
                 size);
}

// Frames along the closed curve by parallel transport, with the twist that is left
// at the end spread evenly, so that the tube closes on itself.
void TransportFrames(const std::vector<Point>& tangents, std::vector<Point>* normals)
{
    size_t count = tangents.size();
    Point n = Normalised(Cross(tangents[0], Point{0, 0, 1}));
    for (size_t i = 0; i < count; ++i) {
        n = Normalised(Sub(n, Times(tangents[i], Dot(n, tangents[i]))));
        normals->push_back(n);
    }
    Point first = (*normals)[0], last = Normalised(Sub(n, Times(tangents[0], Dot(n, tangents[0]))));
    float twist = std::atan2(Dot(Cross(last, first), tangents[0]), Dot(last, first));
    for (size_t i = 0; i < count; ++i) {
        float angle = twist * i / count;
        Point t = tangents[i], m = (*normals)[i], b = Cross(t, m);
        (*normals)[i] = Add(Times(m, std::cos(angle)), Times(b, std::sin(angle)));
    }
}

// Mesh 3, scene 7's swelling shape and scene 8's far body: a trefoil knot tube that
// carries the glass-pane texture in tiles along its length.
MeshBuilder KnotTube()
{
    const int segments = 96, sides = 8;
    const float size = 3.1f, tube = 1.25f;
    std::vector<Point> centres, tangents, normals;
    for (int i = 0; i < segments; ++i) {
        float t = 2 * kPi * i / segments;
        centres.push_back(TrefoilPoint(t, size));
        tangents.push_back(Normalised(Sub(TrefoilPoint(t + 0.001f, size), TrefoilPoint(t - 0.001f, size))));
    }
    TransportFrames(tangents, &normals);
    Point low = centres[0], high = centres[0];
    for (const Point& c : centres) {
        low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    }
    Point middle = Times(Add(low, high), 0.5f);
    for (Point& c : centres)
        c = Sub(c, middle);
    MeshBuilder mesh;
    for (int i = 0; i <= segments; ++i) {
        int k = i % segments;
        Point binormal = Cross(tangents[k], normals[k]);
        for (int j = 0; j <= sides; ++j) {
            float theta = 2 * kPi * j / sides;
            Point out = Add(Times(normals[k], std::cos(theta)), Times(binormal, -std::sin(theta)));
            AddVertex(&mesh, Add(centres[k], Times(out, tube)), out, 8.0f * i / segments,
                      static_cast<float>(j) / sides);
        }
    }
    AddGridFaces(&mesh, 0, segments, sides);
    return mesh;
}

// --- ASE text ---------------------------------------------------------------------

// File axes: the reader turns a file's X Y Z into the scenes' (X, Z, -Y).
Point ToFileAxes(Point p, float scale)
{
    return {p.x / scale + 0.0f, -p.z / scale + 0.0f, p.y / scale + 0.0f};
}

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string* text, const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    *text += line;
}

void AppendHeader(std::string* text, const char* name)
{
    Append(text, "*3DSMAX_ASCIIEXPORT\t200\n");
    Append(text, "*COMMENT \"Vorlak Quendral 2000 default set: %s\"\n", name);
    Append(text, "*SCENE {\n\t*SCENE_FILENAME \"%s\"\n\t*SCENE_FIRSTFRAME 0\n", name);
    Append(text, "\t*SCENE_LASTFRAME 100\n\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n");
    Append(text, "\t*SCENE_BACKGROUND_STATIC 1.0000\t1.0000\t1.0000\n");
    Append(text, "\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000\n}\n");
    Append(text, "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n");
    Append(text, "\t\t*MATERIAL_NAME \"%s\"\n\t\t*MATERIAL_CLASS \"Standard\"\n", name);
    Append(text, "\t\t*MATERIAL_DIFFUSE 1.0000\t1.0000\t1.0000\n\t\t*MATERIAL_SHADING Blinn\n");
    Append(text, "\t}\n}\n");
}

void AppendNode(std::string* text, const char* name)
{
    Append(text, "*GEOMOBJECT {\n\t*NODE_NAME \"%s\"\n\t*NODE_TM {\n", name);
    Append(text, "\t\t*NODE_NAME \"%s\"\n\t\t*INHERIT_POS 0 0 0\n\t\t*INHERIT_ROT 0 0 0\n", name);
    Append(text, "\t\t*INHERIT_SCL 0 0 0\n\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n");
    Append(text, "\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n");
    Append(text, "\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n\t\t*TM_POS 0.0000\t0.0000\t0.0000\n");
    Append(text, "\t\t*TM_ROTAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_ROTANGLE 0.0000\n");
    Append(text, "\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n\t}\n");
}

void AppendGeometry(std::string* text, const MeshBuilder& mesh, float scale)
{
    size_t vertexCount = mesh.positions.size(), faceCount = mesh.triangles.size();
    Append(text, "\t*MESH {\n\t\t*TIMEVALUE 0\n");
    Append(text, "\t\t*MESH_NUMVERTEX %zu\n\t\t*MESH_NUMFACES %zu\n", vertexCount, faceCount);
    Append(text, "\t\t*MESH_VERTEX_LIST {\n");
    for (size_t i = 0; i < vertexCount; ++i) {
        Point p = ToFileAxes(mesh.positions[i], scale);
        Append(text, "\t\t\t*MESH_VERTEX %4zu\t%.4f\t%.4f\t%.4f\n", i, p.x, p.y, p.z);
    }
    Append(text, "\t\t}\n\t\t*MESH_FACE_LIST {\n");
    for (size_t i = 0; i < faceCount; ++i) {
        const Triangle& f = mesh.triangles[i];
        Append(text,
               "\t\t\t*MESH_FACE %4zu:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t "
               "*MESH_SMOOTHING %d \t*MESH_MTLID 0\n",
               i, f.a, f.b, f.c, f.smoothing);
    }
    Append(text, "\t\t}\n");
}

void AppendTextureVertices(std::string* text, const MeshBuilder& mesh)
{
    size_t vertexCount = mesh.positions.size(), faceCount = mesh.triangles.size();
    Append(text, "\t\t*MESH_NUMTVERTEX %zu\n\t\t*MESH_TVERTLIST {\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        Append(text, "\t\t\t*MESH_TVERT %zu\t%.4f\t%.4f\t0.0000\n", i, mesh.u[i], mesh.v[i]);
    Append(text, "\t\t}\n\t\t*MESH_NUMTVFACES %zu\n\t\t*MESH_TFACELIST {\n", faceCount);
    for (size_t i = 0; i < faceCount; ++i) {
        const Triangle& f = mesh.triangles[i];
        Append(text, "\t\t\t*MESH_TFACE %zu\t%d\t%d\t%d\n", i, f.a, f.b, f.c);
    }
    Append(text, "\t\t}\n");
}

void AppendNormals(std::string* text, const MeshBuilder& mesh)
{
    Append(text, "\t\t*MESH_NORMALS {\n");
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const Triangle& f = mesh.triangles[i];
        Point face = Normalised(Cross(Sub(mesh.positions[f.b], mesh.positions[f.a]),
                                      Sub(mesh.positions[f.c], mesh.positions[f.a])));
        Point n = ToFileAxes(face, 1);
        Append(text, "\t\t\t*MESH_FACENORMAL %zu\t%.4f\t%.4f\t%.4f\n", i, n.x, n.y, n.z);
        for (int corner : {f.a, f.b, f.c}) {
            Point v = ToFileAxes(mesh.normals[corner], 1);
            Append(text, "\t\t\t\t*MESH_VERTEXNORMAL %d\t%.4f\t%.4f\t%.4f\n", corner, v.x, v.y, v.z);
        }
    }
    Append(text, "\t\t}\n");
}

std::string WriteAse(const MeshBuilder& mesh, const char* name, float scale, bool withNormals)
{
    std::string text;
    AppendHeader(&text, name);
    AppendNode(&text, name);
    AppendGeometry(&text, mesh, scale);
    AppendTextureVertices(&text, mesh);
    if (withNormals)
        AppendNormals(&text, mesh);
    Append(&text, "\t}\n\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n");
    Append(&text, "\t*MATERIAL_REF 0\n}\n");
    return text;
}

} // namespace

std::string DefaultMeshFileName(int number)
{
    return std::to_string(number) + ".ase";
}

std::string DefaultMeshText(int number)
{
    switch (number) {
    case 1: return WriteAse(SpikyStar(), "SpikyStar", 0.13f, true);
    case 2: return WriteAse(WireTorus(), "WireTorus", 0.11f, false);
    case 3: return WriteAse(KnotTube(), "KnotTube", 0.13f, true);
    case 4: return WriteAse(GearLayer(), "GearLayer", 0.13f, false);
    case 5: return WriteAse(SparkRing(), "SparkRing", 0.13f, true);
    case 6: return WriteAse(FlowerLayer(), "FlowerLayer", 0.13f, false);
    default: return std::string();
    }
}
