// vorlak-assets: builds, checks, unpacks and packs the show's asset files.
#include "asset_tool.h"
#include "build_command.h"
#include "version.h"

#include <cstdio>
#include <cstring>

namespace {

// Picks the command named by the first word and hands it the remaining words; its result becomes
// the exit status. The table g_commands drives both the lookup in main and the usage text, so a
// new row is enough to make a command callable and listed.
struct ToolCommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// One line per command.
const ToolCommand g_commands[] = {
    {"build", "build DIR          write the default asset set into DIR", RunBuildCommand},
    {"check", "check DIR          validate the asset files in DIR", RunCheck},
    {"unpack", "unpack DIR OUT     write the 57 textures of DIR/data as PNGs into OUT", RunUnpack},
    {"pack", "pack PNGDIR OUT    build an archive at OUT from the 57 PNGs in PNGDIR", RunPack},
};

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: vorlak-assets COMMAND ARGS (COMMAND --help for more)\n");
    for (const ToolCommand& command : g_commands)
        std::fprintf(out, "  %s\n", command.summary);
    std::fprintf(out, "  --version          the program's version\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage prints to stderr and returns 2; help that was asked for prints to stdout and
    // returns 0.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorlak-assets %s\n", VORLAK_VERSION);
        return 0;
    }
    // For "vorlak-assets check DIR" argc is 3, so RunCheck gets one word, DIR.
    for (const ToolCommand& command : g_commands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    ToolError(argv[1][0] == '-' ? "unknown option %s" : "unknown command \"%s\"", argv[1]);
    PrintUsage(stderr);
    return 2;
}
