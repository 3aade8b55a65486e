// The state of one run of the renderer and the steps that the single process, the
// workers of --jobs and the process that gathers their frames share.
#pragma once

#include "render_audio.h"
#include "render_jobs.h"
#include "render_options.h"
#include "render_plan.h"
#include "render_progress.h"
#include "render_storyboard.h"
#include "render_video.h"
#include "render_workspace.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern volatile std::sig_atomic_t g_signal;
// The first SIGINT, SIGTERM or SIGHUP received; 0 while none was.
void InstallSignals();
// The first of those signals sets g_signal (a clean stop at the next frame), a second
// one ends the process at once; SIGPIPE is ignored.

struct SceneSpan {
    uint64_t firstFrame;
    uint64_t lastFrame;
};

// What a worker process of --jobs draws and where it reports; unused in a single process.
struct WorkerRole {
    bool active = false;
    JobShare share;
    bool last = false;        // runs on to the end, as a single process would
    bool ownsShot = false;    // holds Up for the shot
    int notesFd = -1;
    FrameSpool spool;
    bool fullSize = false;    // the frame being drawn is at the output's size
};

// Everything one run keeps between frames.
struct RenderRun {
    RenderOptions options;
    RenderPlan plan;
    Workspace workspace;
    bool shotPressed;
    bool shotHeld;
    MusicReader music;
    bool writingWav;
    std::string wavPath;   // where the WAV is written: the temporary folder, or "-"
    WavFile wav;
    bool writingVideo;
    std::string videoPath; // where ffmpeg writes: the temporary folder, or standard output
    VideoPipe video;
    size_t nextShot;       // storyboard shots passed
    size_t tilesPlaced;
    StoryboardSheet sheet;
    std::vector<SceneSpan> scenes;
    int lastDcCount;
    int samplesUsed;       // the renderer's, which may offer fewer than asked
    uint64_t frames;       // presented
    uint64_t captured;
    uint64_t ordered;      // captured frames whose music and video are written, in order
    int jobs;              // processes that drew frames
    bool failed;
    std::string failure;
    std::vector<uint8_t> frame;
    std::vector<int16_t> pcm;
    Progress progress;
    WorkerRole worker;
};

void Fail(RenderRun* run, const std::string& why);
// Keeps the first reason; the run stops at the next frame and exits 1.
uint64_t Sample(const RenderRun& run, uint64_t frame);
// The music sample frame at which frame is presented.
void ReadFrameOnce(RenderRun* run, bool* read);
// The presented frame into run->frame, once per frame.
std::string FramePath(const RenderRun& run, uint64_t frame);
// Where the --frames PNG of that frame goes.
void WriteFramePng(RenderRun* run, uint64_t frame);
// run->frame as the --frames PNG of that frame.
void WriteInOrder(RenderRun* run, uint64_t frame, const uint8_t* rgb);
// The captured frame's music to the WAV and the video, and the frame (when rgb) to the
// video; frames come in order.
std::string TileCaption(const RenderRun& run, uint64_t frame);
// "f2400 0:40.00 705u": a storyboard tile's frame, time and music position.
void TrackScenes(RenderRun* run, uint64_t frame);
// Notes the scene routine that presented frame (a new one with each GetDC).
void ScriptShot(RenderRun* run, uint64_t nextFrame);
// Holds Up for the shot's frame and lets go after it.
bool Finished(const RenderRun& run, uint64_t nextFrame);
// Everything asked for is captured once the frames before nextFrame are.
bool OpenOutputs(RenderRun* run);
// Opens the music, the WAV and the encoder as asked; false (run failed) when one fails.
void FinishOutputs(RenderRun* run);
// Completes and delivers every output from what was captured.
bool StartHeadlessShow(bool quiet, int width, int height, int samples);
// Start-up as the show does it, drawn at that output, its message boxes on stderr
// unless quiet; the clock at 0.
bool CheckOutputMade(RenderRun* run);
// The frame has the size asked for; else names the fault on stderr, false.
void SetShowClock(const RenderRun& run, uint64_t frame);
// The virtual tick counter and music position of frame n on the run's fixed-rate clock.
void RunShowUnderTimeline(RenderRun* run, const std::function<void(RenderRun*, uint64_t)>& onFrame);
// Runs the scenes, calling onFrame after every presented frame (numbered from the first
// after start-up's own), then ends the show.

int FinishRun(RenderRun* run);
// Completes the outputs and prints the summary; the exit status as RunRender gives it.
int RunInProcess(RenderRun* run);
// The whole run in this process, frame after frame (--jobs 1); the exit status.
int RunWithWorkers(RenderRun* run);
// The captured frames, storyboard tiles and shot drawn by run->options.jobs worker
// processes, gathered in order into every output; the exit status as RunRender gives it.
// Runs in this process alone (as --jobs 1) when there is no frame to share.
