// The renderer's run: the unchanged show driven frame by frame on a virtual clock.
#include "render_session.h"

#include "render_run.h"

#include "asset_check.h"
#include "render_audio.h"
#include "render_plan.h"
#include "render_png.h"
#include "render_progress.h"
#include "render_storyboard.h"
#include "render_video.h"
#include "render_workspace.h"
#include "show_cues.h"

#include "asset_folder.h"
#include "shell.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>

volatile std::sig_atomic_t g_signal;

namespace {

// The first signal asks for a clean stop at the next frame; a second one ends the process
// at once, for a run that cannot get there.
void OnSignal(int number)
{
    if (g_signal == 0) {
        g_signal = number;
        return;
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Whatever way RunRender leaves, the temporary folder and empty output folders go.
struct WorkspaceGuard {
    Workspace* workspace;
    ~WorkspaceGuard() { CloseWorkspace(workspace); }
};

int OptionError(const std::string& text)
{
    std::fprintf(stderr, "vorlak-render: %s\n", text.c_str());
    return 2;
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path == "-")
        return path;
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

VideoStreams Streams(const RenderRun& run)
{
    return VideoStreams{run.options.fps, run.plan.format.sampleRate, run.plan.channels, run.options.width,
                        run.options.height};
}

bool CheckVideoOutput(const RenderOptions& options, std::string* error)
{
    if (options.videoFile.empty())
        return true;
    if (options.encoder.format.empty() && std::filesystem::path(options.videoFile).extension().empty()) {
        *error = "--video: \"" + options.videoFile +
                 "\" needs an extension that names the container (.mp4, .mkv, ...), or --video-format";
        return false;
    }
    if (!FindProgram("ffmpeg")) {
        *error = "--video needs the ffmpeg program, which is not on PATH (Debian package \"ffmpeg\")";
        return false;
    }
    return true;
}

// The name of the video as ffmpeg writes it in the temporary folder: its extension
// keeps telling ffmpeg the container.
std::string VideoFileName(const RenderOptions& options, const std::string& stem)
{
    const std::string extension = options.videoFile == "-" ? "" : std::filesystem::path(options.videoFile).extension().string();
    return stem + extension;
}

// Everything about the command line checked before any work; "" when it can go ahead.
std::string CheckOptions(RenderRun* run)
{
    RenderOptions& options = run->options;
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.assetsDir, ignored))
        return "--assets: \"" + options.assetsDir + "\" is not a folder";
    for (std::string* path : {&options.assetsDir, &options.framesDir, &options.videoFile, &options.storyboardFile,
                              &options.wavFile, &options.sceneLogFile})
        *path = Absolute(*path);
    MusicFormat format;
    int channels = 2;
    ProbeMusic(options.assetsDir + "/qnd.mp3", &format, &channels);
    std::string error;
    if (!PlanRender(options, format, channels, &run->plan, &error) ||
        !CheckOutputClashes(run->plan, options.assetsDir, &error) || !CheckVideoOutput(options, &error) ||
        !CheckOutputsWritable(run->plan, &error))
        return error;
    return "";
}

// The places files are made, and ffmpeg asked about the container; "" when all is well.
std::string PrepareOutputs(RenderRun* run)
{
    const RenderOptions& options = run->options;
    std::string error;
    if (!options.framesDir.empty() && !MakeOutputFolder(&run->workspace, options.framesDir, &error))
        return error;
    if (!OpenWorkspace(&run->workspace, run->plan, &error))
        return error;
    if (!options.videoFile.empty() &&
        !CheckVideoSettings(options.encoder, Streams(*run), options.videoFile,
                            WorkspaceFile(run->workspace, VideoFileName(options, "container-check")),
                            options.videoFile == "-", &error))
        return error;
    return "";
}

void PrintWarnings(const std::vector<AssetFileReport>& reports, const std::string& folder)
{
    for (const AssetFileReport& report : reports) {
        for (const std::string& fault : report.faults)
            std::fprintf(stderr, "vorlak-render: warning: %s/%s: %s\n", folder.c_str(), report.name.c_str(), fault.c_str());
        if (report.faultCount > static_cast<int>(report.faults.size()))
            std::fprintf(stderr, "vorlak-render: warning: %s/%s: %d faults in all\n", folder.c_str(),
                         report.name.c_str(), report.faultCount);
    }
    std::fprintf(stderr, "vorlak-render: rendering anyway (--lenient), as the show runs with these files\n");
}

// The asset folder as vorlak-assets check sees it (the music only when it is recorded):
// 0 to go on, or 1 after naming its first fault.
int CheckAssets(const RenderRun& run)
{
    const std::string& folder = run.options.assetsDir;
    const std::vector<AssetFileReport> reports = CheckAssetFolder(folder, run.plan.musicNeeded);
    const int faults = CountAssetFaults(reports);
    if (faults == 0)
        return 0;
    if (run.options.lenient) {
        PrintWarnings(reports, folder);
        return 0;
    }
    for (const AssetFileReport& report : reports) {
        if (report.faults.empty())
            continue;
        const std::string more = faults == 1 ? " (--lenient renders anyway)"
                                             : " (and " + std::to_string(faults - 1) + " more: vorlak-assets check " +
                                                   folder + " lists them; --lenient renders anyway)";
        std::fprintf(stderr, "vorlak-render: %s/%s: %s%s\n", folder.c_str(), report.name.c_str(),
                     report.faults.front().c_str(), more.c_str());
        break;
    }
    return 1;
}

bool OpenWav(RenderRun* run)
{
    const RenderOptions& options = run->options;
    run->wavPath = options.wavFile == "-" ? "-" : WorkspaceFile(run->workspace, "music.wav");
    const uint64_t samples = Sample(*run, run->plan.endFrame) - Sample(*run, run->plan.firstFrame);
    const uint64_t planned = samples * static_cast<uint64_t>(run->music.channels) * 2;
    if (WavCreate(&run->wav, run->wavPath, run->music.format.sampleRate, run->music.channels, planned))
        return true;
    Fail(run, "cannot write " + options.wavFile + ": " + WavFailure(run->wav));
    return false;
}

void CaptureFrame(RenderRun* run, uint64_t frame, bool* read)
{
    ++run->captured;
    if (!run->options.framesDir.empty() || run->writingVideo)
        ReadFrameOnce(run, read);
    if (!run->options.framesDir.empty())
        WriteFramePng(run, frame);
    WriteInOrder(run, frame, run->frame.data());
}

void PlaceShots(RenderRun* run, uint64_t frame, bool* read)
{
    const uint64_t sample = Sample(*run, frame);
    while (run->nextShot < run->plan.shots.size() && sample >= run->plan.shots[run->nextShot].sample) {
        ReadFrameOnce(run, read);
        PlaceStoryboardTile(&run->sheet, run->plan.shots[run->nextShot],
                            StoryboardTile(run->frame.data(), VirtualOutputWidth(), VirtualOutputHeight()),
                            TileCaption(*run, frame));
        ++run->nextShot;
        ++run->tilesPlaced;
    }
}

void OnFrame(RenderRun* run, uint64_t frame)
{
    run->frames = frame + 1;
    TrackScenes(run, frame);
    const uint64_t sample = Sample(*run, frame);
    bool read = false;
    if (run->plan.capturing && sample >= run->plan.fromSample && sample < run->plan.toSample)
        CaptureFrame(run, frame, &read);
    PlaceShots(run, frame, &read);
    ScriptShot(run, frame + 1);
    UpdateProgress(&run->progress, run->frames, FrameMilliseconds(frame, run->options.fps));
    SetShowClock(*run, frame + 1);
    if (g_signal || run->failed || Finished(*run, frame + 1))
        VirtualPostMessage(WM_QUIT, 0, 0);
}

// The scene log at path; "" when written, else the system's reason.
std::string WriteSceneLog(const RenderRun& run, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return std::strerror(errno);
    bool written = true;
    for (size_t i = 0; i < run.scenes.size() && written; ++i) {
        written = std::fprintf(file, "scene %zu frames %llu %llu\n", i + 1,
                               static_cast<unsigned long long>(run.scenes[i].firstFrame),
                               static_cast<unsigned long long>(run.scenes[i].lastFrame)) > 0;
    }
    const int writeError = written ? 0 : errno;
    if (std::fclose(file) != 0 || !written)
        return std::strerror(writeError != 0 ? writeError : errno);
    return "";
}

// Moves a finished file from the temporary folder to where it was asked for.
void Deliver(RenderRun* run, const std::string& temporary, const std::string& path)
{
    std::string error;
    if (path != "-" && !MoveIntoPlace(temporary, path, &error))
        Fail(run, error);
}

void FinishWav(RenderRun* run)
{
    const std::string& wavFile = run->options.wavFile;
    if (!WavFinish(&run->wav))
        Fail(run, "cannot write " + wavFile + ": " + WavFailure(run->wav));
    else if (run->ordered == 0 && wavFile != "-")
        Fail(run, "no frame was captured, so " + wavFile + " was not written");
    else
        Deliver(run, run->wavPath, wavFile);
}

void FinishVideo(RenderRun* run)
{
    std::string error;
    if (run->video.frames == 0) {
        VideoAbandon(&run->video);
        Fail(run, "no frame was captured, so " + run->options.videoFile + " was not written");
    } else if (!VideoFinish(&run->video, &error)) {
        Fail(run, "cannot write " + run->options.videoFile + ": " + error);
    } else {
        Deliver(run, run->videoPath, run->options.videoFile);
    }
}

const char* SignalWords()
{
    return g_signal == SIGTERM ? "; terminated" : g_signal ? "; interrupted" : "";
}

// "1920x1080, 4 samples per pixel", and what was asked when the renderer offered fewer.
std::string OutputWords(const RenderRun& run)
{
    std::string words = std::to_string(run.options.width) + "x" + std::to_string(run.options.height) + ", " +
                        std::to_string(run.samplesUsed) + (run.samplesUsed == 1 ? " sample" : " samples") + " per pixel";
    if (run.samplesUsed < run.options.samples)
        words += " (" + std::to_string(run.options.samples) + " asked; the renderer offers " +
                 std::to_string(run.samplesUsed) + ")";
    return words;
}

// "1 frame", "2 frames".
std::string Counted(uint64_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Summary(const RenderRun& run)
{
    const double seconds = ProgressSeconds(run.progress);
    const uint64_t showMilliseconds = FrameMilliseconds(run.frames, run.options.fps);
    char text[512];
    std::snprintf(text, sizeof text,
                  "vorlak-render: %s to %s of music at %s fps, %s, %llu captured, %zu of %s, in %.1f s "
                  "(%.0f frames/s, %.2fx real time) with %s%s",
                  Counted(run.frames, "frame").c_str(), FormatClock(showMilliseconds).c_str(),
                  FormatFrameRate(run.options.fps).c_str(), OutputWords(run).c_str(),
                  static_cast<unsigned long long>(run.captured), run.tilesPlaced,
                  Counted(run.plan.shots.size(), "storyboard tile").c_str(), seconds,
                  static_cast<double>(run.frames) / std::max(seconds, 1e-3),
                  static_cast<double>(showMilliseconds) / 1000 / std::max(seconds, 1e-3),
                  Counted(static_cast<uint64_t>(run.jobs), "job").c_str(), SignalWords());
    std::string summary = text;
    if (run.shotPressed)
        summary += "; Up held in frame " + std::to_string(run.plan.shotFrame) + " (shot.tga in the current folder)";
    return summary;
}

int PrintTimeline(const RenderOptions& options)
{
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.assetsDir, ignored))
        return OptionError("--assets: \"" + options.assetsDir + "\" is not a folder");
    MusicFormat format;
    int channels = 2;
    ProbeMusic(options.assetsDir + "/qnd.mp3", &format, &channels);
    std::fputs(FormatTimeline(format, options.fps).c_str(), stdout);
    return 0;
}

// Everything before the show starts; -1 to go on, else the exit status.
int Prepare(RenderRun* run)
{
    std::string problem = CheckOptions(run);
    if (problem.empty())
        problem = PrepareOutputs(run);
    if (!problem.empty())
        return OptionError(problem);
    if (const int status = CheckAssets(*run); status != 0)
        return status;
    return g_signal ? 128 + g_signal : -1;
}

} // namespace

void Fail(RenderRun* run, const std::string& why)
{
    if (!run->failed)
        run->failure = why;
    run->failed = true;
}

uint64_t Sample(const RenderRun& run, uint64_t frame)
{
    return FrameSample(frame, run.options.fps, run.plan.format.sampleRate);
}

bool OpenOutputs(RenderRun* run)
{
    const RenderOptions& options = run->options;
    run->writingVideo = !options.videoFile.empty();
    run->writingWav = !options.wavFile.empty();
    if (run->plan.musicNeeded)
        run->music = OpenMusic(AssetPath("qnd.mp3"));
    if (run->writingWav && !OpenWav(run))
        return false;
    std::string error;
    run->videoPath = options.videoFile == "-" ? VideoStdoutName() : WorkspaceFile(run->workspace, VideoFileName(options, "video"));
    if (run->writingVideo &&
        !VideoStart(&run->video, options.encoder, Streams(*run), run->videoPath, options.verbose, &error)) {
        Fail(run, error);
        return false;
    }
    return true;
}

void ReadFrameOnce(RenderRun* run, bool* read)
{
    if (*read)
        return;
    run->frame.resize(static_cast<size_t>(VirtualOutputWidth()) * VirtualOutputHeight() * 3);
    VirtualReadFrame(run->frame.data());
    *read = true;
}

std::string FramePath(const RenderRun& run, uint64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return (std::filesystem::path(run.options.framesDir) / name).string();
}

void WriteFramePng(RenderRun* run, uint64_t frame)
{
    const std::string path = FramePath(*run, frame);
    const std::string temporary = WorkspaceFile(run->workspace, std::filesystem::path(path).filename().string());
    std::string error;
    if (!WriteRgbPng(temporary, run->frame.data(), VirtualOutputWidth(), VirtualOutputHeight(), true, &error))
        Fail(run, "cannot write " + path + ": " + error);
    else if (!MoveIntoPlace(temporary, path, &error))
        Fail(run, error);
}

// Each scene routine takes its device context on its first run: a new GetDC is a new
// scene beginning with this frame.
void TrackScenes(RenderRun* run, uint64_t frame)
{
    const int count = VirtualGetDcCount();
    if (count > run->lastDcCount && run->worker.active)
        SendNote(run->worker.notesFd, WorkerNote{NoteKind::Scene, 0, frame, 0, 0, ""});
    if (count > run->lastDcCount && !run->scenes.empty())
        run->scenes.back().lastFrame = frame - 1;
    if (count > run->lastDcCount)
        run->scenes.push_back({frame, frame});
    run->lastDcCount = count;
    run->scenes.back().lastFrame = frame;
}

// The Up key goes down for the shot's frame and up again after it.
void ScriptShot(RenderRun* run, uint64_t nextFrame)
{
    if (run->shotHeld) {
        VirtualKeyUp(VK_UP);
        run->shotHeld = false;
        return;
    }
    if (run->plan.hasShot && !run->shotPressed && nextFrame >= run->plan.shotFrame) {
        VirtualKeyDown(VK_UP);
        run->shotPressed = true;
        run->shotHeld = true;
    }
}

bool Finished(const RenderRun& run, uint64_t nextFrame)
{
    const bool captureDone = !run.plan.capturing || Sample(run, nextFrame) >= run.plan.toSample;
    const bool shotsDone = run.nextShot >= run.plan.shots.size();
    const bool shotDone = !run.plan.hasShot || (run.shotPressed && !run.shotHeld);
    const bool sceneLogOnly = !run.plan.capturing && run.plan.shots.empty() && !run.plan.hasShot;
    if (sceneLogOnly)
        return Sample(run, nextFrame) >= run.plan.toSample;
    return captureDone && shotsDone && shotDone;
}

void FinishOutputs(RenderRun* run)
{
    if (run->writingWav)
        FinishWav(run);
    CloseMusic(&run->music);
    if (run->writingVideo)
        FinishVideo(run);
    const std::string storyboard = WorkspaceFile(run->workspace, "storyboard.png");
    std::string why;
    if (run->tilesPlaced > 0 && !SaveStoryboard(run->sheet, storyboard, &why))
        Fail(run, "cannot write " + run->options.storyboardFile + ": " + why);
    else if (run->tilesPlaced > 0)
        Deliver(run, storyboard, run->options.storyboardFile);
    const std::string sceneLog = WorkspaceFile(run->workspace, "scene-log.txt");
    if (!run->options.sceneLogFile.empty())
        why = WriteSceneLog(*run, sceneLog);
    if (!run->options.sceneLogFile.empty() && !why.empty())
        Fail(run, "cannot write " + run->options.sceneLogFile + ": " + why);
    else if (!run->options.sceneLogFile.empty())
        Deliver(run, sceneLog, run->options.sceneLogFile);
}

void InstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool StartHeadlessShow(bool quiet, int width, int height, int samples)
{
    VirtualReset();
    VirtualAudioReset();
    VirtualSetQuiet(quiet);
    VirtualSetOutput(width, height, samples);
    return StartShow(GetModuleHandleA(NULL)) == 1;
}

// The frame has the size asked for (the renderer may lack the memory for a large one).
bool CheckOutputMade(RenderRun* run)
{
    run->samplesUsed = VirtualOutputSamples();
    if (VirtualOutputWidth() == run->options.width && VirtualOutputHeight() == run->options.height)
        return true;
    std::fprintf(stderr, "vorlak-render: the renderer could not make a %dx%d frame (see the message above)\n",
                 run->options.width, run->options.height);
    return false;
}

void SetShowClock(const RenderRun& run, uint64_t frame)
{
    VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame, run.options.fps)));
    VirtualAudioSetPosition(FrameMusicBytes(frame, run.options.fps, run.plan.format));
}

void RunShowUnderTimeline(RenderRun* run, const std::function<void(RenderRun*, uint64_t)>& onFrame)
{
    run->lastDcCount = VirtualGetDcCount();
    if (!run->plan.shots.empty())
        run->sheet = NewStoryboardSheet(run->plan.shots, run->plan.cueSheet);
    SetShowClock(*run, 0);
    // Frames count from the first present after start-up's own.
    const uint64_t startUpPresents = VirtualPresentCount();
    VirtualSetPresentHook([run, startUpPresents, &onFrame](uint64_t present) { onFrame(run, present - startUpPresents); });
    RunShow();
    VirtualSetPresentHook(nullptr);
    EndShow();
}

void WriteInOrder(RenderRun* run, uint64_t frame, const uint8_t* rgb)
{
    ++run->ordered;
    if (run->plan.musicNeeded)
        ReadMusic(&run->music, Sample(*run, frame), Sample(*run, frame + 1), &run->pcm);
    // An output that fails is given up at once, and never moved to its name.
    if (run->writingVideo && !VideoWriteFrame(&run->video, rgb, run->pcm)) {
        const std::string why = VideoAbandon(&run->video);
        Fail(run, "cannot write " + run->options.videoFile + ": " + (why.empty() ? "ffmpeg stopped taking frames" : why));
        run->writingVideo = false;
    }
    if (run->writingWav && !WavAppend(&run->wav, run->pcm)) {
        Fail(run, "cannot write " + run->options.wavFile + ": " + WavFailure(run->wav));
        WavFinish(&run->wav);
        run->writingWav = false;
    }
}

std::string TileCaption(const RenderRun& run, uint64_t frame)
{
    // Built in steps: GCC 12 warns falsely about one long concatenation here.
    std::string caption = "f";
    caption += std::to_string(frame) + " " + FormatClock(FrameMilliseconds(frame, run.options.fps)) + " " +
               std::to_string(SampleMusicPos(Sample(run, frame), run.plan.format)) + "u";
    return caption;
}

int FinishRun(RenderRun* run)
{
    FinishOutputs(run);
    EndProgress(&run->progress, Summary(*run));
    if (run->failed) {
        std::fprintf(stderr, "vorlak-render: %s\n", run->failure.c_str());
        return 1;
    }
    return g_signal ? 128 + g_signal : 0;
}

int RunInProcess(RenderRun* run)
{
    run->jobs = 1;
    if (!StartHeadlessShow(false, run->options.width, run->options.height, run->options.samples)) {
        std::fprintf(stderr, "vorlak-render: the show did not start (see the message above)\n");
        return 1;
    }
    if (!CheckOutputMade(run)) {
        EndShow();
        return 1;
    }
    run->progress = StartProgress(run->plan.endFrame);
    if (OpenOutputs(run))
        RunShowUnderTimeline(run, OnFrame);
    return FinishRun(run);
}

int RunRender(const RenderOptions& options)
{
    InstallSignals();
    if (options.timeline)
        return PrintTimeline(options);
    RenderRun run{};
    run.options = options;
    WorkspaceGuard guard{&run.workspace};
    SetPngMessages(run.options.verbose);
    VirtualSetSampleNotice(false); // the summary says it, once for all the workers
    if (const int status = Prepare(&run); status >= 0)
        return status;
    SetAssetFolder(run.options.assetsDir);
    return run.options.jobs > 1 ? RunWithWorkers(&run) : RunInProcess(&run);
}
