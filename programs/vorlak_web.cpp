// Process entry in the browser: the page has put the show's files in the working
// folder and starts the show at WinMain when the viewer clicks.
#include "platform_core.h"
#include "shell.h"

#include <emscripten/emscripten.h>

namespace {

// The page learns of the end itself: after the show's loop has yielded, main's return
// does not reach the runtime's exit.
EM_JS(void, PageShowEnded, (int status), { Module.vorlak.showEnded(status); });

} // namespace

int main()
{
    const int status = WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
    PageShowEnded(status);
    return status;
}

// For the page and its tests: the music position the show read last, and how many
// scene routines have begun (each takes the window's device context once, on its first
// run; start-up takes it first).
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t VorlakMusicPos()
{
    return g_musicPos;
}

extern "C" EMSCRIPTEN_KEEPALIVE int VorlakScenesBegun()
{
    return CoreGetDcCount() > 0 ? CoreGetDcCount() - 1 : 0;
}
