// The recorder's way to the real GL where the program links one: the next definition
// of each entry point after the recorder's own. GLU is opened by name, as a linker
// leaves a library out whose every call the recorder defines.
#include "gl_record_model.h"

#include <dlfcn.h>

#include <cstring>

void* RealGlEntry(const char* name)
{
    void* entry = dlsym(RTLD_NEXT, name);
    if (!entry && std::strncmp(name, "glu", 3) == 0 && RealGlPresent()) {
        static void* const glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        entry = glu ? dlsym(glu, name) : nullptr;
    }
    return entry;
}

bool RealGlPresent()
{
    static const bool present = dlsym(RTLD_NEXT, "glBegin") != nullptr;
    return present;
}
