// The GL 1.1 and GLU names of the layer's calls, for a program whose GL is the layer.
#include "ff_calls.h"

#include <GL/gl.h>

extern "C" {

// Gives the layer's calls their GL and GLU names with C linkage, so a program written against GL
// links to the layer without changes. Each function hands its arguments on unchanged to the
// matching Ff call and returns that call's result, if any. No state or checks live here: the
// outcome depends on the context chosen with FfMakeCurrent, which has to happen before the
// program's first GL call. Signatures must agree with those in GL/gl.h, or the definitions clash
// with its declarations.
void GLAPIENTRY glEnable(GLenum cap)
{
    FfEnable(cap);
}

void GLAPIENTRY glDisable(GLenum cap)
{
    FfDisable(cap);
}

GLboolean GLAPIENTRY glIsEnabled(GLenum cap)
{
    return FfIsEnabled(cap);
}

void GLAPIENTRY glEnableClientState(GLenum array)
{
    FfEnableClientState(array);
}

void GLAPIENTRY glDisableClientState(GLenum array)
{
    FfDisableClientState(array);
}

// The address goes through as it is and the layer keeps it, so the array must outlive this call.
// Types other than GL_FLOAT are ignored with a message.
void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    FfVertexPointer(size, type, stride, pointer);
}

void GLAPIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    FfTexCoordPointer(size, type, stride, pointer);
}

// Takes its corners from the client arrays, so their pointers and enable switches have to be set
// beforehand.
void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    FfDrawElements(mode, count, type, indices);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    FfBindTexture(target, texture);
}

void GLAPIENTRY glGenTextures(GLsizei count, GLuint* textures)
{
    FfGenTextures(count, textures);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
{
    FfTexParameteri(target, name, value);
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    FfTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY glPixelStorei(GLenum name, GLint value)
{
    FfPixelStorei(name, value);
}

void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    FfReadPixels(x, y, width, height, format, type, pixels);
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    FfViewport(x, y, width, height);
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    FfScissor(x, y, width, height);
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    FfClear(mask);
}

void GLAPIENTRY glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    FfClearColor(red, green, blue, alpha);
}

// Takes a double as desktop GL does; the layer clamps it to 0..1 and narrows it for GLES, which
// has only a float version.
void GLAPIENTRY glClearDepth(double depth)
{
    FfClearDepth(depth);
}

void GLAPIENTRY glDepthFunc(GLenum func)
{
    FfDepthFunc(func);
}

void GLAPIENTRY glShadeModel(GLenum mode)
{
    FfShadeModel(mode);
}

void GLAPIENTRY glCullFace(GLenum mode)
{
    FfCullFace(mode);
}

// GLES 3 has no polygon mode, so the value stays in the layer, separately for front and back.
void GLAPIENTRY glPolygonMode(GLenum face, GLenum mode)
{
    FfPolygonMode(face, mode);
}

void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    FfBlendFunc(source, destination);
}

void GLAPIENTRY glLineWidth(GLfloat width)
{
    FfLineWidth(width);
}

void GLAPIENTRY glPointSize(GLfloat size)
{
    FfPointSize(size);
}

void GLAPIENTRY glHint(GLenum target, GLenum mode)
{
    FfHint(target, mode);
}

void GLAPIENTRY glFogf(GLenum name, GLfloat value)
{
    FfFogf(name, value);
}

// Reaches the same fog state as glFogf: the layer converts between integer and float, so either
// call can set the mode or a distance.
void GLAPIENTRY glFogi(GLenum name, GLint value)
{
    FfFogi(name, value);
}

void GLAPIENTRY glFogfv(GLenum name, const GLfloat* values)
{
    FfFogfv(name, values);
}

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    FfMatrixMode(mode);
}

void GLAPIENTRY glLoadIdentity()
{
    FfLoadIdentity();
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    FfTranslatef(x, y, z);
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    FfRotatef(angle, x, y, z);
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    FfScalef(x, y, z);
}

void GLAPIENTRY glColor3ub(GLubyte red, GLubyte green, GLubyte blue)
{
    FfColor3ub(red, green, blue);
}

void GLAPIENTRY glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
    FfColor4ub(red, green, blue, alpha);
}

void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    FfColor4f(red, green, blue, alpha);
}

void GLAPIENTRY glBegin(GLenum mode)
{
    FfBegin(mode);
}

void GLAPIENTRY glEnd()
{
    FfEnd();
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    FfTexCoord2f(s, t);
}

void GLAPIENTRY glTexCoord2d(double s, double t)
{
    FfTexCoord2d(s, t);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    FfVertex3f(x, y, z);
}

GLuint GLAPIENTRY glGenLists(GLsizei range)
{
    return FfGenLists(range);
}

void GLAPIENTRY glNewList(GLuint list, GLenum mode)
{
    FfNewList(list, mode);
}

void GLAPIENTRY glEndList()
{
    FfEndList();
}

void GLAPIENTRY glCallList(GLuint list)
{
    FfCallList(list);
}

// A GLU name, which GL/gl.h does not declare, so the compiler cannot check this signature against
// that header; it has to be kept right by hand.
void GLAPIENTRY gluPerspective(double fovy, double aspect, double zNear, double zFar)
{
    FfPerspective(fovy, aspect, zNear, zFar);
}

// The caller's buffer must fit the name: four integers for the viewport or scissor box, two for
// the polygon mode.
void GLAPIENTRY glGetIntegerv(GLenum name, GLint* values)
{
    FfGetIntegerv(name, values);
}

void GLAPIENTRY glGetFloatv(GLenum name, GLfloat* values)
{
    FfGetFloatv(name, values);
}

// Clears the error it returns, so a loop that reads until GL_NO_ERROR ends. With no context
// current it returns GL_NO_ERROR at once.
GLenum GLAPIENTRY glGetError()
{
    return FfGetError();
}

void GLAPIENTRY glFinish()
{
    FfFinish();
}

} // extern "C"
