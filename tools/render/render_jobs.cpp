// Worker processes for vorlak-render --jobs: notes, and starting, reaping and naming
// the workers.
#include "render_jobs.h"

#include "render_children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How a note travels: a fixed header, then the text.
struct NoteHeader {
    uint32_t kind;
    uint32_t index;
    uint64_t frame;
    uint64_t offset;
    uint64_t bytes;
    // How many bytes of text follow the header. The struct is sent as it lies in memory, which
    // works because both ends are the same program after a fork.
    uint64_t textBytes;
};

// A pipe may take only part of the bytes, so the rest is offered again. A call broken off by a
// signal is repeated and not taken for an error.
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

} // namespace

bool SendNote(int fd, const WorkerNote& note)
{
    const NoteHeader header = {static_cast<uint32_t>(note.kind), note.index, note.frame, note.offset, note.bytes,
                               note.text.size()};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += note.text;
    return WriteAll(fd, bytes.data(), bytes.size());
}

// Makes a single read, so it waits only if nothing has arrived. Notes may come joined or split:
// the loop takes out the whole ones and keeps the remainder in pending for the next call.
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
        std::memcpy(&header, reader->pending.data() + used, sizeof header);
        // The loop condition guarantees a whole header, so this subtraction cannot wrap below
        // zero.
        if (reader->pending.size() - used - sizeof header < header.textBytes)
            break;
        WorkerNote note{static_cast<NoteKind>(header.kind), header.index, header.frame, header.offset, header.bytes,
                        reader->pending.substr(used + sizeof header, header.textBytes)};
        notes->push_back(std::move(note));
        used += sizeof header + header.textBytes;
    }
    reader->pending.erase(0, used);
    return true;
}

bool StartWorker(WorkerProcess* worker, const std::vector<int>& closeInChild,
                 const std::function<int(int notesFd)>& body)
{
    int fds[2];
    // Close-on-exec keeps the pipe out of programs started later. One that held the write end
    // would hide the worker's exit from ReadNotes.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = getpid();
    ChildStart start;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        StartOwnChildren();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The renderer may have died before the death signal was set, and then no signal would
        // come. A changed parent shows that.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        for (int fd : closeInChild)
            close(fd);
        _exit(body(fds[1]));
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(pid, pid);
    start.Started(pid);
    // With the renderer's copy still open, the notes would not reach the end of the stream when
    // the worker exits.
    close(fds[1]);
    worker->pid = pid;
    worker->notesFd = fds[0];
    return true;
}

// Does nothing for a worker that was not started or is already reaped, so it can be called again.
void ReapWorker(WorkerProcess* worker)
{
    if (worker->exited || worker->pid <= 0)
        return;
    int status = 0;
    if (!ReapChild(worker->pid, &status))
        status = 0;
    worker->waitStatus = status;
    worker->exited = true;
}

std::string WorkerName(const WorkerProcess& worker, size_t workers)
{
    return "worker " + std::to_string(worker.number) + " of " + std::to_string(workers) + " (pid " +
           std::to_string(worker.pid) + ")";
}

std::string DescribeWaitStatus(int waitStatus)
{
    if (WIFSIGNALED(waitStatus)) {
        const int number = WTERMSIG(waitStatus);
        const char* name = strsignal(number);
        return "was killed by signal " + std::to_string(number) + (name ? std::string(" (") + name + ")" : "");
    }
    return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
}
