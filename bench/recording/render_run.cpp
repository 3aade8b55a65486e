// The recording benchmarks' runs of vorlak-render and their memory sampling.
#include "render_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

// Starts the render program as a child process and waits for it to end, sampling the memory of its
// whole process tree meanwhile. Each sample lists the live processes from /proc once, walks from
// the child down through its descendants and adds up their bytes; the largest sum is kept. A
// process that vanishes during a sample drops out or counts as zero, so the sample still
// completes.
extern char** environ;

namespace {

// Every live process's parent, from /proc/PID/stat (the name in brackets may hold spaces).
std::multimap<int, int> ChildrenByParent()
{
    std::multimap<int, int> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = readdir(proc)) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // A process can end between the listing and this read; it is then left out.
        if (!std::getline(stat, line))
            continue;
        // The last bracket ends the name even if the name holds one: "42 (a) b) S 7" gives state S
        // and parent 7.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        children.insert({parent, pid});
    }
    closedir(proc);
    return children;
}

// The value in kB of one "Name: N kB" line of a /proc file, or -1 without it.
long KilobytesOf(const std::string& path, const std::string& name)
{
    std::ifstream file(path);
    // The colon keeps "Pss" from matching longer names such as "Pss_Anon", and atol skips the
    // padding before the number.
    for (std::string line; std::getline(file, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

uint64_t ProcessBytes(int pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    long kilobytes = KilobytesOf(folder + "/smaps_rollup", "Pss");
    if (kilobytes < 0) // kernels without smaps_rollup: the resident size
        kilobytes = KilobytesOf(folder + "/status", "VmRSS");
    return kilobytes > 0 ? static_cast<uint64_t>(kilobytes) * 1024 : 0;
}

} // namespace

uint64_t TreeMemoryBytes(int root)
{
    const std::multimap<int, int> children = ChildrenByParent();
    uint64_t total = 0;
    std::vector<int> pending = {root};
    while (!pending.empty()) {
        const int pid = pending.back();
        pending.pop_back();
        total += ProcessBytes(pid);
        const auto [first, last] = children.equal_range(pid);
        for (auto child = first; child != last; ++child)
            pending.push_back(child->second);
    }
    return total;
}

RenderRunResult RunRender(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> words = {VORLAK_RENDER_PROGRAM, "--assets", VORLAK_SHOW_FOLDER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the spawn.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RenderRunResult result;
    if (spawned != 0)
        return result;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        // The status stays -1 here, while the peak sampled so far is still returned.
        if (ended < 0)
            return result;
        const uint64_t bytes = TreeMemoryBytes(pid);
        if (bytes > result.peakBytes)
            result.peakBytes = bytes;
        usleep(100 * 1000);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
