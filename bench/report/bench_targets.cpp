// The benchmark target table and the judging of each row.
#include "bench_targets.h"

#include "show_timeline.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace {

// Formats one value; the format must hold exactly one conversion for a double. Text beyond 63
// characters is cut off, not written past the buffer.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Picks the unit by size so that short times keep their digits: 2.5 gives "2.50 s", 0.0205 gives
// "20.50 ms" and 0.0000005 gives "0.50 us".
std::string FormatSeconds(double seconds)
{
    if (seconds >= 1)
        return Format("%.2f s", seconds);
    if (seconds >= 1e-3)
        return Format("%.2f ms", seconds * 1e3);
    return Format("%.2f us", seconds * 1e6);
}

// Fills the cell of one side of a row, the benchmark's or its peer's, from the field that the
// figure names. Gigabytes are decimal, so 12e9 bytes read "12.00 GB", the same unit as the memory
// limit in the table.
std::string FormatFigure(Figure figure, const BenchResult& result)
{
    switch (figure) {
    case Figure::Throughput: return Format("%.2f GB/s", result.bytesPerSecond / 1e9);
    case Figure::FrameRate: return Format("%.0f frames/s", result.itemsPerSecond);
    case Figure::PackedSize: return Format("%.0f bytes", result.packedBytes);
    case Figure::PeakMemory: return Format("%.2f GB", result.peakBytes / 1e9);
    case Figure::Time: break;
    }
    return FormatSeconds(result.seconds);
}

constexpr double kShowSeconds = 255.15; // the show's last cue passes at 4:15.15

int OnlineCores()
{
    // sysconf returns -1 when it cannot tell, which counts here as one core.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void AddAssetRows(std::vector<TargetRow>* rows)
{
    // Only the first half of this target is judged: the limit of 1.0 asks for the speed of
    // inflate, and the factor of two stays in the text.
    const std::string decoder = "at least as fast as inflate, aiming at twice (issue 3)";
    rows->push_back({"Chunk decoder vs zlib inflate, image planes", "BM_Depack", "BM_Inflate",
                     Figure::Throughput, Goal::SpeedUpAtLeast, 1.0, decoder});
    rows->push_back({"Chunk decoder vs memcpy of its output (ceiling)", "BM_Depack", "BM_Memcpy",
                     Figure::Throughput, Goal::None, 0, "none: the ceiling (issue 3)"});
    rows->push_back({"Mesh reader vs assimp, generated 203 522 faces", "AseReader/generated", "Assimp/generated",
                     Figure::Time, Goal::SpeedUpAtLeast, 5.0, "at least 5x faster (issue 3)"});
}

// The size rows are judged on the ratio to the peer, but the rows with SecondsAtMost on the
// benchmark's own time. There the peer only gives the reader a comparison, and a slow or fast peer
// cannot change the verdict. An encoder benchmark feeds two rows, one for size and one for time.
void AddToolRows(std::vector<TargetRow>* rows)
{
    const std::string size = "no larger than zlib -9 (issue 4)";
    const std::string time = "all 113 planes under 2 s on one core (issue 4)";
    rows->push_back({"Encoder size vs zlib -9, default set", "BM_EncodeChunk/0", "BM_ZlibLevel9/0",
                     Figure::PackedSize, Goal::SizeAtMost, 1.0, size});
    rows->push_back({"Encoder size vs zlib -9, synthetic set", "BM_EncodeChunk/1", "BM_ZlibLevel9/1",
                     Figure::PackedSize, Goal::SizeAtMost, 1.0, size});
    rows->push_back({"Encoder time vs zlib -9, default set", "BM_EncodeChunk/0", "BM_ZlibLevel9/0", Figure::Time,
                     Goal::SecondsAtMost, 2.0, time});
    rows->push_back({"Encoder time vs zlib -9, synthetic set", "BM_EncodeChunk/1", "BM_ZlibLevel9/1", Figure::Time,
                     Goal::SecondsAtMost, 2.0, time});
    // The limit is in seconds, like the measured time, so 0.020 stands for 20 ms.
    rows->push_back({"Stream open vs full decode, 4-minute MP3", "BM_StreamCreateFile",
                     "BM_DecodeWholeFileWithMpg123", Figure::Time, Goal::SecondsAtMost, 0.020,
                     "under 20 ms (issue 2)"});
    rows->push_back({"Start-up to first frame vs a bare first frame", "BM_StartupToFirstFrame", "BM_BareFirstFrame",
                     Figure::Time, Goal::None, 0, "none: the figure (issue 2)"});
    rows->push_back({"Later start --from 2:49, its unseen frames vs the same frames drawn at 640x480",
                     "BM_CatchUpTo", "BM_DrawnTo", Figure::Time, Goal::None, 0, "none: the figure (issue 26)"});
    rows->push_back({"Later start --from 2:49, its unseen frames vs the stretch's length", "BM_CatchUpTo",
                     "BM_ShowLengthTo", Figure::Time, Goal::SecondsAtMost, 1.0,
                     "scene 6 shown within a second, read as the unseen frames under 1 s (issue 26)"});
    rows->push_back({"Default soundtrack written vs LAME alone", "BM_WriteDefaultSoundtrack", "BM_LameEncodeSamePcm",
                     Figure::Time, Goal::SecondsAtMost, 5.0, "a few seconds at most, read as 5 s (issue 5)"});
    rows->push_back({"Soundtrack mixing vs LAME alone", "BM_MixSoundtrack", "BM_LameEncodeSamePcm", Figure::Time,
                     Goal::None, 0, "none: part of the write above (issue 5)"});
}

// One row per corpus file the mesh benchmark measured; a placeholder row when none.
void AddCorpusRows(const BenchResults& results, std::vector<TargetRow>* rows)
{
    const std::string prefix = "AseReader/";
    bool any = false;
    for (const auto& [name, result] : results) {
        // The generated mesh has its own row from AddAssetRows, so it is passed over here and does
        // not count as a corpus file either.
        if (name.rfind(prefix, 0) != 0 || name == prefix + "generated")
            continue;
        const std::string file = name.substr(prefix.size());
        // The row is optional because the peer may have no result for a file; JudgeRow then shows
        // "-" instead of a failure.
        rows->push_back({"Mesh reader vs assimp, corpus " + file, name, "Assimp/" + file, Figure::Time,
                         Goal::SpeedUpAtLeast, 5.0, "at least 5x faster (issue 3)", true});
        any = true;
    }
    if (!any)
        rows->push_back({"Mesh reader vs assimp, corpus files", "AseReader/<corpus>", "", Figure::Time,
                         Goal::SpeedUpAtLeast, 5.0, "at least 5x faster (issue 3)", true});
}

void AddSceneRows(std::vector<TargetRow>* rows)
{
    // The names must equal the registered ones character for character, since JudgeRow looks them
    // up exactly. Scene 3 with capture on is "BM_Scene/3/1" and its peer "BM_Scene/0/1", the empty
    // frame with the same capture setting.
    for (int capture = 0; capture <= 1; ++capture)
        for (int scene = 1; scene <= kSceneCount; ++scene)
            rows->push_back({"Scene " + std::to_string(scene) + " frames, capture " + (capture ? "on" : "off") +
                                 ", vs an empty frame",
                             "BM_Scene/" + std::to_string(scene) + "/" + std::to_string(capture),
                             "BM_Scene/0/" + std::to_string(capture), Figure::FrameRate, Goal::None, 0,
                             "none: the figures (issues 6 to 8)"});
}

// Scenes drawn at the large outputs against their own rate at 640x480 (issue 15).
void AddOutputSizeRows(std::vector<TargetRow>* rows)
{
    // The first number picks the output size and the second the samples. The baseline "0/1" is
    // left out because it is the peer of each row: scene 3 at 4K with 4 samples compares
    // "BM_SceneAtSize/3/2/4" with "BM_SceneAtSize/3/0/1".
    const std::pair<const char*, const char*> outputs[] = {
        {"0/4", "640x480, 4 samples"}, {"1/1", "1080p"}, {"1/4", "1080p, 4 samples"}, {"2/1", "4K"},
        {"2/4", "4K, 4 samples"}};
    for (int scene = 1; scene <= kSceneCount; ++scene)
        for (const auto& [args, words] : outputs)
            rows->push_back({"Scene " + std::to_string(scene) + " frames at " + words + " vs 640x480",
                             "BM_SceneAtSize/" + std::to_string(scene) + "/" + args,
                             "BM_SceneAtSize/" + std::to_string(scene) + "/0/1", Figure::FrameRate, Goal::None, 0,
                             "none: the figures (issue 15)"});
}

// Each scene's real-time frame rate in the browser page (headless chromium) against its
// rate on llvmpipe (issue 24); skipped where there is no browser build or chromium.
void AddPageRows(std::vector<TargetRow>* rows)
{
    for (int scene = 1; scene <= 8; ++scene) {
        TargetRow row{"Scene " + std::to_string(scene) + " frames in the page, real time, chromium vs llvmpipe",
                      "BM_PageScene/" + std::to_string(scene), "BM_Scene/" + std::to_string(scene) + "/0",
                      Figure::FrameRate, Goal::None, 0, "none: the figures (issue 24)", true};
        // Shown by JudgeRow in place of a result. As the row is optional, a machine without the
        // browser build gets no missing benchmark from it.
        row.whenMissing = "skipped: no browser build or no chromium";
        rows->push_back(row);
    }
}

// The whole show at 1080p60 with --jobs N against --jobs 1 (issue 16): the job counts
// that ran, or the ones the benchmark runs on this machine when none did.
void AddRecordingRows(const BenchResults& results, std::vector<TargetRow>* rows)
{
    const std::string prefix = "BM_RecordJobs/";
    std::set<int> counts;
    for (const auto& [name, result] : results) {
        // The two characters after the prefix are the output kind and its slash, so
        // "BM_RecordJobs/1/8" yields 8. Frames and video share one set, which keeps a count once
        // even when both ran with it.
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 2)
            counts.insert(std::atoi(name.c_str() + prefix.size() + 2));
    }
    // With no results the rows are still made, so that JudgeRow can report them as not run. A core
    // count already in the list adds nothing to the set.
    if (counts.empty())
        counts = {1, 2, 4, 8, OnlineCores()};
    // One job is the peer of the other counts and gets no speed-up row of its own.
    counts.erase(1);
    const int physical = PhysicalCores();
    // When only one job ran, the set is now empty and the wall-time row below falls back to "/1",
    // comparing that run with itself.
    const int most = counts.empty() ? 1 : *counts.rbegin();
    for (int video = 0; video <= 1; ++video) {
        const std::string what = video ? "H.264 video" : "PNG frames";
        const std::string peer = prefix + std::to_string(video) + "/1";
        for (int jobs : counts) {
            // The limit grows with the jobs only up to the physical cores. With 4 of them, 2 jobs
            // must reach 1.4x, 4 jobs 2.8x, and 8 jobs still 2.8x.
            const double limit = 0.7 * std::min(jobs, physical);
            rows->push_back({"Whole show 1080p60 to " + what + ", " + std::to_string(jobs) + " jobs vs 1",
                             prefix + std::to_string(video) + "/" + std::to_string(jobs), peer, Figure::Time,
                             Goal::SpeedUpAtLeast, limit,
                             "at least 0.7 x N up to the " + std::to_string(physical) + " physical cores, " +
                                 Format("%.1fx (issue 16)", limit),
                             false, true});
        }
        // One such row per output kind, for the highest job count. It is judged on the seconds of
        // that run, not on the speed-up over one job shown beside it.
        rows->push_back({"Whole show 1080p60 to " + what + ", " + std::to_string(most) + " jobs, wall time (peer: 1 job)",
                         prefix + std::to_string(video) + "/" + std::to_string(most), peer, Figure::Time,
                         Goal::SecondsAtMost, kShowSeconds,
                         "less wall time than the show lasts (4:15.15) on a 15-core machine (issue 16)", false,
                         true});
    }
}

// The recordings with one job per core (issue 22), for 30 s of the show in every run and
// the whole show in a full run: the video against the stretch's own length and against
// the floor (the same frames drawn and read back, no output), PNG frames and the floor
// itself for comparison, and the peak memory of every process at 4K against the floor's.
void AddShowRecordingRows(std::vector<TargetRow>* rows)
{
    const char* spans[] = {"30 s of the show", "Whole show"};
    const char* sizes[] = {"1080p60", "4K60"};
    // Indexed by size, like the target texts below, and must stay in step with them. For the whole
    // show of 255.15 s, 0.5 allows about 127.6 s at 1080p and 2.0 allows 510.3 s at 4K.
    const double lengthLimits[] = {0.5, 2.0};
    const char* lengthTargets[] = {"at most 0.5 x the show's length on a 15-core machine (issue 22)",
                                   "at most 2 x the show's length on a 15-core machine (issue 22)"};
    const int cores = OnlineCores();
    for (int span = 0; span < 2; ++span) {
        const bool full = span == 1;
        const std::string length = "BM_ShowLength/" + std::to_string(span);
        for (int size = 0; size < 2; ++size) {
            // The output number appended to this prefix is 0 for the floor, 1 for PNG frames and 2
            // for video, as the recording benchmark registers them.
            const std::string prefix = "BM_Record/" + std::to_string(span) + "/" + std::to_string(size) + "/";
            const std::string what = std::string(spans[span]) + " " + sizes[size] + ", " + std::to_string(cores) +
                                     " cores (default jobs)";
            // Only the whole show is held to the length target. The 30 s stretch shows the same
            // ratio without a verdict, so a short run cannot fail on it.
            if (full)
                rows->push_back({what + " to H.264 vs its length", prefix + "2", length, Figure::Time,
                                 Goal::TimeShareAtMost, lengthLimits[size], lengthTargets[size], false, true});
            else
                rows->push_back({what + " to H.264 vs its length", prefix + "2", length, Figure::Time, Goal::None, 0,
                                 "none: the whole-show row holds the target (issue 22)"});
            // Both spans are judged here: a floor of 20 s allows the video 30 s. Passing full as
            // the last flag lets the whole-show row read as not run in a short run, while the 30 s
            // row counts as missing if its benchmark did not run.
            rows->push_back({what + " to H.264 vs the draw-only floor", prefix + "2", prefix + "0", Figure::Time,
                             Goal::TimeShareAtMost, 1.5, "at most 1.5 x the floor (issue 22)", false, full});
            rows->push_back({what + " to PNG frames vs the draw-only floor", prefix + "1", prefix + "0", Figure::Time,
                             Goal::None, 0, "none: the figure (issue 22)", false, full});
            rows->push_back({what + ", the draw-only floor vs its length", prefix + "0", length, Figure::Time,
                             Goal::None, 0, "none: the figure (issue 22)", false, full});
            // The verdict rests on the 12e9 bytes of the video run itself; the floor's memory only
            // supplies the ratio cell.
            if (size == 1)
                rows->push_back({what + " to H.264, peak memory of every process vs the floor's", prefix + "2",
                                 prefix + "0", Figure::PeakMemory, Goal::BytesAtMost, 12e9,
                                 "under 12 GB in all (issue 22)", false, full});
        }
    }
}

// The ratio the goal is judged on, and its cell.
double RatioOf(const TargetRow& row, const BenchResult& result, const BenchResult& peer, std::string* text)
{
    // The order of these tests matters. Size, memory and throughput are settled by the figure
    // alone, then the goal decides whether a time reads as a speed-up, and what is left is a share
    // of the peer where smaller is better.
    if (row.figure == Figure::PackedSize) {
        const double share = result.packedBytes / peer.packedBytes;
        *text = Format("%.3f of the size", share);
        return share;
    }
    if (row.figure == Figure::PeakMemory) {
        const double share = result.peakBytes / peer.peakBytes;
        *text = Format("%.2fx the memory", share);
        return share;
    }
    // The ratio comes from the two times, while the bytes per second only fill the cells beside
    // it. A time of 2 ms against a peer's 5 ms gives "2.50x the speed".
    if (row.figure == Figure::Throughput) {
        const double speed = peer.seconds / result.seconds;
        *text = Format("%.2fx the speed", speed);
        return speed;
    }
    // Peer over result, the inverse of the plain time share at the end, because SpeedUpAtLeast
    // needs a larger value to be better. From 100 up the decimals are dropped.
    if (row.goal == Goal::SpeedUpAtLeast) {
        const double speedUp = peer.seconds / result.seconds;
        *text = Format(speedUp >= 100 ? "%.0fx faster" : "%.2fx faster", speedUp);
        return speedUp;
    }
    // The rates are divided the other way round to give time per frame: 200 frames/s against 1000
    // for the peer is "5.00x the time per frame".
    if (row.figure == Figure::FrameRate) {
        const double share = peer.itemsPerSecond / result.itemsPerSecond;
        *text = Format("%.2fx the time per frame", share);
        return share;
    }
    // Very small shares get five decimals, since 0.00042 would otherwise read as "0.00x the time".
    const double share = result.seconds / peer.seconds;
    *text = Format(share < 0.01 ? "%.5fx the time" : "%.2fx the time", share);
    return share;
}

// Ratio goals use the value from RatioOf, whose direction must fit the comparison here; the
// seconds and bytes goals ignore it and read the result. A figure exactly on the limit passes, and
// a row without a goal gives "-".
std::string Met(const TargetRow& row, const BenchResult& result, double ratio)
{
    switch (row.goal) {
    case Goal::SpeedUpAtLeast: return ratio >= row.limit ? "yes" : "no";
    case Goal::SizeAtMost: return ratio <= row.limit ? "yes" : "no";
    case Goal::SecondsAtMost: return result.seconds <= row.limit ? "yes" : "no";
    case Goal::TimeShareAtMost: return ratio <= row.limit ? "yes" : "no";
    case Goal::BytesAtMost: return result.peakBytes <= row.limit ? "yes" : "no";
    case Goal::None: break;
    }
    return "-";
}

} // namespace

// Builds the table in the order the rows are to appear. Only the corpus and job-count rows look at
// the results, since their names depend on what was measured; the other rows are made whether or
// not their benchmarks ran, which is how JudgeRow can tell that one is missing.
std::vector<TargetRow> TargetRows(const BenchResults& results)
{
    std::vector<TargetRow> rows;
    AddAssetRows(&rows);
    AddCorpusRows(results, &rows);
    AddToolRows(&rows);
    AddSceneRows(&rows);
    AddOutputSizeRows(&rows);
    AddPageRows(&rows);
    AddRecordingRows(results, &rows);
    AddShowRecordingRows(&rows);
    return rows;
}

// Fills the cells from left to right and returns at the first half it cannot find, so the cells
// after that stay empty and ratioValue stays 0. The missing flag is set only for rows that are not
// optional.
JudgedRow JudgeRow(const TargetRow& row, const BenchResults& results, bool fullRun)
{
    JudgedRow judged{row.measure, "", "", "", row.target, "", false, 0};
    const auto result = results.find(row.benchmark);
    // This must come before the general test for a missing result, which would mark a whole-show
    // row as failed in a short run. If both halves have results, the row is judged as usual even
    // then.
    if (row.full && !fullRun && (result == results.end() || !results.count(row.peer))) {
        judged.result = "not run: the whole show runs with scripts/bench.sh --full";
        judged.met = "-";
        return judged;
    }
    if (result == results.end()) {
        judged.result = row.optional ? row.whenMissing : "missing: did not run";
        judged.met = row.optional ? "-" : "no";
        judged.missing = !row.optional;
        return judged;
    }
    judged.result = FormatFigure(row.figure, result->second);
    const auto peer = results.find(row.peer);
    // The benchmark's own figure is already in place here, so it is shown even though nothing can
    // be compared.
    if (peer == results.end()) {
        judged.peer = row.optional ? "assimp cannot import it" : "missing: did not run";
        judged.met = row.optional ? "-" : "no";
        judged.missing = !row.optional;
        return judged;
    }
    judged.peer = FormatFigure(row.figure, peer->second);
    judged.ratioValue = RatioOf(row, result->second, peer->second, &judged.ratio);
    judged.met = Met(row, result->second, judged.ratioValue);
    return judged;
}

// Finds benchmarks that no row mentions, either as the measured side or as the peer. The match is
// exact, so names must come without the option suffixes that RegisteredName removes. The order of
// names is kept.
std::vector<std::string> UncoveredBenchmarks(const std::vector<std::string>& names,
                                             const std::vector<TargetRow>& rows)
{
    std::set<std::string> covered;
    for (const TargetRow& row : rows) {
        covered.insert(row.benchmark);
        covered.insert(row.peer);
    }
    std::vector<std::string> uncovered;
    for (const std::string& name : names)
        if (!covered.count(name))
            uncovered.push_back(name);
    return uncovered;
}

// Cuts the name at each option that Google Benchmark appends, along with everything after it.
// "BM_RecordJobs/1/8/iterations:1/real_time" first loses "/real_time", then "/iterations:1",
// leaving "BM_RecordJobs/1/8" as the table spells it.
std::string RegisteredName(std::string name)
{
    for (const char* option : {"/real_time", "/min_time:", "/iterations:", "/repeats:"}) {
        const size_t at = name.find(option);
        if (at != std::string::npos)
            name.resize(at);
    }
    return name;
}

int PhysicalCores()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    // Hardware threads of one core report the same pair and count once, so 4 cores with 8 threads
    // give 4. The package is part of the pair because core ids can repeat between packages.
    std::set<std::pair<std::string, std::string>> cores; // (physical id, core id)
    std::string line, package;
    while (std::getline(cpuinfo, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The key is padded with tabs before the colon, which are trimmed so that the comparisons
        // below match. The value keeps its leading space, which does no harm as it is only
        // compared with other values.
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = line.substr(colon + 1);
        // The physical id comes before the core id in a processor's block, so package holds the
        // right one when the pair is stored.
        if (key == "physical id")
            package = value;
        else if (key == "core id")
            cores.insert({package, value});
    }
    // Some platforms list no core ids; the number of online processors then stands in, so the
    // result is at least 1.
    return cores.empty() ? OnlineCores() : static_cast<int>(cores.size());
}
