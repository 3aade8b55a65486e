// The offscreen frame: made, bound, resolved and cleared with the driver's own calls.
#include "offscreen_frame.h"

#include <cstdint>
#include <cstdio>

namespace {

// Keeps the show's picture in renderbuffers and copies it to the window. MakeOffscreenFrame builds
// one framebuffer to draw into and, when multisampled, a second with plain colour to read from;
// readFrame equal to drawFrame means there is nothing to resolve. Presenting resolves the band
// first, then scales the readable colour onto framebuffer 0. The scissor test clips clears and
// blits alike, so each of them runs under a ScissorOff.
GLuint Renderbuffer(const FrameCalls& gl, GLenum format, int samples, int width, int height)
{
    GLuint buffer = 0;
    gl.genRenderbuffers(1, &buffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
    // Asks for 0 rather than 1 because GL may treat a count of 1 as a multisampled buffer, while 0
    // is plain storage.
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, format, width, height);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    return buffer;
}

// Leaves the new framebuffer bound; the status check and the clear that follow in
// MakeOffscreenFrame act on that binding. A depth of 0 makes a colour-only framebuffer, enough for
// a resolve target.
GLuint Framebuffer(const FrameCalls& gl, GLuint colour, GLuint depth)
{
    GLuint frame = 0;
    gl.genFramebuffers(1, &frame);
    gl.bindFramebuffer(GL_FRAMEBUFFER, frame);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth)
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return frame;
}

// The show's scissor test off for the frame's own work, then as it was.
struct ScissorOff {
    const FrameCalls& gl;
    GLboolean was;
    // The state is queried while the members are initialised, before the body disables the test,
    // so the destructor can restore it on every way out of the scope.
    explicit ScissorOff(const FrameCalls& calls) : gl(calls), was(calls.isEnabled(GL_SCISSOR_TEST))
    {
        gl.disable(GL_SCISSOR_TEST);
    }
    ~ScissorOff()
    {
        if (was)
            gl.enable(GL_SCISSOR_TEST);
    }
};

} // namespace

PresentRect LetterboxRect(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return PresentRect{0, 0, 0, 0};
    // The aspects are compared by cross-multiplying, in 64 bits so that large sides cannot
    // overflow. For 640x480 in 1920x1080 the products are 921600 and 691200, so the height fills
    // the output, the width becomes 1440 and x is 240.
    const int64_t wideSide = static_cast<int64_t>(outputWidth) * frameHeight;
    const int64_t tallSide = static_cast<int64_t>(outputHeight) * frameWidth;
    int width = outputWidth;
    int height = outputHeight;
    // Rounded to the nearest pixel along the side that does not fill the output.
    if (wideSide > tallSide)
        width = static_cast<int>((tallSide * 2 + frameHeight) / (2 * static_cast<int64_t>(frameHeight)));
    else
        height = static_cast<int>((wideSide * 2 + frameWidth) / (2 * static_cast<int64_t>(frameWidth)));
    return PresentRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

int OffscreenSamplesOffered(const FrameCalls& gl, int wanted, const char* who)
{
    // Starts at 1 so that a query which writes nothing still leaves a usable limit.
    GLint most = 1;
    gl.getIntegerv(GL_MAX_SAMPLES, &most);
    if (wanted <= most)
        return wanted;
    static bool told;
    if (!told && who)
        std::fprintf(stderr, "%s: %d samples asked, the renderer offers at most %d\n", who, wanted, most);
    told = true;
    return most > 1 ? most : 1;
}

GLenum OffscreenDepthFormat(int depthBits, bool depth32)
{
    if (depthBits > 24 && depth32)
        return GL_DEPTH_COMPONENT32;
    return depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

bool MakeOffscreenFrame(const FrameCalls& gl, OffscreenFrame* frame, int width, int height, int samples,
                        GLenum depthFormat)
{
    // Reads the old handles, so the struct must be zeroed or hold an earlier frame, never
    // uninitialised memory.
    DeleteOffscreenFrame(gl, frame);
    frame->colour = Renderbuffer(gl, GL_RGB8, samples, width, height);
    frame->depth = Renderbuffer(gl, depthFormat, samples, width, height);
    frame->drawFrame = frame->readFrame = Framebuffer(gl, frame->colour, frame->depth);
    bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // New renderbuffers have undefined contents. This clear has to come before the second
    // framebuffer is made, which takes over the binding.
    ClearBoundToBlack(gl);
    if (complete && samples > 1) {
        frame->resolvedColour = Renderbuffer(gl, GL_RGB8, 1, width, height);
        frame->readFrame = Framebuffer(gl, frame->resolvedColour, 0);
        complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        ClearBoundToBlack(gl);
    }
    if (!complete) {
        // Also handles a half-built frame: handles not yet made are still zero from the deletion
        // at the start.
        DeleteOffscreenFrame(gl, frame);
        return false;
    }
    frame->width = width;
    frame->height = height;
    frame->samples = samples > 1 ? samples : 1;
    BindOffscreenFrame(gl, *frame);
    return true;
}

void DeleteOffscreenFrame(const FrameCalls& gl, OffscreenFrame* frame)
{
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    // drawFrame tells whether anything is held. Without samples readFrame is the same name, so it
    // is passed for deletion once.
    if (frame->drawFrame) {
        const GLuint frames[] = {frame->drawFrame, frame->readFrame};
        gl.deleteFramebuffers(frame->readFrame != frame->drawFrame ? 2 : 1, frames);
        const GLuint buffers[] = {frame->colour, frame->depth, frame->resolvedColour};
        gl.deleteRenderbuffers(frame->resolvedColour ? 3 : 2, buffers);
    }
    *frame = OffscreenFrame{};
}

void BindOffscreenFrame(const FrameCalls& gl, const OffscreenFrame& frame)
{
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.drawFrame);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, frame.readFrame);
}

void ResolveOffscreenBand(const FrameCalls& gl, const OffscreenFrame& frame, const ShowOutput& output)
{
    if (frame.readFrame == frame.drawFrame)
        return;
    const ScissorOff scissor(gl);
    const int x0 = output.bandX, y0 = output.bandY;
    const int x1 = x0 + output.bandWidth, y1 = y0 + output.bandHeight;
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, frame.drawFrame);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.readFrame);
    // A multisample resolve cannot scale, so both rectangles are identical and any scaling waits
    // for the blit to the window. The far corner is exclusive: a band at y 60 of height 360 runs
    // from 60 to 420.
    gl.blitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindOffscreenFrame(gl, frame);
}

void PresentOffscreenFrame(const FrameCalls& gl, const OffscreenFrame& frame, const ShowOutput& output,
                           int windowWidth, int windowHeight)
{
    // Comes first because the read binding must be on the resolved colour; after it only the draw
    // binding moves to the window.
    ResolveOffscreenBand(gl, frame, output);
    const PresentRect target = LetterboxRect(frame.width, frame.height, windowWidth, windowHeight);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    ClearBoundToBlack(gl);
    const ScissorOff scissor(gl);
    const bool sameSize = target.width == frame.width && target.height == frame.height;
    // Equal sizes copy pixel for pixel, others are filtered. A window with a zero side gives an
    // empty target, and nothing is copied.
    gl.blitFramebuffer(0, 0, frame.width, frame.height, target.x, target.y, target.x + target.width,
                       target.y + target.height, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
}

void ClearBoundToBlack(const FrameCalls& gl)
{
    GLfloat colour[4];
    // The clear colour belongs to the context, not the framebuffer, so it is saved here and put
    // back after the clear.
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, colour);
    const ScissorOff scissor(gl);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.clearColor(colour[0], colour[1], colour[2], colour[3]);
}
