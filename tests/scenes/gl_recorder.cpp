// The GL call log of the scene 1 to 4 tests: the calls they watch, read from the
// test programs' GL recorder.
#include "gl_recorder.h"

#include "gl_record.h"

#include <algorithm>
#include <string_view>

namespace {

// The entry points these tests look at; the rest of the record is passed over.
bool Watched(std::string_view name)
{
    static const std::string_view kWatched[] = {
        "glCallList", "glBindTexture", "glTranslatef", "glRotatef", "glScalef",
        "glColor3ub", "glColor4ub", "glColor4f", "glFogf", "glBlendFunc",
        "glBegin", "glVertex3f", "glClear"};
    return std::find(std::begin(kWatched), std::end(kWatched), name) != std::end(kWatched);
}

} // namespace

void StartGlRecording()
{
    GlRecordStart();
}

void StopGlRecording()
{
    GlRecordStop();
}

const std::vector<LoggedCall>& RecordedGlCalls()
{
    static std::vector<LoggedCall> calls;
    calls.clear();
    for (const GlCall& call : GlRecordedCalls()) {
        if (!Watched(call.name))
            continue;
        LoggedCall logged{call.name, {}};
        for (int i = 0; i < call.argCount; ++i)
            logged.args.push_back(call.Number(i));
        calls.push_back(std::move(logged));
    }
    return calls;
}

void ClearGlRecording()
{
    GlRecordTake();
}

std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& name)
{
    std::vector<LoggedCall> named;
    for (const LoggedCall& call : calls) {
        if (call.name == name)
            named.push_back(call);
    }
    return named;
}

size_t CountCalls(const std::vector<LoggedCall>& calls, const std::string& name, double firstArg)
{
    size_t count = 0;
    for (const LoggedCall& call : calls) {
        if (call.name == name && !call.args.empty() && call.args[0] == firstArg)
            ++count;
    }
    return count;
}
