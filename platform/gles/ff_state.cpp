// State of the layer: contexts, switches, fog, colours, client arrays, the calls GLES
// takes as they are, and the state queries.
#include "ff_internal.h"

#include "fixed_gl.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

// Keeps the fixed-function state of the current context, g_ff, and answers queries from it.
// Setters store their value there; for state that GLES has too, such as blending, the depth
// function and the viewport, they also pass it on through g_gles, while texturing, fog and the
// current colour are only kept. Queries look in the kept state first and ask GLES last.
// FfMakeCurrent has to select a context before the GL calls take effect, since with g_ff null they
// do nothing. Refused values are recorded for FfGetError, and features the layer lacks are
// reported through FfUnsupported.
FfContext* g_ff;

namespace {

void PassSwitch(GLenum cap, bool on)
{
    if (on)
        g_gles.enable(cap);
    else
        g_gles.disable(cap);
}

// Shared by FfEnable and FfDisable. Blending, depth and scissor tests exist in GLES and are
// forwarded at once; texturing and fog are only recorded, because GLES 3 has no such capabilities
// and would answer GL_INVALID_ENUM.
void SetSwitch(GLenum cap, bool on)
{
    if (!g_ff)
        return;
    switch (cap) {
    case GL_TEXTURE_2D: g_ff->texture2d = on; break;
    case kGlFog: g_ff->fog = on; break;
    case GL_CULL_FACE: g_ff->cullFace = on; break; // applied at each draw
    case GL_BLEND: g_ff->blend = on; PassSwitch(cap, on); break;
    case GL_DEPTH_TEST: g_ff->depthTest = on; PassSwitch(cap, on); break;
    case GL_SCISSOR_TEST: g_ff->scissorTest = on; PassSwitch(cap, on); break;
    default: FfUnsupported("glEnable or glDisable of a capability other than texturing, fog, culling, "
                           "blending, depth and scissor tests");
    }
}

// Gives a pointer into the current context, so it must not outlive that context. The result is
// null with no context or for another array, and callers have to test for it.
FfClientArray* ClientArray(GLenum array)
{
    if (!g_ff)
        return nullptr;
    if (array == kGlVertexArray)
        return &g_ff->vertexArray;
    if (array == kGlTextureCoordArray)
        return &g_ff->texCoordArray;
    FfUnsupported("a client array other than vertices and texture coordinates");
    return nullptr;
}

void SetArrayPointer(FfClientArray* array, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (!array)
        return;
    // Tested before anything is stored, so a refused call leaves the array's earlier size, stride
    // and pointer in force.
    if (type != GL_FLOAT) {
        FfUnsupported("a client array of other than GL_FLOAT");
        return;
    }
    array->size = size;
    array->stride = stride;
    // Only the address is kept here, not the contents: the caller's memory must stay valid for as
    // long as the array may be read.
    array->pointer = pointer;
}

void CopyColour(float* to, float r, float g, float b, float a)
{
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
}

// The state the layer keeps, as integers; false for a name it does not keep.
bool KeptInteger(GLenum name, GLint* values)
{
    // Callers check g_ff first and give room for four integers, the most any case writes (viewport
    // and scissor box). The number written is not returned, so a caller that needs it must work it
    // out from the name.
    switch (name) {
    case GL_VIEWPORT: std::memcpy(values, g_ff->viewport, sizeof g_ff->viewport); return true;
    case GL_SCISSOR_BOX: std::memcpy(values, g_ff->scissorBox, sizeof g_ff->scissorBox); return true;
    case kGlMatrixMode: *values = static_cast<GLint>(g_ff->matrixMode); return true;
    case GL_TEXTURE_BINDING_2D: *values = static_cast<GLint>(g_ff->boundTexture); return true;
    // One name yields two values, front then back, as the two faces can have different modes.
    case kGlPolygonMode:
        values[0] = static_cast<GLint>(g_ff->polygonFront);
        values[1] = static_cast<GLint>(g_ff->polygonBack);
        return true;
    case 0x0BE1: *values = static_cast<GLint>(g_ff->blendSource); return true;      // GL_BLEND_SRC
    case 0x0BE0: *values = static_cast<GLint>(g_ff->blendDestination); return true; // GL_BLEND_DST
    case kGlFogMode: *values = static_cast<GLint>(g_ff->fogMode); return true;
    case GL_DEPTH_FUNC: *values = static_cast<GLint>(g_ff->depthFunc); return true;
    case GL_CULL_FACE_MODE: *values = static_cast<GLint>(g_ff->cullFaceMode); return true;
    case kGlShadeModel: *values = static_cast<GLint>(g_ff->shadeModel); return true;
    case GL_UNPACK_ALIGNMENT: *values = g_ff->unpackAlignment; return true;
    case GL_PACK_ALIGNMENT: *values = g_ff->packAlignment; return true;
    default: return false;
    }
}

// The floating-point counterpart of KeptInteger, under the same condition that g_ff is set. The
// matrix names write sixteen floats, so the buffer must be that large unless the caller knows the
// name.
bool KeptFloat(GLenum name, GLfloat* values)
{
    switch (name) {
    case kGlModelviewMatrix: std::memcpy(values, g_ff->modelview.data(), 16 * sizeof(float)); return true;
    case kGlProjectionMatrix: std::memcpy(values, g_ff->projection.data(), 16 * sizeof(float)); return true;
    case kGlFogStart: *values = g_ff->fogStart; return true;
    case kGlFogEnd: *values = g_ff->fogEnd; return true;
    case kGlFogDensity: *values = g_ff->fogDensity; return true;
    case kGlFogColor: std::memcpy(values, g_ff->fogColour, sizeof g_ff->fogColour); return true;
    case GL_LINE_WIDTH: *values = g_ff->lineWidth; return true;
    case kGlPointSize: *values = g_ff->pointSize; return true;
    case GL_COLOR_CLEAR_VALUE: std::memcpy(values, g_ff->clearColour, sizeof g_ff->clearColour); return true;
    case GL_DEPTH_CLEAR_VALUE: *values = g_ff->clearDepth; return true;
    case kGlCurrentColor: std::memcpy(values, g_ff->colour, sizeof g_ff->colour); return true;
    default: return false;
    }
}

} // namespace

// --- Contexts and errors ----------------------------------------------------------------

FfContext* FfCreateContext()
{
    // No GLES call is made here, so a context can be created before its GLES context is current.
    // The matrices start as identity, and the caller owns the result until FfDestroyContext.
    auto* context = new FfContext;
    context->modelview = FfIdentity();
    context->projection = FfIdentity();
    return context;
}

void FfMakeCurrent(FfContext* context)
{
    g_ff = context;
    // These reads go to whichever GLES context is current, so the matching one must be current
    // already. They are skipped once ready is set; repeating them later would replace the kept
    // boxes with GLES's values.
    if (context && !context->ready) {
        // GLES's defaults are GL's, but for the viewport, which both take from the
        // surface when first bound; the layer keeps its own copy.
        g_gles.getIntegerv(GL_VIEWPORT, context->viewport);
        g_gles.getIntegerv(GL_SCISSOR_BOX, context->scissorBox);
    }
}

void FfDestroyContext(FfContext* context)
{
    // Clearing g_ff first turns later calls into no-ops instead of letting them reach freed
    // memory. Destroying a context that is not current leaves the current one alone.
    if (g_ff == context)
        g_ff = nullptr;
    delete context;
}

// The first error sticks until it is read: GL_INVALID_ENUM followed by GL_INVALID_VALUE still
// reports GL_INVALID_ENUM.
void FfSetError(GLenum error)
{
    if (g_ff && g_ff->error == GL_NO_ERROR)
        g_ff->error = error;
}

GLenum FfGetError()
{
    if (!g_ff)
        return GL_NO_ERROR;
    // Reading also clears, so a second call in a row gives GL_NO_ERROR and a new error can be
    // recorded.
    const GLenum error = g_ff->error;
    g_ff->error = GL_NO_ERROR;
    return error;
}

void FfUnsupported(const char* what)
{
    // The set is shared by all contexts and compares the text itself, so each message is printed
    // once per run; insert reports true in second only for a text not seen before. This keeps a
    // call made every frame from flooding stderr.
    static std::set<std::string> said;
    if (said.insert(what).second)
        std::fprintf(stderr, "fixed-function layer: ignored: %s\n", what);
}

// --- Switches and client arrays ------------------------------------------------------------

void FfEnable(GLenum cap)
{
    SetSwitch(cap, true);
}

void FfDisable(GLenum cap)
{
    SetSwitch(cap, false);
}

GLboolean FfIsEnabled(GLenum cap)
{
    if (!g_ff)
        return GL_FALSE;
    // Answered from the kept flags without asking GLES, which does not know texturing, fog or the
    // client arrays.
    switch (cap) {
    case GL_TEXTURE_2D: return g_ff->texture2d;
    case kGlFog: return g_ff->fog;
    case GL_CULL_FACE: return g_ff->cullFace;
    case GL_BLEND: return g_ff->blend;
    case GL_DEPTH_TEST: return g_ff->depthTest;
    case GL_SCISSOR_TEST: return g_ff->scissorTest;
    case kGlVertexArray: return g_ff->vertexArray.enabled;
    case kGlTextureCoordArray: return g_ff->texCoordArray.enabled;
    default: return GL_FALSE;
    }
}

void FfEnableClientState(GLenum array)
{
    if (FfClientArray* client = ClientArray(array))
        client->enabled = true;
}

void FfDisableClientState(GLenum array)
{
    if (FfClientArray* client = ClientArray(array))
        client->enabled = false;
}

void FfVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    SetArrayPointer(ClientArray(kGlVertexArray), size, type, stride, pointer);
}

void FfTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    SetArrayPointer(ClientArray(kGlTextureCoordArray), size, type, stride, pointer);
}

// --- Rasterisation state ------------------------------------------------------------------

void FfDepthFunc(GLenum func)
{
    if (!g_ff)
        return;
    g_ff->depthFunc = func;
    g_gles.depthFunc(func);
}

void FfShadeModel(GLenum mode)
{
    if (!g_ff)
        return;
    // Stored even when flat, so a query returns the mode that was set although the layer reports
    // it as unsupported.
    g_ff->shadeModel = mode;
    if (mode == kGlFlat)
        FfUnsupported("flat shading (corners keep their own colours)");
}

void FfCullFace(GLenum mode)
{
    if (g_ff)
        g_ff->cullFaceMode = mode;
}

void FfPolygonMode(GLenum face, GLenum mode)
{
    if (!g_ff)
        return;
    // Checked before either face is touched, so a bad mode changes neither.
    if (mode != kGlFill && mode != kGlLine && mode != kGlPoint) {
        FfSetError(GL_INVALID_ENUM);
        return;
    }
    if (mode == kGlPoint)
        FfUnsupported("polygon mode GL_POINT (drawn as GL_LINE)");
    // GL_FRONT_AND_BACK passes both this test and the next, setting both faces; GL_FRONT or
    // GL_BACK alone leaves the other face as it was.
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        g_ff->polygonFront = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        g_ff->polygonBack = mode;
}

void FfBlendFunc(GLenum source, GLenum destination)
{
    if (!g_ff)
        return;
    g_ff->blendSource = source;
    g_ff->blendDestination = destination;
    g_gles.blendFunc(source, destination);
}

void FfLineWidth(GLfloat width)
{
    if (!g_ff)
        return;
    // Zero and negative widths record an error and keep the old width. An accepted width is stored
    // without calling GLES, as the layer widens lines itself.
    if (width <= 0) {
        FfSetError(GL_INVALID_VALUE);
        return;
    }
    g_ff->lineWidth = width;
}

void FfPointSize(GLfloat size)
{
    if (g_ff && size > 0)
        g_ff->pointSize = size;
}

void FfHint(GLenum target, GLenum mode)
{
    // Fog is always computed per fragment, as GL_NICEST asks.
    if (g_ff && target == kGlFogHint)
        g_ff->fogHint = mode;
}

void FfFogf(GLenum name, GLfloat value)
{
    if (!g_ff)
        return;
    switch (name) {
    case kGlFogStart: g_ff->fogStart = value; break;
    case kGlFogEnd: g_ff->fogEnd = value; break;
    case kGlFogDensity:
        if (value < 0)
            FfSetError(GL_INVALID_VALUE);
        else
            g_ff->fogDensity = value;
        break;
    // The mode goes to FfFogi, which sends every other name back here. The two do not loop,
    // because each handles in full what the other hands over.
    case kGlFogMode: FfFogi(name, static_cast<GLint>(value)); break;
    default: FfUnsupported("a fog parameter other than mode, start, end, density and colour");
    }
}

void FfFogi(GLenum name, GLint value)
{
    if (!g_ff)
        return;
    if (name != kGlFogMode) {
        FfFogf(name, static_cast<GLfloat>(value));
        return;
    }
    // Compared as an enum, so a mode given through FfFogf as a float is checked here too, and a
    // bad one leaves the old mode in place.
    const auto mode = static_cast<GLenum>(value);
    if (mode != GL_LINEAR && mode != kGlExp && mode != kGlExp2) {
        FfSetError(GL_INVALID_ENUM);
        return;
    }
    g_ff->fogMode = mode;
}

void FfFogfv(GLenum name, const GLfloat* values)
{
    if (!g_ff || !values)
        return;
    if (name == kGlFogColor) {
        // Each component is clamped to 0..1 when set: -0.2 becomes 0, 1.5 becomes 1 and 0.4 stays.
        for (int i = 0; i < 4; ++i)
            g_ff->fogColour[i] = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
        return;
    }
    // Every parameter but the colour is a single number, so only the first value is read.
    FfFogf(name, values[0]);
}

// --- The current colour -----------------------------------------------------------------------

void FfColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    FfColor4ub(red, green, blue, 255);
}

void FfColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
    // Maps 0..255 to 0..1: 255 gives 1.0 and 51 gives 0.2. FfColor3ub passes alpha 255 and so is
    // opaque.
    if (g_ff)
        CopyColour(g_ff->colour, red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

void FfColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    // Kept as given; GL clamps colours when it draws.
    if (g_ff)
        CopyColour(g_ff->colour, red, green, blue, alpha);
}

// --- Frame buffer calls -----------------------------------------------------------------------

void FfViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!g_ff)
        return;
    // Same order as the query returns, x, y, width, height, so KeptInteger can copy the box whole.
    const GLint box[4] = {x, y, width, height};
    std::memcpy(g_ff->viewport, box, sizeof box);
    g_gles.viewport(x, y, width, height);
}

void FfScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!g_ff)
        return;
    const GLint box[4] = {x, y, width, height};
    std::memcpy(g_ff->scissorBox, box, sizeof box);
    g_gles.scissor(x, y, width, height);
}

void FfClear(GLbitfield mask)
{
    // Other bits are dropped because GLES answers an unknown bit with GL_INVALID_VALUE and then
    // clears nothing.
    if (g_ff)
        g_gles.clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void FfClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (!g_ff)
        return;
    CopyColour(g_ff->clearColour, red, green, blue, alpha);
    g_gles.clearColor(red, green, blue, alpha);
}

void FfClearDepth(double depth)
{
    if (!g_ff)
        return;
    // Clamped before narrowing to the float that GLES takes, so 2.0 is kept and sent as 1. Queries
    // then agree with what GLES was given.
    g_ff->clearDepth = static_cast<float>(depth < 0 ? 0 : depth > 1 ? 1 : depth);
    g_gles.clearDepthf(g_ff->clearDepth);
}

void FfFinish()
{
    if (g_ff)
        g_gles.finish();
}

// --- Queries ----------------------------------------------------------------------------------

void FfGetIntegerv(GLenum name, GLint* values)
{
    if (!g_ff || !values)
        return;
    if (KeptInteger(name, values))
        return;
    // Sixteen floats, since KeptFloat may write a whole matrix.
    GLfloat kept[16];
    if (KeptFloat(name, kept)) {
        values[0] = static_cast<GLint>(kept[0]);
        return;
    }
    g_gles.getIntegerv(name, values);
}

void FfGetFloatv(GLenum name, GLfloat* values)
{
    if (!g_ff || !values)
        return;
    if (KeptFloat(name, values))
        return;
    GLint kept[4];
    if (KeptInteger(name, kept)) {
        // KeptInteger does not tell how many values it wrote, and converting all four would read
        // unset integers and write past a caller's single float. A new multi-value name there
        // needs its count here.
        const int count = name == GL_VIEWPORT || name == GL_SCISSOR_BOX ? 4 : name == kGlPolygonMode ? 2 : 1;
        for (int i = 0; i < count; ++i)
            values[i] = static_cast<GLfloat>(kept[i]);
        return;
    }
    g_gles.getFloatv(name, values);
}
