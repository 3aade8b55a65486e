// A record of the GL calls the scenes make, for the few tests where the exact values
// handed to GL show a fault better than pixels do. The calls are intercepted at link
// time (the linker's --wrap), so the show code runs unchanged.
#pragma once

#include "win32.h"

#include <GL/gl.h>

#include <cstddef>
#include <string>
#include <vector>

struct TracedCall {
    std::string name;      // "glTranslatef", "present", ...
    double args[4];        // the arguments in order, as doubles; unused ones 0
    float modelview[16];   // for glBegin and glCallList: the matrices they draw with,
    float projection[16];  // column by column as GL keeps them; otherwise zero
};

struct Point3 {
    double x, y, z;
};

Point3 Transform(const float* matrix, double x, double y, double z);
// The point (x, y, z, 1) times a GL column-major matrix (no division by w).

void GlTraceStart();
// Forgets what was recorded and records every traced call from now on.
void GlTraceStop();
// Stops recording; what was recorded stays readable.
void GlTraceMark(const char* name);
// Appends a call of this name with no arguments (a frame boundary, say).
const std::vector<TracedCall>& GlTraceCalls();
// Everything recorded since GlTraceStart, in call order.
std::vector<std::vector<TracedCall>> GlTraceFrames();
// The record cut at every "present" mark: entry k holds the calls of frame k (the
// calls before its present), the last entry whatever came after the last present.
std::vector<TracedCall> CallsNamed(const std::vector<TracedCall>& calls, const std::string& name);
// The calls of that name, in order.
std::vector<TracedCall> CallsAfterBind(const std::vector<TracedCall>& calls, GLuint texture,
                                   const std::string& name, size_t count);
// The first count calls named name after the texture is first bound (fewer when there
// are fewer; none when it is not bound).
double ColourAlphaAfterBind(const std::vector<TracedCall>& calls, GLuint texture);
// The alpha of the first glColor4f after the texture is first bound; -1 when the texture
// is not bound or no glColor4f follows before the next bind.
