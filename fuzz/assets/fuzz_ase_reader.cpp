// Fuzz target: the ASE reader on any text either refuses it or gives a mesh whose
// arrays hold their counts and whose faces stay inside the vertex array.
#include "assets.h"

#include <cstdlib>

namespace {

// Reads every entry the display-list compile would read, so the address sanitizer
// sees any array shorter than its count.
float TouchMesh(const Mesh& mesh)
{
    float sum = 0;
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        sum += mesh.vertices[i].x + mesh.texCoords[i].u;
        if (mesh.normals)
            sum += mesh.normals[i].y;
    }
    for (int32_t i = 0; i < mesh.faceCount; ++i) {
        const Face& face = mesh.faces[i];
        if (face.a >= static_cast<uint32_t>(mesh.vertexCount) ||
            face.b >= static_cast<uint32_t>(mesh.vertexCount) ||
            face.c >= static_cast<uint32_t>(mesh.vertexCount)) {
            if (mesh.vertexCount > 0 || face.a || face.b || face.c)
                std::abort();
        }
        sum += mesh.vertices[face.a].z + mesh.texCoords[face.b].v + mesh.vertices[face.c].y;
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mesh mesh = {};
    if (!LoadAseMeshFromMemory(reinterpret_cast<const char*>(data), size, &mesh, 0.13f))
        return 0;
    if (!mesh.vertices || !mesh.texCoords || !mesh.faces || (mesh.hasNormals && !mesh.normals))
        std::abort();
    volatile float sink = TouchMesh(mesh);
    (void)sink;
    FreeMesh(&mesh);
    return 0;
}
