// Process entry on Linux: the show itself starts at WinMain.
#include "shell.h"

int main()
{
    return WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
}
