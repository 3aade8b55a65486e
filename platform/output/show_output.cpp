// The scale rule, and the show's pixel-unit GL calls mapped onto the output.
#include "show_output.h"

#include "show_display.h"

#include "win32.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Fits the show's 640x280 band into an output of arbitrary size and translates the show's
// pixel-unit GL calls to match. Boxes, line width and point size are remembered in the show's own
// units, so a size change recomputes them from the originals and rounding never accumulates. A
// skip flag makes the drawing wrappers drop their calls, with noted list ends standing in for
// skipped display lists. The second half holds the chosen display and parses its size and sample
// count.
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

// What a list of vertices leaves behind once called.
struct ListEnd {
    GLuint list;
    bool setsTexCoord;
    GLfloat s, t;
};

bool g_skipDrawing;
std::vector<ListEnd> g_listEnds;

int Scaled(double value)
{
    return static_cast<int>(std::lround(value * g_output.scale));
}

// A box of the show's frame on the output: the band's corner maps to the band's corner.
Box OnOutput(const Box& box)
{
    // At 1920x1080 the scale is 3 and the band starts at y = 120, so the full 640x480 frame at (0,
    // 0) maps to y = 120 - 300 = -180 with height 1440; the parts above and below the band fall
    // partly off the output.
    return Box{true, g_output.bandX + Scaled(box.x), g_output.bandY + Scaled(box.y - kShowBandBottom),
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
    // The smaller ratio wins so the whole band fits: 1920x1080 gives min(3, 3.86) = 3.
    output.scale = std::min(static_cast<double>(width) / kShowBandWidth, static_cast<double>(height) / kShowBandHeight);
    // Tiny outputs would round a side to 0: at 1x1 the band's height is 0.44, raised here to 1.
    output.bandWidth = std::max(1, static_cast<int>(std::lround(kShowBandWidth * output.scale)));
    output.bandHeight = std::max(1, static_cast<int>(std::lround(kShowBandHeight * output.scale)));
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
    // Compared after clamping, so sizes 0 and 1 count as equal; an unchanged size makes no GL
    // calls.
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
    g_skipDrawing = false;
    g_listEnds.clear();
}

void SkipShowDrawing(bool skip)
{
    // Change this only outside a ShowBegin/ShowEnd pair, since each tests the flag separately and
    // a change between them would leave glBegin and glEnd unmatched.
    g_skipDrawing = skip;
}

void NoteListEnd(unsigned list, bool setsTexCoord, float s, float t)
{
    for (ListEnd& end : g_listEnds) {
        if (end.list == list) {
            // Replaced rather than appended: ShowCallList stops at the first match, so an older
            // entry for a reused list number would hide the new one.
            end = ListEnd{list, setsTexCoord, s, t};
            return;
        }
    }
    g_listEnds.push_back(ListEnd{list, setsTexCoord, s, t});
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

void ShowBegin(GLenum mode)
{
    if (!g_skipDrawing)
        glBegin(mode);
}

void ShowEnd()
{
    if (!g_skipDrawing)
        glEnd();
}

void ShowVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!g_skipDrawing)
        glVertex3f(x, y, z);
}

void ShowCallList(GLuint list)
{
    if (g_skipDrawing) {
        for (const ListEnd& end : g_listEnds) {
            if (end.list != list)
                continue;
            if (end.setsTexCoord)
                glTexCoord2f(end.s, end.t);
            // A noted list ends here even when it sets no texture coordinate; one without an entry
            // falls through to glCallList.
            return;
        }
    }
    glCallList(list);
}

void ShowClear(GLbitfield mask)
{
    if (!g_skipDrawing)
        glClear(mask);
}

// --- The live show's display -------------------------------------------------------------

namespace {

ShowDisplay g_display;

} // namespace

void SetShowDisplay(const ShowDisplay& display)
{
    g_display = display;
    if (g_display.samples < 1)
        g_display.samples = 1;
}

const ShowDisplay& CurrentShowDisplay()
{
    return g_display;
}

bool ShowDisplayIsDefault()
{
    // Multisampling alone makes the display non-default, and wglCreateContext then marks the
    // window as framed.
    return g_display.kind == ShowDisplayKind::SwitchedMode && g_display.samples == 1;
}

bool ParseOutputSize(const std::string& text, int* width, int* height)
{
    struct NamedSize {
        const char* name;
        int width, height;
    };
    static const NamedSize names[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"4k", 3840, 2160}};
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedSize& named : names) {
        if (lower == named.name) {
            *width = named.width;
            *height = named.height;
            return true;
        }
    }
    unsigned w = 0, h = 0;
    int length = 0;
    // The digit test refuses leading blanks and signs, which sscanf would accept. %n stores the
    // characters consumed without adding to the count of 2, so trailing text as in "1280x720p"
    // fails the length check. Six digits fail too, as %5u stops before the x.
    const bool read = !lower.empty() && std::isdigit(static_cast<unsigned char>(lower[0])) &&
                      std::sscanf(lower.c_str(), "%5ux%5u%n", &w, &h, &length) == 2 &&
                      length == static_cast<int>(lower.size());
    const auto fits = [](unsigned side) { return side >= kMinOutputSide && side <= kMaxOutputSide; };
    // The outputs stay untouched on failure.
    if (!read || !fits(w) || !fits(h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool ParseSampleCount(const std::string& text, int* samples)
{
    // Only these one-character strings pass, so subtracting '0' yields the whole value.
    if (text != "1" && text != "2" && text != "4" && text != "8")
        return false;
    *samples = text[0] - '0';
    return true;
}

void FirstWindowSize(int usableWidth, int usableHeight, int* width, int* height)
{
    if (g_display.kind == ShowDisplayKind::Window && g_display.width > 0 && g_display.height > 0) {
        *width = g_display.width;
        *height = g_display.height;
        return;
    }
    int scale = 1;
    // Tries the next scale before taking it: a usable 1920x1080 allows 1728x972, so 1280x560 fits,
    // 1920 does not, and the scale stays 2. A desktop too small even for scale 1 still gets
    // 640x280.
    while (kShowBandWidth * (scale + 1) <= usableWidth * 9 / 10 &&
           kShowBandHeight * (scale + 1) <= usableHeight * 9 / 10)
        ++scale;
    *width = kShowBandWidth * scale;
    *height = kShowBandHeight * scale;
}
