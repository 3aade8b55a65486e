// The command line of the show program: options read before the show starts.
#pragma once

#include "show_display.h"
#include "show_viewing.h"

#include <string>
#include <vector>

struct ShowOptions {
    std::string assetFolder; // where 1.ase ... 6.ase, data and qnd.mp3 are; "" = current folder
    ShowDisplay display;     // --window, --size, --msaa
    bool window = false;     // --window was given
    ShowViewing viewing;     // --from, --scene, --loop, --audio-delay
    int fpsCap = 0;          // --fps-cap: frames a second; 0 as the display has it, -1 off
    bool help = false;
    bool version = false;
};

bool ParseShowOptions(const std::vector<std::string>& args, ShowOptions* options, std::string* error);
// Reads "--name value", "--name=value" and flags (args without the program name).
// False with a one-line reason in *error for an unknown option, a stray argument, or a
// missing or unusable value.
const char* ShowUsage();
// The --help text.
int PrepareShow(const std::vector<std::string>& args);
// Reads the command line and acts on it: prints the usage or the version (returns 0),
// or a one-line error on stderr (returns 2); otherwise sets the asset folder, the
// display, the viewing and the frame pacing and returns -1, meaning the show should run.
