// Process entry on Linux: the command line is read first, the asset folder checked
// (its faults are warnings: the show plays with what it finds, as it always has),
// then the show itself starts at WinMain. A SIGINT or SIGTERM that ended it gives the
// shell's status for that signal, 128 + its number.
#include "asset_check.h"
#include "asset_folder.h"
#include "sdl_platform.h"
#include "shell.h"
#include "show_options.h"

int main(int argc, char** argv)
{
    const int status = PrepareShow(std::vector<std::string>(argv + 1, argv + argc));
    if (status >= 0)
        return status;
    WarnAboutAssetFaults("vorlak", AssetFolder());
    const int result = WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
    const int signal = SdlCloseSignal();
    return signal ? 128 + signal : result;
}
