// The framebuffer-object calls a backend uses to draw the show's frame offscreen, taken
// from the driver by name rather than through GL's exported symbols (a program that
// records the show's GL calls then sees only the show's).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct FrameCalls {
    // GL 1.1's own, for clearing and keeping the show's state around the frame's work.
    void(APIENTRY* clear)(GLbitfield);
    void(APIENTRY* clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* getFloatv)(GLenum, GLfloat*);
    void(APIENTRY* getIntegerv)(GLenum, GLint*);
    GLboolean(APIENTRY* isEnabled)(GLenum);
    void(APIENTRY* enable)(GLenum);
    void(APIENTRY* disable)(GLenum);
    // Framebuffer objects.
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
};

using GlLookUp = void* (*)(const char* name);
// The backend's way to find a GL entry point by name; NULL when there is none.

bool LoadFrameCalls(FrameCalls* calls, GlLookUp lookUp);
// Fills every call (GL 3.0 or ARB_framebuffer_object); false when one is missing.
