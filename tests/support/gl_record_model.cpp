// The recorder's state model: what the show's GL calls leave in force, kept as GL keeps
// it, so drawing calls can be described and GL can be answered without a real one.
#include "gl_record_model.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// Follows GL calls in one global model, g_model, which the setters change and the getters expose
// for describing a draw or answering a query. ModelReset has to run first, since until then the
// matrices are all zeros rather than identity. While a list is compiled with GL_COMPILE, most
// setters return without effect; the texture coordinate and the primitives go into the pending
// list instead, and ModelEndList files them under its name. Calling that list later brings its
// texture coordinate into force. Matrices are multiplied in double and mirrored to floats for the
// getters.
struct Matrix {
    double m[16]; // column-major
};

Matrix Identity()
{
    Matrix identity = {};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
    return identity;
}

// a x b, both column-major.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            product.m[column * 4 + row] = sum;
        }
    }
    return product;
}

// What a list compiled with GL_COMPILE leaves in force when it is called.
struct ListEffect {
    // While false, texCoord holds nothing of meaning and calling the list leaves the current
    // texture coordinate alone.
    bool setsTexCoord;
    float texCoord[2];
    std::vector<GlPrimitive> primitives; // what the list draws
};

struct Model {
    GlDrawState state;
    ClientArrays arrays;
    GLenum matrixMode;
    Matrix modelview, projection;
    // Float copies of the two matrices above, refreshed by MatrixChanged; ModelMatrix returns
    // pointers to these.
    float modelviewFloats[16], projectionFloats[16];
    std::vector<GlCall> transform;
    float texCoord[2];
    int unpackAlignment, packAlignment;
    // Names in use, whether handed out here or merely used by a caller; the generators skip them.
    std::set<GLuint> textureNames;
    std::set<GLuint> listNames;
    std::map<GLuint, ListEffect> lists;
    bool compiling;
    GLenum listMode;
    GLuint listBeingCompiled;
    // The list under construction. It is kept apart from lists so that an older list of the same
    // name stays intact until ModelEndList.
    ListEffect compiled;
};

Model g_model;

void StoreFloats(const Matrix& matrix, float* floats)
{
    for (int i = 0; i < 16; ++i)
        floats[i] = static_cast<float>(matrix.m[i]);
}

Matrix& CurrentMatrix()
{
    return g_model.matrixMode == GL_PROJECTION ? g_model.projection : g_model.modelview;
}

// Has to follow any write to either matrix, or ModelMatrix would go on showing the old values.
void MatrixChanged()
{
    StoreFloats(g_model.modelview, g_model.modelviewFloats);
    StoreFloats(g_model.projection, g_model.projectionFloats);
}

// Multiplies on the right, as GL does, so the transform issued last is the first to act on a
// vertex.
void MultiplyCurrent(const Matrix& by)
{
    CurrentMatrix() = Multiply(CurrentMatrix(), by);
    MatrixChanged();
}

// Calls that a list takes in while it is compiled with GL_COMPILE do nothing now.
bool Deferred()
{
    // GL_COMPILE_AND_EXECUTE gives false here, because its calls take effect at once as well.
    return g_model.compiling && g_model.listMode == GL_COMPILE;
}

// Keeps the call for the draw's transform history. Projection changes are left out, and a null
// call changes the matrix without leaving a trace in the history.
void NoteTransform(const GlCall* call)
{
    if (call && g_model.matrixMode == GL_MODELVIEW)
        g_model.transform.push_back(*call);
}

} // namespace

void ModelReset()
{
    // Zeroing covers the rest of the defaults: switches off, no texture bound, fog colour and
    // texture coordinate zero, no names or lists, nothing being compiled.
    Model fresh = {};
    GlDrawState& s = fresh.state;
    s.polygonModeFront = s.polygonModeBack = GL_FILL;
    s.blendSource = GL_ONE;
    s.blendDestination = GL_ZERO;
    s.cullFaceMode = GL_BACK;
    s.fogMode = GL_EXP;
    s.fogStart = 0;
    s.fogEnd = 1;
    s.fogDensity = 1;
    s.lineWidth = 1;
    s.colour = GlColour{1, 1, 1, 1};
    s.shadeModel = GL_SMOOTH;
    fresh.arrays.vertexSize = fresh.arrays.texCoordSize = 4;
    fresh.matrixMode = GL_MODELVIEW;
    fresh.modelview = fresh.projection = Identity();
    fresh.unpackAlignment = fresh.packAlignment = 4;
    g_model = std::move(fresh);
    // The fresh model's float copies are still zero at this point and must be filled from the
    // identity matrices.
    MatrixChanged();
}

void ModelEnable(GLenum cap, bool on)
{
    if (Deferred())
        return;
    GlDrawState& s = g_model.state;
    switch (cap) {
    case GL_BLEND: s.blend = on; break;
    case GL_DEPTH_TEST: s.depthTest = on; break;
    case GL_CULL_FACE: s.cullFace = on; break;
    case GL_TEXTURE_2D: s.texture2d = on; break;
    case GL_FOG: s.fog = on; break;
    // Other switches are accepted but not tracked.
    default: break;
    }
}

// Has no Deferred check, because GL runs client state calls immediately even inside a list. The
// array pointers and pixel store settings below follow the same rule.
void ModelClientState(GLenum array, bool on)
{
    if (array == GL_VERTEX_ARRAY)
        g_model.arrays.vertexOn = on;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        g_model.arrays.texCoordOn = on;
}

// Keeps just the address and layout; no vertex is read here.
void ModelVertexPointer(int size, int stride, const void* pointer)
{
    g_model.arrays.vertexSize = size;
    g_model.arrays.vertexStride = stride;
    g_model.arrays.vertices = pointer;
}

void ModelTexCoordPointer(int size, int stride, const void* pointer)
{
    g_model.arrays.texCoordSize = size;
    g_model.arrays.texCoordStride = stride;
    g_model.arrays.texCoords = pointer;
}

const ClientArrays& ModelClientArrays()
{
    return g_model.arrays;
}

void ModelBindTexture(GLuint texture)
{
    if (Deferred())
        return;
    g_model.state.boundTexture = texture;
    // Binding a name that was never generated also takes it into use, so ModelGenTextures won't
    // hand it out later. Zero is GL's default texture and not a name to reserve.
    if (texture)
        g_model.textureNames.insert(texture);
}

// Hands out the lowest free names in rising order: with 1 and 3 in use, a request for two gives 2
// and 4.
void ModelGenTextures(int count, GLuint* names)
{
    GLuint next = 1;
    for (int i = 0; i < count; ++i) {
        while (g_model.textureNames.count(next))
            ++next;
        names[i] = next;
        g_model.textureNames.insert(next);
    }
}

// Reserves names that were chosen elsewhere.
void ModelUseTextureNames(int count, const GLuint* names)
{
    for (int i = 0; i < count; ++i)
        g_model.textureNames.insert(names[i]);
}

void ModelTexImage(int width, int height, int internalFormat)
{
}

void ModelPixelStore(GLenum name, int value)
{
    // GL accepts just these four alignments, and a rejected value leaves the old one in force.
    // This also keeps zero out of the division in ModelPackedBytes.
    if (value != 1 && value != 2 && value != 4 && value != 8)
        return;
    if (name == GL_UNPACK_ALIGNMENT)
        g_model.unpackAlignment = value;
    else if (name == GL_PACK_ALIGNMENT)
        g_model.packAlignment = value;
}

int ModelUnpackAlignment()
{
    return g_model.unpackAlignment;
}

// Size of a packed image whose rows start at multiples of the pack alignment. The last row carries
// no padding: 3 by 2 pixels of 3 bytes at alignment 4 have rows of 9 bytes and a stride of 12, so
// 12 + 9 = 21. Height must be at least 1.
size_t ModelPackedBytes(int width, int height, size_t pixelBytes)
{
    const size_t alignment = static_cast<size_t>(g_model.packAlignment);
    const size_t row = static_cast<size_t>(width) * pixelBytes;
    const size_t stride = (row + alignment - 1) / alignment * alignment;
    return stride * static_cast<size_t>(height - 1) + row;
}

void ModelShadeModel(GLenum mode)
{
    if (!Deferred())
        g_model.state.shadeModel = mode;
}

void ModelCullFace(GLenum mode)
{
    if (!Deferred())
        g_model.state.cullFaceMode = mode;
}

void ModelPolygonMode(GLenum face, GLenum mode)
{
    if (Deferred())
        return;
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        g_model.state.polygonModeFront = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        g_model.state.polygonModeBack = mode;
}

void ModelBlendFunc(GLenum source, GLenum destination)
{
    if (Deferred())
        return;
    g_model.state.blendSource = source;
    g_model.state.blendDestination = destination;
}

void ModelLineWidth(float width)
{
    // GL rejects widths of zero or less and keeps the previous one.
    if (!Deferred() && width > 0)
        g_model.state.lineWidth = width;
}

void ModelFog(GLenum name, const float* values, int count)
{
    if (Deferred())
        return;
    GlDrawState& s = g_model.state;
    switch (name) {
    // The mode arrives as a float like the other fog values; GL's enum values are small enough to
    // survive that exactly.
    case GL_FOG_MODE: s.fogMode = static_cast<GLenum>(values[0]); break;
    case GL_FOG_START: s.fogStart = values[0]; break;
    case GL_FOG_END: s.fogEnd = values[0]; break;
    case GL_FOG_DENSITY: s.fogDensity = values[0]; break;
    case GL_FOG_COLOR:
        // A colour needs all four components, so a call carrying fewer is ignored rather than read
        // past its end.
        if (count == 4)
            std::memcpy(s.fogColour, values, sizeof s.fogColour);
        break;
    default: break;
    }
}

void ModelMatrixModeSet(GLenum mode)
{
    // Other modes leave the previous one in place, so after a reset matrixMode is one of these
    // two.
    if (!Deferred() && (mode == GL_MODELVIEW || mode == GL_PROJECTION))
        g_model.matrixMode = mode;
}

void ModelLoadIdentity()
{
    if (Deferred())
        return;
    CurrentMatrix() = Identity();
    MatrixChanged();
    // From identity on, earlier transforms no longer contribute to the model-view matrix, so its
    // history restarts too.
    if (g_model.matrixMode == GL_MODELVIEW)
        g_model.transform.clear();
}

void ModelTranslate(float x, float y, float z, const GlCall* call)
{
    if (Deferred())
        return;
    Matrix t = Identity();
    // Elements 12 to 14 are the fourth column, where a column-major matrix holds its translation.
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    MultiplyCurrent(t);
    NoteTransform(call);
}

void ModelRotate(float angle, float x, float y, float z, const GlCall* call)
{
    if (Deferred())
        return;
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    Matrix r = Identity();
    // The axis is normalised first, so its length doesn't matter. A zero axis has no direction and
    // leaves the identity, though the call is still noted. For 90 degrees about z, m[1] is 1 and
    // m[4] is -1, which turns x towards y.
    if (length > 0) {
        const double ux = x / length, uy = y / length, uz = z / length;
        const double radians = angle * 3.14159265358979323846 / 180.0;
        const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
        r.m[0] = ux * ux * k + c;
        r.m[1] = uy * ux * k + uz * s;
        r.m[2] = ux * uz * k - uy * s;
        r.m[4] = ux * uy * k - uz * s;
        r.m[5] = uy * uy * k + c;
        r.m[6] = uy * uz * k + ux * s;
        r.m[8] = ux * uz * k + uy * s;
        r.m[9] = uy * uz * k - ux * s;
        r.m[10] = uz * uz * k + c;
    }
    MultiplyCurrent(r);
    NoteTransform(call);
}

void ModelScale(float x, float y, float z, const GlCall* call)
{
    if (Deferred())
        return;
    Matrix s = Identity();
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    MultiplyCurrent(s);
    NoteTransform(call);
}

void ModelPerspective(double fovy, double aspect, double zNear, double zFar)
{
    if (Deferred())
        return;
    const double radians = fovy / 2 * 3.14159265358979323846 / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    // Each of these would cause a division by zero below, so such a call leaves the matrix and the
    // noted projection unchanged.
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    Matrix p = {};
    p.m[0] = cotangent / aspect;
    p.m[5] = cotangent;
    // Maps the near plane to -1 and the far plane to 1 after the divide by w. With zNear 1 and
    // zFar 3, m[10] is -2 and m[14] is -3: z = -1 gives -1/1, and z = -3 gives 3/3.
    p.m[10] = -(zFar + zNear) / depth;
    p.m[11] = -1;
    p.m[14] = -2 * zNear * zFar / depth;
    MultiplyCurrent(p);
    // The parameters are noted only when they went into the projection matrix; a later
    // ModelLoadIdentity doesn't clear them.
    if (g_model.matrixMode == GL_PROJECTION)
        g_model.state.projection = GlPerspective{fovy, aspect, zNear, zFar};
}

void ModelColour(const GlColour& colour)
{
    if (!Deferred())
        g_model.state.colour = colour;
}

void ModelTexCoord(float s, float t)
{
    // Inside a GL_COMPILE list the last coordinate set is what calling the list will leave behind,
    // so each one overwrites the one before.
    if (Deferred()) {
        g_model.compiled.setsTexCoord = true;
        g_model.compiled.texCoord[0] = s;
        g_model.compiled.texCoord[1] = t;
        return;
    }
    g_model.texCoord[0] = s;
    g_model.texCoord[1] = t;
}

const float* ModelTexCoordNow()
{
    return g_model.texCoord;
}

// Finds the lowest run of free consecutive names and reserves it. With 1, 2 and 4 in use, a range
// of 2 gives 5, since 3 is free but 4 isn't. Returns 0 for an empty range.
GLuint ModelGenLists(int range)
{
    if (range <= 0)
        return 0;
    GLuint first = 1;
    for (;;) {
        bool free = true;
        for (int i = 0; i < range && free; ++i)
            free = !g_model.listNames.count(first + static_cast<GLuint>(i));
        if (free)
            break;
        ++first;
    }
    ModelUseLists(first, range);
    return first;
}

void ModelUseLists(GLuint first, int range)
{
    // A first of 0 is GL's failure result from glGenLists, so nothing is reserved for it.
    for (int i = 0; first && i < range; ++i)
        g_model.listNames.insert(first + static_cast<GLuint>(i));
}

void ModelNewList(GLuint list, GLenum mode)
{
    // Lists don't nest and 0 is no list name; in either case the current state, including a list
    // already open, stays as it was.
    if (g_model.compiling || list == 0)
        return;
    g_model.compiling = true;
    g_model.listMode = mode;
    g_model.listBeingCompiled = list;
    g_model.compiled = ListEffect{};
}

void ModelEndList()
{
    if (!g_model.compiling)
        return;
    // Replaces any earlier list of this name as a whole. The name also counts as used from here
    // on, even if it was never generated.
    g_model.lists[g_model.listBeingCompiled] = g_model.compiled;
    g_model.listNames.insert(g_model.listBeingCompiled);
    g_model.compiling = false;
}

// True only under GL_COMPILE, so an open GL_COMPILE_AND_EXECUTE list answers false.
bool ModelCompiling()
{
    return Deferred();
}

// The texture coordinate is the one piece of state a list passes on here; an unknown list changes
// nothing.
void ModelCallList(GLuint list)
{
    if (Deferred())
        return;
    const auto found = g_model.lists.find(list);
    if (found != g_model.lists.end() && found->second.setsTexCoord) {
        g_model.texCoord[0] = found->second.texCoord[0];
        g_model.texCoord[1] = found->second.texCoord[1];
    }
}

// The coordinate a vertex in the pending list is drawn with: the list's own once it has set one,
// until then the current one outside it.
const float* ModelListTexCoord()
{
    return g_model.compiled.setsTexCoord ? g_model.compiled.texCoord : g_model.texCoord;
}

void ModelListPrimitive(GlPrimitive primitive)
{
    if (Deferred())
        g_model.compiled.primitives.push_back(std::move(primitive));
}

std::vector<GlPrimitive> ModelListPrimitives(GLuint list)
{
    const auto found = g_model.lists.find(list);
    // Returns a copy, so it stays valid if the list is compiled again.
    return found == g_model.lists.end() ? std::vector<GlPrimitive>{} : found->second.primitives;
}

const GlDrawState& ModelState()
{
    return g_model.state;
}

const std::vector<GlCall>& ModelTransform()
{
    return g_model.transform;
}

// Any mode but GL_PROJECTION gives the model-view matrix. The pointer leads into the live model,
// so its contents change with later matrix calls; copy them to keep a snapshot.
const float* ModelMatrix(GLenum mode)
{
    return mode == GL_PROJECTION ? g_model.projectionFloats : g_model.modelviewFloats;
}

GLenum ModelMatrixMode()
{
    return g_model.matrixMode;
}
