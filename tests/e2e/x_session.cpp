// Xvfb, child processes and X tool queries for the end-to-end tests.
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// Runs programs as child processes and questions an X server through command-line tools.
// StartXDisplay launches Xvfb through StartChild and learns its display name over a pipe; that
// name must be filled in before RunTool, QueryGeometry or FindWindowByTitle can reach the server.
// A ChildProcess holds a pid that is positive until the child is reaped and -1 afterwards, and the
// wait and end functions rely on this.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Overrides win by name, and a bare name only removes. With A=1 and B=2 inherited, the overrides
// B=3 and A leave just B=3.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& override : overrides)
            replaced = replaced || override.substr(0, override.find('=')) == name;
        if (!replaced)
            merged.push_back(text);
    }
    for (const std::string& override : overrides) {
        if (override.find('=') != std::string::npos)
            merged.push_back(override);
    }
    return merged;
}

// The result points into the given strings, so they must outlive it unchanged. The closing null is
// how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads the number after the first occurrence of the label: "Width: 640" gives 640, since atoi
// skips blanks and stops at the first non-digit. A missing label gives -1.
int FieldAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// Xvfb writes its display number to the pipe once it accepts connections.
bool ReadDisplayNumber(int fd, std::string* name)
{
    std::string digits;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        pollfd ready = {fd, POLLIN, 0};
        // Short waits let the loop recheck its deadline while nothing arrives.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c;
        // A read of zero bytes means every write end is closed, so the server ended without
        // finishing its line.
        if (read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            break;
        digits += c;
    }
    if (digits.empty())
        return false;
    *name = ":" + digits;
    return true;
}

} // namespace

ChildProcess StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        const std::string& folder, const std::string& outputPath)
{
    // Everything that allocates is built before the fork, leaving the child only system calls up
    // to exec.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = MergedEnvironment(environment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> variablePointers = Pointers(variables);
    // Close-on-exec does not carry over to dup2 copies, so the program keeps just its stdout and
    // stderr.
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0)
        return ChildProcess{};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (folder.empty() || chdir(folder.c_str()) == 0)
            execvpe(argumentPointers[0], argumentPointers.data(), variablePointers.data());
        // A failed chdir or exec shows up as exit status 127, not as pid -1. _exit avoids flushing
        // stdio buffers copied from the parent.
        _exit(127);
    }
    close(output);
    return ChildProcess{pid};
}

bool WaitForExit(ChildProcess* child, int timeoutMilliseconds, int* status)
{
    if (child->pid <= 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        const pid_t done = waitpid(child->pid, status, WNOHANG);
        if (done == child->pid) {
            // Once reaped, the number may be given to another process, so it must not be signalled
            // again.
            child->pid = -1;
            return true;
        }
        // Checked after waitpid, so a timeout of 0 still polls once, which ChildRunning uses.
        if (done < 0 || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ChildRunning(ChildProcess* child)
{
    int status = 0;
    return child->pid > 0 && !WaitForExit(child, 0, &status);
}

void EndChild(ChildProcess* child)
{
    if (child->pid <= 0)
        return;
    int status = 0;
    kill(child->pid, SIGTERM);
    if (WaitForExit(child, 3000, &status))
        return;
    kill(child->pid, SIGKILL);
    waitpid(child->pid, &status, 0);
    child->pid = -1;
}

bool StartXDisplay(int width, int height, XDisplay* display)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    // Only the write end is meant to pass through exec; its number goes on the Xvfb command line.
    fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    display->server = StartChild({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                  screen, "-nolisten", "tcp", "-noreset"},
                                 {}, "", "/dev/null");
    // With the parent's copy open, the read end would never report end of file if Xvfb died early.
    close(pipeEnds[1]);
    const bool ready = display->server.pid > 0 && ReadDisplayNumber(pipeEnds[0], &display->name);
    close(pipeEnds[0]);
    if (!ready)
        EndChild(&display->server);
    return ready;
}

void EndXDisplay(XDisplay* display)
{
    EndChild(&display->server);
}

std::string RunTool(const XDisplay& display, const std::string& command, int* exitCode)
{
    const std::string line = "DISPLAY=" + display.name + " " + command + " 2>/dev/null";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return std::string();
    std::string output;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    // Death by a signal is reported as -1.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

WindowGeometry QueryGeometry(const XDisplay& display, const std::string& windowId)
{
    const std::string info = RunTool(display, "xwininfo -id " + windowId);
    // When xwininfo prints nothing, all four numbers become -1 and viewable stays false.
    WindowGeometry geometry;
    geometry.x = FieldAfter(info, "Absolute upper-left X:");
    geometry.y = FieldAfter(info, "Absolute upper-left Y:");
    geometry.width = FieldAfter(info, "Width:");
    geometry.height = FieldAfter(info, "Height:");
    geometry.viewable = info.find("Map State: IsViewable") != std::string::npos;
    return geometry;
}

std::string FindWindowByTitle(const XDisplay& display, const std::string& title, int timeoutMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (Clock::now() < deadline) {
        // The anchors keep a search for "Main" from matching "Main 2".
        std::istringstream ids(RunTool(display, "xdotool search --name '^" + title + "$'"));
        std::string id;
        while (ids >> id) {
            // A match that is not mapped yet is passed over and looked at again in the next round.
            if (QueryGeometry(display, id).viewable)
                return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}
