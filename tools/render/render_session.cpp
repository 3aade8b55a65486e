// The renderer's run: the unchanged show driven frame by frame on a virtual clock.
#include "render_session.h"

#include "render_run.h"

#include "asset_check.h"
#include "render_audio.h"
#include "render_children.h"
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

#include "version.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// OnSignal writes it while OnFrame, Prepare and FinishRun poll it, hence the one integer type a
// handler may share with ordinary code.
volatile std::sig_atomic_t g_signal;

namespace {

// The first signal asks for a clean stop at the next frame; a second one ends the process
// at once, for a run that cannot get there: its workers and encoders killed first, so
// that none is left behind or still writes into the temporary folder as it goes.
void OnSignal(int number)
{
    if (g_signal == 0) {
        g_signal = number;
        return;
    }
    KillChildrenNow();
    RemoveWorkspaceNow();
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
    // An empty path means the output was not asked for and "-" means standard output. Both are
    // tested for later, so they must come through unchanged.
    if (path.empty() || path == "-")
        return path;
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

bool CheckVideoOutput(const RenderOptions& options, std::string* error)
{
    if (options.videoFile.empty())
        return true;
    // "-" has no extension either, so video to standard output needs --video-format as well.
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
    // "show.mkv" with the stem "video" gives "video.mkv". For "-", or a name without an extension,
    // the stem stands alone and the container comes from --video-format.
    const std::string extension = options.videoFile == "-" ? "" : std::filesystem::path(options.videoFile).extension().string();
    return stem + extension;
}

// The options that decide what the chunks hold, one per line: a folder of chunks made
// with other ones cannot be joined.
std::string ChunksKey(const RenderRun& run)
{
    const RenderOptions& options = run.options;
    const RenderPlan& plan = run.plan;
    std::string key = "vorlak-render " + std::string(VORLAK_VERSION) + "\n";
    key += "size " + std::to_string(options.width) + "x" + std::to_string(options.height) + "\n";
    key += "msaa " + std::to_string(options.samples) + "\n";
    key += "fps " + FormatFrameRate(options.fps) + "\n";
    key += "interval " + std::to_string(plan.firstFrame) + " " + std::to_string(plan.endFrame) + " " +
           std::to_string(plan.fromSample) + " " + std::to_string(plan.toSample) + (plan.capturing ? "" : " none") + "\n";
    key += "chunk " + std::to_string(ChunkFrames(options.fps, options.chunkSeconds)) + " frames\n";
    key += "frames " + std::string(options.framesDir.empty() ? "no" : "yes") + "\n";
    std::string video = "no";
    if (!options.videoFile.empty()) {
        video = "yes";
        for (const std::string& word : VideoCodingArgs(options.encoder, Streams(run)))
            video += " " + word;
        for (const std::string& word : options.encoder.extraArgs)
            video += " " + word;
    }
    key += "video " + video + "\n";
    key += "storyboard " + std::to_string(plan.shots.size()) + " tiles" +
           (plan.shots.empty() ? "" : " from " + std::to_string(plan.shots.front().sample) + " to " +
                                          std::to_string(plan.shots.back().sample)) + "\n";
    key += "stills";
    for (const PlannedStill& still : plan.stills)
        key += " " + std::to_string(still.frame);
    key += "\n";
    return key;
}

// The chunks folder belongs to these options: made (with its key) by the first part,
// and checked by every later part and by the join. "" when all is well.
std::string CheckChunksFolder(RenderRun* run, bool make)
{
    const std::string& folder = run->options.chunksDir;
    const std::string keyPath = folder + "/chunks.txt";
    const std::string key = ChunksKey(*run);
    std::error_code failure;
    const bool exists = std::filesystem::is_directory(folder, failure);
    if (!exists && run->options.join)
        return "join: \"" + folder + "\" is not a folder of chunks";
    std::ifstream in(keyPath, std::ios::binary);
    if (!in && run->options.join)
        return "join: \"" + folder + "\" holds no chunks (it has no chunks.txt)";
    if (in) {
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (held == key)
            return "";
        std::istringstream mine(key), theirs(held);
        std::string ours, other;
        while (std::getline(mine, ours) && std::getline(theirs, other) && ours == other) {
        }
        const std::string option = run->options.join ? "join" : "--chunks";
        if (other.rfind("vorlak-render ", 0) == 0 && ours != other)
            return option + ": \"" + folder + "\" holds chunks of another version (" + other + ", this is " + ours + ")";
        return option + ": \"" + folder + "\" holds chunks made with other options (" + other + ", not " + ours + ")";
    }
    if (!make)
        return "";
    // Parts started together race to make the folder: one that finds it made is fine.
    std::error_code probe;
    if (!exists && !std::filesystem::create_directories(folder, failure) && !std::filesystem::is_directory(folder, probe))
        return "--chunks: cannot make \"" + folder + "\": " + failure.message();
    const std::string temporary = keyPath + ".tmp-" + std::to_string(getpid());
    std::ofstream out(temporary, std::ios::binary);
    out << key;
    out.close();
    std::filesystem::rename(temporary, keyPath, failure);
    if (!out || failure) {
        std::filesystem::remove(temporary, failure);
        return "--chunks: cannot write " + keyPath;
    }
    return "";
}

// Everything about the command line checked before any work; "" when it can go ahead.
std::string CheckOptions(RenderRun* run)
{
    RenderOptions& options = run->options;
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.assetsDir, ignored))
        return "--assets: \"" + options.assetsDir + "\" is not a folder";
    for (std::string* path : {&options.assetsDir, &options.framesDir, &options.videoFile, &options.storyboardFile,
                              &options.wavFile, &options.sceneLogFile, &options.chunksDir})
        *path = Absolute(*path);
    run->chunksFolder = options.chunksDir;
    MusicFormat format;
    int channels = 2;
    ProbeMusic(options.assetsDir + "/qnd.mp3", &format, &channels);
    std::string error;
    if (!PlanRender(options, format, channels, &run->plan, &error) ||
        !CheckOutputClashes(run->plan, options.assetsDir, &error) || !CheckVideoOutput(options, &error) ||
        (options.part == 0 && !CheckOutputsWritable(run->plan, &error)))
        return error;
    if (options.part == 0 && !options.framesDir.empty() && !CheckFramesFolder(options.framesDir, options.force, &error))
        return error;
    PlanRunChunks(run);
    // A scene log alone is no drawing to share out: the show runs through in one process.
    if ((options.part != 0 || options.join) && run->chunks.empty())
        return std::string(options.join ? "join" : "--part") +
               ": nothing here is drawn in chunks (a scene log alone); run it without --part";
    return "";
}

// The places files are made, and ffmpeg asked about the container; "" when all is well.
// A part of a farm makes only its chunks, and asks ffmpeg in the chunks folder.
std::string PrepareOutputs(RenderRun* run)
{
    RenderOptions& options = run->options;
    std::string error;
    const bool part = options.part != 0;
    if (!part && !options.framesDir.empty() && !MakeOutputFolder(&run->workspace, options.framesDir, &error))
        return error;
    if (!part && options.force && !ClearFramesFolder(options.framesDir, &error))
        return error;
    if (!part && !OpenWorkspace(&run->workspace, run->plan, &error))
        return error;
    if (!options.videoFile.empty()) {
        const std::string trial =
            part ? (std::filesystem::temp_directory_path() / VideoFileName(options, "vorlak-render-check-" + std::to_string(getpid()))).string()
                 : WorkspaceFile(run->workspace, VideoFileName(options, "container-check"));
        if (!CheckVideoSettings(options.encoder, Streams(*run), options.videoFile, trial,
                                !part && options.videoFile == "-", &error))
            return error;
        // The chunks are NUT files: they name the codec the container would choose.
        if (options.encoder.codec.empty())
            options.encoder.codec = ContainerVideoCodec(options.encoder, Streams(*run), trial);
    }
    if (!options.chunksDir.empty())
        return CheckChunksFolder(run, part);
    return "";
}

void PrintWarnings(const std::vector<AssetFileReport>& reports, const std::string& folder)
{
    for (const AssetFileReport& report : reports) {
        for (const std::string& fault : report.faults)
            std::fprintf(stderr, "vorlak-render: warning: %s/%s: %s\n", folder.c_str(), report.name.c_str(), fault.c_str());
        // The list may hold fewer faults than were counted. With 3 listed out of 10, three
        // warnings are printed and then a line giving the total of 10.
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
        // The fault about to be named is left out of the count: 5 faults in all read "and 4 more".
        const std::string more = faults == 1 ? " (--lenient renders anyway)"
                                             : " (and " + std::to_string(faults - 1) + " more: vorlak-assets check " +
                                                   folder + " lists them; --lenient renders anyway)";
        std::fprintf(stderr, "vorlak-render: %s/%s: %s%s\n", folder.c_str(), report.name.c_str(),
                     report.faults.front().c_str(), more.c_str());
        break;
    }
    return 1;
}

int PrintTimeline(const RenderOptions& options)
{
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.assetsDir, ignored))
        return OptionError("--assets: \"" + options.assetsDir + "\" is not a folder");
    // Works from the options alone, without a RenderRun, so no workspace or output folder is made
    // for --timeline.
    MusicFormat format;
    int channels = 2;
    ProbeMusic(options.assetsDir + "/qnd.mp3", &format, &channels);
    std::fputs(FormatTimeline(format, options.fps).c_str(), stdout);
    return 0;
}

// Everything before the show starts; -1 to go on, else the exit status.
int Prepare(RenderRun* run)
{
    // CheckOptions must come first, since PrepareOutputs and CheckAssets use the plan and the
    // absolute paths it leaves in run. A problem from the first two exits with 2, a faulty asset
    // with 1.
    std::string problem = CheckOptions(run);
    if (problem.empty())
        problem = PrepareOutputs(run);
    if (!problem.empty())
        return OptionError(problem);
    if (const int status = CheckAssets(*run); status != 0)
        return status;
    // A signal that came during preparation stops the run here, before the show starts: SIGINT,
    // number 2, gives 130.
    return g_signal ? 128 + g_signal : -1;
}

void CountProgress(RenderRun* run, uint64_t* done)
{
    ++*done;
    UpdateProgress(&run->progress, *done, FrameMilliseconds(run->frames, run->options.fps));
}

uint64_t ProgressTotal(const RenderRun& run)
{
    uint64_t total = 0;
    for (int index : run.drawing.mine) {
        const Chunk& chunk = run.chunks[index];
        for (uint64_t frame = chunk.firstNeeded; frame <= chunk.lastNeeded && frame >= chunk.firstNeeded; ++frame) {
            const uint64_t sample = Sample(run, frame);
            total += run.plan.capturing && sample >= run.plan.fromSample && sample < run.plan.toSample ? 1 : 0;
        }
    }
    for (const StoryboardShot& shot : run.plan.shots) {
        const uint64_t frame = FirstFrameAtSample(shot.sample, run.options.fps, run.plan.format.sampleRate);
        for (int index : run.drawing.mine)
            total += frame >= run.chunks[index].firstNeeded && frame <= run.chunks[index].lastNeeded ? 1 : 0;
    }
    return total;
}

// The chunks of this process drawn here, one after the other; in a local run, each
// joined as soon as it is finished.
int DrawHere(RenderRun* run, bool join)
{
    run->jobs = 1;
    uint64_t done = 0;
    run->drawing.onNeededDone = [run, &done](bool) { CountProgress(run, &done); };
    run->drawing.onChunkDone = [run, join](int) {
        while (join && !run->failed && run->joining.next < run->chunks.size() &&
               JoinReady(*run, static_cast<int>(run->joining.next)))
            JoinChunk(run);
    };
    run->progress = StartProgress(ProgressTotal(*run));
    DrawChunks(run, false);
    while (join && !run->failed && run->joining.next < run->chunks.size() &&
           JoinReady(*run, static_cast<int>(run->joining.next)))
        JoinChunk(run);
    return FinishRun(run);
}

// The whole run on this machine: the chunks drawn into the temporary folder by one
// process or several, and joined into the outputs as they are finished.
int RunLocally(RenderRun* run)
{
    if (run->workspace.folder.empty())
        return OptionError("no temporary folder for the chunks");
    run->chunksFolder = WorkspaceFile(run->workspace, "chunks");
    std::error_code failure;
    std::filesystem::create_directory(run->chunksFolder, failure);
    if (failure)
        return OptionError("cannot make " + run->chunksFolder + ": " + failure.message());
    for (size_t i = 0; i < run->chunks.size(); ++i)
        run->drawing.mine.push_back(static_cast<int>(i));
    if (run->options.jobs > 1 && run->chunks.size() > 1)
        return RunWithWorkers(run);
    return DrawHere(run, true);
}

// --part K/N: this part's chunks into the chunks folder, those finished there skipped.
int RunPart(RenderRun* run)
{
    const std::vector<std::vector<int>> shares = ShareChunks(run->chunks, run->options.parts);
    run->drawing.mine = shares[static_cast<size_t>(run->options.part - 1)];
    const size_t owned = run->drawing.mine.size();
    SkipFinishedChunks(run);
    const size_t finished = owned - run->drawing.mine.size();
    if (finished > 0)
        std::fprintf(stderr, "vorlak-render: part %d of %d: %zu of its %s %s finished already\n", run->options.part,
                     run->options.parts, finished, Counted(owned, "chunk").c_str(), finished == 1 ? "is" : "are");
    if (run->drawing.mine.empty()) {
        std::fprintf(stderr, "vorlak-render: part %d of %d: nothing left to draw\n", run->options.part, run->options.parts);
        return 0;
    }
    if (run->options.jobs > 1 && run->drawing.mine.size() > 1)
        return RunWithWorkers(run);
    return DrawHere(run, false);
}

// join DIR: every chunk there checked before anything is written, then the outputs.
int RunJoin(RenderRun* run)
{
    for (size_t i = 0; i < run->chunks.size(); ++i) {
        const std::string folder = run->chunksFolder + "/" + ChunkName(run->chunks[i].number);
        ChunkRecord record;
        std::string why;
        std::error_code ignored;
        if (!std::filesystem::exists(folder, ignored)) {
            std::fprintf(stderr, "vorlak-render: join: %s is missing: %s does not exist\n",
                         ChunkWords(*run, static_cast<int>(i)).c_str(), folder.c_str());
            return 1;
        }
        if (!ReadChunkRecord(folder, &record, &why)) {
            std::fprintf(stderr, "vorlak-render: join: %s is damaged: %s %s\n", ChunkWords(*run, static_cast<int>(i)).c_str(),
                         folder.c_str(), why.c_str());
            return 1;
        }
    }
    run->jobs = 0;
    run->joining.copyFiles = true;
    run->progress = StartProgress(run->chunks.size());
    while (!run->failed && run->joining.next < run->chunks.size() && JoinChunk(run))
        UpdateProgress(&run->progress, run->joining.next, FrameMilliseconds(run->joining.capturedEnd, run->options.fps));
    return FinishRun(run);
}


} // namespace

void InstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    // System calls interrupted by the first signal resume where the system allows it, so the
    // request for a clean stop does not itself show up as a failed write.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    // Without this, writing to an ffmpeg that has exited would kill the process. Ignored, the
    // write fails with an error that WriteInOrder can report.
    std::signal(SIGPIPE, SIG_IGN);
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
    if (run.options.join)
        return RunJoin(&run);
    if (run.options.part != 0)
        return RunPart(&run);
    return RunLocally(&run);
}
