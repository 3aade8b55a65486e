// Worker processes for vorlak-render --jobs: segments, notes, the frame spool, and
// starting, reaping and naming the workers.
#include "render_jobs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zstd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// How a note travels: a fixed header, then the text.
struct NoteHeader {
    // The struct is sent as raw bytes in host order, which works because both ends are the same
    // forked program. Its fields add up to 40 bytes.
    uint32_t kind;
    uint32_t index;
    uint64_t frame;
    uint64_t offset;
    uint64_t bytes;
    // Length of the text behind the header, from which the reader knows where the next note
    // begins.
    uint64_t textBytes;
};

constexpr int kSpoolLevel = 1; // fast: the frames are large and mostly flat

// Loops because write may take only part of the data. An interrupted call is repeated; any other
// error, or no progress, gives false.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Uses pread, which leaves the descriptor's file position alone. Reaching the end of the file
// before size bytes counts as failure.
bool ReadAllAt(int fd, void* data, size_t size, uint64_t offset)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t done = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

// The needed frames cut after the given counts.
std::vector<JobSegment> SegmentsOf(const std::vector<uint64_t>& neededFrames, const std::vector<size_t>& shares)
{
    std::vector<JobSegment> segments;
    size_t start = 0;
    // Needed frames 10, 20, 30, 40, 50 with shares 3 and 2 give [0, 40) needing 10 to 30, and [40,
    // max) needing 40 to 50. Each segment ends where the next begins, so every frame lies in
    // exactly one. No share may be zero, as end - 1 must stay inside the segment.
    for (size_t k = 0; k < shares.size(); ++k) {
        const size_t end = start + shares[k];
        JobSegment segment;
        segment.number = static_cast<int>(k + 1);
        segment.firstFrame = k == 0 ? 0 : neededFrames[start];
        segment.endFrame = k + 1 == shares.size() ? std::numeric_limits<uint64_t>::max() : neededFrames[end];
        segment.firstNeeded = neededFrames[start];
        segment.lastNeeded = neededFrames[end - 1];
        segments.push_back(segment);
        start = end;
    }
    return segments;
}

} // namespace

std::vector<JobSegment> PlanSegments(const std::vector<uint64_t>& neededFrames, int count)
{
    const size_t segments = std::min(neededFrames.size(), static_cast<size_t>(std::max(count, 1)));
    std::vector<size_t> shares;
    // The remainder goes to the first segments, one frame each: 10 frames in 4 segments become 3,
    // 3, 2, 2. With no needed frames the loop never runs, so nothing is divided by zero.
    for (size_t k = 0; k < segments; ++k)
        shares.push_back(neededFrames.size() / segments + (k < neededFrames.size() % segments ? 1 : 0));
    return SegmentsOf(neededFrames, shares);
}

std::vector<JobShare> PlanShares(const std::vector<uint64_t>& neededFrames, int jobs, int rounds)
{
    const int workers = std::max(jobs, 1);
    const std::vector<JobSegment> segments = PlanSegments(neededFrames, workers * std::max(rounds, 1));
    std::vector<JobShare> shares;
    for (size_t k = 0; k < segments.size(); ++k) {
        const size_t worker = k % static_cast<size_t>(workers);
        // Segments are dealt in order, so a worker's index equals the size of shares just when its
        // first segment comes up. Workers that would get none are never added. With 3 workers and
        // 7 segments, worker 1 gets segments 1, 4 and 7.
        if (worker == shares.size())
            shares.push_back(JobShare{static_cast<int>(worker + 1), {}});
        shares[worker].segments.push_back(segments[k]);
    }
    return shares;
}

bool ShareOwns(const JobShare& share, uint64_t frame)
{
    for (const JobSegment& segment : share.segments) {
        if (frame >= segment.firstFrame && frame < segment.endFrame)
            return true;
    }
    return false;
}

bool SendNote(int fd, const WorkerNote& note)
{
    const NoteHeader header = {static_cast<uint32_t>(note.kind), note.index, note.frame, note.offset, note.bytes,
                               note.text.size()};
    // Header and text are joined in one buffer, so a single WriteAll sends the note.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += note.text;
    return WriteAll(fd, bytes.data(), bytes.size());
}

// Makes one read per call, which may bring several notes or only part of one. What is incomplete
// stays in pending for the next call.
bool ReadNotes(int fd, NoteReader* reader, std::vector<WorkerNote>* notes)
{
    char buffer[65536];
    ssize_t count;
    do {
        count = read(fd, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count <= 0)
        return false;
    reader->pending.append(buffer, static_cast<size_t>(count));
    size_t used = 0;
    while (reader->pending.size() - used >= sizeof(NoteHeader)) {
        NoteHeader header;
        // Copied out because a note can start at any byte of the string, where a NoteHeader might
        // be misaligned.
        std::memcpy(&header, reader->pending.data() + used, sizeof header);
        // If 100 bytes are pending and the first note has 20 bytes of text, it takes 60. The 40
        // left hold a full header, but if that announces 5 bytes of text, it waits for them.
        if (reader->pending.size() - used - sizeof header < header.textBytes)
            break;
        WorkerNote note{static_cast<NoteKind>(header.kind), header.index, header.frame, header.offset, header.bytes,
                        reader->pending.substr(used + sizeof header, header.textBytes)};
        notes->push_back(std::move(note));
        used += sizeof header + header.textBytes;
    }
    // Consumed bytes are removed once, after the loop, so the offsets in used stay valid while
    // notes are being cut out.
    reader->pending.erase(0, used);
    return true;
}

// After a failure one of the two resources may still be held; CloseFrameSpool releases whichever
// exists.
bool OpenFrameSpool(FrameSpool* spool, const std::string& path)
{
    spool->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    spool->size = 0;
    spool->context = ZSTD_createCCtx();
    return spool->fd >= 0 && spool->context != nullptr;
}

bool SpoolFrame(FrameSpool* spool, const uint8_t* rgb, size_t bytes, uint64_t* offset, uint64_t* packedBytes)
{
    // The bound covers the worst case, so compression cannot run out of room. Only the packed
    // bytes are written, and the buffer is kept for the next frame.
    spool->packed.resize(ZSTD_compressBound(bytes));
    const size_t packed = ZSTD_compressCCtx(static_cast<ZSTD_CCtx*>(spool->context), spool->packed.data(),
                                            spool->packed.size(), rgb, bytes, kSpoolLevel);
    if (ZSTD_isError(packed) || !WriteAll(spool->fd, spool->packed.data(), packed))
        return false;
    *offset = spool->size;
    *packedBytes = packed;
    // The running size is the offset of the next frame.
    spool->size += packed;
    return true;
}

void CloseFrameSpool(FrameSpool* spool)
{
    if (spool->fd >= 0)
        close(spool->fd);
    ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(spool->context));
    spool->fd = -1;
    spool->context = nullptr;
}

bool LoadSpooledFrame(int fd, uint64_t offset, uint64_t packedBytes, std::vector<uint8_t>* rgb)
{
    std::vector<uint8_t> packed(packedBytes);
    if (!ReadAllAt(fd, packed.data(), packed.size(), offset))
        return false;
    // rgb's size is the output limit, so a frame that unpacks to more is an error, and one that
    // unpacks to less fails the size comparison below.
    const size_t size = ZSTD_decompress(rgb->data(), rgb->size(), packed.data(), packed.size());
    // The frame's disk space is given back at once: a long render holds only the frames
    // still waiting for the encoder.
    fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
              static_cast<off_t>(packedBytes));
    return !ZSTD_isError(size) && size == rgb->size();
}

bool StartWorker(WorkerProcess* worker, const std::vector<int>& closeInChild,
                 const std::function<int(int notesFd)>& body)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // Taken before the fork so that the child can compare it with its own parent.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever of them runs first.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; a
        // changed parent id reveals that.
        if (getppid() != parent)
            _exit(1);
        // With the child's copy of the read end closed, its writes fail once the renderer is gone
        // instead of filling the pipe.
        close(fds[0]);
        for (int fd : closeInChild)
            close(fd);
        _exit(body(fds[1]));
    }
    setpgid(pid, pid);
    // The parent must drop its write end, or ReadNotes would never see the end of the stream after
    // the worker exits. Workers forked later do not inherit it either.
    close(fds[1]);
    worker->pid = pid;
    worker->notesFd = fds[0];
    return true;
}

void ReapWorker(WorkerProcess* worker)
{
    // A process can be waited for only once, so repeated calls, or calls for a worker never
    // started, do nothing.
    if (worker->exited || worker->pid <= 0)
        return;
    int status = 0;
    while (waitpid(worker->pid, &status, 0) < 0) {
        // Only an interrupted wait is repeated. Other errors would recur forever, so the worker is
        // then marked as reaped with status 0.
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    worker->waitStatus = status;
    worker->exited = true;
}

// The share needs at least one segment. The range runs from the first needed frame of its first
// segment to the last of its last, and frames between may belong to other workers.
std::string WorkerName(const WorkerProcess& worker, size_t workers)
{
    return "worker " + std::to_string(worker.share.number) + " of " + std::to_string(workers) + " (frames " +
           std::to_string(worker.share.segments.front().firstNeeded) + " to " +
           std::to_string(worker.share.segments.back().lastNeeded) +
           ", pid " + std::to_string(worker.pid) + ")";
}

std::string DescribeWaitStatus(int waitStatus)
{
    // The signal number is meaningful only for a killed process, and the exit status only for one
    // that ended by itself, so the kind is tested first.
    if (WIFSIGNALED(waitStatus)) {
        const int number = WTERMSIG(waitStatus);
        const char* name = strsignal(number);
        return "was killed by signal " + std::to_string(number) + (name ? std::string(" (") + name + ")" : "");
    }
    return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
}
