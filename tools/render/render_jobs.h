// Recording on several cores: worker processes, each drawing its share of the chunks,
// and the notes by which a worker tells the renderer how far it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class NoteKind : uint32_t {
    Frame = 1, // a frame captured or a storyboard tile taken, at frame (for the progress bar)
    Chunk,     // chunk index is finished in the chunks folder
    Done,      // the worker ran frame frames; index: samples per pixel; offset: the signal
               // that stopped it early (0 none)
    Failed,    // the worker could not go on; the text says why
};

struct WorkerNote {
    NoteKind kind;
    uint32_t index;
    uint64_t frame;
    uint64_t offset;
    uint64_t bytes;
    std::string text;
};

bool SendNote(int fd, const WorkerNote& note);
// Writes the note whole; false when the renderer is gone.
struct NoteReader {
    std::string pending; // bytes of a note not yet complete
};
bool ReadNotes(int fd, NoteReader* reader, std::vector<WorkerNote>* notes);
// Appends the notes that have arrived whole; false at the end of the stream (the worker
// has exited) or on a read error. Call when fd is readable.

struct WorkerProcess {
    int number = 0;                // 1 ... the number of workers
    std::vector<int> chunks;       // the indices of the chunks shared to it
    pid_t pid = -1;
    int notesFd = -1;     // the renderer's end of the worker's notes
    NoteReader reader;
    bool done = false;    // its Done note arrived
    WorkerNote doneNote;
    bool exited = false;  // reaped
    int waitStatus = 0;
};

bool StartWorker(WorkerProcess* worker, const std::vector<int>& closeInChild,
                 const std::function<int(int notesFd)>& body);
// Forks a worker into its own process group (a terminal's Ctrl+C reaches only the
// renderer, which stops the workers itself), killed when the renderer dies. The child
// closes closeInChild, runs body with the write end of its notes and ends with _exit of
// what body returns, running no destructor of the renderer's. False when it cannot fork.
void ReapWorker(WorkerProcess* worker);
// Waits for the worker to end and keeps its status.
std::string WorkerName(const WorkerProcess& worker, size_t workers);
// "worker 2 of 4 (frames 1200 to 2399, pid 4321)": its first and last frame.
std::string DescribeWaitStatus(int waitStatus);
// "exited with status 1", "was killed by signal 9 (Killed)".
