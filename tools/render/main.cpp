// vorlak-render: the show offline, as frames, a storyboard, a video or a WAV.
#include "render_options.h"
#include "render_session.h"
#include "version.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorlak-render %s\n", VORLAK_VERSION);
        return 0;
    }
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "vorlak-render: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }
    try {
        return RunRender(options);
    } catch (const std::exception& failure) {
        // Unwinding has removed the temporary folder; say what stopped the run.
        std::fprintf(stderr, "vorlak-render: %s\n", failure.what());
        return 1;
    }
}
