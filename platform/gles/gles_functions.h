// The GLES 3 / WebGL 2 calls the fixed-function layer makes, through one table: on
// Mesa it is filled by name from EGL, in the browser from emscripten's WebGL calls.
// The layer itself defines the GL 1.1 names (glEnable, glClear, ...), so it never
// calls GLES by those names.
#pragma once

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// X(type of the entry point, field of the table, GLES name)
#define VQ_GLES_FUNCTIONS(X)                                                        \
    X(PFNGLENABLEPROC, enable, glEnable)                                            \
    X(PFNGLDISABLEPROC, disable, glDisable)                                         \
    X(PFNGLBLENDFUNCPROC, blendFunc, glBlendFunc)                                   \
    X(PFNGLDEPTHFUNCPROC, depthFunc, glDepthFunc)                                   \
    X(PFNGLCULLFACEPROC, cullFace, glCullFace)                                      \
    X(PFNGLVIEWPORTPROC, viewport, glViewport)                                      \
    X(PFNGLSCISSORPROC, scissor, glScissor)                                         \
    X(PFNGLCLEARPROC, clear, glClear)                                               \
    X(PFNGLCLEARCOLORPROC, clearColor, glClearColor)                                \
    X(PFNGLCLEARDEPTHFPROC, clearDepthf, glClearDepthf)                             \
    X(PFNGLPIXELSTOREIPROC, pixelStorei, glPixelStorei)                             \
    X(PFNGLREADPIXELSPROC, readPixels, glReadPixels)                                \
    X(PFNGLGENTEXTURESPROC, genTextures, glGenTextures)                             \
    X(PFNGLBINDTEXTUREPROC, bindTexture, glBindTexture)                             \
    X(PFNGLTEXPARAMETERIPROC, texParameteri, glTexParameteri)                       \
    X(PFNGLTEXIMAGE2DPROC, texImage2D, glTexImage2D)                                \
    X(PFNGLACTIVETEXTUREPROC, activeTexture, glActiveTexture)                       \
    X(PFNGLCREATESHADERPROC, createShader, glCreateShader)                          \
    X(PFNGLSHADERSOURCEPROC, shaderSource, glShaderSource)                          \
    X(PFNGLCOMPILESHADERPROC, compileShader, glCompileShader)                       \
    X(PFNGLGETSHADERIVPROC, getShaderiv, glGetShaderiv)                             \
    X(PFNGLGETSHADERINFOLOGPROC, getShaderInfoLog, glGetShaderInfoLog)              \
    X(PFNGLDELETESHADERPROC, deleteShader, glDeleteShader)                          \
    X(PFNGLCREATEPROGRAMPROC, createProgram, glCreateProgram)                       \
    X(PFNGLATTACHSHADERPROC, attachShader, glAttachShader)                          \
    X(PFNGLBINDATTRIBLOCATIONPROC, bindAttribLocation, glBindAttribLocation)        \
    X(PFNGLLINKPROGRAMPROC, linkProgram, glLinkProgram)                             \
    X(PFNGLGETPROGRAMIVPROC, getProgramiv, glGetProgramiv)                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, getProgramInfoLog, glGetProgramInfoLog)           \
    X(PFNGLUSEPROGRAMPROC, useProgram, glUseProgram)                                \
    X(PFNGLGETUNIFORMLOCATIONPROC, getUniformLocation, glGetUniformLocation)        \
    X(PFNGLUNIFORM1IPROC, uniform1i, glUniform1i)                                   \
    X(PFNGLUNIFORM1FPROC, uniform1f, glUniform1f)                                   \
    X(PFNGLUNIFORM2FPROC, uniform2f, glUniform2f)                                   \
    X(PFNGLUNIFORM4FVPROC, uniform4fv, glUniform4fv)                                \
    X(PFNGLUNIFORMMATRIX4FVPROC, uniformMatrix4fv, glUniformMatrix4fv)              \
    X(PFNGLGENBUFFERSPROC, genBuffers, glGenBuffers)                                \
    X(PFNGLBINDBUFFERPROC, bindBuffer, glBindBuffer)                                \
    X(PFNGLBUFFERDATAPROC, bufferData, glBufferData)                                \
    X(PFNGLDELETEBUFFERSPROC, deleteBuffers, glDeleteBuffers)                       \
    X(PFNGLGENVERTEXARRAYSPROC, genVertexArrays, glGenVertexArrays)                 \
    X(PFNGLBINDVERTEXARRAYPROC, bindVertexArray, glBindVertexArray)                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, enableVertexAttribArray, glEnableVertexAttribArray) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, disableVertexAttribArray, glDisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, vertexAttribPointer, glVertexAttribPointer)     \
    X(PFNGLVERTEXATTRIB4FVPROC, vertexAttrib4fv, glVertexAttrib4fv)                 \
    X(PFNGLVERTEXATTRIBDIVISORPROC, vertexAttribDivisor, glVertexAttribDivisor)     \
    X(PFNGLDRAWARRAYSPROC, drawArrays, glDrawArrays)                                \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, drawArraysInstanced, glDrawArraysInstanced)     \
    X(PFNGLFINISHPROC, finish, glFinish)                                            \
    X(PFNGLGETERRORPROC, getError, glGetError)                                      \
    X(PFNGLGETINTEGERVPROC, getIntegerv, glGetIntegerv)                             \
    X(PFNGLGETFLOATVPROC, getFloatv, glGetFloatv)                                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, deleteVertexArrays, glDeleteVertexArrays)

struct GlesFunctions {
#define VQ_GLES_FIELD(type, field, name) type field;
    VQ_GLES_FUNCTIONS(VQ_GLES_FIELD)
#undef VQ_GLES_FIELD
};

extern GlesFunctions g_gles;
// The table in use; filled by GlesLoad before the layer's first context is current.

using GlesLookup = void* (*)(const char* name);
bool GlesLoad(GlesLookup lookup);
// Fills the table by name through lookup (eglGetProcAddress on Mesa); false, with the
// first missing name on stderr, when one is not found.
bool GlesLoadBrowser();
// Fills the table with emscripten's WebGL 2 calls (the browser build only).
