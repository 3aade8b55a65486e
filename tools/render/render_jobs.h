// Recording on several cores: the frames that must be drawn cut into consecutive
// segments, one worker process per segment, the notes a worker sends the renderer, and
// the spool in which a worker leaves its frames until the encoder takes them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The frames one worker draws at full size: the needed ones in [firstFrame, endFrame).
struct JobSegment {
    int number;          // 1 ... the number of segments
    uint64_t firstFrame;
    uint64_t endFrame;    // UINT64_MAX for the last segment
    uint64_t firstNeeded; // the segment's first and last needed frames
    uint64_t lastNeeded;
};

std::vector<JobSegment> PlanSegments(const std::vector<uint64_t>& neededFrames, int jobs,
                                     double fastForwardCost = 0);
// neededFrames sorted and unique, not empty. At most jobs segments (no more than there
// are needed frames), back to back from frame 0 to the end. Each worker runs through
// the frames before its segment at fastForwardCost (a share of a full frame's cost)
// and draws its own at full cost; the segments are cut so that no worker costs more
// than it must. With fastForwardCost 0, equal shares (the first ones one more).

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
    JobSegment segment;
    pid_t pid = -1;
    int notesFd = -1;     // the renderer's end of the worker's notes
    NoteReader reader;
    bool done = false;    // its Done note arrived
    WorkerNote doneNote;
    bool exited = false;  // reaped
    int waitStatus = 0;
};

double FastForwardCost(int width, int height, int samples);
// What a frame drawn at 1x1 costs against one drawn at width x height with that many
// samples (Mesa's software renderer: about 1 ms against 1 ms plus 28 ms per million
// pixels, half as much again when multisampled).

bool StartWorker(WorkerProcess* worker, const std::vector<int>& closeInChild,
                 const std::function<int(int notesFd)>& body);
// Forks a worker into its own process group (a terminal's Ctrl+C reaches only the
// renderer, which stops the workers itself), killed when the renderer dies. The child
// closes closeInChild, runs body with the write end of its notes and ends with _exit of
// what body returns, running no destructor of the renderer's. False when it cannot fork.
void ReapWorker(WorkerProcess* worker);
// Waits for the worker to end and keeps its status.
std::string WorkerName(const WorkerProcess& worker, size_t workers);
// "worker 2 of 4 (frames 1200 to 2399, pid 4321)".
std::string DescribeWaitStatus(int waitStatus);
// "exited with status 1", "was killed by signal 9 (Killed)".
