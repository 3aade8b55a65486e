// The renderer's progress bar on stderr and its closing summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
    bool drawn;              // stderr is a terminal
    uint64_t totalFrames;    // expected, for the bar and the time left
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
};

Progress StartProgress(uint64_t totalFrames);
// Starts the clock; the bar is drawn only when stderr is a terminal.
void UpdateProgress(Progress* progress, uint64_t framesDone, uint64_t virtualMilliseconds);
// Redraws the bar (frames, virtual time, frames per second, time left), at most ten
// times a second.
void EndProgress(Progress* progress, const std::string& summary);
// Clears the bar and prints the summary line.
double ProgressSeconds(const Progress& progress);
// Wall-clock seconds since StartProgress.
std::string FormatClock(uint64_t milliseconds);
// "m:ss.cc", e.g. 95 280 ms as "1:35.28".
