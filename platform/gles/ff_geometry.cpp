// Geometry of the layer: glBegin/glEnd, glDrawElements over the client arrays, and
// display lists, all assembled into triangles and polygon edges.
#include "ff_internal.h"

#include <cstddef>

using std::size_t;

namespace {

// Keeps the corners in the order given, because that order is the winding by which faces are later
// culled. A null output is skipped.
void AddTriangle(const FfVertex& a, const FfVertex& b, const FfVertex& c, std::vector<FfVertex>* triangles)
{
    if (!triangles)
        return;
    triangles->push_back(a);
    triangles->push_back(b);
    triangles->push_back(c);
}

// Only the third corner's position is kept: it serves to find the facing and is never drawn. A
// null output means no edges are wanted.
void AddEdge(const FfVertex& from, const FfVertex& to, const FfVertex& third, std::vector<FfEdge>* edges)
{
    if (edges)
        edges->push_back(FfEdge{from, to, third.x, third.y, third.z});
}

// A polygon's outline: every edge in order, each with the corner after its end.
void AddOutline(const FfVertex* corners, size_t count, std::vector<FfEdge>* edges)
{
    // The remainders close the loop: with four corners, i = 3 gives the edge from corner 3 to
    // corner 0, with corner 1 as its third.
    for (size_t i = 0; i < count; ++i)
        AddEdge(corners[i], corners[(i + 1) % count], corners[(i + 2) % count], edges);
}

// The corner the client arrays give for one index: float positions of 2 to 4
// components and float texture coordinates, or the current ones where an array is off.
FfVertex ArrayCorner(uint32_t index)
{
    const FfClientArray& positions = g_ff->vertexArray;
    const FfClientArray& texCoords = g_ff->texCoordArray;
    // The zero position is overwritten below. What stays is the current colour, and the current
    // texture coordinate unless the array replaces it.
    FfVertex corner = FfCurrentVertex(0, 0, 0);
    // A stride of 0 means packed floats: size 3 gives 12 bytes, so index 5 starts at byte 60. A
    // fourth component is stepped over but not read.
    const size_t positionStride = positions.stride ? positions.stride : positions.size * sizeof(float);
    const auto* position = reinterpret_cast<const float*>(static_cast<const char*>(positions.pointer) +
                                                          index * positionStride);
    corner.x = position[0];
    corner.y = positions.size > 1 ? position[1] : 0;
    corner.z = positions.size > 2 ? position[2] : 0;
    if (texCoords.enabled && texCoords.pointer) {
        const size_t stride = texCoords.stride ? texCoords.stride : texCoords.size * sizeof(float);
        const auto* texCoord =
            reinterpret_cast<const float*>(static_cast<const char*>(texCoords.pointer) + index * stride);
        corner.s = texCoord[0];
        corner.t = texCoords.size > 1 ? texCoord[1] : 0;
    }
    return corner;
}

// Here i counts indices, not bytes, so the cast sets the step. A type that is neither byte nor
// short is read as 32-bit.
uint32_t IndexAt(const void* indices, GLenum type, GLsizei i)
{
    if (type == GL_UNSIGNED_BYTE)
        return static_cast<const GLubyte*>(indices)[i];
    if (type == GL_UNSIGNED_SHORT)
        return static_cast<const GLushort*>(indices)[i];
    return static_cast<const GLuint*>(indices)[i];
}

// Must agree with the branches of FfAssemble: a mode let through here without a branch there would
// vanish with no error.
bool PrimitiveKnown(GLenum mode)
{
    return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == kGlQuads ||
           mode == kGlPolygon;
}

// A finished primitive: into the list being compiled, or drawn now.
void Submit(GLenum mode, const std::vector<FfVertex>& corners)
{
    // Edges are recorded whatever the polygon mode is now, since the mode that counts is the one
    // in force when the list is called.
    if (g_ff->compiling) {
        FfAssemble(mode, corners, &g_ff->compiled.triangles, &g_ff->compiled.edges);
        return;
    }
    // Edges cost a record of two full corners each, so they are built only when a face is not
    // filled.
    const bool lines = g_ff->polygonFront != kGlFill || g_ff->polygonBack != kGlFill;
    std::vector<FfVertex> triangles;
    std::vector<FfEdge> edges;
    FfAssemble(mode, corners, &triangles, lines ? &edges : nullptr);
    FfDrawAssembled(triangles, edges, nullptr);
}

// The names are left in the list, so the caller must overwrite it afterwards. The context that
// made the objects has to be current.
void ForgetBuffers(FfList* list)
{
    if (list->triangleBuffer)
        g_gles.deleteBuffers(1, &list->triangleBuffer);
    if (list->edgeBuffer)
        g_gles.deleteBuffers(1, &list->edgeBuffer);
    if (list->triangleArrays)
        g_gles.deleteVertexArrays(1, &list->triangleArrays);
    if (list->edgeArrays)
        g_gles.deleteVertexArrays(1, &list->edgeArrays);
}

} // namespace

// Reads the context without a check, so callers make sure there is one. Copying the colour here
// lets it change between the corners of one primitive.
FfVertex FfCurrentVertex(float x, float y, float z)
{
    return FfVertex{x, y, z, g_ff->texCoord[0], g_ff->texCoord[1],
                    g_ff->colour[0], g_ff->colour[1], g_ff->colour[2], g_ff->colour[3]};
}

// Both drawing paths, immediate and indexed, end here. The loops test i + 3 <= count rather than
// subtract, because count is unsigned and would wrap for fewer than three corners.
void FfAssemble(GLenum mode, const std::vector<FfVertex>& corners, std::vector<FfVertex>* triangles,
                std::vector<FfEdge>* edges)
{
    const size_t count = corners.size();
    const FfVertex* v = corners.data();
    if (mode == GL_TRIANGLES) {
        for (size_t i = 0; i + 3 <= count; i += 3) {
            AddTriangle(v[i], v[i + 1], v[i + 2], triangles);
            AddOutline(v + i, 3, edges);
        }
    } else if (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN) {
        // Five corners give three triangles. In a strip, i = 1 gives corners 2, 1, 3 instead of 1,
        // 2, 3; in a fan it gives 0, 2, 3.
        for (size_t i = 0; i + 3 <= count; ++i) {
            // Every other strip triangle is turned back, so all keep the strip's facing.
            const FfVertex triangle[3] = {
                mode == GL_TRIANGLE_FAN ? v[0] : v[i + (i % 2)],
                mode == GL_TRIANGLE_FAN ? v[i + 1] : v[i + 1 - (i % 2)],
                v[i + 2]};
            AddTriangle(triangle[0], triangle[1], triangle[2], triangles);
            AddOutline(triangle, 3, edges);
        }
    } else if (mode == kGlQuads) {
        // The quad is split along its diagonal from corner 0 to 2, but the outline is taken from
        // the four corners, so line mode does not show the diagonal. Seven corners make one quad.
        for (size_t i = 0; i + 4 <= count; i += 4) {
            AddTriangle(v[i], v[i + 1], v[i + 2], triangles);
            AddTriangle(v[i], v[i + 2], v[i + 3], triangles);
            AddOutline(v + i, 4, edges);
        }
    } else if (mode == kGlPolygon && count >= 3) {
        // A fan around corner 0, which fills convex polygons: five corners give 0 1 2, 0 2 3 and 0
        // 3 4, with one outline of five edges.
        for (size_t i = 1; i + 2 <= count; ++i)
            AddTriangle(v[0], v[i], v[i + 1], triangles);
        AddOutline(v, count, edges);
    }
}

void FfBegin(GLenum mode)
{
    if (!g_ff)
        return;
    if (g_ff->inBegin) {
        FfSetError(GL_INVALID_OPERATION);
        return;
    }
    if (!PrimitiveKnown(mode)) {
        FfUnsupported("a primitive other than triangles, strips, fans, quads and polygons");
        FfSetError(GL_INVALID_ENUM);
        return;
    }
    g_ff->inBegin = true;
    g_ff->beginMode = mode;
    // Emptied here rather than in FfEnd; the vector keeps its memory for the next primitive.
    g_ff->corners.clear();
}

void FfEnd()
{
    if (!g_ff)
        return;
    if (!g_ff->inBegin) {
        FfSetError(GL_INVALID_OPERATION);
        return;
    }
    g_ff->inBegin = false;
    Submit(g_ff->beginMode, g_ff->corners);
}

// A vertex outside FfBegin and FfEnd is dropped without an error. Inside, it takes the texture
// coordinate and colour set so far.
void FfVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (g_ff && g_ff->inBegin)
        g_ff->corners.push_back(FfCurrentVertex(x, y, z));
}

void FfTexCoord2f(GLfloat s, GLfloat t)
{
    if (!g_ff)
        return;
    g_ff->texCoord[0] = s;
    g_ff->texCoord[1] = t;
}

void FfTexCoord2d(double s, double t)
{
    FfTexCoord2f(static_cast<float>(s), static_cast<float>(t));
}

void FfDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (!g_ff)
        return;
    if (count < 0 || !PrimitiveKnown(mode)) {
        FfSetError(count < 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
        return;
    }
    // Without positions there is nothing to place, so the call does nothing and sets no error.
    if (!g_ff->vertexArray.enabled || !g_ff->vertexArray.pointer || !indices)
        return;
    std::vector<FfVertex> corners;
    corners.reserve(static_cast<size_t>(count));
    // Every index becomes a full corner of its own; shared corners are repeated, so FfAssemble
    // needs no index handling.
    for (GLsizei i = 0; i < count; ++i)
        corners.push_back(ArrayCorner(IndexAt(indices, type, i)));
    Submit(mode, corners);
}

GLuint FfGenLists(GLsizei range)
{
    if (!g_ff || range <= 0)
        return 0;
    // Names are handed out upwards from 1, so 0 is free to mean failure. With nextList at 1, a
    // range of 3 returns 1 and leaves nextList at 4.
    const GLuint first = g_ff->nextList;
    g_ff->nextList += static_cast<GLuint>(range);
    // Indexing the map creates an empty list under each name, which FfCallList accepts and draws
    // as nothing.
    for (GLuint name = first; name < g_ff->nextList; ++name)
        g_ff->lists[name];
    return first;
}

void FfNewList(GLuint list, GLenum mode)
{
    if (!g_ff)
        return;
    if (list == 0 || (mode != kGlCompile && mode != kGlCompileAndExecute)) {
        FfSetError(list == 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
        return;
    }
    if (g_ff->compiling || g_ff->inBegin) {
        FfSetError(GL_INVALID_OPERATION);
        return;
    }
    // The name doubles as the flag that a list is open, which is why 0 is refused above. An
    // existing list of that name stays as it was until FfEndList.
    g_ff->compiling = list;
    g_ff->compileMode = mode;
    g_ff->compiled = FfList{};
}

void FfEndList()
{
    if (!g_ff)
        return;
    if (!g_ff->compiling || g_ff->inBegin) {
        FfSetError(GL_INVALID_OPERATION);
        return;
    }
    const GLuint name = g_ff->compiling;
    // Cleared before the FfCallList below, which refuses to draw while a list is open.
    g_ff->compiling = 0;
    FfList& list = g_ff->lists[name];
    // Has to come before the move, which overwrites the old buffer names and would leave their
    // objects undeletable. The new list starts with none and is uploaded on its first draw.
    ForgetBuffers(&list);
    list = std::move(g_ff->compiled);
    g_ff->compiled = FfList{};
    // Keeps FfGenLists from handing out a name the caller chose: compiling list 10 with nextList
    // at 4 moves it to 11.
    if (name >= g_ff->nextList)
        g_ff->nextList = name + 1;
    // The list is drawn once here as a whole, not primitive by primitive while it is compiled.
    if (g_ff->compileMode == kGlCompileAndExecute)
        FfCallList(name);
}

void FfCallList(GLuint list)
{
    if (!g_ff)
        return;
    if (g_ff->compiling) {
        FfUnsupported("glCallList inside a display list");
        return;
    }
    const auto found = g_ff->lists.find(list);
    // Every polygon gives at least one triangle, so no triangles means no edges either.
    if (found == g_ff->lists.end() || found->second.triangles.empty())
        return;
    // Placeholders for the two references; with a list given, FfDrawAssembled takes everything
    // from the list.
    static const std::vector<FfVertex> noTriangles;
    static const std::vector<FfEdge> noEdges;
    FfDrawAssembled(noTriangles, noEdges, &found->second);
}
