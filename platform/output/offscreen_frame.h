// A frame the show is drawn into off screen, for backends that present it scaled,
// multisampled or at a size of their own: colour and depth renderbuffers, multisampled
// when asked, with a single-sampled colour buffer the samples resolve into. All calls
// need the frame's GL context current.
#pragma once

#include "frame_calls.h"
#include "show_output.h"

struct PresentRect {
    int x, y, width, height;
};

PresentRect LetterboxRect(int frameWidth, int frameHeight, int outputWidth, int outputHeight);
// The largest rectangle of the frame's aspect that fits the output, centred (the rest
// is black border); never stretched. Zero-sized when either size is not positive.

struct OffscreenFrame {
    GLuint drawFrame, readFrame;        // framebuffers: drawn into, read back (the same without samples)
    GLuint colour, depth, resolvedColour; // renderbuffers
    int width, height;
    int samples; // per pixel, as made (1 without multisampling)
};

int OffscreenSamplesOffered(const FrameCalls& gl, int wanted, const char* who);
// wanted, or as many as the driver offers, said once on stderr by who (unless null).
GLenum OffscreenDepthFormat(int depthBits, bool depth32);
// The depth renderbuffer format of a frame that behaves as a buffer of depthBits does:
// 16 bits up to 16, 24 up to 24, and 32 above that where depth32 (the driver takes
// 32-bit depth renderbuffers), else 24.
bool MakeOffscreenFrame(const FrameCalls& gl, OffscreenFrame* frame, int width, int height, int samples,
                        GLenum depthFormat);
// Replaces whatever frame was held with a black one of that size and sample count
// (lowered to what the driver offers), bound for drawing and reading. False, holding
// nothing, when the driver cannot make it.
void DeleteOffscreenFrame(const FrameCalls& gl, OffscreenFrame* frame);
// Frees the frame's buffers (none held is fine) and binds the default framebuffer.
void BindOffscreenFrame(const FrameCalls& gl, const OffscreenFrame& frame);
// The show draws into the frame and reads back what it presented last.
void ResolveOffscreenBand(const FrameCalls& gl, const OffscreenFrame& frame, const ShowOutput& output);
// The band's samples into the readable colour buffer, whose bars stay as they were
// (black): multisampled wide lines may leave samples just past the scissor box.
void PresentOffscreenFrame(const FrameCalls& gl, const OffscreenFrame& frame, const ShowOutput& output,
                           int windowWidth, int windowHeight);
// The band resolved, then the frame onto the window's framebuffer (0) with its aspect
// kept and black around it, scaled where the sizes differ. Leaves the window's
// framebuffer bound for drawing: the caller swaps, then binds the frame again.
void ClearBoundToBlack(const FrameCalls& gl);
// Black over the whole bound framebuffer, colour and depth, whatever scissor box and
// clear colour the show has set (both are kept).
