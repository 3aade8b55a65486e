// The GL recorder: the show's GL and GLU entry points, each recorded, followed by the
// state model, and passed on to the real GL where there is one.
#include "gl_record.h"

#include "gl_record_model.h"

#include <GL/glu.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// True between GlRecordStart and GlRecordStop. When it is false, calls still reach the model and
// the real GL, so the modelled state stays current between recordings.
bool g_keeping;
// Counts only while g_keeping is set too; GlRecordStop leaves it as it was.
bool g_keepingDraws;
std::vector<GlCall> g_calls;
std::vector<GlDraw> g_draws;

// Takes the exact bits of a 4-byte or 8-byte value, so that 0.0 and -0.0 stay different and
// digests do not depend on rounding. For example, 1.0f gives 0x3F800000 in the low half of the
// result.
template <typename T>
uint64_t BitsOf(T value)
{
    if constexpr (sizeof(T) == 4) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    } else {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return bits;
    }
}

// Negative values are sign-extended to 64 bits: -1 becomes all ones. Readers must cast back to
// int64_t, as GlCall::Number and FormatGlArg do.
GlArg Int(int64_t value) { return GlArg{GlArgKind::Int, static_cast<uint64_t>(value)}; }
GlArg Uint(uint64_t value) { return GlArg{GlArgKind::Uint, value}; }
GlArg Enum(GLenum value) { return GlArg{GlArgKind::Enum, value}; }
GlArg Mask(GLbitfield value) { return GlArg{GlArgKind::Mask, value}; }
// A float's 32 bits sit in the low half of the word, and readers narrow to uint32_t before copying
// them back.
GlArg Float(float value) { return GlArg{GlArgKind::Float, BitsOf(value)}; }
GlArg Double(double value) { return GlArg{GlArgKind::Double, BitsOf(value)}; }
GlArg Digest(uint64_t value) { return GlArg{GlArgKind::Digest, value}; }

// Appends the call while keeping; returns its index (or the count when not kept).
size_t Record(const char* name, std::initializer_list<GlArg> args)
{
    if (!g_keeping)
        return g_calls.size();
    GlCall call;
    // Only the pointer is kept, so the name must outlive the recording. The entry points pass
    // string literals.
    call.name = name;
    call.argCount = static_cast<uint8_t>(args.size());
    // The arguments go into an array of fixed size without a check here, so a new entry point must
    // not pass more than it holds. The longest list in use is the nine of glTexImage2D.
    std::copy(args.begin(), args.end(), call.args);
    g_calls.push_back(call);
    return g_calls.size() - 1;
}

// Notes a draw together with the modelled state, transform and modelview matrix in force at that
// moment. Callers must therefore call it before the model takes in anything the draw itself
// changes. `callIndex` ties the draw to its entry in g_calls.
void RecordDraw(size_t callIndex, const char* what, GLenum mode, GLuint list,
                std::vector<GlVertex> vertices = {})
{
    if (!g_keeping || !g_keepingDraws)
        return;
    GlDraw draw;
    draw.call = callIndex;
    draw.what = what;
    draw.mode = mode;
    draw.list = list;
    draw.state = ModelState();
    draw.transform = ModelTransform();
    std::memcpy(draw.modelview, ModelMatrix(GL_MODELVIEW), sizeof draw.modelview);
    draw.vertices = std::move(vertices);
    g_draws.push_back(std::move(draw));
}

// The start value and prime of 64-bit FNV-1a. Changing either one changes each digest, including
// any that were stored for comparison.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Fnv(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kFnvPrime;
    return hash;
}

// Feeds the word in low byte first by shifting, so the digest is the same whatever the machine's
// byte order.
uint64_t FnvWord(uint64_t hash, uint64_t word)
{
    for (int i = 0; i < 8; ++i)
        hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * kFnvPrime;
    return hash;
}

uint64_t DigestBytes(const void* data, size_t size)
{
    // Null data gives 0, while data of zero length gives kFnvOffset, so a texture allocated
    // without pixels differs in the record from one with pixels.
    return data ? Fnv(kFnvOffset, data, size) : 0;
}

size_t TypeSize(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    // Types other than the two above count as 4 bytes, which fits GL_UNSIGNED_INT and GL_FLOAT.
    default: return 4;
    }
}

size_t ComponentsOf(GLenum format)
{
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    // Formats not listed count as one component per pixel, which fits GL_LUMINANCE and GL_ALPHA.
    default: return 1;
    }
}

// Bytes glTexImage2D reads from its pixels under the unpack alignment in force.
size_t ImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t alignment = static_cast<size_t>(ModelUnpackAlignment());
    const size_t row = static_cast<size_t>(width) * ComponentsOf(format) * TypeSize(type);
    // Rows start at multiples of the alignment, so the row length is rounded up. An RGB image 3
    // pixels wide in bytes has rows of 9 bytes and, at alignment 4, a stride of 12.
    const size_t stride = (row + alignment - 1) / alignment * alignment;
    // The last row counts without its padding, since GL reads none after it. With two rows of the
    // example that is 12 + 9 = 21 bytes; hashing 24 could run past the caller's buffer.
    return stride * static_cast<size_t>(height - 1) + row;
}

uint32_t IndexAt(const GLvoid* indices, GLenum type, GLsizei i)
{
    if (type == GL_UNSIGNED_BYTE)
        return static_cast<const GLubyte*>(indices)[i];
    if (type == GL_UNSIGNED_SHORT)
        return static_cast<const GLushort*>(indices)[i];
    // Any type other than the two above is read as a 32-bit index.
    return static_cast<const GLuint*>(indices)[i];
}

// What glDrawElements reads: for each index in order, the texture coordinate and the
// vertex of the enabled arrays (float arrays only, as the show passes).
uint64_t DigestElements(GLsizei count, GLenum type, const GLvoid* indices)
{
    const ClientArrays& arrays = ModelClientArrays();
    uint64_t hash = kFnvOffset;
    // Null indices skip the loop and leave kFnvOffset as the digest.
    for (GLsizei i = 0; indices && i < count; ++i) {
        const uint32_t index = IndexAt(indices, type, i);
        if (arrays.texCoordOn && arrays.texCoords) {
            // A stride of 0 means tightly packed in GL, so the step is then the size of one
            // element: 8 bytes for two floats. The stride counts bytes, which is why the base
            // pointer is cast to bytes first.
            const size_t stride = arrays.texCoordStride ? arrays.texCoordStride : arrays.texCoordSize * 4u;
            hash = Fnv(hash, static_cast<const uint8_t*>(arrays.texCoords) + index * stride,
                       static_cast<size_t>(arrays.texCoordSize) * 4u);
        }
        if (arrays.vertexOn && arrays.vertices) {
            const size_t stride = arrays.vertexStride ? arrays.vertexStride : arrays.vertexSize * 4u;
            hash = Fnv(hash, static_cast<const uint8_t*>(arrays.vertices) + index * stride,
                       static_cast<size_t>(arrays.vertexSize) * 4u);
        }
    }
    return hash;
}

// The corners glDrawElements reads, index by index, from the enabled float arrays.
std::vector<GlVertex> ElementCorners(GLsizei count, GLenum type, const GLvoid* indices)
{
    const ClientArrays& arrays = ModelClientArrays();
    std::vector<GlVertex> corners;
    for (GLsizei i = 0; indices && i < count; ++i) {
        const uint32_t index = IndexAt(indices, type, i);
        // Starts from zeros, so coordinates that the arrays don't supply stay 0: two-component
        // vertices get z = 0.
        GlVertex corner = {};
        if (arrays.texCoordOn && arrays.texCoords) {
            const size_t stride = arrays.texCoordStride ? arrays.texCoordStride : arrays.texCoordSize * 4u;
            // One copy fills s and t together, so they must stay adjacent floats in GlVertex; the
            // copy into x, y and z below relies on the same. The limit drops components that the
            // corner has no room for.
            std::memcpy(&corner.s, static_cast<const uint8_t*>(arrays.texCoords) + index * stride,
                        std::min(arrays.texCoordSize, 2) * sizeof(float));
        }
        if (arrays.vertexOn && arrays.vertices) {
            const size_t stride = arrays.vertexStride ? arrays.vertexStride : arrays.vertexSize * 4u;
            std::memcpy(&corner.x, static_cast<const uint8_t*>(arrays.vertices) + index * stride,
                        std::min(arrays.vertexSize, 3) * sizeof(float));
        }
        corners.push_back(corner);
    }
    return corners;
}

// Filled by glVertex3f and handed over by glEnd.
std::vector<GlVertex> g_primitive; // corners of the glBegin in progress
GLenum g_primitiveMode;

} // namespace

// --- Formatting and digests -----------------------------------------------------------

double GlCall::Number(int index) const
{
    // An index outside the recorded arguments gives 0, the same as an argument whose value is 0.
    // Check argCount where the difference matters.
    if (index < 0 || index >= argCount)
        return 0;
    const GlArg& arg = args[index];
    switch (arg.kind) {
    case GlArgKind::Int: return static_cast<double>(static_cast<int64_t>(arg.bits));
    case GlArgKind::Uint:
    case GlArgKind::Enum:
    case GlArgKind::Mask: return static_cast<double>(arg.bits);
    case GlArgKind::Float: {
        float value;
        const uint32_t bits = static_cast<uint32_t>(arg.bits);
        std::memcpy(&value, &bits, 4);
        return value;
    }
    case GlArgKind::Double: {
        double value;
        std::memcpy(&value, &arg.bits, 8);
        return value;
    }
    // A digest is no quantity, so it reads as 0; its bits are in the argument itself.
    case GlArgKind::Digest: return 0;
    }
    return 0;
}

float GlCall::FloatArg(int index) const
{
    // Goes through double, which holds any float exactly, so a Float argument comes back
    // unchanged. Double arguments lose precision here.
    return static_cast<float>(Number(index));
}

std::string FormatGlArg(const GlArg& arg)
{
    // Large enough for the shortest form of a double, which takes at most 24 characters, so the
    // to_chars results below are used without an error check.
    char text[40];
    switch (arg.kind) {
    case GlArgKind::Int: return std::to_string(static_cast<int64_t>(arg.bits));
    case GlArgKind::Uint: return std::to_string(arg.bits);
    case GlArgKind::Enum: return GlEnumName(static_cast<GLenum>(arg.bits));
    case GlArgKind::Mask: return GlMaskName(static_cast<GLbitfield>(arg.bits));
    case GlArgKind::Float: {
        float value;
        const uint32_t bits = static_cast<uint32_t>(arg.bits);
        std::memcpy(&value, &bits, 4);
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // value, whatever the locale. It works on the float itself, so 0.1f prints as 0.1 and not
        // as the longer digits of its double.
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    }
    case GlArgKind::Double: {
        double value;
        std::memcpy(&value, &arg.bits, 8);
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    }
    case GlArgKind::Digest: {
        static const char hex[] = "0123456789abcdef";
        std::string digest = "#";
        // Writes 16 digits from the highest down and keeps leading zeros, so digests have equal
        // length.
        for (int shift = 60; shift >= 0; shift -= 4)
            digest += hex[(arg.bits >> shift) & 0xF];
        return digest;
    }
    }
    return "?";
}

std::string FormatGlCall(const GlCall& call)
{
    std::string text = call.name;
    text += '(';
    for (int i = 0; i < call.argCount; ++i) {
        if (i)
            text += ", ";
        text += FormatGlArg(call.args[i]);
    }
    text += ')';
    return text;
}

uint64_t DigestGlCalls(const GlCall* calls, size_t count, uint64_t seed)
{
    // A seed of 0 starts a new digest. Passing the result for one run of calls as the seed for the
    // next gives the digest of both runs together, so a long recording can be digested in pieces.
    uint64_t hash = seed ? seed : kFnvOffset;
    for (size_t i = 0; i < count; ++i) {
        const GlCall& call = calls[i];
        // The terminating zero is hashed too and marks where the name ends. The characters are
        // hashed, not the pointer, so the result is the same in each run.
        hash = Fnv(hash, call.name, std::strlen(call.name) + 1);
        for (int a = 0; a < call.argCount; ++a) {
            // The kind goes in ahead of the bits, so Int 1 and Uint 1 give different digests.
            hash = FnvWord(hash, static_cast<uint64_t>(call.args[a].kind));
            hash = FnvWord(hash, call.args[a].bits);
        }
    }
    return hash;
}

// --- Recording ------------------------------------------------------------------------------

void GlRecordReset()
{
    g_calls.clear();
    g_draws.clear();
    g_primitive.clear();
    ModelReset();
}

// Drops what was recorded before and leaves the model alone, so state set up earlier still shows
// in the draws of the new recording.
void GlRecordStart(bool withDraws)
{
    g_calls.clear();
    g_draws.clear();
    g_keeping = true;
    g_keepingDraws = withDraws;
}

// The calls and draws kept so far stay readable until the next start, take or reset.
void GlRecordStop()
{
    g_keeping = false;
}

bool GlRecording()
{
    return g_keeping;
}

// Refers to the live vector: further recorded calls append to it and can move its elements, so
// don't hold on to pointers into it.
const std::vector<GlCall>& GlRecordedCalls()
{
    return g_calls;
}

const std::vector<GlDraw>& GlRecordedDraws()
{
    return g_draws;
}

std::vector<GlCall> GlRecordTake()
{
    std::vector<GlCall> taken;
    // The swap hands over the storage without copying and leaves g_calls empty. Reserving the same
    // capacity then spares the next stretch of similar length the regrowth. Keeping stays on or
    // off as it was, so this can be called between frames.
    taken.swap(g_calls);
    g_calls.reserve(taken.capacity());
    // Draws refer to calls by index, and those indices mean nothing once the calls are gone.
    // GlRecordTakeFrame hands over both.
    g_draws.clear();
    return taken;
}

// Takes calls and draws together, so each draw's call index stays valid within the returned frame.
GlRecordedFrame GlRecordTakeFrame()
{
    GlRecordedFrame frame;
    frame.calls.swap(g_calls);
    frame.draws.swap(g_draws);
    g_calls.reserve(frame.calls.capacity());
    return frame;
}

// Puts an entry without arguments among the calls, seen neither by the model nor by the real GL.
// It counts in digests like a GL call, and the name must outlive the recording.
void GlRecordMark(const char* name)
{
    Record(name, {});
}

bool GlRecordForwarding()
{
    return RealGlPresent();
}

// A glCallList draw is recorded without vertices; this gives the corners that were collected when
// the list was compiled.
std::vector<GlPrimitive> GlListPrimitives(GLuint list)
{
    return ModelListPrimitives(list);
}

// Usable without a recording as well, since the entry points inform the model whether or not calls
// are kept.
const GlDrawState& GlCurrentState()
{
    return ModelState();
}

const float* GlCurrentMatrix(GLenum mode)
{
    return ModelMatrix(mode);
}

GLenum GlCurrentMatrixMode()
{
    return ModelMatrixMode();
}

// --- The entry points -------------------------------------------------------------------------

// Passes a call on to the real GL when there is one: the entry point is looked up once.
#define FORWARD(name, type, ...)                                             \
    do {                                                                     \
        static const auto real = reinterpret_cast<type>(RealGlEntry(#name)); \
        if (real)                                                            \
            real(__VA_ARGS__);                                               \
    } while (0)

// Leaves `result` untouched when there is no real entry point, so the caller must give it a value
// first.
#define FORWARD_RESULT(result, name, type, ...)                              \
    do {                                                                     \
        static const auto real = reinterpret_cast<type>(RealGlEntry(#name)); \
        if (real)                                                            \
            result = real(__VA_ARGS__);                                      \
    } while (0)

extern "C" {

// The usual order in the entry points is to record, tell the model, then forward. glGenTextures
// and glGenLists differ: they ask the real GL first, because the model must take over the names it
// returns.
void GLAPIENTRY glEnable(GLenum cap)
{
    Record("glEnable", {Enum(cap)});
    ModelEnable(cap, true);
    FORWARD(glEnable, void(GLAPIENTRY*)(GLenum), cap);
}

void GLAPIENTRY glDisable(GLenum cap)
{
    Record("glDisable", {Enum(cap)});
    ModelEnable(cap, false);
    FORWARD(glDisable, void(GLAPIENTRY*)(GLenum), cap);
}

void GLAPIENTRY glEnableClientState(GLenum array)
{
    Record("glEnableClientState", {Enum(array)});
    ModelClientState(array, true);
    FORWARD(glEnableClientState, void(GLAPIENTRY*)(GLenum), array);
}

void GLAPIENTRY glDisableClientState(GLenum array)
{
    Record("glDisableClientState", {Enum(array)});
    ModelClientState(array, false);
    FORWARD(glDisableClientState, void(GLAPIENTRY*)(GLenum), array);
}

void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    // The address is left out of the record, since it can differ from run to run. What the array
    // holds enters the record through the digest in glDrawElements.
    Record("glVertexPointer", {Int(size), Enum(type), Int(stride)});
    ModelVertexPointer(size, stride, pointer);
    FORWARD(glVertexPointer, void(GLAPIENTRY*)(GLint, GLenum, GLsizei, const GLvoid*), size, type,
            stride, pointer);
}

void GLAPIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    Record("glTexCoordPointer", {Int(size), Enum(type), Int(stride)});
    ModelTexCoordPointer(size, stride, pointer);
    FORWARD(glTexCoordPointer, void(GLAPIENTRY*)(GLint, GLenum, GLsizei, const GLvoid*), size,
            type, stride, pointer);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    // The first digest covers the indices alone and the second the data they select, so a
    // comparison shows which of the two changed.
    const uint64_t indexDigest = DigestBytes(indices, static_cast<size_t>(count) * TypeSize(type));
    const size_t index = Record("glDrawElements", {Enum(mode), Int(count), Enum(type),
                                                   Digest(indexDigest),
                                                   Digest(DigestElements(count, type, indices))});
    // While a list is being compiled, the corners go to that list and no draw is kept; the draw is
    // noted when glCallList runs it. Outside a list, the draw has no vertices of its own, only the
    // digests in its call.
    if (ModelCompiling())
        ModelListPrimitive(GlPrimitive{mode, ElementCorners(count, type, indices)});
    else
        RecordDraw(index, "glDrawElements", mode, 0);
    FORWARD(glDrawElements, void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const GLvoid*), mode, count,
            type, indices);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    Record("glBindTexture", {Enum(target), Uint(texture)});
    ModelBindTexture(texture);
    FORWARD(glBindTexture, void(GLAPIENTRY*)(GLenum, GLuint), target, texture);
}

void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures)
{
    Record("glGenTextures", {Int(n)});
    // With a real GL, its names are the ones in use and the model adopts them. Without one, the
    // model fills in the names, so the caller gets usable textures either way.
    if (RealGlPresent()) {
        FORWARD(glGenTextures, void(GLAPIENTRY*)(GLsizei, GLuint*), n, textures);
        ModelUseTextureNames(n, textures);
    } else {
        ModelGenTextures(n, textures);
    }
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
{
    Record("glTexParameteri", {Enum(target), Enum(name), Enum(static_cast<GLenum>(value))});
    FORWARD(glTexParameteri, void(GLAPIENTRY*)(GLenum, GLenum, GLint), target, name, value);
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels)
{
    // The byte count depends on the unpack alignment, which the model learns from glPixelStorei. A
    // call that bypassed the recorder would make this read the wrong amount.
    const uint64_t digest = DigestBytes(pixels, ImageBytes(width, height, format, type));
    Record("glTexImage2D", {Enum(target), Int(level), Enum(static_cast<GLenum>(internalFormat)),
                            Int(width), Int(height), Int(border), Enum(format), Enum(type),
                            Digest(digest)});
    ModelTexImage(width, height, internalFormat);
    FORWARD(glTexImage2D,
            void(GLAPIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                              const GLvoid*),
            target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY glPixelStorei(GLenum name, GLint value)
{
    Record("glPixelStorei", {Enum(name), Int(value)});
    ModelPixelStore(name, value);
    FORWARD(glPixelStorei, void(GLAPIENTRY*)(GLenum, GLint), name, value);
}

void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, GLvoid* pixels)
{
    Record("glReadPixels", {Int(x), Int(y), Int(width), Int(height), Enum(format), Enum(type)});
    if (RealGlPresent()) {
        FORWARD(glReadPixels, void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*),
                x, y, width, height, format, type, pixels);
    } else if (pixels && width > 0 && height > 0) {
        // Nothing is drawn without a real GL: the frame reads as black.
        std::memset(pixels, 0, ModelPackedBytes(width, height, ComponentsOf(format) * TypeSize(type)));
    }
}

// Recorded and forwarded without telling the model, so a draw's state does not show it. The same
// holds for glScissor, the clear calls, glDepthFunc, glPointSize and glHint.
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glViewport", {Int(x), Int(y), Int(width), Int(height)});
    FORWARD(glViewport, void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei), x, y, width, height);
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glScissor", {Int(x), Int(y), Int(width), Int(height)});
    FORWARD(glScissor, void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei), x, y, width, height);
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    Record("glClear", {Mask(mask)});
    FORWARD(glClear, void(GLAPIENTRY*)(GLbitfield), mask);
}

void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    Record("glClearColor", {Float(red), Float(green), Float(blue), Float(alpha)});
    FORWARD(glClearColor, void(GLAPIENTRY*)(GLclampf, GLclampf, GLclampf, GLclampf), red, green,
            blue, alpha);
}

void GLAPIENTRY glClearDepth(GLclampd depth)
{
    Record("glClearDepth", {Double(depth)});
    FORWARD(glClearDepth, void(GLAPIENTRY*)(GLclampd), depth);
}

void GLAPIENTRY glDepthFunc(GLenum func)
{
    Record("glDepthFunc", {Enum(func)});
    FORWARD(glDepthFunc, void(GLAPIENTRY*)(GLenum), func);
}

void GLAPIENTRY glShadeModel(GLenum mode)
{
    Record("glShadeModel", {Enum(mode)});
    ModelShadeModel(mode);
    FORWARD(glShadeModel, void(GLAPIENTRY*)(GLenum), mode);
}

void GLAPIENTRY glCullFace(GLenum mode)
{
    Record("glCullFace", {Enum(mode)});
    ModelCullFace(mode);
    FORWARD(glCullFace, void(GLAPIENTRY*)(GLenum), mode);
}

void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode)
{
    Record("glPolygonMode", {Enum(face), Enum(mode)});
    ModelPolygonMode(face, mode);
    FORWARD(glPolygonMode, void(GLAPIENTRY*)(GLenum, GLenum), face, mode);
}

void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    Record("glBlendFunc", {Enum(source), Enum(destination)});
    ModelBlendFunc(source, destination);
    FORWARD(glBlendFunc, void(GLAPIENTRY*)(GLenum, GLenum), source, destination);
}

void GLAPIENTRY glLineWidth(GLfloat width)
{
    Record("glLineWidth", {Float(width)});
    ModelLineWidth(width);
    FORWARD(glLineWidth, void(GLAPIENTRY*)(GLfloat), width);
}

void GLAPIENTRY glPointSize(GLfloat size)
{
    Record("glPointSize", {Float(size)});
    FORWARD(glPointSize, void(GLAPIENTRY*)(GLfloat), size);
}

void GLAPIENTRY glHint(GLenum target, GLenum mode)
{
    Record("glHint", {Enum(target), Enum(mode)});
    FORWARD(glHint, void(GLAPIENTRY*)(GLenum, GLenum), target, mode);
}

void GLAPIENTRY glFogf(GLenum name, GLfloat value)
{
    Record("glFogf", {Enum(name), Float(value)});
    ModelFog(name, &value, 1);
    FORWARD(glFogf, void(GLAPIENTRY*)(GLenum, GLfloat), name, value);
}

void GLAPIENTRY glFogi(GLenum name, GLint value)
{
    // The fog mode is an enum passed as an integer, so it is recorded as one and prints by name.
    Record("glFogi", {Enum(name), name == GL_FOG_MODE ? Enum(static_cast<GLenum>(value)) : Int(value)});
    // The model takes fog values as floats. Enum values such as GL_LINEAR (9729) are small enough
    // for a float to hold exactly.
    const float asFloat = static_cast<float>(value);
    ModelFog(name, &asFloat, 1);
    FORWARD(glFogi, void(GLAPIENTRY*)(GLenum, GLint), name, value);
}

void GLAPIENTRY glFogfv(GLenum name, const GLfloat* values)
{
    // Only GL_FOG_COLOR points to four floats. For other names a single value is read, since the
    // caller may have passed the address of just one.
    const int count = name == GL_FOG_COLOR ? 4 : 1;
    if (count == 4)
        Record("glFogfv", {Enum(name), Float(values[0]), Float(values[1]), Float(values[2]),
                           Float(values[3])});
    else
        Record("glFogfv", {Enum(name), Float(values[0])});
    ModelFog(name, values, count);
    FORWARD(glFogfv, void(GLAPIENTRY*)(GLenum, const GLfloat*), name, values);
}

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    Record("glMatrixMode", {Enum(mode)});
    ModelMatrixModeSet(mode);
    FORWARD(glMatrixMode, void(GLAPIENTRY*)(GLenum), mode);
}

void GLAPIENTRY glLoadIdentity()
{
    Record("glLoadIdentity", {});
    ModelLoadIdentity();
    FORWARD(glLoadIdentity, void(GLAPIENTRY*)());
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    const size_t index = Record("glTranslatef", {Float(x), Float(y), Float(z)});
    // Record returns an index past the end when calls are not kept, so the model gets null then.
    // The pointer leads into g_calls and can dangle as soon as another call is recorded. glRotatef
    // and glScalef follow the same rule.
    ModelTranslate(x, y, z, g_keeping ? &g_calls[index] : nullptr);
    FORWARD(glTranslatef, void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    const size_t index = Record("glRotatef", {Float(angle), Float(x), Float(y), Float(z)});
    ModelRotate(angle, x, y, z, g_keeping ? &g_calls[index] : nullptr);
    FORWARD(glRotatef, void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat), angle, x, y, z);
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    const size_t index = Record("glScalef", {Float(x), Float(y), Float(z)});
    ModelScale(x, y, z, g_keeping ? &g_calls[index] : nullptr);
    FORWARD(glScalef, void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    Record("glColor3ub", {Uint(red), Uint(green), Uint(blue)});
    // Bytes map to the range 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. Alpha is 1, as GL sets
    // it for colours of three components.
    ModelColour(GlColour{red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f});
    FORWARD(glColor3ub, void(GLAPIENTRY*)(GLubyte, GLubyte, GLubyte), red, green, blue);
}

void GLAPIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
    Record("glColor4ub", {Uint(red), Uint(green), Uint(blue), Uint(alpha)});
    ModelColour(GlColour{red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f});
    FORWARD(glColor4ub, void(GLAPIENTRY*)(GLubyte, GLubyte, GLubyte, GLubyte), red, green, blue,
            alpha);
}

void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Record("glColor4f", {Float(red), Float(green), Float(blue), Float(alpha)});
    ModelColour(GlColour{red, green, blue, alpha});
    FORWARD(glColor4f, void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat), red, green, blue,
            alpha);
}

void GLAPIENTRY glBegin(GLenum mode)
{
    Record("glBegin", {Enum(mode)});
    g_primitive.clear();
    // glEnd has no mode argument, so the mode is remembered for it here.
    g_primitiveMode = mode;
    FORWARD(glBegin, void(GLAPIENTRY*)(GLenum), mode);
}

void GLAPIENTRY glEnd()
{
    const size_t index = Record("glEnd", {});
    if (ModelCompiling())
        ModelListPrimitive(GlPrimitive{g_primitiveMode, std::move(g_primitive)});
    else
        RecordDraw(index, "glEnd", g_primitiveMode, 0, std::move(g_primitive));
    // A vector that was moved from has no promised content, so it is cleared before it is used
    // again.
    g_primitive.clear();
    FORWARD(glEnd, void(GLAPIENTRY*)());
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    Record("glTexCoord2f", {Float(s), Float(t)});
    ModelTexCoord(s, t);
    FORWARD(glTexCoord2f, void(GLAPIENTRY*)(GLfloat, GLfloat), s, t);
}

void GLAPIENTRY glTexCoord2d(GLdouble s, GLdouble t)
{
    Record("glTexCoord2d", {Double(s), Double(t)});
    // The model works in floats, while the record above keeps the full doubles.
    ModelTexCoord(static_cast<float>(s), static_cast<float>(t));
    FORWARD(glTexCoord2d, void(GLAPIENTRY*)(GLdouble, GLdouble), s, t);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glVertex3f", {Float(x), Float(y), Float(z)});
    // Corners of a list are collected even when nothing is being kept, so that a list built before
    // GlRecordStart still has its primitives. They use the texture coordinate of the list, not the
    // current one.
    if (ModelCompiling()) {
        const float* texCoord = ModelListTexCoord();
        g_primitive.push_back(GlVertex{texCoord[0], texCoord[1], x, y, z});
    } else if (g_keeping && g_keepingDraws) {
        const float* texCoord = ModelTexCoordNow();
        g_primitive.push_back(GlVertex{texCoord[0], texCoord[1], x, y, z});
    }
    FORWARD(glVertex3f, void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

GLuint GLAPIENTRY glGenLists(GLsizei range)
{
    Record("glGenLists", {Int(range)});
    // Stays 0 if the entry point can't be found; 0 is also how GL reports that no lists were made.
    GLuint first = 0;
    if (RealGlPresent()) {
        FORWARD_RESULT(first, glGenLists, GLuint(GLAPIENTRY*)(GLsizei), range);
        ModelUseLists(first, range);
    } else {
        first = ModelGenLists(range);
    }
    return first;
}

void GLAPIENTRY glNewList(GLuint list, GLenum mode)
{
    Record("glNewList", {Uint(list), Enum(mode)});
    ModelNewList(list, mode);
    FORWARD(glNewList, void(GLAPIENTRY*)(GLuint, GLenum), list, mode);
}

void GLAPIENTRY glEndList()
{
    Record("glEndList", {});
    ModelEndList();
    FORWARD(glEndList, void(GLAPIENTRY*)());
}

void GLAPIENTRY glCallList(GLuint list)
{
    const size_t index = Record("glCallList", {Uint(list)});
    // Noted before the model runs the list, so the draw shows the state in which the list was
    // entered and not what it leaves behind. The mode of 0 has the same value as GL_POINTS, so
    // tell these draws by `what` or `list`.
    RecordDraw(index, "glCallList", 0, list);
    ModelCallList(list);
    FORWARD(glCallList, void(GLAPIENTRY*)(GLuint), list);
}

void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    Record("gluPerspective", {Double(fovy), Double(aspect), Double(zNear), Double(zFar)});
    ModelPerspective(fovy, aspect, zNear, zFar);
    // A GLU function, but looked up by name through RealGlEntry just like the GL ones.
    FORWARD(gluPerspective, void(GLAPIENTRY*)(GLdouble, GLdouble, GLdouble, GLdouble), fovy,
            aspect, zNear, zFar);
}

} // extern "C"
