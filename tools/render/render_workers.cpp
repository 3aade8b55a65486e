// vorlak-render --jobs N: worker processes each run the show from its first note and
// draw their share of the chunks, while this process joins the finished chunks in order
// into every output.
#include "render_run.h"

#include "render_children.h"
#include "render_jobs.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

namespace {

// Mesa's renderer threads are shared out between the workers, unless the environment
// says how many it wants.
void ShareRendererThreads(int jobs)
{
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const std::string threads = std::to_string(std::max(1L, cores / jobs));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

// What one worker and its encoder are expected to hold at the output's size: x264 keeps
// some twenty frames in several planes each (measured: about 1.4 GB at 4K, 0.4 GB at
// 1080p), with a margin for the renderer's own process and the join.
uint64_t WorkerBytes(const RenderOptions& options)
{
    const uint64_t pixels = static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height);
    return (options.videoFile.empty() ? 30 : 190) * pixels + (64u << 20);
}

// The memory free for new work, from the kernel; 0 when it cannot tell.
uint64_t AvailableBytes()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

// Workers that fit into half of the free memory (at least one): more cores than memory
// for large frames would leave the machine swapping or its processes killed, and the
// rest stays for everything else the machine runs. The outputs do not depend on the
// number.
int WorkersThatFit(const RenderOptions& options, int wanted)
{
    const uint64_t available = AvailableBytes();
    if (available == 0)
        return wanted;
    const uint64_t fit = std::max<uint64_t>(1, available / 2 / WorkerBytes(options));
    return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(wanted), fit));
}

// The chunks the workers share out as they go. Each chunk is taken by one worker before it
// is drawn, through flags in a mapping that every worker inherits; a worker that has drawn
// its own share takes over one that lies ahead of it (ChunkToTakeOver). The outputs do not
// depend on who draws a chunk.
struct ChunkClaims {
    std::atomic<uint8_t>* taken = nullptr; // per chunk index: 1 once a worker holds it
    size_t count = 0;
    std::vector<int> owner;                // per chunk index: the worker it was shared to, or -1
};
static_assert(std::atomic<uint8_t>::is_always_lock_free);

bool MapClaims(ChunkClaims* claims, const std::vector<std::vector<int>>& shares, size_t count)
{
    void* memory = mmap(nullptr, std::max<size_t>(count, 1), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    claims->taken = static_cast<std::atomic<uint8_t>*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (&claims->taken[i]) std::atomic<uint8_t>(0);
    claims->count = count;
    claims->owner.assign(count, -1);
    for (size_t w = 0; w < shares.size(); ++w) {
        for (int index : shares[w])
            claims->owner[static_cast<size_t>(index)] = static_cast<int>(w);
    }
    return true;
}

void UnmapClaims(ChunkClaims* claims)
{
    if (claims->taken)
        munmap(claims->taken, std::max<size_t>(claims->count, 1));
    claims->taken = nullptr;
}

bool TakeChunk(const ChunkClaims& claims, int index)
{
    uint8_t free = 0;
    return claims.taken[index].compare_exchange_strong(free, 1);
}

int TakeOverChunk(const RenderRun& run, const ChunkClaims& claims, uint64_t frame)
{
    for (;;) {
        std::vector<bool> taken(claims.count);
        for (size_t i = 0; i < claims.count; ++i)
            taken[i] = claims.taken[i].load() != 0;
        const int index = ChunkToTakeOver(run.chunks, claims.owner, taken, frame);
        if (index < 0 || TakeChunk(claims, index))
            return index;
    }
}

// The body of a worker process: its exit status.
int RunWorker(RenderRun* run, const std::vector<int>& chunks, const ChunkClaims& claims, int number, int notesFd)
{
    // Forked with the stopping signals blocked: this process's first one (the renderer
    // passes its own on as SIGTERM) is taken as a clean stop, never as a second signal.
    g_signal = 0;
    InstallSignals();
    sigset_t stopping = StoppingSignals();
    sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
    ShareRendererThreads(run->jobs);
    run->drawing.mine = chunks;
    if (claims.taken) {
        run->drawing.take = [&claims](int index) { return TakeChunk(claims, index); };
        run->drawing.takeOver = [run, &claims](uint64_t frame) { return TakeOverChunk(*run, claims, frame); };
    }
    run->drawing.onNeededDone = [run, notesFd](bool frame) {
        if (!SendNote(notesFd, WorkerNote{NoteKind::Frame, frame ? 1u : 0u, run->frames, 0, 0, ""}))
            Fail(run, "the renderer has gone");
    };
    run->drawing.onChunkDone = [run, notesFd](int index) {
        if (!SendNote(notesFd, WorkerNote{NoteKind::Chunk, static_cast<uint32_t>(index), run->frames, 0, 0, ""}))
            Fail(run, "the renderer has gone");
    };
    if (!DrawChunks(run, number > 1)) {
        SendNote(notesFd, WorkerNote{NoteKind::Failed, 0, run->frames, 0, 0, run->failure});
        return 1;
    }
    SendNote(notesFd, WorkerNote{NoteKind::Done, static_cast<uint32_t>(std::max(run->samplesUsed, 0)), run->frames,
                                 static_cast<uint64_t>(g_signal), 0, ""});
    return 0;
}

// What the joining process keeps of its workers.
struct Gathering {
    std::vector<WorkerProcess> workers;
    std::vector<bool> finished;  // per chunk: reported finished
    uint64_t done = 0;           // captured frames and tiles reported
    bool stopping = false;       // the workers were asked to stop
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

// Joins the chunks that follow on from those joined, as far as they are finished.
void JoinInOrder(RenderRun* run, const Gathering& gathering)
{
    while (!run->failed && run->joining.next < run->chunks.size() && gathering.finished[run->joining.next])
        JoinChunk(run);
}

void TakeNote(RenderRun* run, Gathering* gathering, size_t index, const WorkerNote& note)
{
    WorkerProcess& worker = gathering->workers[index];
    switch (note.kind) {
    case NoteKind::Frame:
        ++gathering->done;
        if (note.index != 0)
            ++run->captured;
        else
            ++run->tilesTaken;
        break;
    case NoteKind::Chunk:
        if (note.index < gathering->finished.size())
            gathering->finished[note.index] = true;
        break;
    case NoteKind::Done:
    case NoteKind::Failed:
        run->frames = std::max(run->frames, note.frame);
        if (note.kind == NoteKind::Done && note.index > 0)
            run->samplesUsed = static_cast<int>(note.index);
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

// Reads every worker's notes until all have ended, joining chunks meanwhile.
void Gather(RenderRun* run, Gathering* gathering)
{
    for (;;) {
        if (g_signal || run->failed)
            StopWorkers(gathering);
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
        if (poll(fds.data(), fds.size(), 100) <= 0)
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
        if (!g_signal && run->options.part == 0)
            JoinInOrder(run, *gathering);
        UpdateProgress(&run->progress, gathering->done,
                       FrameMilliseconds(run->joining.capturedEnd, run->options.fps));
    }
}

bool ForkWorkers(RenderRun* run, Gathering* gathering, const std::vector<std::vector<int>>& shares,
                 const ChunkClaims& claims)
{
    std::vector<int> parentEnds;
    for (size_t w = 0; w < shares.size(); ++w) {
        WorkerProcess worker;
        worker.number = static_cast<int>(w + 1);
        worker.chunks = shares[w];
        RenderRun* shared = run;
        const std::vector<int>& chunks = shares[w];
        const int number = worker.number;
        const bool started = StartWorker(&worker, parentEnds, [shared, &chunks, &claims, number](int notesFd) {
            return RunWorker(shared, chunks, claims, number, notesFd);
        });
        if (!started) {
            Fail(run, "cannot start worker " + std::to_string(w + 1) + " (fork failed)");
            return false;
        }
        parentEnds.push_back(worker.notesFd);
        gathering->workers.push_back(std::move(worker));
    }
    return true;
}

bool StartWorkers(RenderRun* run, Gathering* gathering, const std::vector<std::vector<int>>& shares,
                  const ChunkClaims& claims)
{
    const sigset_t stopping = StoppingSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &stopping, &before);
    const bool started = ForkWorkers(run, gathering, shares, claims);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return started;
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
}

} // namespace

int RunWithWorkers(RenderRun* run)
{
    // This process's chunks (all of them, or a part's) shared out between the workers.
    const std::vector<int>& mine = run->drawing.mine;
    const int wanted = std::min(run->options.jobs, static_cast<int>(mine.size()));
    // One per core by default, as many as fit; as many as asked when --jobs says so.
    const int fit = WorkersThatFit(run->options, wanted);
    const int workers = run->options.jobsGiven ? wanted : fit;
    if (fit < wanted) {
        const std::string jobs = std::to_string(fit) + (fit == 1 ? " job" : " jobs");
        const std::string size = std::to_string(run->options.width) + "x" + std::to_string(run->options.height);
        char memory[128];
        std::snprintf(memory, sizeof memory, "each needs about %.1f GB at %s, and %.1f GB are free",
                      static_cast<double>(WorkerBytes(run->options)) / 1e9, size.c_str(),
                      static_cast<double>(AvailableBytes()) / 1e9);
        if (run->options.jobsGiven)
            std::fprintf(stderr, "vorlak-render: warning: %d jobs as asked, though only %s fit: %s\n", wanted,
                         jobs.c_str(), memory);
        else
            std::fprintf(stderr, "vorlak-render: %s instead of %d: %s\n", jobs.c_str(), wanted, memory);
    }
    std::vector<Chunk> drawn;
    for (int index : mine)
        drawn.push_back(run->chunks[static_cast<size_t>(index)]);
    std::vector<std::vector<int>> shares = ShareChunks(drawn, workers);
    for (std::vector<int>& share : shares) {
        for (int& index : share)
            index = mine[static_cast<size_t>(index)];
    }
    run->jobs = workers;
    run->samplesUsed = run->options.samples;
    Gathering gathering;
    gathering.finished.assign(run->chunks.size(), false);
    run->progress = StartProgress(run->plan.capturing ? run->plan.endFrame - run->plan.firstFrame + run->plan.shots.size()
                                                      : run->plan.shots.size());
    // Where the flags cannot be mapped each worker draws its own share alone.
    ChunkClaims claims;
    MapClaims(&claims, shares, run->chunks.size());
    StartWorkers(run, &gathering, shares, claims);
    Gather(run, &gathering);
    EndWorkers(&gathering);
    UnmapClaims(&claims);
    // What the workers finished before a stop is joined as far as it follows on.
    while (run->options.part == 0 && !run->failed && run->joining.next < run->chunks.size() &&
           JoinReady(*run, static_cast<int>(run->joining.next)))
        JoinChunk(run);
    return FinishRun(run);
}
