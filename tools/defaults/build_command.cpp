// Command-line front of the default asset set.
#include "build_command.h"

#include "defaults.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintBuildHelp(FILE* stream)
{
    std::fputs("usage: vorlak-assets build DIR\n"
               "Writes the default asset set into DIR (created if missing): the meshes\n"
               "1.ase ... 6.ase, the texture archive data, and the music qnd.mp3. The\n"
               "same bytes on every run.\n",
               stream);
}

} // namespace

int RunBuildCommand(int argc, char** argv)
{
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        PrintBuildHelp(stdout);
        return 0;
    }
    if (argc != 1 || argv[0][0] == '\0' || argv[0][0] == '-') {
        PrintBuildHelp(stderr);
        return 2;
    }
    std::string error;
    std::fprintf(stderr, "vorlak-assets build: writing the default set into %s\n", argv[0]);
    if (!WriteDefaultAssets(argv[0], &error)) {
        std::fprintf(stderr, "vorlak-assets build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
