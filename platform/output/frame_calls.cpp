// The framebuffer-object calls, looked up by name.
#include "frame_calls.h"

namespace {

// Fills a FrameCalls table by passing each GL name to the backend's lookup and casting the
// returned pointer to its field's own type, which Call deduces from that field. LoadFrameCalls
// gathers the single results into one answer.
template <typename Call>
bool Load(Call* call, GlLookUp lookUp, const char* name)
{
    *call = reinterpret_cast<Call>(lookUp(name));
    // A name that is not found leaves null in its field, so after a false return the table may be
    // only partly filled.
    return *call != nullptr;
}

} // namespace

bool LoadFrameCalls(FrameCalls* calls, GlLookUp lookUp)
{
    // Every lookup is made, so a missing one leaves no stale entry behind.
    bool all = Load(&calls->clear, lookUp, "glClear");
    // &= evaluates its right side even when all is already false, which && would not, and one
    // failure keeps the result false.
    all &= Load(&calls->clearColor, lookUp, "glClearColor");
    all &= Load(&calls->getFloatv, lookUp, "glGetFloatv");
    all &= Load(&calls->getIntegerv, lookUp, "glGetIntegerv");
    all &= Load(&calls->isEnabled, lookUp, "glIsEnabled");
    all &= Load(&calls->enable, lookUp, "glEnable");
    all &= Load(&calls->disable, lookUp, "glDisable");
    all &= Load(&calls->genFramebuffers, lookUp, "glGenFramebuffers");
    all &= Load(&calls->deleteFramebuffers, lookUp, "glDeleteFramebuffers");
    all &= Load(&calls->bindFramebuffer, lookUp, "glBindFramebuffer");
    all &= Load(&calls->genRenderbuffers, lookUp, "glGenRenderbuffers");
    all &= Load(&calls->deleteRenderbuffers, lookUp, "glDeleteRenderbuffers");
    all &= Load(&calls->bindRenderbuffer, lookUp, "glBindRenderbuffer");
    all &= Load(&calls->renderbufferStorageMultisample, lookUp, "glRenderbufferStorageMultisample");
    all &= Load(&calls->framebufferRenderbuffer, lookUp, "glFramebufferRenderbuffer");
    all &= Load(&calls->checkFramebufferStatus, lookUp, "glCheckFramebufferStatus");
    all &= Load(&calls->blitFramebuffer, lookUp, "glBlitFramebuffer");
    return all;
}
