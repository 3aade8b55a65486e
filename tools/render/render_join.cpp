// The join: the outputs made from finished chunks, in chunk order, without encoding the
// video again.
#include "render_run.h"

#include "render_png.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string ChunkFolder(const RenderRun& run, int index)
{
    return run.chunksFolder + "/" + ChunkName(run.chunks[static_cast<size_t>(index)].number);
}

// Moves (or copies, when the chunks are kept) a file of the chunk to where it goes.
bool TakeFile(RenderRun* run, const std::string& from, const std::string& to)
{
    std::string error;
    if (run->joining.copyFiles) {
        // The copy is made in the workspace and then moved, so a copy cut short does not stand
        // under the output's name.
        const std::string copy = WorkspaceFile(run->workspace, std::filesystem::path(to).filename().string());
        std::error_code failure;
        std::filesystem::copy_file(from, copy, std::filesystem::copy_options::overwrite_existing, failure);
        if (failure) {
            Fail(run, "cannot copy " + from + " to " + copy + ": " + failure.message());
            return false;
        }
        if (MoveIntoPlace(copy, to, &error))
            return true;
    } else if (MoveIntoPlace(from, to, &error)) {
        return true;
    }
    Fail(run, error);
    return false;
}

// The output the music is written for: the WAV, else the video's soundtrack.
std::string MusicName(const RenderRun& run)
{
    return run.options.wavFile.empty() || run.options.wavFile == "-" ? run.options.videoFile : run.options.wavFile;
}

// The WAV is always built in the workspace, whether it is an output itself or only the soundtrack
// of the video. Messages therefore name the output and not this file.
bool OpenJoinedWav(RenderRun* run)
{
    Joining& joining = run->joining;
    joining.musicPath = WorkspaceFile(run->workspace, "music.wav");
    if (WavCreate(&joining.wav, joining.musicPath, run->plan.format.sampleRate, run->plan.channels)) {
        joining.wavOpen = true;
        return true;
    }
    Fail(run, "cannot write " + MusicName(*run) + ": " + WavFailure(joining.wav));
    return false;
}

// The music of the captured frames [from, to), read straight on from the last.
void AppendMusic(RenderRun* run, MusicReader* music, uint64_t from, uint64_t to)
{
    std::vector<int16_t> pcm;
    constexpr uint64_t kStep = 60; // frames at a time
    // Works through 60 frames at a time so that pcm stays small: frames 0 to 150 are read as 0-60,
    // 60-120 and 120-150. Both ends of a piece come from Sample, so each starts on the sample
    // where the one before stopped, with no gap or overlap from rounding.
    for (uint64_t frame = from; frame < to && !run->failed; frame += kStep) {
        const uint64_t end = std::min(to, frame + kStep);
        ReadMusic(music, Sample(*run, frame), Sample(*run, end), &pcm);
        if (!WavAppend(&run->joining.wav, pcm))
            Fail(run, "cannot write " + MusicName(*run) + ": " + WavFailure(run->joining.wav));
    }
}

// False when the file is missing or too short, or when the plan has no shot of that number. The
// sheet is made with the first tile, so a run without tiles has none.
bool PlaceTile(RenderRun* run, const std::string& folder, uint32_t index, uint64_t frame)
{
    const std::string path = folder + "/tile-" + std::to_string(index) + ".rgb";
    std::vector<uint8_t> tile(static_cast<size_t>(kStoryboardTileWidth) * kStoryboardTileHeight * 3);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const bool read = file && std::fread(tile.data(), 1, tile.size(), file) == tile.size();
    if (file)
        std::fclose(file);
    if (!read || index >= run->plan.shots.size())
        return false;
    if (run->joining.tilesPlaced == 0)
        run->joining.sheet = NewStoryboardSheet(run->plan.shots, run->plan.cueSheet);
    PlaceStoryboardTile(&run->joining.sheet, run->plan.shots[index], tile, TileCaption(*run, frame));
    ++run->joining.tilesPlaced;
    return true;
}

// The scene log at path; "" when written, else the system's reason.
std::string WriteSceneLog(const std::vector<uint64_t>& starts, uint64_t presented, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return std::strerror(errno);
    bool written = true;
    for (size_t i = 0; i < starts.size() && presented > 0 && written; ++i) {
        const uint64_t last = i + 1 < starts.size() ? starts[i + 1] - 1 : presented - 1;
        written = std::fprintf(file, "scene %zu frames %llu %llu\n", i + 1, static_cast<unsigned long long>(starts[i]),
                               static_cast<unsigned long long>(last)) > 0;
    }
    // Kept before fclose, which can set errno anew. The first error is the one reported.
    const int writeError = written ? 0 : errno;
    if (std::fclose(file) != 0 || !written)
        return std::strerror(writeError != 0 ? writeError : errno);
    return "";
}

// Moves a finished file from the temporary folder to where it was asked for; after a
// failure nothing more is, so that no output cut short stands at its name.
void Deliver(RenderRun* run, const std::string& temporary, const std::string& path)
{
    std::string error;
    // For "-" there is nothing to move, because the bytes have gone to standard output.
    if (path != "-" && !run->failed && !MoveIntoPlace(temporary, path, &error))
        Fail(run, error);
}

// Standard output gets the finished WAV's bytes.
void CopyToStdout(RenderRun* run, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char buffer[65536];
    // The last read comes up short and fails but still leaves bytes in the buffer, which gcount
    // reports. A file of 100000 bytes goes out as 65536 and then 34464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (std::fwrite(buffer, 1, static_cast<size_t>(in.gcount()), stdout) != static_cast<size_t>(in.gcount())) {
            Fail(run, "cannot write the WAV to standard output");
            return;
        }
    }
    if (std::fflush(stdout) != 0)
        Fail(run, "cannot write the WAV to standard output");
}

// Writes a list of the chunks' videos for ffmpeg's concat format and has VideoJoin put them
// together with the music. It needs the finished WAV still in the workspace and the chunks'
// folders still in place.
void FinishVideo(RenderRun* run)
{
    Joining& joining = run->joining;
    const std::string& videoFile = run->options.videoFile;
    if (joining.videos.empty()) {
        Fail(run, "no frame was captured, so " + videoFile + " was not written");
        return;
    }
    const std::string list = WorkspaceFile(run->workspace, "chunks.ffconcat");
    std::ofstream out(list);
    out << "ffconcat version 1.0\n";
    for (size_t i = 0; i < joining.videos.size(); ++i) {
        // Each chunk lasts exactly its frames: the join needs no guess at a chunk's end.
        char duration[64];
        // The rate is a fraction, so frames times denominator over numerator gives the exact
        // length: 240 frames at 30000/1001 last 240 * 1001 / 30000 = 8.008 seconds.
        const double seconds = static_cast<double>(joining.videoFrames[i]) * run->options.fps.denominator /
                               run->options.fps.numerator;
        std::snprintf(duration, sizeof duration, "%.9f", seconds);
        out << "file '" << joining.videos[i] << "'\nduration " << duration << "\n";
    }
    // Closed before the check, so that an error in writing out the last buffered bytes is noticed
    // too.
    out.close();
    if (!out) {
        Fail(run, "cannot write " + list);
        return;
    }
    const std::string extension = videoFile == "-" ? "" : std::filesystem::path(videoFile).extension().string();
    // Standard output is written directly. A file is made in the workspace with the extension
    // asked for, and Deliver moves it when it is complete.
    const std::string target = videoFile == "-" ? VideoStdoutName() : WorkspaceFile(run->workspace, "video" + extension);
    std::string error;
    if (!VideoJoin(run->options.encoder, Streams(*run), list, joining.musicPath, target, run->options.verbose, &error))
        Fail(run, "cannot write " + videoFile + ": " + error);
    else
        Deliver(run, target, videoFile);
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


} // namespace

// Makes the same check of record and file sizes that JoinChunk makes, but a chunk that is not
// there yet is only a "no" here and not a failure of the run.
bool JoinReady(const RenderRun& run, int index)
{
    ChunkRecord record;
    std::string why;
    return ReadChunkRecord(ChunkFolder(run, index), &record, &why);
}

// Adds the chunk at joining.next to the outputs. Chunks must come in order, because the music is
// appended and the videos are listed as they arrive. On failure next stays where it is, so the
// summary does not count the chunk as joined.
bool JoinChunk(RenderRun* run)
{
    Joining& joining = run->joining;
    const int index = static_cast<int>(joining.next);
    const std::string folder = ChunkFolder(*run, index);
    ChunkRecord record;
    std::string why;
    std::error_code ignored;
    if (!std::filesystem::exists(folder, ignored)) {
        Fail(run, ChunkWords(*run, index) + " is missing: " + folder + " does not exist");
        return false;
    }
    if (!ReadChunkRecord(folder, &record, &why)) {
        Fail(run, ChunkWords(*run, index) + " is damaged: " + folder + " " + why);
        return false;
    }
    // A chunk with only tiles or stills has both ends at 0 and adds neither music nor video.
    const bool captures = record.capturedEnd > record.capturedFirst;
    // Captured frames must go on exactly where the last chunk that had some left off: after [240,
    // 480) the next must start at 480. Otherwise picture and music would skip or repeat. The first
    // such chunk has nothing to be compared with.
    if (captures && joining.captured > 0 && record.capturedFirst != joining.capturedEnd) {
        Fail(run, ChunkWords(*run, index) + " is damaged: it starts at frame " + std::to_string(record.capturedFirst) +
                      ", not " + std::to_string(joining.capturedEnd));
        return false;
    }
    if (captures && !run->options.framesDir.empty()) {
        for (uint64_t frame = record.capturedFirst; frame < record.capturedEnd; ++frame) {
            const std::string path = FramePath(*run, frame);
            if (!TakeFile(run, folder + "/" + std::filesystem::path(path).filename().string(), path))
                return false;
        }
    }
    if (captures && run->plan.musicNeeded) {
        // The WAV and the music are opened once, by the first chunk that captures, and stay open
        // between calls, so AppendMusic reads on from where it stopped. FinishJoin closes both.
        if (!joining.wavOpen && !OpenJoinedWav(run))
            return false;
        if (!joining.musicOpen)
            joining.music = OpenMusic(run->options.assetsDir + "/qnd.mp3");
        joining.musicOpen = true;
        AppendMusic(run, &joining.music, record.capturedFirst, record.capturedEnd);
    }
    if (captures && !run->options.videoFile.empty()) {
        // Only the path is kept. The file is read in FinishVideo, so the chunk's folder must not
        // go before that.
        joining.videos.push_back(folder + "/video.nut");
        joining.videoFrames.push_back(record.capturedEnd - record.capturedFirst);
    }
    if (captures) {
        joining.captured += record.capturedEnd - record.capturedFirst;
        joining.capturedEnd = record.capturedEnd;
    }
    for (const auto& [tile, frame] : record.tiles) {
        if (!PlaceTile(run, folder, tile, frame)) {
            Fail(run, ChunkWords(*run, index) + " is damaged: storyboard tile " + std::to_string(tile) +
                          " cannot be read back from " + folder);
            return false;
        }
    }
    // Each record holds the scene starts and the frame count from the start of the show up to its
    // chunk, so the latest replaces the earlier ones and nothing is added up.
    joining.last = record;
    joining.recorded = true;
    for (uint64_t frame : record.stills) {
        // The record knows a still by its frame alone; the plan says where it goes.
        const auto still = std::find_if(run->plan.stills.begin(), run->plan.stills.end(),
                                        [frame](const PlannedStill& planned) { return planned.frame == frame; });
        if (still == run->plan.stills.end()) {
            Fail(run, ChunkWords(*run, index) + " is damaged: it holds a still of frame " + std::to_string(frame) +
                          ", which was not asked for");
            return false;
        }
        if (!TakeFile(run, folder + "/" + StillFileName(frame), still->path))
            return false;
        joining.stills.push_back(frame);
    }
    ++joining.next;
    return !run->failed;
}

// Finishes what the joined chunks have gathered. After an early stop it can follow fewer chunks
// than were planned, and the outputs then cover what was joined.
void FinishJoin(RenderRun* run)
{
    const RenderOptions& options = run->options;
    Joining& joining = run->joining;
    if (joining.recorded) {
        // Without a joined record, as in a run for the scene log alone, the values from this
        // process's own drawing stand.
        run->frames = std::max(run->frames, joining.last.presented);
        run->sceneStarts = joining.last.sceneStarts;
        run->samplesUsed = joining.last.samples > 0 ? joining.last.samples : run->samplesUsed;
    }
    if (joining.musicOpen)
        CloseMusic(&joining.music);
    joining.musicOpen = false;
    if (joining.captured == 0 && !options.wavFile.empty() && options.wavFile != "-")
        Fail(run, "no frame was captured, so " + options.wavFile + " was not written");
    // The WAV has to be finished before FinishVideo uses it as the soundtrack.
    if (joining.wavOpen && !WavFinish(&joining.wav))
        Fail(run, "cannot write " + MusicName(*run) + ": " + WavFailure(joining.wav));
    joining.wavOpen = false;
    // The video goes before the WAV: delivering the WAV moves it out of the workspace, where the
    // join still needs it.
    if (!run->failed && !options.videoFile.empty())
        FinishVideo(run);
    if (!run->failed && !options.wavFile.empty() && joining.captured > 0) {
        if (options.wavFile == "-")
            CopyToStdout(run, joining.musicPath);
        else
            Deliver(run, joining.musicPath, options.wavFile);
    }
    const std::string storyboard = WorkspaceFile(run->workspace, "storyboard.png");
    // A run that stopped early holds the tiles up to the first missing one.
    if (joining.tilesPlaced > 0 && joining.tilesPlaced < run->plan.shots.size())
        TrimStoryboard(&joining.sheet, std::vector<StoryboardShot>(run->plan.shots.begin(),
                                                                   run->plan.shots.begin() + joining.tilesPlaced));
    std::string why;
    if (joining.tilesPlaced > 0 && !SaveStoryboard(joining.sheet, storyboard, &why))
        Fail(run, "cannot write " + options.storyboardFile + ": " + why);
    else if (joining.tilesPlaced > 0)
        Deliver(run, storyboard, options.storyboardFile);
    const std::string sceneLog = WorkspaceFile(run->workspace, "scene-log.txt");
    // Sets why afresh, so a message left by the storyboard is not taken for one about the scene
    // log.
    if (!options.sceneLogFile.empty())
        why = WriteSceneLog(run->sceneStarts, run->frames, sceneLog);
    if (!options.sceneLogFile.empty() && !why.empty())
        Fail(run, "cannot write " + options.sceneLogFile + ": " + why);
    else if (!options.sceneLogFile.empty())
        Deliver(run, sceneLog, options.sceneLogFile);
}

// Gives "1 chunk", "0 chunks" and "3 chunks"; the noun must form its plural with an s.
std::string Counted(uint64_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Summary(const RenderRun& run)
{
    // Held to at least a millisecond, since the rates below divide by it.
    const double seconds = std::max(ProgressSeconds(run.progress), 1e-3);
    const uint64_t showMilliseconds = FrameMilliseconds(run.frames, run.options.fps);
    // A run of one part draws without joining, so its numbers come from the drawing. Other runs
    // take theirs from the joined chunks, which may have been drawn by other processes.
    const uint64_t captured = run.options.part != 0 ? run.captured : run.joining.captured;
    const double capturedSeconds =
        static_cast<double>(captured) * run.options.fps.denominator / run.options.fps.numerator;
    // The check keeps the unsigned difference from wrapping. With 3000 frames run and 1200
    // captured at 60 fps, 1800 were unseen and the capture lasts 20.00 s; done in 10 s, that makes
    // 120 captured frames/s and 2.00x real time.
    const uint64_t unseen = run.frames > captured ? run.frames - captured : 0;
    const size_t tiles = run.options.part != 0 ? run.tilesTaken : run.joining.tilesPlaced;
    // The rate and the real-time factor are over the captured frames alone: those run
    // through unseen (before the interval, and on to a later tile or the shot) are
    // counted apart.
    char text[640];
    std::snprintf(text, sizeof text,
                  "vorlak-render: %s to %s of music at %s fps, %s, %llu captured (%.2f s of the show) and %llu "
                  "run through unseen, %zu of %s, in %.1f s (%.0f captured frames/s, %.2fx real time)",
                  Counted(run.frames, "frame").c_str(), FormatClock(showMilliseconds).c_str(),
                  FormatFrameRate(run.options.fps).c_str(), OutputWords(run).c_str(),
                  static_cast<unsigned long long>(captured), capturedSeconds, static_cast<unsigned long long>(unseen),
                  tiles, Counted(run.plan.shots.size(), "storyboard tile").c_str(), seconds,
                  static_cast<double>(captured) / seconds, capturedSeconds / seconds);
    std::string summary = text;
    if (run.options.join)
        summary += " joined from " + Counted(run.joining.next, "chunk");
    else
        summary += " with " + Counted(static_cast<uint64_t>(run.jobs), "job");
    if (run.options.part != 0)
        summary += ", part " + std::to_string(run.options.part) + " of " + std::to_string(run.options.parts);
    summary += SignalWords();
    // Goes by the stills that were delivered, not those planned, so one that was not reached is
    // not named.
    for (uint64_t frame : run.joining.stills) {
        for (const PlannedStill& still : run.plan.stills) {
            if (still.frame == frame)
                summary += "; the still of frame " + std::to_string(frame) + " (" +
                           FormatClock(FrameMilliseconds(frame, run.options.fps)) + ") in " + still.path;
        }
    }
    return summary;
}

// A part only leaves its chunks behind; otherwise the outputs are made first, as the summary
// reports on them.
int FinishRun(RenderRun* run)
{
    if (run->options.part == 0)
        FinishJoin(run);
    EndProgress(&run->progress, Summary(*run));
    // A failure outranks a signal. A run stopped by a signal alone still delivers what it has and
    // returns 128 plus the signal's number, as shells do: 130 for SIGINT, 143 for SIGTERM.
    if (run->failed) {
        std::fprintf(stderr, "vorlak-render: %s\n", run->failure.c_str());
        return 1;
    }
    return g_signal ? 128 + g_signal : 0;
}
