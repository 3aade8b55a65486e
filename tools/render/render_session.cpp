// The renderer's run: the unchanged show driven frame by frame on a virtual clock.
#include "render_session.h"

#include "render_audio.h"
#include "render_png.h"
#include "render_progress.h"
#include "render_storyboard.h"
#include "render_video.h"

#include "asset_folder.h"
#include "shell.h"
#include "virtual_audio.h"
#include "virtual_platform.h"


#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

constexpr uint32_t kLastCue = 4500;
constexpr size_t kFrameBytes = 640 * 480 * 3;

volatile std::sig_atomic_t g_interrupted;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

struct SceneSpan {
    uint64_t firstFrame;
    uint64_t lastFrame;
};

// Everything one run keeps between frames.
struct RenderRun {
    RenderOptions options;
    MusicFormat format;
    uint64_t fromSample;
    uint64_t toSample;   // capture ends before this sample (max: the show's end)
    uint64_t shotSample;
    bool shotPressed;
    bool shotHeld;
    uint64_t shotFrame;  // the frame whose pump sees the key down
    MusicReader music;
    bool writingWav;
    std::string wavPath;
    WavFile wav;
    bool writingVideo;
    VideoPipe video;
    std::vector<StoryboardShot> shots;
    size_t nextShot;
    StoryboardSheet sheet;
    std::vector<SceneSpan> scenes;
    int lastDcCount;
    uint64_t frames;     // presented
    uint64_t captured;
    bool failed;
    std::string failure;
    std::vector<uint8_t> frame;
    std::vector<int16_t> pcm;
    Progress progress;
};

void Fail(RenderRun* run, const std::string& why)
{
    if (!run->failed)
        run->failure = why;
    run->failed = true;
}

int OptionError(const std::string& text)
{
    std::fprintf(stderr, "vorlak-render: %s\n", text.c_str());
    return 2;
}

std::string Absolute(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).string();
}

// Opening for append creates nothing lasting and truncates nothing.
bool CheckFile(const char* option, const std::string& path, std::string* error)
{
    if (path.empty())
        return true;
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        *error = std::string("cannot write ") + option + " \"" + path + "\": it is a folder";
        return false;
    }
    const bool existed = std::filesystem::exists(path, ignored);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        *error = std::string("cannot write ") + option + " \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    if (!existed)
        std::filesystem::remove(path, ignored);
    return true;
}

bool CheckFolder(const std::string& path, std::string* error)
{
    if (path.empty())
        return true;
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    if (failed || !std::filesystem::is_directory(path)) {
        *error = "cannot write --frames \"" + path + "\": " + (failed ? failed.message() : "not a folder");
        return false;
    }
    return CheckFile("--frames", path + "/.vorlak-render-check", error);
}

bool CheckOutputs(const RenderOptions& options, std::string* error)
{
    if (!options.videoFile.empty() && std::filesystem::path(options.videoFile).extension().empty()) {
        *error = "--video: \"" + options.videoFile + "\" needs an extension that names the container (.mp4, .mkv, ...)";
        return false;
    }
    if (!options.videoFile.empty() && !FindProgram("ffmpeg")) {
        *error = "--video needs the ffmpeg program, which is not on PATH (Debian package \"ffmpeg\")";
        return false;
    }
    return CheckFolder(options.framesDir, error) && CheckFile("--video", options.videoFile, error) &&
           CheckFile("--storyboard", options.storyboardFile, error) &&
           CheckFile("--wav", options.wavFile, error) &&
           CheckFile("--scene-log", options.sceneLogFile, error);
}

// The interval in samples, the shot moment and the storyboard plan.
bool PlanRun(RenderRun* run, std::string* error)
{
    const RenderOptions& options = run->options;
    run->fromSample = options.hasFrom ? MomentSample(options.from, run->format) : 0;
    run->toSample = options.hasTo ? MomentSample(options.to, run->format)
                                  : std::numeric_limits<uint64_t>::max();
    if (run->fromSample >= run->toSample) {
        *error = "--from must be earlier than --to";
        return false;
    }
    const uint64_t showEnd = MomentSample({true, 0, kLastCue + 1}, run->format);
    if (run->fromSample >= showEnd) {
        *error = "--from is past the end of the show (" +
                 FormatClock(showEnd * 1000 / run->format.sampleRate) + ")";
        return false;
    }
    run->shotSample = options.hasShotAt ? MomentSample(options.shotAt, run->format)
                                        : std::numeric_limits<uint64_t>::max();
    if (options.storyboardFile.empty())
        return true;
    const uint64_t end = std::min(run->toSample, MomentSample({true, 0, kLastCue + 1}, run->format));
    std::vector<StoryboardShot> shots =
        options.hasEvery ? EvenStoryboard(run->fromSample, end,
                                          static_cast<uint64_t>(options.everySeconds * run->format.sampleRate + 0.5))
                         : CueStoryboard(run->format);
    for (const StoryboardShot& shot : shots) {
        if (shot.sample >= run->fromSample && shot.sample < run->toSample)
            run->shots.push_back(shot);
    }
    if (run->shots.empty()) {
        *error = "--storyboard: no storyboard moment lies between --from and --to";
        return false;
    }
    run->sheet = NewStoryboardSheet(run->shots, !options.hasEvery);
    return true;
}

bool OpenOutputs(RenderRun* run)
{
    const RenderOptions& options = run->options;
    run->writingVideo = !options.videoFile.empty();
    run->writingWav = !options.wavFile.empty() || run->writingVideo;
    run->wavPath = !options.wavFile.empty() ? options.wavFile : VideoSidePath(options.videoFile, "audio-only");
    if (run->writingWav) {
        run->music = OpenMusic(AssetPath("qnd.mp3"));
        if (!WavCreate(&run->wav, run->wavPath, run->music.format.sampleRate, run->music.channels)) {
            Fail(run, "cannot write " + run->wavPath);
            return false;
        }
    }
    std::string error;
    if (run->writingVideo && !VideoStart(&run->video, options.videoFile, options.fps, &error)) {
        Fail(run, error);
        return false;
    }
    return true;
}

uint64_t Sample(const RenderRun& run, uint64_t frame)
{
    return FrameSample(frame, run.options.fps, run.format.sampleRate);
}

void ReadFrameOnce(RenderRun* run, bool* read)
{
    if (*read)
        return;
    run->frame.resize(kFrameBytes);
    VirtualReadFrame(run->frame.data());
    *read = true;
}

void CaptureFrame(RenderRun* run, uint64_t frame, bool* read)
{
    const RenderOptions& options = run->options;
    ++run->captured;
    if (!options.framesDir.empty() || run->writingVideo)
        ReadFrameOnce(run, read);
    if (!options.framesDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
        if (!WriteRgbPng(options.framesDir + name, run->frame.data(), 640, 480, true))
            Fail(run, "cannot write " + options.framesDir + name);
    }
    if (run->writingVideo && !VideoWriteFrame(&run->video, run->frame.data()))
        Fail(run, "ffmpeg stopped taking frames (see its message above)");
    if (run->writingWav) {
        ReadMusic(&run->music, Sample(*run, frame), Sample(*run, frame + 1), &run->pcm);
        if (!WavAppend(&run->wav, run->pcm))
            Fail(run, "cannot write " + run->wavPath);
    }
}

void PlaceShots(RenderRun* run, uint64_t frame, bool* read)
{
    const uint64_t sample = Sample(*run, frame);
    while (run->nextShot < run->shots.size() && sample >= run->shots[run->nextShot].sample) {
        ReadFrameOnce(run, read);
        std::string caption = "f";
        caption += std::to_string(frame) + " " + FormatClock(FrameMilliseconds(frame, run->options.fps)) +
                   " " + std::to_string(SampleMusicPos(sample, run->format)) + "u";
        PlaceStoryboardFrame(&run->sheet, run->shots[run->nextShot], run->frame.data(), caption);
        ++run->nextShot;
    }
}

// Each scene routine takes its device context on its first run: a new GetDC is a new
// scene beginning with this frame.
void TrackScenes(RenderRun* run, uint64_t frame)
{
    const int count = VirtualGetDcCount();
    if (count > run->lastDcCount && !run->scenes.empty())
        run->scenes.back().lastFrame = frame - 1;
    if (count > run->lastDcCount)
        run->scenes.push_back({frame, frame});
    run->lastDcCount = count;
    run->scenes.back().lastFrame = frame;
}

// The Up key goes down for the frame at the shot moment and up again after it.
void ScriptShot(RenderRun* run, uint64_t nextFrame)
{
    if (run->shotHeld) {
        VirtualKeyUp(VK_UP);
        run->shotHeld = false;
        return;
    }
    if (!run->shotPressed && Sample(*run, nextFrame) >= run->shotSample) {
        VirtualKeyDown(VK_UP);
        run->shotFrame = nextFrame;
        run->shotPressed = true;
        run->shotHeld = true;
    }
}

bool Finished(const RenderRun& run, uint64_t nextFrame)
{
    const bool capturing = !run.options.framesDir.empty() || run.writingVideo || run.writingWav;
    const bool captureDone = !capturing || Sample(run, nextFrame) >= run.toSample;
    const bool shotsDone = run.nextShot >= run.shots.size();
    const bool shotDone = !run.options.hasShotAt || (run.shotPressed && !run.shotHeld);
    const bool anyOutput = capturing || !run.shots.empty() || run.options.hasShotAt;
    if (!anyOutput)
        return run.options.hasTo && Sample(run, nextFrame) >= run.toSample;
    return captureDone && shotsDone && shotDone;
}

void OnFrame(RenderRun* run, uint64_t frame)
{
    run->frames = frame + 1;
    TrackScenes(run, frame);
    const uint64_t sample = Sample(*run, frame);
    bool read = false;
    const bool capturing = !run->options.framesDir.empty() || run->writingVideo || run->writingWav;
    if (capturing && sample >= run->fromSample && sample < run->toSample)
        CaptureFrame(run, frame, &read);
    PlaceShots(run, frame, &read);
    ScriptShot(run, frame + 1);
    UpdateProgress(&run->progress, run->frames, FrameMilliseconds(frame, run->options.fps));
    VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame + 1, run->options.fps)));
    VirtualAudioSetPosition(Sample(*run, frame + 1) * run->format.frameBytes);
    if (g_interrupted || run->failed || Finished(*run, frame + 1))
        VirtualPostMessage(WM_QUIT, 0, 0);
}

bool WriteSceneLog(const RenderRun& run)
{
    std::FILE* file = std::fopen(run.options.sceneLogFile.c_str(), "w");
    if (!file)
        return false;
    for (size_t i = 0; i < run.scenes.size(); ++i) {
        std::fprintf(file, "scene %zu frames %llu %llu\n", i + 1,
                     static_cast<unsigned long long>(run.scenes[i].firstFrame),
                     static_cast<unsigned long long>(run.scenes[i].lastFrame));
    }
    return std::fclose(file) == 0;
}

void FinishOutputs(RenderRun* run)
{
    if (run->writingWav && !WavFinish(&run->wav))
        Fail(run, "cannot write " + run->wavPath);
    CloseMusic(&run->music);
    std::string error;
    if (run->writingVideo && run->video.frames == 0) {
        VideoAbandon(&run->video);
        Fail(run, "no frame was captured, so " + run->options.videoFile + " was not written");
    } else if (run->writingVideo && !VideoFinish(&run->video, run->wavPath, &error)) {
        Fail(run, error);
    }
    if (run->writingVideo && run->options.wavFile.empty())
        std::filesystem::remove(run->wavPath);
    if (!run->shots.empty() && !SaveStoryboard(run->sheet, run->options.storyboardFile))
        Fail(run, "cannot write " + run->options.storyboardFile);
    if (!run->options.sceneLogFile.empty() && !WriteSceneLog(*run))
        Fail(run, "cannot write " + run->options.sceneLogFile);
}

std::string Summary(const RenderRun& run)
{
    const double seconds = ProgressSeconds(run.progress);
    char text[256];
    std::snprintf(text, sizeof text,
                  "vorlak-render: %llu frames to %s of music at %s fps, %llu captured, %zu of %zu "
                  "storyboard tiles, in %.1f s (%.0f frames/s)%s",
                  static_cast<unsigned long long>(run.frames),
                  FormatClock(FrameMilliseconds(run.frames, run.options.fps)).c_str(),
                  FormatFrameRate(run.options.fps).c_str(),
                  static_cast<unsigned long long>(run.captured), run.nextShot, run.shots.size(),
                  seconds, static_cast<double>(run.frames) / std::max(seconds, 1e-3),
                  g_interrupted ? "; interrupted" : "");
    std::string summary = text;
    if (run.shotPressed)
        summary += "; Up held in frame " + std::to_string(run.shotFrame) + " (shot.tga in the current folder)";
    return summary;
}

uint64_t ExpectedFrames(const RenderRun& run)
{
    const uint64_t showEnd = MomentSample({true, 0, kLastCue + 1}, run.format);
    return FirstFrameAtSample(std::min(showEnd, run.toSample), run.options.fps, run.format.sampleRate);
}

// Checks before any work; "" when everything can go ahead.
std::string Prepare(RenderRun* run)
{
    RenderOptions& options = run->options;
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.assetsDir, ignored))
        return "--assets: \"" + options.assetsDir + "\" is not a folder";
    for (std::string* path : {&options.framesDir, &options.videoFile, &options.storyboardFile,
                              &options.wavFile, &options.sceneLogFile})
        *path = Absolute(*path);
    int channels = 2;
    ProbeMusic(options.assetsDir + "/qnd.mp3", &run->format, &channels);
    std::string error;
    if (!PlanRun(run, &error) || !CheckOutputs(options, &error))
        return error;
    return "";
}

void InstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// Start-up as the show does it, boxes printed; the clock starts at 0.
bool StartHeadlessShow()
{
    VirtualReset();
    VirtualAudioReset();
    VirtualSetQuiet(false);
    return StartShow(GetModuleHandleA(NULL)) == 1;
}

void RunShowUnderTimeline(RenderRun* run)
{
    run->lastDcCount = VirtualGetDcCount();
    run->progress = StartProgress(ExpectedFrames(*run));
    VirtualSetTickCount(g_startTick);
    VirtualAudioSetPosition(0);
    // Frames count from the first present after start-up's own.
    const uint64_t startUpPresents = VirtualPresentCount();
    VirtualSetPresentHook([run, startUpPresents](uint64_t present) { OnFrame(run, present - startUpPresents); });
    RunShow();
    VirtualSetPresentHook(nullptr);
    EndShow();
}

} // namespace

int RunRender(const RenderOptions& options)
{
    RenderRun run{};
    run.options = options;
    const std::string problem = Prepare(&run);
    if (!problem.empty())
        return OptionError(problem);
    InstallSignals();
    SetAssetFolder(run.options.assetsDir);
    if (!StartHeadlessShow()) {
        std::fprintf(stderr, "vorlak-render: the show did not start (see the message above)\n");
        return 1;
    }
    if (OpenOutputs(&run))
        RunShowUnderTimeline(&run);
    FinishOutputs(&run);
    EndProgress(&run.progress, Summary(run));
    if (run.failed) {
        std::fprintf(stderr, "vorlak-render: %s\n", run.failure.c_str());
        return 1;
    }
    return g_interrupted ? 130 : 0;
}
