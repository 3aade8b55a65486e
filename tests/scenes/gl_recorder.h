// A record of the GL calls the scenes make: the test program defines the GL entry
// points it watches, so the show's calls reach these first; each is logged while
// recording is on and then passed on to the real GL.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LoggedCall {
    std::string name;         // "glTranslatef"
    std::vector<double> args; // every argument, widened (enums and names as numbers)
};

void StartGlRecording();
// Forgets earlier calls and starts logging.
void StopGlRecording();
const std::vector<LoggedCall>& RecordedGlCalls();
// The calls logged since StartGlRecording, in order.
void ClearGlRecording();
// Forgets the calls logged so far; recording stays as it was.

std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& name);
// The calls of one entry point, in order.
size_t CountCalls(const std::vector<LoggedCall>& calls, const std::string& name, double firstArg);
// How many calls of name have firstArg as their first argument.
