// Running the vorlak-render program from the recording benchmarks, as a user runs it,
// with the peak memory of everything it starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderRunResult {
    int status = -1;       // exit status, -1 when it could not run or a signal ended it
    uint64_t peakBytes = 0; // the most memory the program and its descendants held at once
};

RenderRunResult RunRender(const std::vector<std::string>& args, const std::string& log);
// vorlak-render --assets <the build's show> args to the end, its messages in log.
// While it runs, the proportional set size (Pss, each shared page divided among the
// processes that map it) of the program and every process it started is summed ten
// times a second; the largest sum is peakBytes.

uint64_t TreeMemoryBytes(int root);
// That sum, once, for the process root and its descendants (0 when root is gone).
