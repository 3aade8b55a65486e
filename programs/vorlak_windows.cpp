// Process entry of the Windows build: the command line is read first, as on Linux, then
// the show itself starts at WinMain. Started from a console, help and errors are written
// there.
#include "shell.h"
#include "show_options.h"

#include <cstdio>

namespace {

// A GUI program has no console of its own; a parent's is borrowed where there is one
// and nothing else takes the output.
void UseParentConsole()
{
    const DWORD type = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
    if (type != FILE_TYPE_UNKNOWN || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

} // namespace

int main(int argc, char** argv)
{
    UseParentConsole();
    const int status = PrepareShow(std::vector<std::string>(argv + 1, argv + argc));
    if (status >= 0)
        return status;
    return WinMain(GetModuleHandleA(NULL), NULL, GetCommandLineA(), SW_SHOW);
}
