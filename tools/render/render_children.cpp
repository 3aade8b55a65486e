// The renderer's live children in a fixed table of lock-free atomics, which a signal
// handler may read.
#include "render_children.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Workers (at most 256) and the few ffmpeg processes of the renderer and each worker.
constexpr int kSlots = 512;
std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_starting{0}; // children being started and not yet noted
pid_t g_group = 0;              // set once in a new worker, before it starts any child

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the table is read from a signal handler");

void Note(pid_t pid)
{
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return;
    }
}

void Forget(pid_t pid)
{
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t held = pid;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

void Pause(long milliseconds)
{
    const timespec pause = {0, milliseconds * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

} // namespace

sigset_t StoppingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, number);
    return set;
}

ChildStart::ChildStart()
{
    const sigset_t stopping = StoppingSignals();
    pthread_sigmask(SIG_BLOCK, &stopping, &before_);
    g_starting.fetch_add(1);
}

ChildStart::~ChildStart()
{
    g_starting.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void ChildStart::Started(pid_t pid)
{
    if (pid > 0)
        Note(pid);
}

bool ReapChild(pid_t pid, int* waitStatus)
{
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR)
            return false;
    }
    Forget(pid);
    while (waitpid(pid, waitStatus, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void StartOwnChildren()
{
    for (std::atomic<pid_t>& slot : g_children)
        slot.store(0);
    g_starting.store(0);
    g_group = getpid();
}

pid_t ChildGroup()
{
    return g_group;
}

void KillChildrenNow()
{
    // A child being started in another thread is noted in a moment.
    for (int wait = 0; wait < 100 && g_starting.load() > 0; ++wait)
        Pause(2);
    pid_t killed[kSlots];
    int count = 0;
    for (std::atomic<pid_t>& slot : g_children) {
        const pid_t pid = slot.load();
        if (pid <= 0)
            continue;
        kill(-pid, SIGKILL); // its group: a worker's encoders are in the worker's
        kill(pid, SIGKILL);
        killed[count++] = pid;
    }
    for (int wait = 0; wait < 500; ++wait) {
        int left = 0;
        for (int i = 0; i < count; ++i) {
            if (killed[i] <= 0)
                continue;
            const pid_t reaped = waitpid(killed[i], nullptr, WNOHANG);
            if (reaped == killed[i] || (reaped < 0 && errno == ECHILD))
                killed[i] = 0;
            else
                ++left;
        }
        if (left == 0)
            return;
        Pause(2);
    }
}
