// The frame the show is drawn into. The show draws a 640x480 frame whose picture is a
// band 640x280 at y = 100; the platform may draw it onto an output of any size W x H:
// the band is scaled by s = min(W / 640, H / 280), never cropped, centred, and
// everything outside it is black. Only the show's calls in pixel units see the output
// (show_gl.h); its geometry, projections and fog are the same at every size.
#pragma once

struct ShowOutput {
    int width, height;  // the output, pixels
    double scale;       // s
    int bandX, bandY;   // the band's lower-left corner on the output
    int bandWidth, bandHeight; // 640 s and 280 s, rounded
};

// The show's geometry, written once for every backend: its window and display mode,
// and the letterboxed band inside it that holds the picture.
constexpr int kShowFrameWidth = 640;
constexpr int kShowFrameHeight = 480;
constexpr int kShowBandWidth = 640;
constexpr int kShowBandHeight = 280;
constexpr int kShowBandBottom = (kShowFrameHeight - kShowBandHeight) / 2; // the band's lower edge

void FirstWindowSize(int usableWidth, int usableHeight, int* width, int* height);
// A window's first size on a desktop whose usable area is usableWidth x usableHeight:
// the size the command line asked for (--window WxH), else the band at the largest
// whole scale (at least 1) that fits within nine tenths of it, so the window opens
// without bars.

ShowOutput ShowOutputOfSize(int width, int height);
// The scale rule for a width x height output (640 x 480 gives s = 1 and the band at
// y = 100, exactly the show's own frame).
ShowOutput CurrentShowOutput();
// The output the show is drawn into now; 640 x 480 until a backend sets another.
void SetShowOutputSize(int width, int height);
// A backend's output is width x height from now on. With a GL context current, the
// viewport, scissor box, line width and point size the show last set are set again
// for it; the backend clears what lies outside the new band. Sizes below 1 are taken
// as 1.
void ResetShowOutput();
// Back to 640 x 480, forgetting the boxes and widths the show set, the lists' ends
// and the skipping of drawing (a new context starts afresh).

void SkipShowDrawing(bool skip);
// While skip is true, the show's drawing calls (show_gl.h) draw nothing and leave the
// GL as drawing would have left it: glBegin, glVertex3f and glEnd are dropped (the
// texture coordinates and colours given between them still set the current ones), and
// glCallList of a list noted below sets only the texture coordinate it ends at, and
// glClear clears nothing. For frames that are run unseen: every state change reaches
// the GL, no vertex or pixel does (each shown frame clears its buffers first).
void NoteListEnd(unsigned list, bool setsTexCoord, float s, float t);
// List holds vertices only; calling it leaves the current texture coordinate at
// (s, t) when setsTexCoord (its last vertex's), else unchanged. A list not noted is
// called even while drawing is skipped.
