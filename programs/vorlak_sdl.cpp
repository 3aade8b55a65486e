// Process entry on Linux: the command line is read first, then the show itself
// starts at WinMain.
#include "shell.h"
#include "show_options.h"

int main(int argc, char** argv)
{
    const int status = PrepareShow(std::vector<std::string>(argv + 1, argv + argc));
    if (status >= 0)
        return status;
    return WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
}
