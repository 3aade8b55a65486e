// The recorder without a real GL behind it: the model alone answers.
#include "gl_record_model.h"

void* RealGlEntry(const char*)
{
    return nullptr;
}

bool RealGlPresent()
{
    return false;
}
