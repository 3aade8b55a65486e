// Recording the show's fingerprint on the virtual backends, and comparing two.
#include "show_fingerprint.h"

#include "shell.h"
#include "show_timeline.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

// Plays the show on a virtual clock, audio and display, turns the GL calls between two presents
// into one digest, and finds where such a recording departs from a stored one.
// RecordShowFingerprint starts the show and installs OnPresent as the present hook; from then on
// control returns here at each present, where AddFrame closes the finished frame and the clock and
// music move on to the next. Recording carries the state between those callbacks. The comparison
// is an observer on the same path, so it judges frames as they are made. The Format and Parse
// functions turn the results into text and back.
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = 4; // 16-bit stereo

struct Recording {
    FrameRate rate;
    ShowFingerprint* fingerprint;
    FrameObserver observe;
    uint64_t startUpPresents;
    int lastScene;
    int lastPhase;
    int phaseFrames; // frames seen so far of the current phase
};

// Where a frame starts in the music, in bytes: sample 1764 at 4 bytes gives byte 7056.
uint64_t FrameBytes(const FrameRate& rate, int64_t frame)
{
    return FrameSample(static_cast<uint64_t>(frame), rate, kSampleRate) * kFrameBytes;
}

// The calls of one frame, formatted.
std::vector<std::string> Formatted(const std::vector<GlCall>& calls)
{
    std::vector<std::string> lines;
    lines.reserve(calls.size());
    for (const GlCall& call : calls)
        lines.push_back(FormatGlCall(call));
    return lines;
}

// Start-up, and the first two frames of each phase (the second shows the first ticks).
bool KeepReadable(Recording* recording, const FingerprintFrame& frame)
{
    if (frame.frame < 0)
        return true;
    if (frame.scene != recording->lastScene || frame.phase != recording->lastPhase) {
        recording->lastScene = frame.scene;
        recording->lastPhase = frame.phase;
        recording->phaseFrames = 0;
    }
    // Counted before the test: the frames of a phase give 1, 2, 3, so the third is the first to be
    // left out.
    return ++recording->phaseFrames <= 2;
}

void AddFrame(Recording* recording, int64_t frameIndex, int scene, uint32_t musicPos)
{
    std::vector<GlCall> calls = GlRecordTake();
    FingerprintFrame frame;
    frame.frame = frameIndex;
    frame.musicPos = musicPos;
    frame.scene = scene;
    // Start-up comes in as scene 0, for which no phase is looked up.
    frame.phase = scene > 0 ? PhaseAt(scene, musicPos) : 0;
    frame.callCount = calls.size();
    frame.digest = DigestGlCalls(calls.data(), calls.size());
    recording->fingerprint->frames.push_back(frame);
    if (KeepReadable(recording, frame))
        recording->fingerprint->readable.push_back({frame.frame, Formatted(calls)});
    // Comes last because the observer may swap the calls away; the digest and the readable text
    // have been made from them by now.
    if (recording->observe)
        recording->observe(frame, calls);
}

// Each present: the frame's calls are cut off, then the clock and the music are set
// for the next frame, as the renderer sets them.
void OnPresent(Recording* recording, uint64_t present)
{
    // If start-up ended with a count of 3, present 3 is frame 0 and present 4 is frame 1.
    const int64_t frame = static_cast<int64_t>(present - recording->startUpPresents);
    // Must run before the clock and audio are moved below, so that the position, scene and phase
    // stored are those of the frame just presented.
    AddFrame(recording, frame, SceneAt(g_musicPos), g_musicPos);
    VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(static_cast<uint64_t>(frame + 1), recording->rate)));
    VirtualAudioSetPosition(FrameBytes(recording->rate, frame + 1));
}

std::string HexDigest(uint64_t digest)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

std::string FrameLabel(const FingerprintFrame& frame)
{
    if (frame.frame < 0)
        return "start-up";
    return "frame " + std::to_string(frame.frame) + " (scene " + std::to_string(frame.scene) +
           ", phase " + std::to_string(frame.phase) + ", music position " +
           std::to_string(frame.musicPos) + ")";
}

// The first index where the two call lists differ, with both sides named as given.
std::string FirstDifferentCall(const std::vector<std::string>& before, const std::vector<std::string>& now,
                               const char* beforeName, const char* nowName)
{
    // Counts from 0: for A, B against A, C the result names call 1, B and C, and adds "after A".
    // If one list is a prefix of the other, the shorter side reads "no more calls".
    size_t i = 0;
    while (i < before.size() && i < now.size() && before[i] == now[i])
        ++i;
    // Possible even when digests differ, since the digest is made from the calls themselves and
    // this compares their formatted text.
    if (i == before.size() && i == now.size())
        return "the calls read the same";
    std::string text = "the first differing call is call " + std::to_string(i) + ": " + beforeName + " ";
    text += i < before.size() ? before[i] : "no more calls";
    text += std::string(", ") + nowName + " ";
    text += i < now.size() ? now[i] : "no more calls";
    if (i > 0)
        text += " (after " + before[i - 1] + ")";
    return text;
}

} // namespace

bool RecordShowFingerprint(const std::string& assetsDir, const FrameRate& rate,
                           ShowFingerprint* fingerprint, std::string* error,
                           const FrameObserver& observe, const FingerprintOutput& output)
{
    std::error_code failed;
    const std::filesystem::path previous = std::filesystem::current_path(failed);
    std::filesystem::current_path(assetsDir, failed);
    if (failed) {
        *error = "cannot enter the asset folder " + assetsDir + ": " + failed.message();
        return false;
    }
    *fingerprint = ShowFingerprint{};
    // Phase -1 stands for no phase seen yet, so the first numbered frame starts a new count in
    // KeepReadable.
    Recording recording{rate, fingerprint, observe, 0, 0, -1, 0};
    VirtualReset();
    VirtualSetOutput(output.width, output.height);
    VirtualAudioReset();
    VirtualSetQuiet(false);
    GlRecordReset();
    GlRecordStart(false);
    VirtualSetTickCount(0);
    const bool started = StartShow(GetModuleHandleA(NULL)) == 1;
    if (started) {
        // Takes the start-up calls out of the record before the show runs; left there, they would
        // be counted into frame 0.
        AddFrame(&recording, -1, 0, 0);
        recording.startUpPresents = VirtualPresentCount();
        // OnPresent prepares the frame after the one presented, so the clock and music of frame 0
        // have to be set here.
        VirtualSetTickCount(g_startTick);
        VirtualAudioSetPosition(0);
        VirtualSetPresentHook([&recording](uint64_t present) { OnPresent(&recording, present); });
        RunShow();
        // The hook refers to the local recording and must be gone before this function returns.
        // Removing it ahead of EndShow also keeps a present made there from adding a frame.
        VirtualSetPresentHook(nullptr);
        EndShow();
    }
    GlRecordStop();
    // Done before the two checks below, so that a failed start or an early stop also puts the
    // working directory back.
    std::filesystem::current_path(previous, failed);
    if (!started) {
        *error = "the show did not start in " + assetsDir;
        return false;
    }
    if (fingerprint->frames.empty() || fingerprint->frames.back().scene != 8) {
        *error = "the show stopped before its last scene";
        return false;
    }
    return true;
}

std::string FormatFingerprintFrames(const ShowFingerprint& fingerprint)
{
    std::string text = "# frame musicPos scene phase calls digest\n";
    char line[128];
    for (const FingerprintFrame& frame : fingerprint.frames) {
        // The longest line fits: fields of 20, 10, 11, 11, 20 and 16 characters, five spaces and
        // the newline make 94 of the 128.
        std::snprintf(line, sizeof line, "%" PRId64 " %u %d %d %" PRIu64 " %s\n", frame.frame,
                      frame.musicPos, frame.scene, frame.phase, frame.callCount,
                      HexDigest(frame.digest).c_str());
        text += line;
    }
    return text;
}

std::string FormatFingerprintCalls(const ShowFingerprint& fingerprint)
{
    std::map<int64_t, const FingerprintFrame*> frames;
    for (const FingerprintFrame& frame : fingerprint.frames)
        frames[frame.frame] = &frame;
    std::string text;
    for (const FingerprintCalls& calls : fingerprint.readable) {
        // Indexing adds a null pointer when the frame is not in the list, hence the checks below,
        // which then print scene 0 and phase 0.
        const FingerprintFrame* frame = frames[calls.frame];
        text += "frame " + std::to_string(calls.frame) + " scene " + std::to_string(frame ? frame->scene : 0) +
                " phase " + std::to_string(frame ? frame->phase : 0) + "\n";
        for (const std::string& call : calls.calls)
            text += "  " + call + "\n";
    }
    return text;
}

bool ParseFingerprintFrames(const std::string& text, std::vector<FingerprintFrame>* frames)
{
    frames->clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a CRLF ending, and a blank line holding just that
        // would be rejected as malformed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        FingerprintFrame frame;
        char digest[20];
        // The digest is read as text, at most 19 characters plus the terminator, and converted
        // from hexadecimal below; HexDigest writes 16.
        if (std::sscanf(line.c_str(), "%" SCNd64 " %u %d %d %" SCNu64 " %19s", &frame.frame,
                        &frame.musicPos, &frame.scene, &frame.phase, &frame.callCount, digest) != 6)
            return false;
        frame.digest = std::strtoull(digest, nullptr, 16);
        frames->push_back(frame);
    }
    return true;
}

bool ParseFingerprintCalls(const std::string& text, std::vector<FingerprintCalls>* readable)
{
    readable->clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Two leading spaces mark a call, which belongs to the last heading read; a call ahead of
        // any heading is malformed.
        if (line.rfind("  ", 0) == 0) {
            if (readable->empty())
                return false;
            readable->back().calls.push_back(line.substr(2));
            continue;
        }
        long long frame;
        // "frame 120 scene 3 phase 1" gives 120; the scene and phase are dropped, as
        // FingerprintCalls has no field for them.
        if (std::sscanf(line.c_str(), "frame %lld", &frame) != 1)
            return false;
        readable->push_back({static_cast<int64_t>(frame), {}});
    }
    return true;
}

std::string CompareShowFingerprint(const std::string& assetsDir, const FrameRate& rate,
                                   const std::vector<FingerprintFrame>& expectedFrames,
                                   const std::vector<FingerprintCalls>& expectedCalls)
{
    // Points into expectedCalls rather than copying it; if a frame is listed twice, the later
    // entry is used.
    std::map<int64_t, const std::vector<std::string>*> stored;
    for (const FingerprintCalls& calls : expectedCalls)
        stored[calls.frame] = &calls.calls;
    std::string difference;
    size_t index = 0;
    std::vector<GlCall> previousCalls;
    const auto observe = [&](const FingerprintFrame& got, std::vector<GlCall>& calls) {
        // Frames are paired by order of arrival, so a wrong frame number shows up as a difference,
        // not as a failed lookup.
        const size_t at = index++;
        if (!difference.empty())
            return;
        if (at >= expectedFrames.size()) {
            difference = FrameLabel(got) + ": the show went on past the last stored frame";
            return;
        }
        const FingerprintFrame& expected = expectedFrames[at];
        if (got == expected) {
            // Keeps the calls of the latest matching frame, without a copy, in case the next one
            // differs and has no stored calls.
            previousCalls.swap(calls);
            return;
        }
        difference = FrameLabel(expected) + " differs: expected " + std::to_string(expected.callCount) +
                     " calls with digest " + HexDigest(expected.digest) + ", got " +
                     std::to_string(got.callCount) + " calls with digest " + HexDigest(got.digest);
        if (got.frame != expected.frame || got.scene != expected.scene || got.phase != expected.phase)
            difference += "; it was recorded as " + FrameLabel(got);
        const std::vector<std::string> gotCalls = Formatted(calls);
        const auto found = stored.find(expected.frame);
        if (found != stored.end())
            difference += "; " + FirstDifferentCall(*found->second, gotCalls, "expected", "got");
        else
            difference += "; its calls are not stored, so here is how they differ from those of frame " +
                          std::to_string(expected.frame - 1) + ", which matched: " +
                          FirstDifferentCall(Formatted(previousCalls), gotCalls, "that frame made", "this one");
    };
    ShowFingerprint got;
    std::string error;
    // A difference found before the show broke off takes precedence over the recorder's own error.
    if (!RecordShowFingerprint(assetsDir, rate, &got, &error, observe) && difference.empty())
        return error;
    // Extra frames are caught by the observer, but missing ones can be told only once the
    // recording is over.
    if (difference.empty() && got.frames.size() < expectedFrames.size())
        difference = "the show ended after " + std::to_string(got.frames.size()) + " of " +
                     std::to_string(expectedFrames.size()) + " stored frames";
    return difference;
}
