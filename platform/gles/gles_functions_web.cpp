// The GLES table filled with emscripten's WebGL 2 calls (the browser build).
#include "gles_functions.h"

#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

bool GlesLoadBrowser()
{
#define VQ_GLES_WEB(type, field, name) g_gles.field = &emscripten_##name;
    VQ_GLES_FUNCTIONS(VQ_GLES_WEB)
#undef VQ_GLES_WEB
    return true;
}
