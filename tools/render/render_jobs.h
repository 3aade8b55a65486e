// Recording on several cores: the frames that must be drawn cut into consecutive
// segments, one worker process per segment, the notes a worker sends the renderer, and
// the spool in which a worker leaves its frames until the encoder takes them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Consecutive frames drawn at full size: the needed ones in [firstFrame, endFrame).
struct JobSegment {
    int number;          // 1 ... the number of segments
    uint64_t firstFrame;
    uint64_t endFrame;    // UINT64_MAX for the last segment
    uint64_t firstNeeded; // the segment's first and last needed frames
    uint64_t lastNeeded;
};

std::vector<JobSegment> PlanSegments(const std::vector<uint64_t>& neededFrames, int count);
// neededFrames sorted and unique, not empty. At most count segments (no more than there
// are needed frames), back to back from frame 0 to the end, with equal shares of the
// needed frames (the first ones one more).

// What one worker draws at full size: its segments, in frame order.
struct JobShare {
    int number; // 1 ... the number of workers
    std::vector<JobSegment> segments;
};

constexpr int kJobRounds = 8;

std::vector<JobShare> PlanShares(const std::vector<uint64_t>& neededFrames, int jobs, int rounds = kJobRounds);
// The needed frames cut into jobs x rounds segments (fewer when there are fewer frames)
// and dealt out in turn: worker k of N draws segments k, k + N, k + 2N, ... A frame's
// cost varies many times over between scenes, so one run of consecutive frames per
// worker leaves the workers with the heaviest scenes far behind the others; dealt out
// in rounds, every worker gets a like share of every part of the show, and the frames
// reach the renderer nearly in order. Each worker runs through the frames between its
// segments at 1x1, which costs little. At most jobs shares, none empty.
bool ShareOwns(const JobShare& share, uint64_t frame);
// Whether a frame lies in one of the share's segments.

enum class NoteKind : uint32_t {
    Frame = 1, // frame captured (PNG written, pixels spooled at offset when bytes > 0)
    Tile,      // storyboard shot index taken at frame, its tile in the temporary folder
    Scene,     // a scene routine began at frame
    Done,      // the worker ran frame frames; index: samples per pixel; offset: the signal
               // that stopped it early (0 none); bytes: 1 when it held Up for the shot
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

// Frames compressed one by one into a file of the temporary folder.
struct FrameSpool {
    int fd = -1;
    uint64_t size = 0;
    void* context = nullptr; // the compressor's
    std::vector<uint8_t> packed;
};

bool OpenFrameSpool(FrameSpool* spool, const std::string& path);
// Creates the file (replacing one of that name); false when it cannot.
bool SpoolFrame(FrameSpool* spool, const uint8_t* rgb, size_t bytes, uint64_t* offset, uint64_t* packedBytes);
// Appends one frame, compressed; where it lies in the file. False on a write error.
void CloseFrameSpool(FrameSpool* spool);
bool LoadSpooledFrame(int fd, uint64_t offset, uint64_t packedBytes, std::vector<uint8_t>* rgb);
// Reads and decompresses one frame into *rgb (sized for it already); false when the
// bytes are not there or do not decompress to exactly rgb->size() bytes. Then frees the
// disk space they held.

struct WorkerProcess {
    JobShare share;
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
