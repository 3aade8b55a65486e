// vorlak-render --jobs N: worker processes each run the show from its first note,
// drawing at 1x1 but for the frames of their segments, drawn at the output's size,
// while this process gathers what they capture, in order, into every output.
#include "render_run.h"

#include "shell.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

namespace {

// The smallest output: the show's state does not depend on its pixels (every frame
// clears the band before it draws, and only the shot reads pixels back), so the frames
// a worker only runs through cost hardly more than their GL calls.
constexpr int kFastForwardSide = 1;

bool InCapture(const RenderRun& run, uint64_t frame)
{
    const uint64_t sample = Sample(run, frame);
    return run.plan.capturing && sample >= run.plan.fromSample && sample < run.plan.toSample;
}

uint64_t TileFrame(const RenderRun& run, const StoryboardShot& shot)
{
    return FirstFrameAtSample(shot.sample, run.options.fps, run.plan.format.sampleRate);
}

// The frames drawn at the output's size in a single process that something is taken
// from: the captured ones, the storyboard's, and the one the shot reads back.
std::vector<uint64_t> NeededFrames(const RenderRun& run)
{
    std::vector<uint64_t> frames;
    if (run.plan.capturing) {
        for (uint64_t frame = run.plan.firstFrame; frame < run.plan.endFrame; ++frame)
            frames.push_back(frame);
    }
    for (const StoryboardShot& shot : run.plan.shots)
        frames.push_back(TileFrame(run, shot));
    if (run.plan.hasShot)
        frames.push_back(run.plan.shotFrame - 1);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

// The captured frames and the storyboard tiles: what the progress bar counts.
uint64_t ProgressTotal(const RenderRun& run)
{
    return (run.plan.capturing ? run.plan.endFrame - run.plan.firstFrame : 0) + run.plan.shots.size();
}

bool Owned(const RenderRun& run, uint64_t frame)
{
    return ShareOwns(run.worker.share, frame);
}

// Whether this worker draws the frame at the output's size. The shot reads the frame
// before its own, so that one and the shot's frame keep the size.
bool DrawnAtFullSize(const RenderRun& run, uint64_t frame)
{
    const WorkerRole& worker = run.worker;
    if (worker.ownsShot && (frame + 1 == run.plan.shotFrame || frame == run.plan.shotFrame))
        return true;
    if (!Owned(run, frame))
        return false;
    if (InCapture(run, frame))
        return true;
    for (const StoryboardShot& shot : run.plan.shots) {
        if (TileFrame(run, shot) == frame)
            return true;
    }
    return false;
}

bool Note(RenderRun* run, NoteKind kind, uint32_t index, uint64_t frame, uint64_t offset = 0, uint64_t bytes = 0)
{
    if (SendNote(run->worker.notesFd, WorkerNote{kind, index, frame, offset, bytes, ""}))
        return true;
    Fail(run, "the renderer has gone");
    return false;
}

// Switches between 1x1 and the output's size for the next frame.
void SizeNextFrame(RenderRun* run, uint64_t nextFrame)
{
    const bool full = DrawnAtFullSize(*run, nextFrame);
    if (full == run->worker.fullSize)
        return;
    run->worker.fullSize = full;
    if (!full) {
        VirtualSetOutput(kFastForwardSide, kFastForwardSide);
        return;
    }
    VirtualSetOutput(run->options.width, run->options.height, run->options.samples);
    run->samplesUsed = VirtualOutputSamples();
    if (VirtualOutputWidth() != run->options.width || VirtualOutputHeight() != run->options.height)
        Fail(run, "the renderer could not make a " + std::to_string(run->options.width) + "x" +
                      std::to_string(run->options.height) + " frame (see the message above)");
}

void WorkerCapture(RenderRun* run, uint64_t frame, bool* read)
{
    ++run->captured;
    ReadFrameOnce(run, read);
    if (!run->options.framesDir.empty())
        WriteFramePng(run, frame);
    uint64_t offset = 0, bytes = 0;
    if (run->writingVideo && !SpoolFrame(&run->worker.spool, run->frame.data(), run->frame.size(), &offset, &bytes))
        Fail(run, "cannot write the frame spool in " + run->workspace.folder);
    if (!run->failed)
        Note(run, NoteKind::Frame, 0, frame, offset, bytes);
}

void WorkerTiles(RenderRun* run, uint64_t frame, bool* read)
{
    const uint64_t sample = Sample(*run, frame);
    while (run->nextShot < run->plan.shots.size() && sample >= run->plan.shots[run->nextShot].sample) {
        if (Owned(*run, frame)) {
            ReadFrameOnce(run, read);
            const std::vector<uint8_t> tile = StoryboardTile(run->frame.data(), VirtualOutputWidth(), VirtualOutputHeight());
            const std::string path = WorkspaceFile(run->workspace, "tile-" + std::to_string(run->nextShot) + ".rgb");
            std::FILE* file = std::fopen(path.c_str(), "wb");
            const bool written = file && std::fwrite(tile.data(), 1, tile.size(), file) == tile.size();
            if (!file || std::fclose(file) != 0 || !written)
                Fail(run, "cannot write " + path);
            else
                Note(run, NoteKind::Tile, static_cast<uint32_t>(run->nextShot), frame);
        }
        ++run->nextShot;
    }
}

// As ScriptShot, but only the worker that owns the shot holds the key; the others keep
// count so that the last one ends where a single process ends.
void WorkerShot(RenderRun* run, uint64_t nextFrame)
{
    if (run->worker.ownsShot) {
        ScriptShot(run, nextFrame);
        return;
    }
    if (run->shotHeld)
        run->shotHeld = false;
    else if (run->plan.hasShot && !run->shotPressed && nextFrame >= run->plan.shotFrame)
        run->shotPressed = run->shotHeld = true;
}

bool WorkerFinished(const RenderRun& run, uint64_t nextFrame)
{
    if (run.worker.last)
        return Finished(run, nextFrame);
    const uint64_t stop =
        std::max(run.worker.share.segments.back().lastNeeded, run.worker.ownsShot ? run.plan.shotFrame : 0);
    return nextFrame > stop;
}

void OnWorkerFrame(RenderRun* run, uint64_t frame)
{
    run->frames = frame + 1;
    TrackScenes(run, frame);
    bool read = false;
    if (Owned(*run, frame) && InCapture(*run, frame))
        WorkerCapture(run, frame, &read);
    WorkerTiles(run, frame, &read);
    WorkerShot(run, frame + 1);
    SizeNextFrame(run, frame + 1);
    SetShowClock(*run, frame + 1);
    if (g_signal || run->failed || WorkerFinished(*run, frame + 1))
        VirtualPostMessage(WM_QUIT, 0, 0);
}

// Mesa's renderer threads are shared out between the workers, unless the environment
// says how many it wants.
void ShareRendererThreads(int jobs)
{
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const std::string threads = std::to_string(std::max(1L, cores / jobs));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

// The body of a worker process: its exit status.
int RunWorker(RenderRun* run, int notesFd)
{
    g_signal = 0;
    InstallSignals();
    ShareRendererThreads(run->jobs);
    run->worker.notesFd = notesFd;
    const int number = run->worker.share.number;
    if (run->writingVideo &&
        !OpenFrameSpool(&run->worker.spool, WorkspaceFile(run->workspace, "frames-" + std::to_string(number) + ".zst")))
        Fail(run, "cannot write the frame spool in " + run->workspace.folder);
    run->worker.fullSize = DrawnAtFullSize(*run, 0);
    const bool full = run->worker.fullSize;
    if (!run->failed && !StartHeadlessShow(number > 1, full ? run->options.width : kFastForwardSide,
                                           full ? run->options.height : kFastForwardSide,
                                           full ? run->options.samples : 1))
        Fail(run, "the show did not start (see the message above)");
    else if (!run->failed && full && !CheckOutputMade(run))
        Fail(run, "the renderer could not make the frame asked for");
    if (!run->failed)
        RunShowUnderTimeline(run, OnWorkerFrame);
    CloseFrameSpool(&run->worker.spool);
    if (run->failed) {
        SendNote(notesFd, WorkerNote{NoteKind::Failed, 0, run->frames, 0, 0, run->failure});
        return 1;
    }
    const uint32_t samples = run->samplesUsed > 0 ? static_cast<uint32_t>(run->samplesUsed) : 0;
    SendNote(notesFd, WorkerNote{NoteKind::Done, samples, run->frames, static_cast<uint64_t>(g_signal),
                                 run->shotPressed ? 1u : 0u, ""});
    return 0;
}

// A captured frame a worker has reported, until it is written in order.
struct Arrived {
    size_t worker;
    uint64_t offset;
    uint64_t bytes;
};

// What the gathering process keeps of its workers.
struct Gathering {
    std::vector<WorkerProcess> workers;
    std::vector<std::vector<uint64_t>> sceneStarts; // per worker
    std::vector<int> spools;                        // per worker, read ends, -1 until opened
    std::map<uint64_t, Arrived> arrived;
    uint64_t nextInOrder = 0;
    uint64_t done = 0;      // captured frames and tiles reported
    bool stopping = false;  // the workers were asked to stop
};

void StopWorkers(Gathering* gathering)
{
    if (gathering->stopping)
        return;
    gathering->stopping = true;
    for (WorkerProcess& worker : gathering->workers) {
        if (!worker.exited && worker.pid > 0)
            kill(worker.pid, SIGTERM);
    }
}

int SpoolOf(RenderRun* run, Gathering* gathering, size_t worker)
{
    if (gathering->spools[worker] < 0) {
        const std::string path =
            WorkspaceFile(run->workspace, "frames-" + std::to_string(gathering->workers[worker].share.number) + ".zst");
        gathering->spools[worker] = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    return gathering->spools[worker];
}

// Writes up to limit of the captured frames that follow on from those already written;
// how many it wrote.
int WriteArrivedInOrder(RenderRun* run, Gathering* gathering, int limit)
{
    int written = 0;
    while (written < limit && !run->failed && run->plan.capturing && gathering->nextInOrder < run->plan.endFrame) {
        const auto found = gathering->arrived.find(gathering->nextInOrder);
        if (found == gathering->arrived.end())
            break;
        if (run->writingVideo) {
            run->frame.resize(static_cast<size_t>(run->options.width) * run->options.height * 3);
            const int spool = SpoolOf(run, gathering, found->second.worker);
            if (spool < 0 || !LoadSpooledFrame(spool, found->second.offset, found->second.bytes, &run->frame)) {
                Fail(run, "frame " + std::to_string(found->first) + " cannot be read back from the frame spool");
                break;
            }
        }
        WriteInOrder(run, found->first, run->frame.data());
        gathering->arrived.erase(found);
        ++gathering->nextInOrder;
        ++written;
    }
    return written;
}

void PlaceTile(RenderRun* run, const WorkerNote& note)
{
    const std::string path = WorkspaceFile(run->workspace, "tile-" + std::to_string(note.index) + ".rgb");
    std::vector<uint8_t> tile(static_cast<size_t>(kStoryboardTileWidth) * kStoryboardTileHeight * 3);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const bool read = file && std::fread(tile.data(), 1, tile.size(), file) == tile.size();
    if (file)
        std::fclose(file);
    std::remove(path.c_str());
    if (!read || note.index >= run->plan.shots.size()) {
        Fail(run, "storyboard tile " + std::to_string(note.index) + " cannot be read back from " + path);
        return;
    }
    PlaceStoryboardTile(&run->sheet, run->plan.shots[note.index], tile, TileCaption(*run, note.frame));
    ++run->tilesPlaced;
}

void TakeNote(RenderRun* run, Gathering* gathering, size_t index, const WorkerNote& note)
{
    WorkerProcess& worker = gathering->workers[index];
    switch (note.kind) {
    case NoteKind::Frame:
        ++run->captured;
        ++gathering->done;
        gathering->arrived[note.frame] = Arrived{index, note.offset, note.bytes};
        break;
    case NoteKind::Tile:
        ++gathering->done;
        PlaceTile(run, note);
        break;
    case NoteKind::Scene:
        gathering->sceneStarts[index].push_back(note.frame);
        break;
    case NoteKind::Done:
    case NoteKind::Failed:
        worker.done = true;
        worker.doneNote = note;
        break;
    }
}

// Once a worker has ended: a failure names it, and stops the others.
void JudgeWorker(RenderRun* run, Gathering* gathering, const WorkerProcess& worker)
{
    const std::string name = WorkerName(worker, gathering->workers.size());
    const bool cleanExit = WIFEXITED(worker.waitStatus) && WEXITSTATUS(worker.waitStatus) == 0;
    std::string fault;
    if (worker.done && worker.doneNote.kind == NoteKind::Failed)
        fault = name + ": " + worker.doneNote.text;
    else if (!worker.done || !cleanExit)
        fault = name + " " + DescribeWaitStatus(worker.waitStatus);
    else if (worker.doneNote.offset != 0 && !gathering->stopping)
        fault = name + " was stopped by signal " + std::to_string(worker.doneNote.offset) + " before its last frame";
    if (fault.empty())
        return;
    Fail(run, fault);
    StopWorkers(gathering);
}

// Reads every worker's notes until all have ended, writing frames in order meanwhile.
void Gather(RenderRun* run, Gathering* gathering)
{
    for (;;) {
        if (g_signal || run->failed)
            StopWorkers(gathering);
        // A few frames at a time, so the workers' notes never wait long.
        const int written = WriteArrivedInOrder(run, gathering, 4);
        std::vector<pollfd> fds;
        std::vector<size_t> owners;
        for (size_t i = 0; i < gathering->workers.size(); ++i) {
            if (gathering->workers[i].notesFd >= 0) {
                fds.push_back(pollfd{gathering->workers[i].notesFd, POLLIN, 0});
                owners.push_back(i);
            }
        }
        if (fds.empty())
            break;
        if (poll(fds.data(), fds.size(), written > 0 ? 0 : 100) <= 0)
            continue;
        for (size_t f = 0; f < fds.size(); ++f) {
            if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            WorkerProcess& worker = gathering->workers[owners[f]];
            std::vector<WorkerNote> notes;
            const bool open = ReadNotes(worker.notesFd, &worker.reader, &notes);
            for (const WorkerNote& note : notes)
                TakeNote(run, gathering, owners[f], note);
            if (open)
                continue;
            close(worker.notesFd);
            worker.notesFd = -1;
            ReapWorker(&worker);
            JudgeWorker(run, gathering, worker);
        }
        const uint64_t shown = gathering->nextInOrder > 0 ? gathering->nextInOrder - 1 : 0;
        UpdateProgress(&run->progress, gathering->done, FrameMilliseconds(shown, run->options.fps));
    }
    while (WriteArrivedInOrder(run, gathering, 64) > 0) {
    }
}

// After a stop, frames captured past the first one missing are taken back, so that the
// frames, the video and the WAV all end where a single process stopped there would.
void DropPastTheGap(RenderRun* run, Gathering* gathering)
{
    for (const auto& [frame, arrived] : gathering->arrived) {
        if (!run->options.framesDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove(FramePath(*run, frame), ignored);
        }
        --run->captured;
    }
    gathering->arrived.clear();
}

// The scene log and the frame count from the worker that ran furthest; the shot and the
// samples from whichever reported them.
void CollectRun(RenderRun* run, const Gathering& gathering)
{
    size_t furthest = 0;
    for (size_t i = 0; i < gathering.workers.size(); ++i) {
        const WorkerProcess& worker = gathering.workers[i];
        if (!worker.done)
            continue;
        if (worker.doneNote.frame > run->frames) {
            run->frames = worker.doneNote.frame;
            furthest = i;
        }
        if (worker.doneNote.kind == NoteKind::Done && worker.doneNote.bytes != 0)
            run->shotPressed = true;
        if (worker.doneNote.kind == NoteKind::Done && worker.doneNote.index > 0)
            run->samplesUsed = static_cast<int>(worker.doneNote.index);
    }
    const std::vector<uint64_t>& starts = gathering.sceneStarts[furthest];
    for (size_t s = 0; s < starts.size() && run->frames > 0; ++s) {
        const uint64_t last = s + 1 < starts.size() ? starts[s + 1] - 1 : run->frames - 1;
        run->scenes.push_back({starts[s], last});
    }
}

bool StartWorkers(RenderRun* run, Gathering* gathering, const std::vector<JobShare>& shares)
{
    std::vector<int> parentEnds;
    for (const JobShare& share : shares) {
        WorkerProcess worker;
        worker.share = share;
        RenderRun* shared = run;
        const bool started = StartWorker(&worker, parentEnds, [shared, &share](int notesFd) {
            shared->worker.active = true;
            shared->worker.share = share;
            shared->worker.last = share.segments.back().endFrame == std::numeric_limits<uint64_t>::max();
            shared->worker.ownsShot = shared->plan.hasShot && ShareOwns(share, shared->plan.shotFrame - 1);
            return RunWorker(shared, notesFd);
        });
        if (!started) {
            Fail(run, "cannot start worker " + std::to_string(share.number) + " (fork failed)");
            return false;
        }
        parentEnds.push_back(worker.notesFd);
        gathering->workers.push_back(std::move(worker));
    }
    return true;
}

void EndWorkers(Gathering* gathering)
{
    StopWorkers(gathering);
    for (WorkerProcess& worker : gathering->workers) {
        if (worker.notesFd >= 0)
            close(worker.notesFd);
        worker.notesFd = -1;
        ReapWorker(&worker);
    }
    for (int fd : gathering->spools) {
        if (fd >= 0)
            close(fd);
    }
}

} // namespace

int RunWithWorkers(RenderRun* run)
{
    const std::vector<uint64_t> needed = NeededFrames(*run);
    const std::vector<JobShare> shares =
        needed.empty() ? std::vector<JobShare>{} : PlanShares(needed, run->options.jobs);
    if (shares.size() < 2)
        return RunInProcess(run);
    run->jobs = static_cast<int>(shares.size());
    run->writingVideo = !run->options.videoFile.empty();
    run->writingWav = !run->options.wavFile.empty();
    run->samplesUsed = run->options.samples;
    if (!run->plan.shots.empty())
        run->sheet = NewStoryboardSheet(run->plan.shots, run->plan.cueSheet);
    Gathering gathering;
    gathering.nextInOrder = run->plan.firstFrame;
    // The workers are made before the encoder starts, so none holds its pipes.
    if (StartWorkers(run, &gathering, shares)) {
        gathering.sceneStarts.resize(gathering.workers.size());
        gathering.spools.assign(gathering.workers.size(), -1);
        run->progress = StartProgress(ProgressTotal(*run));
        if (OpenOutputs(run))
            Gather(run, &gathering);
    }
    gathering.sceneStarts.resize(gathering.workers.size());
    gathering.spools.resize(gathering.workers.size(), -1);
    EndWorkers(&gathering);
    DropPastTheGap(run, &gathering);
    CollectRun(run, gathering);
    return FinishRun(run);
}
