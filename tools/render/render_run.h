// The state of one run of the renderer, and the two halves every run is made of: the
// frame path, which draws chunks into the chunks folder, and the join, which makes the
// outputs from finished chunks.
//
// A captured frame goes one way only, whoever draws it (the single process of --jobs 1,
// a worker of --jobs N, a part of a farm): DrawChunks runs the show and, for every
// presented frame, OnFrame does in this order
//   1. the clock and the scene tracking (every frame, drawn or unseen);
//   2. if the frame lies in one of this process's chunks: opens the chunk (its folder
//      under a temporary name, and its own encoder) at the chunk's first needed frame;
//      captures (the PNG and the encoder's frame), the storyboard tiles and the stills;
//   3. closes the chunk after its last frame (the encoder finished, "chunk.txt" written,
//      the folder renamed to its final name) and calls Drawing::onChunkDone;
//   4. sizes the next frame (1x1 when nothing is taken from it), sets the clock and the
//      music position, and stops the show when this process's chunks are done.
// The chunk folder is the one route by which anything drawn reaches an output: the
// join (JoinChunk, in chunk order, then FinishJoin) reads only finished chunk folders.
// To add a kind of output, write its files into the open chunk's folder in step 2,
// note them in ChunkRecord, and deliver them in JoinChunk/FinishJoin.
#pragma once

#include "render_audio.h"
#include "render_chunks.h"
#include "render_options.h"
#include "render_plan.h"
#include "render_progress.h"
#include "render_storyboard.h"
#include "render_video.h"
#include "render_workspace.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

extern volatile std::sig_atomic_t g_signal;
// The first SIGINT, SIGTERM or SIGHUP received; 0 while none was.
void InstallSignals();
// The first of those signals sets g_signal (a clean stop at the next frame), a second
// one ends the process at once; SIGPIPE is ignored.

// What this process draws, and where it stands.
struct Drawing {
    std::vector<int> mine;      // indices into RenderRun::chunks, in frame order
    size_t next = 0;            // the first of mine not yet finished
    bool open = false;          // chunk mine[next] is being written
    std::string temporary;      // its folder while it is written
    ChunkRecord record;
    VideoPipe encoder;
    bool encoding = false;
    bool drawsLast = false;     // has the last chunk, so runs on to the end as the show does
    bool fullSize = true;       // the frame being drawn is at the output's size
    std::function<void(bool frame)> onNeededDone; // a frame captured (true) or a tile taken
    std::function<void(int index)> onChunkDone; // a chunk is finished in its folder
    // Set in a worker whose chunks other workers may take over: take(index) claims a chunk
    // of mine before it is drawn (false: another worker has it), takeOver(frame) claims one
    // of another worker's that starts at frame or later (-1: none is left).
    std::function<bool(int index)> take;
    std::function<int(uint64_t frame)> takeOver;
};

// What the join has made of the chunks so far.
struct Joining {
    size_t next = 0;                 // chunks joined, in order
    bool copyFiles = false;          // copy out of the chunks folder (it is kept) instead of moving
    std::vector<std::string> videos; // each joined chunk's video, and its frames
    std::vector<uint64_t> videoFrames;
    uint64_t capturedEnd = 0;        // one past the last captured frame joined
    uint64_t captured = 0;
    MusicReader music{};             // read straight on, chunk after chunk
    bool musicOpen = false;
    WavFile wav{};
    bool wavOpen = false;
    std::string musicPath;           // the WAV in the temporary folder
    StoryboardSheet sheet;
    size_t tilesPlaced = 0;
    std::vector<uint64_t> stills;    // the frames whose still was delivered
    bool recorded = false;           // a chunk was joined, and last is its record
    ChunkRecord last;
};

// Everything one run keeps.
struct RenderRun {
    RenderOptions options;
    RenderPlan plan;
    Workspace workspace;
    std::vector<Chunk> chunks;
    std::string chunksFolder;  // where finished chunks are
    Drawing drawing;
    Joining joining;
    size_t nextShot;           // storyboard shots passed
    std::vector<uint64_t> sceneStarts;
    int lastDcCount;
    int samplesUsed;           // the renderer's, which may offer fewer than asked
    uint64_t frames;           // presented
    uint64_t captured;         // drawn by this process, or reported by its workers
    size_t tilesTaken;         // likewise
    int jobs;                  // processes that drew frames
    bool failed;
    std::string failure;
    std::vector<uint8_t> frame;
    Progress progress;
};

void Fail(RenderRun* run, const std::string& why);
// Keeps the first reason; the run stops at the next frame and exits 1.
uint64_t Sample(const RenderRun& run, uint64_t frame);
// The music sample frame at which frame is presented.
VideoStreams Streams(const RenderRun& run);
// The video's streams as the options and the music give them.
std::string TileCaption(const RenderRun& run, uint64_t frame);
// "f2400 0:40.00 705u": a storyboard tile's frame, time and music position.
std::string FramePath(const RenderRun& run, uint64_t frame);
// Where the --frames PNG of that frame goes.
bool Finished(const RenderRun& run, uint64_t nextFrame);
// Everything asked for is captured once the frames before nextFrame are.
std::vector<uint64_t> NeededFrames(const RenderRun& run);
// The frames something is taken from: the captured ones, the storyboard's and the
// stills'.
void PlanRunChunks(RenderRun* run);
// run->chunks from the needed frames and the options.
std::string ChunkWords(const RenderRun& run, int index);
// "chunk 3 (frames 480 to 719)".

// The frame path.
bool StartHeadlessShow(bool quiet, int width, int height, int samples);
// Start-up as the show does it, drawn at that output, its message boxes on stderr
// unless quiet; the clock at 0.
void SetShowClock(const RenderRun& run, uint64_t frame);
// The virtual tick counter and music position of frame n on the run's fixed-rate clock.
bool DrawChunks(RenderRun* run, bool quiet);
// Runs the show and draws the chunks of run->drawing.mine into run->chunksFolder as
// above. Those already finished there are skipped (a rerun goes on where one stopped).
// False (run failed, the reason kept) when the show does not start or a chunk cannot be
// written; a chunk not finished leaves nothing behind. Stops at the next frame on a
// signal.
void SkipFinishedChunks(RenderRun* run);
// Drops from run->drawing.mine the chunks finished in the chunks folder, and removes
// unfinished folders of the others.

// The join.
bool JoinReady(const RenderRun& run, int index);
// Whether chunk index is finished in the chunks folder.
bool JoinChunk(RenderRun* run);
// Joins chunk run->joining.next (finished): its frames into place, its tiles onto the
// sheet, its video and music noted. False (run failed, naming the chunk) when it is
// missing or damaged.
void FinishJoin(RenderRun* run);
// Completes and delivers every output from the chunks joined.
std::string Counted(uint64_t count, const char* noun);
// "1 frame", "2 frames".
std::string Summary(const RenderRun& run);
// The closing line.
int FinishRun(RenderRun* run);
// The join finished and the summary printed; the exit status as RunRender gives it.

int RunWithWorkers(RenderRun* run);
// run->options.jobs worker processes draw the chunks, shared out by ShareChunks, while
// this process joins them in order as they are finished; the exit status.
