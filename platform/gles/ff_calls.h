// The layer's GL 1.1 and GLU calls under their own names: FfX is glX (gluPerspective is
// FfPerspective), with the same arguments and meaning.
#pragma once

// Has to stand before the include: at 0 it makes gl3.h give its types and constants but no gl
// prototypes, so code using this header cannot call GLES by a plain gl name and pass the layer by.
// Without it the header declares them.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

void FfEnable(GLenum cap);
void FfDisable(GLenum cap);
GLboolean FfIsEnabled(GLenum cap);
void FfEnableClientState(GLenum array);
void FfDisableClientState(GLenum array);
// The array is client memory that is read when FfDrawElements runs, so it must still be there
// then. A stride of 0 means packed: size 3 steps 12 bytes a corner.
void FfVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void FfTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
// Copies the corners it needs during the call, so the arrays and indices may change once it
// returns. Null indices draw nothing.
void FfDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void FfBindTexture(GLenum target, GLuint texture);
void FfGenTextures(GLsizei count, GLuint* textures);
// A texture whose minification filter needs mipmaps, as GL's default does, is drawn as if
// texturing were off; set GL_LINEAR or GL_NEAREST to see it.
void FfTexParameteri(GLenum target, GLenum name, GLint value);
void FfTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels);
void FfPixelStorei(GLenum name, GLint value);
// Rows in pixels are padded to the pack alignment, so the buffer must allow for it: three RGB
// pixels take 12 bytes a row at alignment 4, not 9.
void FfReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels);
void FfViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void FfScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void FfClear(GLbitfield mask);
void FfClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void FfClearDepth(double depth);
void FfDepthFunc(GLenum func);
void FfShadeModel(GLenum mode);
void FfCullFace(GLenum mode);
void FfPolygonMode(GLenum face, GLenum mode);
void FfBlendFunc(GLenum source, GLenum destination);
void FfLineWidth(GLfloat width);
void FfPointSize(GLfloat size);
void FfHint(GLenum target, GLenum mode);
void FfFogf(GLenum name, GLfloat value);
void FfFogi(GLenum name, GLint value);
void FfFogfv(GLenum name, const GLfloat* values);
void FfMatrixMode(GLenum mode);
void FfLoadIdentity();
void FfTranslatef(GLfloat x, GLfloat y, GLfloat z);
void FfRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void FfScalef(GLfloat x, GLfloat y, GLfloat z);
void FfColor3ub(GLubyte red, GLubyte green, GLubyte blue);
void FfColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha);
void FfColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
// A mode the layer cannot draw sets GL_INVALID_ENUM and starts nothing, so the vertices after it
// are ignored and the matching FfEnd finds nothing open.
void FfBegin(GLenum mode);
void FfEnd();
// Applies to the vertices that follow, so it comes before the FfVertex3f it belongs to.
void FfTexCoord2f(GLfloat s, GLfloat t);
void FfTexCoord2d(double s, double t);
void FfVertex3f(GLfloat x, GLfloat y, GLfloat z);
GLuint FfGenLists(GLsizei range);
// Only geometry is recorded. Matrix and texture calls made before FfEndList take effect at once
// and are not repeated by FfCallList.
void FfNewList(GLuint list, GLenum mode);
void FfEndList();
void FfCallList(GLuint list);
void FfPerspective(double fovy, double aspect, double zNear, double zFar);
void FfGetIntegerv(GLenum name, GLint* values);
void FfGetFloatv(GLenum name, GLfloat* values);
GLenum FfGetError();
void FfFinish();

// X(GL name, the layer's call), for every call above.
#define VQ_FF_CALLS(X) \
    X(glEnable, FfEnable) \
    X(glDisable, FfDisable) \
    X(glIsEnabled, FfIsEnabled) \
    X(glEnableClientState, FfEnableClientState) \
    X(glDisableClientState, FfDisableClientState) \
    X(glVertexPointer, FfVertexPointer) \
    X(glTexCoordPointer, FfTexCoordPointer) \
    X(glDrawElements, FfDrawElements) \
    X(glBindTexture, FfBindTexture) \
    X(glGenTextures, FfGenTextures) \
    X(glTexParameteri, FfTexParameteri) \
    X(glTexImage2D, FfTexImage2D) \
    X(glPixelStorei, FfPixelStorei) \
    X(glReadPixels, FfReadPixels) \
    X(glViewport, FfViewport) \
    X(glScissor, FfScissor) \
    X(glClear, FfClear) \
    X(glClearColor, FfClearColor) \
    X(glClearDepth, FfClearDepth) \
    X(glDepthFunc, FfDepthFunc) \
    X(glShadeModel, FfShadeModel) \
    X(glCullFace, FfCullFace) \
    X(glPolygonMode, FfPolygonMode) \
    X(glBlendFunc, FfBlendFunc) \
    X(glLineWidth, FfLineWidth) \
    X(glPointSize, FfPointSize) \
    X(glHint, FfHint) \
    X(glFogf, FfFogf) \
    X(glFogi, FfFogi) \
    X(glFogfv, FfFogfv) \
    X(glMatrixMode, FfMatrixMode) \
    X(glLoadIdentity, FfLoadIdentity) \
    X(glTranslatef, FfTranslatef) \
    X(glRotatef, FfRotatef) \
    X(glScalef, FfScalef) \
    X(glColor3ub, FfColor3ub) \
    X(glColor4ub, FfColor4ub) \
    X(glColor4f, FfColor4f) \
    X(glBegin, FfBegin) \
    X(glEnd, FfEnd) \
    X(glTexCoord2f, FfTexCoord2f) \
    X(glTexCoord2d, FfTexCoord2d) \
    X(glVertex3f, FfVertex3f) \
    X(glGenLists, FfGenLists) \
    X(glNewList, FfNewList) \
    X(glEndList, FfEndList) \
    X(glCallList, FfCallList) \
    X(gluPerspective, FfPerspective) \
    X(glGetIntegerv, FfGetIntegerv) \
    X(glGetFloatv, FfGetFloatv) \
    X(glGetError, FfGetError) \
    X(glFinish, FfFinish)
