// The wrapped GL calls: each records its name and arguments, then calls GL itself.
#include "gl_trace.h"

#include <GL/glu.h>

namespace {

// Gates recording only: the wrappers below call the real GL function whether it is set or not.
bool g_tracing;
std::vector<TracedCall> g_calls;

// Callers pass just the arguments they have; the defaults leave the rest at 0, and the empty
// braces zero both matrices.
void Record(const char* name, double a = 0, double b = 0, double c = 0, double d = 0)
{
    if (g_tracing)
        g_calls.push_back(TracedCall{name, {a, b, c, d}, {}, {}});
}

// A drawing call, with the matrices it will draw with.
void RecordDraw(const char* name, double argument)
{
    // Without this return, back() below would run on an empty list or overwrite the matrices of
    // the last recorded call.
    if (!g_tracing)
        return;
    Record(name, argument);
    // Both matrices are read before the wrapper makes the real call, because GL does not allow
    // glGetFloatv between glBegin and glEnd.
    glGetFloatv(GL_MODELVIEW_MATRIX, g_calls.back().modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, g_calls.back().projection);
}

} // namespace

void GlTraceStart()
{
    g_calls.clear();
    g_tracing = true;
}

void GlTraceStop()
{
    g_tracing = false;
}

// Goes through Record, so a mark made while tracing is off is dropped.
void GlTraceMark(const char* name)
{
    Record(name);
}

// Refers to the live list: later traced calls extend it and the next GlTraceStart empties it, so
// copy whatever must outlast that.
const std::vector<TracedCall>& GlTraceCalls()
{
    return g_calls;
}

std::vector<std::vector<TracedCall>> GlTraceFrames()
{
    // Starting with one empty frame keeps back() valid and makes n marks give n + 1 entries:
    // glClear, present, glClear yields two frames of one call each. The marks themselves are not
    // copied.
    std::vector<std::vector<TracedCall>> frames(1);
    for (const TracedCall& call : g_calls) {
        if (call.name == "present")
            frames.emplace_back();
        else
            frames.back().push_back(call);
    }
    return frames;
}

// Elements 12 to 14 hold the translation: a matrix that only moves by (3, 4, 5) takes (1, 0, 0) to
// (4, 4, 5).
Point3 Transform(const float* m, double x, double y, double z)
{
    return Point3{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                  m[2] * x + m[6] * y + m[10] * z + m[14]};
}

std::vector<TracedCall> CallsNamed(const std::vector<TracedCall>& calls, const std::string& name)
{
    std::vector<TracedCall> named;
    for (const TracedCall& call : calls) {
        if (call.name == name)
            named.push_back(call);
    }
    return named;
}

extern "C" {

// With --wrap, the linker sends outside calls of glClear to __wrap_glClear and resolves
// __real_glClear to GL's own function. Each pair needs its own --wrap option, and C linkage so
// that the names match exactly.
void __real_glClear(GLbitfield mask);
void __real_glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void __real_glScalef(GLfloat x, GLfloat y, GLfloat z);
void __real_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void __real_glColor3ub(GLubyte r, GLubyte g, GLubyte b);
void __real_glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glBindTexture(GLenum target, GLuint texture);
void __real_glCallList(GLuint list);
void __real_glPolygonMode(GLenum face, GLenum mode);
void __real_glFogf(GLenum name, GLfloat value);
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glBlendFunc(GLenum source, GLenum destination);
void __real_glBegin(GLenum mode);
void __real_glLoadIdentity();
void __real_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

void __wrap_glClear(GLbitfield mask)
{
    Record("glClear", mask);
    __real_glClear(mask);
}

void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glTranslatef", x, y, z);
    __real_glTranslatef(x, y, z);
}

void __wrap_glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glScalef", x, y, z);
    __real_glScalef(x, y, z);
}

void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    Record("glRotatef", angle, x, y, z);
    __real_glRotatef(angle, x, y, z);
}

void __wrap_glColor3ub(GLubyte r, GLubyte g, GLubyte b)
{
    Record("glColor3ub", r, g, b);
    __real_glColor3ub(r, g, b);
}

void __wrap_glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    Record("glColor4ub", r, g, b, a);
    __real_glColor4ub(r, g, b, a);
}

// Alpha lands in args[3], where ColourAlphaAfterBind reads it.
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    Record("glColor4f", r, g, b, a);
    __real_glColor4f(r, g, b, a);
}

// The texture must stay the second argument recorded, since FirstBind compares args[1].
void __wrap_glBindTexture(GLenum target, GLuint texture)
{
    Record("glBindTexture", target, texture);
    __real_glBindTexture(target, texture);
}

void __wrap_glCallList(GLuint list)
{
    RecordDraw("glCallList", list);
    __real_glCallList(list);
}

void __wrap_glPolygonMode(GLenum face, GLenum mode)
{
    Record("glPolygonMode", face, mode);
    __real_glPolygonMode(face, mode);
}

void __wrap_glFogf(GLenum name, GLfloat value)
{
    Record("glFogf", name, value);
    __real_glFogf(name, value);
}

void __wrap_glEnable(GLenum cap)
{
    Record("glEnable", cap);
    __real_glEnable(cap);
}

void __wrap_glDisable(GLenum cap)
{
    Record("glDisable", cap);
    __real_glDisable(cap);
}

void __wrap_glBlendFunc(GLenum source, GLenum destination)
{
    Record("glBlendFunc", source, destination);
    __real_glBlendFunc(source, destination);
}

void __wrap_glBegin(GLenum mode)
{
    RecordDraw("glBegin", mode);
    __real_glBegin(mode);
}

void __wrap_glLoadIdentity()
{
    Record("glLoadIdentity");
    __real_glLoadIdentity();
}

void __wrap_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    Record("gluPerspective", fovy, aspect, zNear, zFar);
    __real_gluPerspective(fovy, aspect, zNear, zFar);
}

} // extern "C"

namespace {

// Returns calls.size() when the texture is never bound. A double holds every 32-bit texture name
// exactly, so the comparison is sound.
size_t FirstBind(const std::vector<TracedCall>& calls, GLuint texture)
{
    size_t i = 0;
    while (i < calls.size() && !(calls[i].name == "glBindTexture" && calls[i].args[1] == texture))
        ++i;
    return i;
}

} // namespace

std::vector<TracedCall> CallsAfterBind(const std::vector<TracedCall>& calls, GLuint texture,
                                   const std::string& name, size_t count)
{
    std::vector<TracedCall> found;
    size_t i = FirstBind(calls, texture);
    // Stepping first skips the bind itself; with no bind, i is already past the end and the loop
    // does not run. Later binds of other textures do not stop the search.
    for (++i; i < calls.size() && found.size() < count; ++i) {
        if (calls[i].name == name)
            found.push_back(calls[i]);
    }
    return found;
}

double ColourAlphaAfterBind(const std::vector<TracedCall>& calls, GLuint texture)
{
    size_t i = FirstBind(calls, texture);
    // Here the next bind ends the search, even one of the same texture, so a colour set for a
    // later object is not picked up.
    for (++i; i < calls.size() && calls[i].name != "glBindTexture"; ++i) {
        if (calls[i].name == "glColor4f")
            return calls[i].args[3];
    }
    return -1.0;
}
