// The GL call log: replacements for the entry points the scene tests watch, each
// logging its arguments and forwarding to the next definition (the real GL).
#include "gl_recorder.h"

#include <GL/gl.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

bool g_recording = false;
std::vector<GlCall> g_calls;

void Log(const char* name, std::vector<double> args)
{
    if (g_recording)
        g_calls.push_back(GlCall{name, std::move(args)});
}

// The real entry point behind ours, looked up once.
template <typename Function>
Function Next(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        std::abort();
    return reinterpret_cast<Function>(symbol);
}

} // namespace

#define FORWARD(name, type, ...)                        \
    static const auto real = Next<type>(#name);        \
    real(__VA_ARGS__)

extern "C" {

void GLAPIENTRY glCallList(GLuint list)
{
    Log("glCallList", {double(list)});
    FORWARD(glCallList, void (*)(GLuint), list);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    Log("glBindTexture", {double(target), double(texture)});
    FORWARD(glBindTexture, void (*)(GLenum, GLuint), target, texture);
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Log("glTranslatef", {x, y, z});
    FORWARD(glTranslatef, void (*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    Log("glRotatef", {angle, x, y, z});
    FORWARD(glRotatef, void (*)(GLfloat, GLfloat, GLfloat, GLfloat), angle, x, y, z);
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    Log("glScalef", {x, y, z});
    FORWARD(glScalef, void (*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    Log("glColor3ub", {double(red), double(green), double(blue)});
    FORWARD(glColor3ub, void (*)(GLubyte, GLubyte, GLubyte), red, green, blue);
}

void GLAPIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
    Log("glColor4ub", {double(red), double(green), double(blue), double(alpha)});
    FORWARD(glColor4ub, void (*)(GLubyte, GLubyte, GLubyte, GLubyte), red, green, blue, alpha);
}

void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Log("glColor4f", {red, green, blue, alpha});
    FORWARD(glColor4f, void (*)(GLfloat, GLfloat, GLfloat, GLfloat), red, green, blue, alpha);
}

void GLAPIENTRY glFogf(GLenum name, GLfloat value)
{
    Log("glFogf", {double(name), value});
    FORWARD(glFogf, void (*)(GLenum, GLfloat), name, value);
}

void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    Log("glBlendFunc", {double(source), double(destination)});
    FORWARD(glBlendFunc, void (*)(GLenum, GLenum), source, destination);
}

void GLAPIENTRY glBegin(GLenum mode)
{
    Log("glBegin", {double(mode)});
    FORWARD(glBegin, void (*)(GLenum), mode);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Log("glVertex3f", {x, y, z});
    FORWARD(glVertex3f, void (*)(GLfloat, GLfloat, GLfloat), x, y, z);
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    Log("glClear", {double(mask)});
    FORWARD(glClear, void (*)(GLbitfield), mask);
}

} // extern "C"

void StartGlRecording()
{
    g_calls.clear();
    g_recording = true;
}

void StopGlRecording()
{
    g_recording = false;
}

const std::vector<GlCall>& RecordedGlCalls()
{
    return g_calls;
}

void ClearGlRecording()
{
    g_calls.clear();
}

std::vector<GlCall> CallsNamed(const std::vector<GlCall>& calls, const std::string& name)
{
    std::vector<GlCall> named;
    for (const GlCall& call : calls) {
        if (call.name == name)
            named.push_back(call);
    }
    return named;
}

size_t CountCalls(const std::vector<GlCall>& calls, const std::string& name, double firstArg)
{
    size_t count = 0;
    for (const GlCall& call : calls) {
        if (call.name == name && !call.args.empty() && call.args[0] == firstArg)
            ++count;
    }
    return count;
}
