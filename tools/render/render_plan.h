// The plan of a run, made and checked before any work: the captured interval in samples
// and frames, the shot, the storyboard tiles and every output with its path.
#pragma once

#include "fixed_clock.h"
#include "render_options.h"
#include "render_storyboard.h"

#include <cstdint>
#include <string>
#include <vector>

enum class OutputKind { Frames, Video, Wav, Storyboard, SceneLog, Shot };

// One thing the run writes, and the option that asked for it.
struct PlannedOutput {
    OutputKind kind;
    std::string option; // "--wav"; "--shot-at" for a still
    std::string path;   // absolute; "-" for standard output
};

// A still: the frame captured at a --shot-at moment, and the file it is written to.
struct PlannedStill {
    uint64_t frame;
    std::string path; // absolute: shot.tga, or shot-NNNNNN.tga for several
};

struct RenderPlan {
    MusicFormat format;
    int channels;
    uint64_t fromSample;  // frames are captured while their sample is in [fromSample, toSample)
    uint64_t toSample;
    uint64_t showFrames;  // frames the show presents from its first note to its end
    uint64_t firstFrame;  // the captured frames: [firstFrame, endFrame)
    uint64_t endFrame;
    bool capturing;       // frames, a video or a WAV are asked for
    std::vector<PlannedStill> stills; // in frame order
    std::vector<StoryboardShot> shots;
    bool cueSheet;        // the storyboard has a row per scene
    bool musicNeeded;     // the WAV, or the video's soundtrack
    std::vector<PlannedOutput> outputs;
};

bool PlanRender(const RenderOptions& options, const MusicFormat& format, int channels, RenderPlan* plan,
                std::string* error);
// Fills *plan from options whose paths are absolute. False with one line for an
// interval that is empty, starts past the show or holds no frame, a still outside the
// show or the interval, two stills of one frame, an --every shorter than one frame, or a storyboard with no tile.
bool CheckOutputClashes(const RenderPlan& plan, const std::string& assetsDir, std::string* error);
// False with one line when two outputs name one file (symbolic links followed), a file
// lies in the --frames folder under the name of a captured frame, or an output would
// replace one of the asset files the show reads.
const PlannedOutput* FindOutput(const RenderPlan& plan, OutputKind kind);
// The output of that kind, or null when it is not asked for.
