// The layer's calls looked up by their GL names.
#include "ff_calls.h"
#include "fixed_gl.h"

#include <cstring>

namespace {

struct Entry {
    const char* name;
    void* call;
};

#define VQ_FF_ENTRY(glName, call) {#glName, reinterpret_cast<void*>(&call)},
const Entry kEntries[] = {VQ_FF_CALLS(VQ_FF_ENTRY)};
#undef VQ_FF_ENTRY

} // namespace

void* FfEntry(const char* glName)
{
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.name, glName) == 0)
            return entry.call;
    return nullptr;
}
