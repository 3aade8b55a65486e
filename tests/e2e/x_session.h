// What the end-to-end tests need around the real program: a private Xvfb display,
// child processes with their own folder and environment, and the X tools' answers.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
};

ChildProcess StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        const std::string& folder, const std::string& outputPath);
// Runs argv[0] (looked up on PATH) in folder with the current environment changed by
// the entries given (NAME=value sets, a bare NAME removes), stdout and stderr into
// outputPath; pid -1 on failure.
bool WaitForExit(ChildProcess* child, int timeoutMilliseconds, int* status);
// Waits for the child to end; false (child still running) after the timeout.
void EndChild(ChildProcess* child);
// SIGTERM, then SIGKILL if it has not ended within three seconds; reaps it. Only this
// child is touched.
bool ChildRunning(ChildProcess* child);
// The child has not ended yet (reaps it, with its status lost, if it has).

struct XDisplay {
    ChildProcess server;
    std::string name; // ":N"
};

bool StartXDisplay(int width, int height, XDisplay* display);
// Starts Xvfb on a display number it picks itself (-displayfd), screen width x height at
// 24 bits; false when it did not come up within ten seconds.
void EndXDisplay(XDisplay* display);
// Ends the Xvfb started by StartXDisplay.

std::string RunTool(const XDisplay& display, const std::string& command, int* exitCode = nullptr);
// Runs a shell command with DISPLAY set to the display; its stdout.

struct WindowGeometry {
    int x = -1, y = -1, width = 0, height = 0;
    bool viewable = false;
};
WindowGeometry QueryGeometry(const XDisplay& display, const std::string& windowId);
// Position, size and map state as xwininfo reports them.

std::string FindWindowByTitle(const XDisplay& display, const std::string& title, int timeoutMilliseconds);
// The id of a viewable window with exactly this title, "" when none appeared in time.
