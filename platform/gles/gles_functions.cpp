// The GLES table filled by name, as EGL hands out the calls of a GLES 3 context.
#include "gles_functions.h"

#include <cstdio>

GlesFunctions g_gles;

bool GlesLoad(GlesLookup lookup)
{
    bool complete = true;
#define VQ_GLES_LOAD(type, field, name)                                          \
    g_gles.field = reinterpret_cast<type>(lookup(#name));                        \
    if (!g_gles.field && complete) {                                             \
        std::fprintf(stderr, "fixed-function layer: GLES has no %s\n", #name);   \
        complete = false;                                                        \
    }
    VQ_GLES_FUNCTIONS(VQ_GLES_LOAD)
#undef VQ_GLES_LOAD
    return complete;
}
