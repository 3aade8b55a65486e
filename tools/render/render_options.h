// The renderer's command line.
#pragma once

#include "render_timeline.h"

#include <string>
#include <vector>

struct RenderOptions {
    std::string assetsDir = ".";
    FrameRate fps = {60, 1};
    bool hasFrom = false;
    Moment from = {};
    bool hasTo = false;
    Moment to = {};
    std::string framesDir;      // PNG of every captured frame
    std::string videoFile;      // through ffmpeg, with the music
    std::string storyboardFile; // one PNG sheet
    bool hasEvery = false;
    double everySeconds = 0;    // evenly spaced storyboard instead of the cue sheet
    std::string wavFile;        // the music of the interval
    std::string sceneLogFile;   // the frames each scene routine ran
    bool hasShotAt = false;
    Moment shotAt = {};
    bool help = false;
};

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions* options,
                        std::string* error);
// Reads "--name value" and "--name=value" options (args without the program name).
// False with a one-line reason in *error for an unknown option, a missing or unusable
// value, or options that do not go together.
const char* RenderUsage();
// The --help text.
