// The child processes the renderer has started and not yet reaped (workers and ffmpeg),
// kept where a signal handler can reach them: a second Ctrl+C kills them before the
// process ends, so that none is left behind, blocked on a pipe nobody serves.
#pragma once

#include <signal.h>
#include <sys/types.h>

class ChildStart {
    // While a child is started and noted: the stopping signals are blocked in this
    // thread, and a handler running in another one waits until the child is noted.
public:
    ChildStart();
    ~ChildStart();
    ChildStart(const ChildStart&) = delete;
    ChildStart& operator=(const ChildStart&) = delete;
    void Started(pid_t pid);
    // Notes the child just started (nothing for pid <= 0).

private:
    sigset_t before_;
};

sigset_t StoppingSignals();
// SIGINT, SIGTERM and SIGHUP: the signals that stop a run.
bool ReapChild(pid_t pid, int* waitStatus);
// Waits for the child to end (through EINTR), forgets it, then reaps it: its number is
// never killed once it may belong to another process. False when it cannot be waited for.
void StartOwnChildren();
// In a new worker: the renderer's children are not its own, and those it starts join
// its process group, so that killing the group ends the worker and its encoders.
pid_t ChildGroup();
// The process group a child started here joins: 0 (a new one it leads) in the
// renderer, the worker's own in a worker.
void KillChildrenNow();
// From a signal handler: SIGKILL to every noted child and its process group, then
// reaps them (waiting a second at most), with system calls only.
