// The renderer's command line.
#pragma once

#include "fixed_clock.h"
#include "render_video.h"
#include "show_display.h"
#include "show_output.h"

#include <string>
#include <vector>

constexpr int kMaxJobs = 256;

struct RenderOptions {
    std::string assetsDir = ".";
    FrameRate fps = {60, 1};
    bool hasFrom = false;
    Moment from = {};
    bool hasTo = false;
    Moment to = {};
    int scene = 0;              // --scene N or N-M: capture exactly scenes N to lastScene
    int lastScene = 0;          // (1 ... 8); 0 none
    std::string framesDir;      // PNG of every captured frame
    std::string videoFile;      // through ffmpeg, with the music; "-" standard output
    std::string storyboardFile; // one PNG sheet
    bool hasEvery = false;
    Moment every = {};          // evenly spaced storyboard instead of the cue sheet
    std::string wavFile;        // the music of the interval; "-" standard output
    std::string sceneLogFile;   // the frames each scene routine ran
    std::vector<Moment> shotsAt; // --shot-at, as often as given: a still of each moment
    EncoderSettings encoder;    // --video-codec, --crf, --bitrate, --preset, ...
    int width = kShowFrameWidth; // --size: the output the show is drawn onto
    int height = kShowFrameHeight;
    int samples = 1;            // --msaa: samples per pixel (1, 2, 4 or 8)
    int jobs = 0;               // --jobs: worker processes; the cores when not given
    bool jobsGiven = false;     // --jobs was given: honoured even beyond the free memory
    double chunkSeconds = 4.0;  // --chunk: the length of a chunk
    int part = 0;               // --part K/N: draw only the chunks of part K (1 ... N) of N
    int parts = 0;
    std::string chunksDir;      // --chunks DIR: finished chunks go there, kept
    bool discard = false;       // --discard: every captured frame drawn and read back, then dropped
    bool join = false;          // "join DIR": the outputs from the chunks in chunksDir
    bool lenient = false;       // render although the asset check finds faults
    bool verbose = false;       // libpng's and ffmpeg's own messages on stderr
    bool force = false;         // replace the frames another run left in the --frames folder
    bool timeline = false;      // print the cues and render nothing
    bool help = false;
};

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions* options,
                        std::string* error);
// Reads "--name value" and "--name=value" options (args without the program name).
// False with a one-line reason in *error for an unknown option, a missing or unusable
// value, an option given twice, options that do not go together, an output whose name
// says another format than it would get, or no output asked for ("nothing to do").
int DefaultJobs();
// One job per core the system has online.
const char* RenderUsage();
// The --help text.
