// Planning a run: times into samples and frames, and the outputs checked against each
// other and against the asset folder.
#include "render_plan.h"

#include "render_progress.h"
#include "show_cues.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;

// The reason a check refuses, in *error; false.
bool Refuse(std::string* error, const std::string& text)
{
    *error = text;
    // The constant false lets a check set its message and fail in one return statement.
    return false;
}

// Multiplies before dividing, so only the part below a millisecond is dropped: at 48000 Hz, sample
// 72500 becomes 1510 ms.
std::string Clock(uint64_t sample, const MusicFormat& format)
{
    return FormatClock(sample * 1000 / format.sampleRate);
}

// Interval ends, the show's length and stills all turn into frames through this one rounding, so
// their frame numbers can be compared directly.
uint64_t FrameAt(const RenderPlan& plan, uint64_t sample, const FrameRate& rate)
{
    return FirstFrameAtSample(sample, rate, plan.format.sampleRate);
}

// The captured interval: --scene, or --from and --to.
bool PlanInterval(const RenderOptions& options, RenderPlan* plan, std::string* error)
{
    const uint64_t showEnd = ShowEndSample(plan->format);
    plan->fromSample = options.hasFrom ? MomentSample(options.from, plan->format) : 0;
    // Without --to the end stays at the largest value, beyond the show. Code that needs a real end
    // therefore takes the smaller of toSample and the show's end.
    plan->toSample = options.hasTo ? MomentSample(options.to, plan->format) : std::numeric_limits<uint64_t>::max();
    // A scene range replaces both bounds set above, so --from and --to have no effect once scene
    // is not 0.
    if (options.scene != 0) {
        plan->fromSample = CuePassedSample(SceneStartCue(options.scene), plan->format);
        plan->toSample = CuePassedSample(SceneEndCue(options.lastScene), plan->format);
    }
    // Equal bounds are refused too, because toSample itself is not part of the interval.
    if (plan->fromSample >= plan->toSample)
        return Refuse(error, "--from must be earlier than --to");
    if (plan->fromSample >= showEnd)
        return Refuse(error, "--from is past the end of the show (" + Clock(showEnd, plan->format) + ")");
    plan->showFrames = FrameAt(*plan, showEnd, options.fps);
    plan->firstFrame = FrameAt(*plan, plan->fromSample, options.fps);
    // Both ends round up to a frame, so adjoining intervals neither share nor lose one. With 800
    // samples to a frame (48000 Hz, 60 fps), samples 1000 to 2400 give firstFrame 2 and endFrame
    // 3: only the frame at sample 1600.
    plan->endFrame = FrameAt(*plan, std::min(plan->toSample, showEnd), options.fps);
    // An interval too short to hold a frame matters only to outputs made from captured frames; a
    // storyboard alone can still use it.
    if (plan->capturing && plan->firstFrame >= plan->endFrame)
        return Refuse(error, "no frame at " + FormatFrameRate(options.fps) + " fps lies between --from and --to");
    return true;
}

// "shot.tga" for the one still, "shot-001200.tga" for each of several.
std::string StillName(uint64_t frame, bool several)
{
    // The longest 64-bit number has 20 digits, which makes 30 bytes with the fixed text and the
    // terminator. Numbers above six digits are written in full.
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06llu.tga", static_cast<unsigned long long>(frame));
    return several ? name : "shot.tga";
}

// A still is the frame captured at its moment: the first presented at or after it.
bool PlanStills(const RenderOptions& options, RenderPlan* plan, std::string* error)
{
    std::vector<std::pair<uint64_t, std::string>> frames; // and how each was asked for
    for (const Moment& moment : options.shotsAt) {
        const uint64_t sample = MomentSample(moment, plan->format);
        const uint64_t frame = FrameAt(*plan, sample, options.fps);
        const std::string at = "--shot-at " + Clock(sample, plan->format);
        // Compared as frames, so a moment after the show's last frame but before its end is
        // refused as well.
        if (frame >= plan->showFrames)
            return Refuse(error, at + " is past the end of the show (" + Clock(ShowEndSample(plan->format), plan->format) + ")");
        // With no interval option the plan spans the whole show, which the check above already
        // covers.
        const bool bounded = options.hasFrom || options.hasTo || options.scene != 0;
        if (bounded && (frame < plan->firstFrame || frame >= plan->endFrame))
            return Refuse(error, at + " lies outside the interval from " + Clock(plan->fromSample, plan->format) +
                                   " to " + Clock(std::min(plan->toSample, ShowEndSample(plan->format)), plan->format));
        // Different moments can round up to one frame: with 800 samples to a frame, samples 1000
        // and 1500 both give frame 2. Two such stills would also get the same file name.
        for (const auto& [other, words] : frames) {
            if (other == frame)
                return Refuse(error, words + " and " + at + " are both frame " + std::to_string(frame) +
                                       "; give each still a moment of its own");
        }
        frames.push_back({frame, at});
    }
    // The frames are distinct by now, so the sort is by frame number alone. Paths are built only
    // afterwards because the number of stills decides which form of name they take.
    std::sort(frames.begin(), frames.end());
    for (const auto& [frame, words] : frames)
        plan->stills.push_back({frame, (fs::current_path() / StillName(frame, frames.size() > 1)).string()});
    return true;
}

// Collects candidate tiles for the whole source, evenly spaced or from the cues, then keeps those
// inside the interval. Needs the bounds from PlanInterval; without a storyboard file it succeeds
// and leaves shots empty.
bool PlanStoryboard(const RenderOptions& options, RenderPlan* plan, std::string* error)
{
    plan->cueSheet = !options.hasEvery;
    if (options.storyboardFile.empty())
        return true;
    const uint64_t end = std::min(plan->toSample, ShowEndSample(plan->format));
    std::vector<StoryboardShot> shots;
    if (options.hasEvery) {
        // Cross-multiplied below to stay in whole numbers: at 48000 Hz and 30000/1001 fps a frame
        // lasts 1601.6 samples, so 1601 is refused and 1602 accepted. A zero length fails the same
        // test, so EvenStoryboard is not called with a step of 0.
        const uint64_t every = MomentSample(options.every, plan->format);
        // At least one frame's worth of samples: every x fps >= sampleRate.
        if (every * options.fps.numerator < uint64_t{plan->format.sampleRate} * options.fps.denominator) {
            // The frame length in seconds for the message, for example 0.01667 at 60 fps.
            char shortest[32];
            std::snprintf(shortest, sizeof shortest, "%.4g",
                          static_cast<double>(options.fps.denominator) / static_cast<double>(options.fps.numerator));
            return Refuse(error, "--every is shorter than one frame at " + FormatFrameRate(options.fps) + " fps (" +
                                   shortest + " s); give a length of one frame or more");
        }
        shots = EvenStoryboard(plan->fromSample, end, every);
    } else {
        // The cue storyboard is built without the interval, so the loop below has to drop the
        // tiles outside it.
        shots = CueStoryboard(plan->format);
    }
    for (const StoryboardShot& shot : shots) {
        if (shot.sample >= plan->fromSample && shot.sample < plan->toSample)
            plan->shots.push_back(shot);
    }
    if (plan->shots.empty())
        return Refuse(error, "--storyboard: no storyboard moment lies between --from and --to");
    return true;
}

// Turns the non-empty option paths, then the planned stills, into the list that CheckOutputClashes
// and FindOutput work on. It must run after PlanStills, which supplies the still paths. The
// table's order becomes the order of the list.
void PlanOutputs(const RenderOptions& options, RenderPlan* plan)
{
    const std::pair<OutputKind, std::pair<const char*, const std::string*>> asked[] = {
        {OutputKind::Frames, {"--frames", &options.framesDir}},
        {OutputKind::Video, {"--video", &options.videoFile}},
        {OutputKind::Wav, {"--wav", &options.wavFile}},
        {OutputKind::Storyboard, {"--storyboard", &options.storyboardFile}},
        {OutputKind::SceneLog, {"--scene-log", &options.sceneLogFile}},
    };
    for (const auto& [kind, named] : asked) {
        if (!named.second->empty())
            plan->outputs.push_back({kind, named.first, *named.second});
    }
    for (const PlannedStill& still : plan->stills)
        plan->outputs.push_back({OutputKind::Shot, "--shot-at", still.path});
}

// The path with every symbolic link of its existing part followed, for comparing.
fs::path Resolved(const std::string& path)
{
    // Handles outputs that do not exist yet, since weakly_canonical needs only the leading part to
    // exist. On an error it returns an empty path, and the path as given is then compared after
    // lexical clean-up.
    std::error_code ignored;
    const fs::path resolved = fs::weakly_canonical(path, ignored);
    return (resolved.empty() ? fs::path(path) : resolved).lexically_normal();
}

// Comparing resolved paths works for files not yet created. The equivalent call adds existing
// files reached under two names, such as hard links; when it fails, its result is false and the
// error is dropped.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return Resolved(a) == Resolved(b) || fs::equivalent(a, b, ignored);
}

// The user never typed a still's file name, so the message has to spell it out.
std::string Described(const PlannedOutput& output)
{
    return output.kind == OutputKind::Shot ? "--shot-at (which writes " + fs::path(output.path).filename().string() + ")"
                                           : output.option;
}

// The frame number when name is "frame-NNNNNN.png", else -1.
long long FrameNumber(const std::string& name)
{
    unsigned long long number = 0;
    int length = 0;
    // The %n count is not part of sscanf's result, so a wrong ending still returns 1 but leaves
    // length at 0. Requiring 16 both times rejects that and trailing text: "frame-000120.png"
    // gives 120, "frame-000120.jpg" gives -1.
    if (name.size() != 16 || std::sscanf(name.c_str(), "frame-%6llu.png%n", &number, &length) != 1 || length != 16)
        return -1;
    return static_cast<long long>(number);
}

// Refuses a file that is the frames folder itself, or that sits directly in it under a captured
// frame's name.
bool CheckFramesFolderClash(const RenderPlan& plan, const PlannedOutput& frames, const PlannedOutput& file,
                            std::string* error)
{
    if (SameFile(frames.path, file.path))
        return Refuse(error, Described(file) + " and --frames both name \"" + file.path + "\"; give each its own");
    if (Resolved(file.path).parent_path() != Resolved(frames.path))
        return true;
    // The -1 for other names lies below every firstFrame, so those files pass. With frames 600 to
    // 1199 captured, frame-000700.png is refused and frame-001200.png is accepted.
    const long long frame = FrameNumber(fs::path(file.path).filename().string());
    if (frame >= static_cast<long long>(plan.firstFrame) && frame < static_cast<long long>(plan.endFrame))
        return Refuse(error, Described(file) + " \"" + file.path + "\" would be overwritten by --frames (frame " +
                               std::to_string(frame) + " is captured)");
    return true;
}

} // namespace

bool PlanRender(const RenderOptions& options, const MusicFormat& format, int channels, RenderPlan* plan,
                std::string* error)
{
    *plan = RenderPlan{};
    plan->format = format;
    plan->channels = channels;
    // Set before PlanInterval, which reads it to decide whether an interval without frames is an
    // error. Stills, a storyboard or a scene log alone do not count as capturing.
    plan->capturing =
        !options.framesDir.empty() || !options.videoFile.empty() || !options.wavFile.empty() || options.discard;
    plan->musicNeeded = !options.wavFile.empty() || (!options.videoFile.empty() && !options.encoder.noAudio);
    // The order matters: stills and storyboard both read the bounds and frame counts that
    // PlanInterval stores. A failure leaves *plan partly filled, so it is usable only after true.
    if (!PlanInterval(options, plan, error) || !PlanStills(options, plan, error) || !PlanStoryboard(options, plan, error))
        return false;
    PlanOutputs(options, plan);
    return true;
}

bool CheckOutputClashes(const RenderPlan& plan, const std::string& assetsDir, std::string* error)
{
    const PlannedOutput* frames = FindOutput(plan, OutputKind::Frames);
    for (size_t i = 0; i < plan.outputs.size(); ++i) {
        const PlannedOutput& output = plan.outputs[i];
        // Standard output names no file to compare, and the frames folder is checked against each
        // file further down.
        if (output.path == "-" || output.kind == OutputKind::Frames)
            continue;
        // Starting after i compares each pair once.
        for (size_t j = i + 1; j < plan.outputs.size(); ++j) {
            const PlannedOutput& other = plan.outputs[j];
            if (other.path != "-" && other.kind != OutputKind::Frames && SameFile(output.path, other.path))
                return Refuse(error, Described(output) + " and " + Described(other) + " both name \"" + output.path +
                                       "\"; give each output its own file");
        }
        if (frames && !CheckFramesFolderClash(plan, *frames, output, error))
            return false;
        // Only the names listed here are protected, so a further asset file has to be added to
        // this list.
        for (const char* name : {"1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase", "data", "qnd.mp3"}) {
            if (SameFile(output.path, (fs::path(assetsDir) / name).string()))
                return Refuse(error, Described(output) + " \"" + output.path + "\" would replace the show's own " + name);
        }
    }
    return true;
}

// The pointer leads into plan.outputs and is valid only while that vector is unchanged. For
// several stills it gives the first, the one with the lowest frame.
const PlannedOutput* FindOutput(const RenderPlan& plan, OutputKind kind)
{
    for (const PlannedOutput& output : plan.outputs) {
        if (output.kind == kind)
            return &output;
    }
    return nullptr;
}
