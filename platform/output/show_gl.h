// The GL the show is written against: the system's GL 1.1 and GLU, with the calls in
// pixel units (viewport, scissor, line width, point size) taken by the platform layer,
// which owns the frame the show is drawn into and scales them from the show's 640x480
// frame to it (show_output.h), and its drawing calls taken too, so that frames run
// unseen draw nothing (SkipShowDrawing). The show's code calls them by their GL names.
#pragma once

#include "win32.h"

#include <GL/gl.h>
#include <GL/glu.h>

void ShowViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void ShowScissor(GLint x, GLint y, GLsizei width, GLsizei height);
// The box (x, y, width, height) of the 640x480 frame, set on the output.
void ShowLineWidth(GLfloat width);
void ShowPointSize(GLfloat size);
// The width or size in the frame's pixels, set in the output's.

void ShowBegin(GLenum mode);
void ShowEnd();
void ShowVertex3f(GLfloat x, GLfloat y, GLfloat z);
void ShowCallList(GLuint list);
void ShowClear(GLbitfield mask);
// The GL calls, or nothing while drawing is skipped (a list's lasting effect kept).

#define glViewport ShowViewport
#define glScissor ShowScissor
#define glLineWidth ShowLineWidth
#define glPointSize ShowPointSize
#define glBegin ShowBegin
#define glEnd ShowEnd
#define glVertex3f ShowVertex3f
#define glCallList ShowCallList
#define glClear ShowClear
