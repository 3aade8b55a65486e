// vorlak-assets: builds, checks, unpacks and packs the show's asset files.
#include "build_command.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE* stream)
{
    std::fputs("usage: vorlak-assets COMMAND ...\n"
               "  build DIR   write the default asset set into DIR\n"
               "Run vorlak-assets COMMAND --help for the details of one command.\n",
               stream);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0)
        return RunBuildCommand(argc - 2, argv + 2);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}
