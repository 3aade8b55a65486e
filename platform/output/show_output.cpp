// The scale rule, and the show's pixel-unit GL calls mapped onto the output.
#include "show_output.h"

#include "win32.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBandWidth = 640;
constexpr int kBandHeight = 280;
constexpr int kBandBottom = 100; // the band's lower edge in the show's frame

struct Box {
    bool set;
    GLint x, y;
    GLsizei width, height;
};

ShowOutput g_output = ShowOutputOfSize(kShowFrameWidth, kShowFrameHeight);
Box g_viewport;
Box g_scissor;
GLfloat g_lineWidth; // as the show set them, 0 while it has not
GLfloat g_pointSize;

int Scaled(double value)
{
    return static_cast<int>(std::lround(value * g_output.scale));
}

// A box of the show's frame on the output: the band's corner maps to the band's corner.
Box OnOutput(const Box& box)
{
    return Box{true, g_output.bandX + Scaled(box.x), g_output.bandY + Scaled(box.y - kBandBottom),
               Scaled(box.width), Scaled(box.height)};
}

void ApplyViewport()
{
    const Box out = OnOutput(g_viewport);
    glViewport(out.x, out.y, out.width, out.height);
}

void ApplyScissor()
{
    const Box out = OnOutput(g_scissor);
    glScissor(out.x, out.y, out.width, out.height);
}

} // namespace

ShowOutput ShowOutputOfSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    ShowOutput output;
    output.width = width;
    output.height = height;
    output.scale = std::min(static_cast<double>(width) / kBandWidth, static_cast<double>(height) / kBandHeight);
    output.bandWidth = std::max(1, static_cast<int>(std::lround(kBandWidth * output.scale)));
    output.bandHeight = std::max(1, static_cast<int>(std::lround(kBandHeight * output.scale)));
    output.bandX = (width - output.bandWidth) / 2;
    output.bandY = (height - output.bandHeight) / 2;
    return output;
}

ShowOutput CurrentShowOutput()
{
    return g_output;
}

void SetShowOutputSize(int width, int height)
{
    const ShowOutput output = ShowOutputOfSize(width, height);
    if (output.width == g_output.width && output.height == g_output.height)
        return;
    g_output = output;
    if (g_viewport.set)
        ApplyViewport();
    if (g_scissor.set)
        ApplyScissor();
    if (g_lineWidth > 0)
        glLineWidth(static_cast<GLfloat>(g_lineWidth * g_output.scale));
    if (g_pointSize > 0)
        glPointSize(static_cast<GLfloat>(g_pointSize * g_output.scale));
}

void ResetShowOutput()
{
    g_output = ShowOutputOfSize(kShowFrameWidth, kShowFrameHeight);
    g_viewport = Box{};
    g_scissor = Box{};
    g_lineWidth = 0;
    g_pointSize = 0;
}

void ShowViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    g_viewport = Box{true, x, y, width, height};
    ApplyViewport();
}

void ShowScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    g_scissor = Box{true, x, y, width, height};
    ApplyScissor();
}

void ShowLineWidth(GLfloat width)
{
    g_lineWidth = width;
    glLineWidth(static_cast<GLfloat>(width * g_output.scale));
}

void ShowPointSize(GLfloat size)
{
    g_pointSize = size;
    glPointSize(static_cast<GLfloat>(size * g_output.scale));
}
