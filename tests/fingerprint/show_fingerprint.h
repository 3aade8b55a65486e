// The whole show's fingerprint: every frame's GL calls on the renderer's timeline,
// recorded without drawing, as one digest a frame; and the comparison of a recording
// with a stored one that names the first difference.
#pragma once

#include "fixed_clock.h"
#include "gl_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One presented frame, with the scene and phase its music position puts it in.
// Start-up (every call before the first scene's first frame) is frame -1, scene 0.
struct FingerprintFrame {
    int64_t frame;
    uint32_t musicPos; // g_musicPos as the frame reads it
    int scene;
    int phase;
    uint64_t callCount;
    uint64_t digest;
    bool operator==(const FingerprintFrame&) const = default;
};

struct FingerprintCalls {
    int64_t frame;
    std::vector<std::string> calls; // FormatGlCall of each call, in order
};

struct ShowFingerprint {
    std::vector<FingerprintFrame> frames;
    std::vector<FingerprintCalls> readable; // start-up and the first frame of every phase
};

using FrameObserver = std::function<void(const FingerprintFrame& frame, std::vector<GlCall>& calls)>;
// Sees a frame and its calls, which it may keep (swap out).

struct FingerprintOutput {
    int width = 640, height = 480; // the size the show is drawn at
};

bool RecordShowFingerprint(const std::string& assetsDir, const FrameRate& rate,
                           ShowFingerprint* fingerprint, std::string* error,
                           const FrameObserver& observe = {}, const FingerprintOutput& output = {});
// Plays the show from the asset folder (the working directory is changed to it and
// back) on the timeline of rate, drawn at output's size, from start-up to its end,
// recording every GL call; observe, when given, sees each frame with its calls as it is
// recorded. False with a reason when the show did not start or did not reach its end.

std::string FormatFingerprintFrames(const ShowFingerprint& fingerprint);
// One line a frame: "frame musicPos scene phase calls digest".
std::string FormatFingerprintCalls(const ShowFingerprint& fingerprint);
// The readable calls: a "frame N scene S phase P" heading, then one call a line.
bool ParseFingerprintFrames(const std::string& text, std::vector<FingerprintFrame>* frames);
bool ParseFingerprintCalls(const std::string& text, std::vector<FingerprintCalls>* readable);
// The inverses; false on a malformed line.

std::string CompareShowFingerprint(const std::string& assetsDir, const FrameRate& rate,
                                   const std::vector<FingerprintFrame>& expectedFrames,
                                   const std::vector<FingerprintCalls>& expectedCalls);
// Records the show again and compares it with the stored frames and calls: "" when
// they are the same; otherwise the first differing frame, its scene and phase, and
// the first differing call, expected and got.
