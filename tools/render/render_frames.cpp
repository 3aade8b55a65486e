// The frame path: the show run under the timeline, and what happens to each frame it
// presents, for every process that draws.
#include "render_run.h"

#include "render_png.h"
#include "show_cues.h"
#include "show_output.h"
#include "show_timeline.h"

#include "shell.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>

namespace {

// The smallest output: the show's state does not depend on its pixels (every frame
// clears the band before it draws, and only the shot reads pixels back), so the frames
// a process only runs through cost hardly more than their GL calls.
constexpr int kFastForwardSide = 1;

// The interval is half open, tested on the sample a frame starts at. At 60 fps and 44100 Hz, with
// toSample at 7350, frame 9 (sample 6615) is captured and frame 10 (sample 7350) is not.
bool InCapture(const RenderRun& run, uint64_t frame)
{
    const uint64_t sample = Sample(run, frame);
    return run.plan.capturing && sample >= run.plan.fromSample && sample < run.plan.toSample;
}

// Has to agree with TakeTiles, which takes a tile at the first frame whose sample has reached the
// shot's: at 60 fps and 44100 Hz a shot at sample 1000 belongs to frame 2 (sample 1470), not frame
// 1 (735). NeededFrames plans chunks from this frame and DrawnAtFullSize sizes it, so a different
// rounding here would leave the tile to a 1x1 frame.
uint64_t TileFrame(const RenderRun& run, const StoryboardShot& shot)
{
    return FirstFrameAtSample(shot.sample, run.options.fps, run.plan.format.sampleRate);
}

// Two steps of indices: next counts into mine, and mine holds indices into run.chunks. Null once
// the process has nothing left, which InChunk takes as "not in a chunk".
const Chunk* CurrentChunk(const RenderRun& run)
{
    const Drawing& drawing = run.drawing;
    return drawing.next < drawing.mine.size() ? &run.chunks[drawing.mine[drawing.next]] : nullptr;
}

// The end is exclusive. The last chunk's kChunkToTheEnd is the largest uint64_t, so the same
// comparison serves it.
bool InChunk(const Chunk* chunk, uint64_t frame)
{
    return chunk && frame >= chunk->firstFrame && frame < chunk->endFrame;
}

// Searched afresh for each frame in the chunk that is not captured, so it relies on the list of
// stills being short.
bool IsStillFrame(const RenderRun& run, uint64_t frame)
{
    for (const PlannedStill& still : run.plan.stills) {
        if (still.frame == frame)
            return true;
    }
    return false;
}

// Whether this process draws the frame at the output's size.
bool DrawnAtFullSize(const RenderRun& run, uint64_t frame)
{
    const Chunk* chunk = CurrentChunk(run);
    // A frame at or past the current chunk's end can only be drawn for the chunk that follows in
    // mine, so that one decides its size.
    if (chunk && frame >= chunk->endFrame && run.drawing.next + 1 < run.drawing.mine.size())
        chunk = &run.chunks[run.drawing.mine[run.drawing.next + 1]];
    if (!InChunk(chunk, frame))
        return false;
    // Only needed frames get the full size: the rest of the chunk's range, such as the run-up from
    // its firstFrame to its firstNeeded, is run through at 1x1.
    if (InCapture(run, frame) || IsStillFrame(run, frame))
        return true;
    for (const StoryboardShot& shot : run.plan.shots) {
        if (TileFrame(run, shot) == frame)
            return true;
    }
    return false;
}

// Switches between 1x1 and the output's size for the next frame.
void SizeNextFrame(RenderRun* run, uint64_t nextFrame)
{
    const bool full = DrawnAtFullSize(*run, nextFrame);
    // The size changes only where needed and unneeded frames meet, so a run of captured frames
    // keeps the output it has.
    if (full == run->drawing.fullSize)
        return;
    run->drawing.fullSize = full;
    // A frame nobody sees sets the GL's state as drawing it would, and draws nothing.
    SkipShowDrawing(!full);
    if (!full) {
        VirtualSetOutput(kFastForwardSide, kFastForwardSide);
        return;
    }
    VirtualSetOutput(run->options.width, run->options.height, run->options.samples);
    // The renderer may give fewer samples than were asked for. The number it gave goes into the
    // chunk's record and from there into the summary.
    run->samplesUsed = VirtualOutputSamples();
    if (VirtualOutputWidth() != run->options.width || VirtualOutputHeight() != run->options.height)
        Fail(run, "the renderer could not make a " + std::to_string(run->options.width) + "x" +
                      std::to_string(run->options.height) + " frame (see the message above)");
}

// A frame can be captured, be a tile and be a still at once. The flag, which OnFrame clears for
// each frame, lets those three share one read of the pixels. The buffer holds three bytes a pixel
// at the current output size: 640x360 needs 691200 bytes. The cast comes first so that the product
// is computed in size_t and not in int.
void ReadFrameOnce(RenderRun* run, bool* read)
{
    if (*read)
        return;
    run->frame.resize(static_cast<size_t>(VirtualOutputWidth()) * VirtualOutputHeight() * 3);
    VirtualReadFrame(run->frame.data());
    *read = true;
}

// A chunk that cannot be written: the output it was for, the system's reason, and the
// chunk, which stays unfinished.
void ChunkFault(RenderRun* run, int index, const std::string& output, const std::string& why)
{
    Fail(run, "cannot write " + output + ": " + why + ", in " + ChunkWords(*run, index));
}

// Host name and process id keep apart the workers, perhaps on several machines, that draw into the
// same chunks folder. The temporary folder sits beside the final one so that CloseChunk can put it
// in place with a plain rename.
std::string TemporaryChunkFolder(const RenderRun& run, int number)
{
    char host[256] = "host";
    // The array starts as "host" followed by zeros and its last byte is left out of the call, so
    // the name stays terminated when it is cut short, and "host" remains if the call fails.
    gethostname(host, sizeof host - 1);
    return run.chunksFolder + "/" + ChunkName(number) + ".tmp-" + host + "-" + std::to_string(getpid());
}

// Called by OnFrame at the chunk's first needed frame, not at its firstFrame, so a process that is
// still running up to its work has no folder yet. A folder left under the same name is cleared
// first, since its files would otherwise be counted into the record.
void OpenChunk(RenderRun* run, const Chunk& chunk)
{
    Drawing& drawing = run->drawing;
    drawing.temporary = TemporaryChunkFolder(*run, chunk.number);
    std::error_code failure;
    std::filesystem::remove_all(drawing.temporary, failure);
    if (!std::filesystem::create_directory(drawing.temporary, failure)) {
        ChunkFault(run, drawing.mine[drawing.next], drawing.temporary, failure.message());
        return;
    }
    drawing.open = true;
    drawing.record = ChunkRecord{};
    drawing.record.number = chunk.number;
    drawing.record.firstFrame = chunk.firstFrame;
    drawing.record.endFrame = chunk.endFrame;
    // The encoder is not started here but by the first captured frame, so a chunk that holds only
    // tiles or stills has no video.
    drawing.encoding = false;
}

// May be called in any state: the two flags say what there is to undo, so DrawChunks also calls it
// after a good run, where it does nothing. The encoder is stopped before the folder it writes into
// is removed.
void AbandonChunk(RenderRun* run)
{
    Drawing& drawing = run->drawing;
    if (drawing.encoding)
        VideoAbandon(&drawing.encoder);
    drawing.encoding = false;
    if (drawing.open) {
        std::error_code ignored;
        std::filesystem::remove_all(drawing.temporary, ignored);
    }
    drawing.open = false;
}

// Makes mine[next] a chunk this process holds before it reaches it: a chunk another worker
// has taken over is dropped, and once its own are done the process takes over one that
// lies ahead of it, so that no worker sits idle while another has chunks left.
void HoldNextChunk(RenderRun* run)
{
    Drawing& drawing = run->drawing;
    if (drawing.take) {
        // A refused chunk is erased, which moves the following one to position next, so next
        // itself does not advance. The loop ends at the first chunk that take grants.
        while (drawing.next < drawing.mine.size() && !drawing.take(drawing.mine[drawing.next]))
            drawing.mine.erase(drawing.mine.begin() + static_cast<std::ptrdiff_t>(drawing.next));
        // run->frames is the next frame to be presented. The show only runs forward, so a chunk
        // that starts before it can no longer be drawn by this process. An index that takeOver
        // returns is held from then on without take being asked about it.
        if (drawing.next == drawing.mine.size() && drawing.takeOver) {
            const int index = drawing.takeOver(run->frames);
            if (index >= 0)
                drawing.mine.push_back(index);
        }
    }
    // Without chunks (a scene log alone) the one process runs to the end.
    drawing.drawsLast = run->chunks.empty() ||
                        (!drawing.mine.empty() && drawing.mine.back() + 1 == static_cast<int>(run->chunks.size()));
}

// Turns the temporary folder into a finished chunk. The encoder ends first, because
// WriteChunkRecord notes the files' sizes and the video must have its final one. The rename comes
// last, so a folder under the chunk's own name already has its files and its record.
void CloseChunk(RenderRun* run)
{
    Drawing& drawing = run->drawing;
    const int index = drawing.mine[drawing.next];
    const std::string name = ChunkWords(*run, index);
    std::string error;
    if (drawing.encoding && !VideoFinish(&drawing.encoder, &error)) {
        // Cleared before AbandonChunk, which would otherwise abandon an encoder that VideoFinish
        // has already dealt with.
        drawing.encoding = false;
        ChunkFault(run, index, run->options.videoFile, error);
        AbandonChunk(run);
        return;
    }
    drawing.encoding = false;
    // The scene starts and the frame count cover the whole run from frame 0, not this chunk alone,
    // so the join can take both from the last chunk it reads.
    drawing.record.sceneStarts = run->sceneStarts;
    drawing.record.presented = run->frames;
    drawing.record.samples = run->samplesUsed;
    const std::string folder = run->chunksFolder + "/" + ChunkName(run->chunks[index].number);
    std::error_code failure;
    if (!WriteChunkRecord(drawing.temporary, drawing.record, &error)) {
        Fail(run, error + ", in " + name);
    } else {
        // A directory cannot be renamed onto one that still has files in it, so an earlier folder
        // of this chunk has to go first.
        std::filesystem::remove_all(folder, failure);
        std::filesystem::rename(drawing.temporary, folder, failure);
        if (failure)
            Fail(run, "cannot rename " + drawing.temporary + ": " + failure.message() + ", in " + name);
    }
    // Covers a record that could not be written and a rename that failed, and leaves next where it
    // is: the chunk does not count as done.
    if (run->failed) {
        AbandonChunk(run);
        return;
    }
    drawing.open = false;
    ++drawing.next;
    // Told only after the rename, when the chunk can be read under its final name. index was taken
    // before next moved on.
    if (drawing.onChunkDone)
        drawing.onChunkDone(index);
    HoldNextChunk(run);
}

// Adds one frame to the open chunk, as a PNG, as a video frame or as both. Frames come in order
// and the capture interval is one unbroken run, so a first frame and an end describe what the
// chunk holds: frames 240 to 479 are noted as [240, 480).
void Capture(RenderRun* run, uint64_t frame, bool* read)
{
    Drawing& drawing = run->drawing;
    const int index = drawing.mine[drawing.next];
    ReadFrameOnce(run, read);
    // capturedEnd is at least 1 after any captured frame, so 0 marks a chunk that has none yet,
    // even when the first one is frame 0.
    if (drawing.record.capturedEnd == 0)
        drawing.record.capturedFirst = frame;
    drawing.record.capturedEnd = frame + 1;
    if (!run->options.framesDir.empty()) {
        // The file has the name it will bear in the frames folder, which is how JoinChunk finds
        // it. Messages give the final path, the one the user asked for.
        const std::string path = drawing.temporary + "/" + std::filesystem::path(FramePath(*run, frame)).filename().string();
        std::string why;
        if (!WriteRgbPng(path, run->frame.data(), VirtualOutputWidth(), VirtualOutputHeight(), true, &why))
            ChunkFault(run, index, FramePath(*run, frame), why);
    }
    std::string error;
    if (!run->options.videoFile.empty() && !drawing.encoding) {
        if (!ChunkVideoStart(&drawing.encoder, run->options.encoder, Streams(*run), drawing.temporary + "/video.nut",
                             run->options.verbose, &error))
            Fail(run, error + ", in " + ChunkWords(*run, index));
        else
            drawing.encoding = true;
    }
    if (drawing.encoding && !VideoWriteFrame(&drawing.encoder, run->frame.data(), {})) {
        // Stopping the encoder also yields its own account of what went wrong, which says more
        // than the failed write.
        const std::string why = VideoAbandon(&drawing.encoder);
        drawing.encoding = false;
        ChunkFault(run, index, run->options.videoFile, why.empty() ? "ffmpeg stopped taking frames" : why);
    }
    ++run->captured;
    if (drawing.onNeededDone)
        drawing.onNeededDone(true);
}

// The storyboard tiles whose moment this frame is: taken when the frame is this
// process's, counted in any case.
void TakeTiles(RenderRun* run, uint64_t frame, bool ours, bool* read)
{
    const uint64_t sample = Sample(*run, frame);
    Drawing& drawing = run->drawing;
    // A loop, because several shots can fall on one frame; the shots must stand in order of their
    // samples. nextShot moves on for tiles of other processes too, since Finished waits for it to
    // pass the last shot.
    while (run->nextShot < run->plan.shots.size() && sample >= run->plan.shots[run->nextShot].sample) {
        if (ours) {
            ReadFrameOnce(run, read);
            const std::vector<uint8_t> tile = StoryboardTile(run->frame.data(), VirtualOutputWidth(), VirtualOutputHeight());
            // Named by the shot's position in the plan, the same number that goes into the record
            // and that PlaceTile uses to find the file.
            const std::string path = drawing.temporary + "/tile-" + std::to_string(run->nextShot) + ".rgb";
            std::FILE* file = std::fopen(path.c_str(), "wb");
            bool written = file && std::fwrite(tile.data(), 1, tile.size(), file) == tile.size();
            // errno is kept at once, before fclose can change it. fclose is checked as well,
            // because buffered bytes may only fail to be written there.
            int error = written ? 0 : errno;
            if (file && std::fclose(file) != 0 && error == 0)
                error = errno;
            if (!file || error != 0)
                ChunkFault(run, drawing.mine[drawing.next], run->options.storyboardFile, std::strerror(error ? error : errno));
            drawing.record.tiles.push_back({static_cast<uint32_t>(run->nextShot), frame});
            ++run->tilesTaken;
            if (drawing.onNeededDone)
                drawing.onNeededDone(false);
        }
        ++run->nextShot;
    }
}

// Each scene routine takes its device context on its first run: a new GetDC is a new
// scene beginning with this frame.
void TrackScenes(RenderRun* run, uint64_t frame)
{
    const int count = VirtualGetDcCount();
    // One start is noted per frame, even if the count rises by more than one.
    if (count > run->lastDcCount)
        run->sceneStarts.push_back(frame);
    run->lastDcCount = count;
}

// The still of this frame, when one is asked for: the frame as presented, as its PNG
// holds it, into the chunk's folder.
void TakeStill(RenderRun* run, uint64_t frame, bool* read)
{
    for (const PlannedStill& still : run->plan.stills) {
        if (still.frame != frame)
            continue;
        ReadFrameOnce(run, read);
        Drawing& drawing = run->drawing;
        std::string why;
        if (!WriteRgbTga(drawing.temporary + "/" + StillFileName(frame), run->frame.data(), VirtualOutputWidth(),
                         VirtualOutputHeight(), &why))
            ChunkFault(run, drawing.mine[drawing.next], still.path, why);
        drawing.record.stills.push_back(frame);
    }
}

// With the last chunk in hand the process goes on until the show has nothing more to give and that
// chunk is closed. Otherwise it can stop as soon as its list is used up, however much of the show
// is left.
bool DrawingDone(const RenderRun& run, uint64_t nextFrame)
{
    const Drawing& drawing = run.drawing;
    if (drawing.drawsLast)
        return Finished(run, nextFrame) && !drawing.open;
    return drawing.next >= drawing.mine.size();
}

// Runs after each present, and the order matters. The frame count and scene starts are brought up
// to date first, as closing a chunk records them. The frame's outputs are taken before the chunk
// closes. The next frame is sized after that, when CurrentChunk may already be the following one.
void OnFrame(RenderRun* run, uint64_t frame)
{
    run->frames = frame + 1;
    TrackScenes(run, frame);
    Drawing& drawing = run->drawing;
    const Chunk* chunk = CurrentChunk(*run);
    const bool ours = InChunk(chunk, frame);
    // Opening waits for firstNeeded. From then on the chunk stays open up to its last frame, even
    // past its lastNeeded.
    if (ours && !drawing.open && frame >= chunk->firstNeeded)
        OpenChunk(run, *chunk);
    bool read = false;
    const bool open = ours && drawing.open;
    if (open && InCapture(*run, frame))
        Capture(run, frame, &read);
    TakeTiles(run, frame, open, &read);
    if (open)
        TakeStill(run, frame, &read);
    // The last chunk runs on to the show's end and is closed once the show has stopped.
    if (open && !run->failed && chunk->endFrame != kChunkToTheEnd && frame + 1 >= chunk->endFrame)
        CloseChunk(run);
    if (!run->failed)
        SizeNextFrame(run, frame + 1);
    // The clock is set here for the frame the show draws next, so each frame sees exactly its own
    // time, however long drawing took.
    SetShowClock(*run, frame + 1);
    // The last chunk is still open when its outputs are complete. The show is stopped first and
    // DrawChunks closes the chunk afterwards.
    const bool lastClosable = drawing.drawsLast && drawing.open && Finished(*run, frame + 1);
    if (g_signal || run->failed || lastClosable || DrawingDone(*run, frame + 1))
        VirtualPostMessage(WM_QUIT, 0, 0);
}

void RunShowUnderTimeline(RenderRun* run)
{
    // Device contexts taken during start-up are left out, so TrackScenes only sees those the
    // scenes take.
    run->lastDcCount = VirtualGetDcCount();
    SetShowClock(*run, 0);
    // Frames count from the first present after start-up's own.
    const uint64_t startUpPresents = VirtualPresentCount();
    VirtualSetPresentHook([run, startUpPresents](uint64_t present) { OnFrame(run, present - startUpPresents); });
    RunShow();
    VirtualSetPresentHook(nullptr);
    EndShow();
}

} // namespace

// Keeps the first reason, since later failures often only follow from it. It does not stop
// anything itself: callers go on or return by run->failed.
void Fail(RenderRun* run, const std::string& why)
{
    if (!run->failed)
        run->failure = why;
    run->failed = true;
}

uint64_t Sample(const RenderRun& run, uint64_t frame)
{
    return FrameSample(frame, run.options.fps, run.plan.format.sampleRate);
}

VideoStreams Streams(const RenderRun& run)
{
    return VideoStreams{run.options.fps, run.plan.format.sampleRate, run.plan.channels, run.options.width,
                        run.options.height};
}

std::string TileCaption(const RenderRun& run, uint64_t frame)
{
    // Built in steps: GCC 12 warns falsely about one long concatenation here.
    std::string caption = "f";
    caption += std::to_string(frame) + " " + FormatClock(FrameMilliseconds(frame, run.options.fps)) + " " +
               std::to_string(SampleMusicPos(Sample(run, frame), run.plan.format)) + "u";
    return caption;
}

// Numbers are padded to six digits, so frame 1200 is "frame-001200.png"; longer ones simply take
// more room. The buffer also holds the largest uint64_t: 6 + 20 + 4 characters and the end mark
// make 31.
std::string FramePath(const RenderRun& run, uint64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return (std::filesystem::path(run.options.framesDir) / name).string();
}

// Asks whether the outputs need nothing from nextFrame on. The last still decides for them all, so
// the stills must be in frame order. A run for the scene log alone has no needed frames, and there
// the end of the interval decides.
bool Finished(const RenderRun& run, uint64_t nextFrame)
{
    const bool captureDone = !run.plan.capturing || Sample(run, nextFrame) >= run.plan.toSample;
    const bool shotsDone = run.nextShot >= run.plan.shots.size();
    const bool stillsDone = run.plan.stills.empty() || nextFrame > run.plan.stills.back().frame;
    const bool sceneLogOnly = !run.plan.capturing && run.plan.shots.empty() && run.plan.stills.empty();
    if (sceneLogOnly)
        return Sample(run, nextFrame) >= run.plan.toSample;
    return captureDone && shotsDone && stillsDone;
}

std::vector<uint64_t> NeededFrames(const RenderRun& run)
{
    std::vector<uint64_t> frames;
    if (run.plan.capturing) {
        for (uint64_t frame = run.plan.firstFrame; frame < run.plan.endFrame; ++frame)
            frames.push_back(frame);
    }
    for (const StoryboardShot& shot : run.plan.shots)
        frames.push_back(TileFrame(run, shot));
    for (const PlannedStill& still : run.plan.stills)
        frames.push_back(still.frame);
    // PlanChunks needs the frames sorted and without repeats, and a tile or a still often falls on
    // a captured frame.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

void PlanRunChunks(RenderRun* run)
{
    // The lambda holds a reference to the run, which is good only while PlanChunks is running. It
    // rates a frame by the scene playing at its music position.
    const RenderRun& constant = *run;
    run->chunks = PlanChunks(NeededFrames(*run), ChunkFrames(run->options.fps, run->options.chunkSeconds),
                             [&constant](uint64_t frame) {
                                 return SceneFrameCost(SceneAt(SampleMusicPos(Sample(constant, frame), constant.plan.format)));
                             });
}

// Names the needed frames, not the whole range, which for the first chunk would reach back to
// frame 0.
std::string ChunkWords(const RenderRun& run, int index)
{
    const Chunk& chunk = run.chunks[static_cast<size_t>(index)];
    return "chunk " + std::to_string(chunk.number) + " (frames " + std::to_string(chunk.firstNeeded) + " to " +
           std::to_string(chunk.lastNeeded) + ")";
}

// Moves both clocks the show can read, the tick count and the music's position, to the same frame,
// so that picture and music cannot drift apart.
void SetShowClock(const RenderRun& run, uint64_t frame)
{
    VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame, run.options.fps)));
    VirtualAudioSetPosition(FrameMusicBytes(frame, run.options.fps, run.plan.format));
}

bool StartHeadlessShow(bool quiet, int width, int height, int samples)
{
    VirtualReset();
    VirtualAudioReset();
    VirtualSetQuiet(quiet);
    VirtualSetOutput(width, height, samples);
    return StartShow(GetModuleHandleA(NULL)) == 1;
}

// Leaves in mine only the chunks that still have to be drawn, in their old order, so an
// interrupted run can be taken up again. A folder whose record does not hold against its files is
// removed and its chunk drawn anew.
void SkipFinishedChunks(RenderRun* run)
{
    std::vector<int> left;
    for (int index : run->drawing.mine) {
        const std::string folder = run->chunksFolder + "/" + ChunkName(run->chunks[index].number);
        ChunkRecord record;
        std::string why;
        if (ReadChunkRecord(folder, &record, &why))
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        left.push_back(index);
    }
    run->drawing.mine = left;
}

bool DrawChunks(RenderRun* run, bool quiet)
{
    Drawing& drawing = run->drawing;
    drawing.next = 0;
    run->frames = 0;
    // Has to come before the size of frame 0 is decided, as that depends on the chunk this process
    // holds.
    HoldNextChunk(run);
    drawing.fullSize = DrawnAtFullSize(*run, 0);
    const bool full = drawing.fullSize;
    // Stands in until a full-size output exists; a start at 1x1 says nothing about the samples the
    // real size will get.
    run->samplesUsed = run->options.samples;
    if (!StartHeadlessShow(quiet, full ? run->options.width : kFastForwardSide,
                           full ? run->options.height : kFastForwardSide, full ? run->options.samples : 1)) {
        Fail(run, "the show did not start (see the message above)");
        return false;
    }
    SkipShowDrawing(!full);
    if (full) {
        run->samplesUsed = VirtualOutputSamples();
        if (VirtualOutputWidth() != run->options.width || VirtualOutputHeight() != run->options.height) {
            // The show has started by now, and RunShowUnderTimeline, which would end it, is not
            // reached on this path.
            EndShow();
            Fail(run, "the renderer could not make a " + std::to_string(run->options.width) + "x" +
                          std::to_string(run->options.height) + " frame (see the message above)");
            return false;
        }
    }
    RunShowUnderTimeline(run);
    // Only a run that came to its proper end closes the last chunk. After a signal or a failure
    // the chunk is incomplete, and AbandonChunk removes it.
    if (drawing.open && !run->failed && !g_signal && drawing.drawsLast && drawing.next + 1 == drawing.mine.size())
        CloseChunk(run);
    AbandonChunk(run);
    return !run->failed;
}
