// The benchmark report: each goal judged against results of a run, rows whose
// benchmark did not run, corpus rows, and benchmarks that no row covers.
#include "bench_targets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fills in the time alone. The goal test tells size cases from time cases by packedBytes being
// above zero, so a result built here must leave that field at its default.
BenchResult Seconds(double seconds)
{
    BenchResult result;
    result.seconds = seconds;
    return result;
}

// Gives both sides of a comparison the same time of 1 s, so only the packed sizes differ. A
// packedBytes above zero is also what makes the goal test look for the size row instead of the
// time row.
BenchResult Packed(double bytes)
{
    BenchResult result;
    result.seconds = 1;
    result.packedBytes = bytes;
    return result;
}

// Finds the first row with this benchmark and peer, whatever its figure or goal. Where one pair
// has several rows, such as time and size, the caller needs a stricter search. The reference
// points into rows, so that vector must outlive it.
const TargetRow& RowOf(const std::vector<TargetRow>& rows, const std::string& benchmark, const std::string& peer)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const TargetRow& row) {
        return row.benchmark == benchmark && row.peer == peer;
    });
    EXPECT_NE(found, rows.end()) << benchmark;
    return *found;
}

// One pair of results and the verdict expected for it. met is "yes", "no", or "-" for a row
// without a target; ratio is the exact text of the report, with its rounding and wording.
struct GoalCase {
    const char* name;
    std::string benchmark, peer;
    BenchResult result, peerResult;
    std::string met;
    std::string ratio;
};

TEST(BenchTargets, EachGoalIsJudgedOnItsOwnFigure)
{
    // The ratio turns round with the goal. A speed-up divides the peer by the benchmark, 0.5 / 0.1
    // = 5.00; time and size divide the benchmark by the peer, 1.9 / 0.3 = 6.33 and 415892 / 410371
    // = 1.013. Where the target is a time in itself the ratio is only shown: 6.33x the time passes
    // while 3.50x fails.
    const GoalCase cases[] = {
        {"mesh reader 5x faster", "AseReader/generated", "Assimp/generated", Seconds(0.1), Seconds(0.5), "yes",
         "5.00x faster"},
        {"mesh reader 4x faster", "AseReader/generated", "Assimp/generated", Seconds(0.1), Seconds(0.4), "no",
         "4.00x faster"},
        {"encoder as small", "BM_EncodeChunk/0", "BM_ZlibLevel9/0", Packed(80405), Packed(80405), "yes",
         "1.000 of the size"},
        {"encoder larger", "BM_EncodeChunk/1", "BM_ZlibLevel9/1", Packed(415892), Packed(410371), "no",
         "1.013 of the size"},
        // Slower than zlib, within its own 2 s: the target is the time itself.
        {"encoder time", "BM_EncodeChunk/0", "BM_ZlibLevel9/0", Seconds(1.9), Seconds(0.3), "yes", "6.33x the time"},
        {"encoder too slow", "BM_EncodeChunk/1", "BM_ZlibLevel9/1", Seconds(2.1), Seconds(0.6), "no",
         "3.50x the time"},
        {"stream open", "BM_StreamCreateFile", "BM_DecodeWholeFileWithMpg123", Seconds(0.021), Seconds(0.3), "no",
         "0.07x the time"},
        {"start-up, no target", "BM_StartupToFirstFrame", "BM_BareFirstFrame", Seconds(0.04), Seconds(0.003), "-",
         "13.33x the time"},
    };
    for (const GoalCase& goal : cases) {
        // Each case is judged with just its own two results, so no other benchmark can affect the
        // verdict.
        const BenchResults results = {{goal.benchmark, goal.result}, {goal.peer, goal.peerResult}};
        const std::vector<TargetRow> rows = TargetRows(results);
        // The size and time rows share their benchmarks: pick the row by its figure.
        const bool size = goal.result.packedBytes > 0;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const TargetRow& r) {
            return r.benchmark == goal.benchmark && r.peer == goal.peer && (r.figure == Figure::PackedSize) == size;
        });
        // An assertion rather than an expectation, because the next line dereferences the row. The
        // first case without a row therefore ends the whole test.
        ASSERT_NE(row, rows.end()) << goal.name;
        const JudgedRow judged = JudgeRow(*row, results);
        EXPECT_EQ(judged.met, goal.met) << goal.name;
        EXPECT_EQ(judged.ratio, goal.ratio) << goal.name;
        EXPECT_FALSE(judged.missing) << goal.name;
    }
}

TEST(BenchTargets, ABenchmarkOrPeerThatDidNotRunIsAFault)
{
    const BenchResults onlyPeer = {{"BM_Inflate", Seconds(1)}};
    // The row for BM_Depack exists although only its peer has a result: fixed rows come from the
    // table of targets and not from what ran, which is how an absent benchmark gets noticed.
    const std::vector<TargetRow> rows = TargetRows(onlyPeer);
    const JudgedRow missing = JudgeRow(RowOf(rows, "BM_Depack", "BM_Inflate"), onlyPeer);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.result, "missing: did not run");
    EXPECT_EQ(missing.met, "no");
    // The same rows are judged against other results. With the peer absent instead, the message
    // moves to the peer column.
    const BenchResults noPeer = {{"BM_Depack", Seconds(1)}};
    const JudgedRow missingPeer = JudgeRow(RowOf(rows, "BM_Depack", "BM_Inflate"), noPeer);
    EXPECT_TRUE(missingPeer.missing);
    EXPECT_EQ(missingPeer.peer, "missing: did not run");
}

TEST(BenchTargets, CorpusRowsFollowTheFilesMeasuredAndAreSkippedWithoutThem)
{
    const BenchResults none;
    // With no corpus results a single placeholder row stands for the whole corpus. Its peer is
    // empty, and it reports a skip, which unlike a missing benchmark is no fault.
    const std::vector<TargetRow> without = TargetRows(none);
    const JudgedRow skipped = JudgeRow(RowOf(without, "AseReader/<corpus>", ""), none);
    EXPECT_EQ(skipped.result, "skipped: no ASE corpus configured");
    EXPECT_EQ(skipped.met, "-");
    EXPECT_FALSE(skipped.missing);

    // A file assimp cannot import is measured alone and judged on nothing.
    const BenchResults corpus = {{"AseReader/a.ase", Seconds(0.001)}, {"Assimp/a.ase", Seconds(0.006)},
                                 {"AseReader/b.ase", Seconds(0.001)}};
    // Each measured file gets a row of its own that names an Assimp peer even when that peer has
    // no result. For a.ase, 0.006 / 0.001 is 6 times faster, which passes.
    const std::vector<TargetRow> with = TargetRows(corpus);
    EXPECT_EQ(JudgeRow(RowOf(with, "AseReader/a.ase", "Assimp/a.ase"), corpus).met, "yes");
    const JudgedRow alone = JudgeRow(RowOf(with, "AseReader/b.ase", "Assimp/b.ase"), corpus);
    EXPECT_EQ(alone.peer, "assimp cannot import it");
    EXPECT_EQ(alone.met, "-");
    EXPECT_FALSE(alone.missing);
    // One row each for a.ase and b.ase. The optional flag sets corpus rows apart from others with
    // the same prefix, such as AseReader/generated, and a placeholder left beside the real files
    // would raise the count.
    EXPECT_EQ(std::count_if(with.begin(), with.end(),
                            [](const TargetRow& r) { return r.optional && r.benchmark.rfind("AseReader/", 0) == 0; }),
              2);
}

TEST(BenchTargets, PageRowsAreSkippedWithoutABrowserAndComparedWithLlvmpipe)
{
    const std::vector<TargetRow> rows = TargetRows({});
    const JudgedRow skipped = JudgeRow(RowOf(rows, "BM_PageScene/6", "BM_Scene/6/0"), {});
    EXPECT_EQ(skipped.result, "skipped: no browser build or no chromium");
    EXPECT_FALSE(skipped.missing);

    // These rows are compared by rate, not by seconds. A higher rate means less time, so the ratio
    // is peer over page: 400 / 50 = 8.00 times the time per frame.
    BenchResults results = {{"BM_PageScene/6", {}}, {"BM_Scene/6/0", {}}};
    results["BM_PageScene/6"].itemsPerSecond = 50;
    results["BM_Scene/6/0"].itemsPerSecond = 400;
    const JudgedRow judged = JudgeRow(RowOf(rows, "BM_PageScene/6", "BM_Scene/6/0"), results);
    EXPECT_EQ(judged.result, "50 frames/s");
    EXPECT_EQ(judged.ratio, "8.00x the time per frame");
    EXPECT_EQ(judged.met, "-");
}

TEST(BenchTargets, BenchmarksWithoutARowAreNamedAndRunOptionsAreIgnored)
{
    const std::vector<TargetRow> rows = TargetRows({});
    // BM_Scene/8/1 counts as covered even though the rows were built from no results at all, so
    // only the unknown name is returned.
    EXPECT_EQ(UncoveredBenchmarks({"BM_Depack", "BM_Scene/8/1", "BM_New"}, rows),
              std::vector<std::string>{"BM_New"});
    // Suffixes that the benchmark library appends for run options are cut off, while numeric
    // arguments stay because they are part of the name that rows are matched by. A file name with
    // a dot passes through unchanged.
    EXPECT_EQ(RegisteredName("BM_Scene/3/1/real_time"), "BM_Scene/3/1");
    EXPECT_EQ(RegisteredName("BM_EncodeChunk/0/min_time:2.000"), "BM_EncodeChunk/0");
    EXPECT_EQ(RegisteredName("BM_MixSoundtrack/iterations:3"), "BM_MixSoundtrack");
    EXPECT_EQ(RegisteredName("AseReader/Rifle.ase"), "AseReader/Rifle.ase");
}

} // namespace

namespace {

// The recording rows follow the job counts that ran: each judged as a speed-up against
// one job, at 0.7 x N up to the physical cores, and the most jobs also against the
// show's own length.
TEST(BenchTargets, RecordingRowsFollowTheJobCountsThatRan)
{
    const BenchResults results = {{"BM_RecordJobs/0/1", Seconds(600)}, {"BM_RecordJobs/0/2", Seconds(330)},
                                  {"BM_RecordJobs/0/6", Seconds(120)}, {"BM_RecordJobs/1/1", Seconds(700)},
                                  {"BM_RecordJobs/1/2", Seconds(400)}, {"BM_RecordJobs/1/6", Seconds(260)}};
    const std::vector<TargetRow> rows = TargetRows(results);
    // The one-job runs serve only as the peer and get no row of their own. That leaves three rows
    // for each of the two kinds: the speed-ups at 2 and 6 jobs, and the length at 6.
    const int recordingRows = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TargetRow& r) {
        return r.benchmark.rfind("BM_RecordJobs/", 0) == 0;
    }));
    EXPECT_EQ(recordingRows, 6); // 2 and 6 jobs, and the show's length, for frames and video
    const JudgedRow twoJobs = JudgeRow(RowOf(rows, "BM_RecordJobs/0/2", "BM_RecordJobs/0/1"), results);
    EXPECT_EQ(twoJobs.ratio, "1.82x faster");
    EXPECT_EQ(twoJobs.met, PhysicalCores() >= 2 ? "yes" : "no"); // 1.82 against 1.4
    const TargetRow& six = RowOf(rows, "BM_RecordJobs/1/6", "BM_RecordJobs/1/1");
    // The six-job benchmark has both a speed-up row and a length row, so this one is picked by its
    // goal.
    const auto length = std::find_if(rows.begin(), rows.end(), [](const TargetRow& r) {
        return r.benchmark == "BM_RecordJobs/1/6" && r.goal == Goal::SecondsAtMost;
    });
    ASSERT_NE(length, rows.end());
    EXPECT_EQ(JudgeRow(*length, results).met, "no"); // 260 s against the show's 255.15 s
    EXPECT_EQ(six.goal, Goal::SpeedUpAtLeast);
    // The limit depends on the machine: with 4 physical cores it is 0.7 x 4 = 2.8, with 8 it is
    // 0.7 x 6 = 4.2. The test asks for the core count itself so that it holds on either.
    EXPECT_DOUBLE_EQ(six.limit, 0.7 * std::min(6, PhysicalCores()));
    EXPECT_NE(six.target.find("up to the " + std::to_string(PhysicalCores()) + " physical cores"), std::string::npos)
        << six.target;
    EXPECT_TRUE(UncoveredBenchmarks({"BM_RecordJobs/0/6", "BM_SceneAtSize/3/2/4"}, rows).empty());
}

} // namespace

namespace {

BenchResult Measured(double seconds, double peakBytes)
{
    BenchResult result;
    result.seconds = seconds;
    result.peakBytes = peakBytes;
    return result;
}

// Like RowOf, but also matches the figure, since a recording and its floor are compared both by
// time and by peak memory. The reference again points into rows.
const TargetRow& RowOfFigure(const std::vector<TargetRow>& rows, const std::string& benchmark,
                             const std::string& peer, Figure figure)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const TargetRow& row) {
        return row.benchmark == benchmark && row.peer == peer && row.figure == figure;
    });
    EXPECT_NE(found, rows.end()) << benchmark << " against " << peer;
    return *found;
}

// The recordings with every core: video against the stretch's length and the floor,
// memory against 12 GB; the whole-show rows are not run (and no fault) outside a full
// run, and a fault when a full run misses them.
TEST(BenchTargets, ShowRecordingsAgainstLengthFloorAndMemory)
{
    // In the names, the first number is 1 for the whole show and 0 for the stretch, matching
    // BM_ShowLength; the second is 0 for 1080p and 1 for 4K; the last is 0 for the floor and 2 for
    // the video.
    const BenchResults results = {
        {"BM_ShowLength/1", Seconds(255.15)}, {"BM_Record/1/0/0", Seconds(90)},
        {"BM_Record/1/0/2", Seconds(120)},    {"BM_Record/1/1/0", Measured(300, 6e9)},
        {"BM_Record/1/1/2", Measured(480, 13e9)}, {"BM_ShowLength/0", Seconds(30)},
        {"BM_Record/0/1/0", Measured(40, 5e9)}, {"BM_Record/0/1/2", Measured(70, 9e9)},
    };
    const std::vector<TargetRow> rows = TargetRows(results);
    struct Case {
        const char* name;
        std::string benchmark, peer;
        Figure figure;
        std::string ratio, met;
    };
    // Memory is judged by its own size while the ratio only informs: 13 GB fails and 9 GB passes
    // against 12 GB, shown as 13 / 6 = 2.17 and 9 / 5 = 1.80. Against the floor, 120 / 90 = 1.33
    // passes and 480 / 300 = 1.60 does not.
    const Case cases[] = {
        {"1080p video in 0.47 of the show", "BM_Record/1/0/2", "BM_ShowLength/1", Figure::Time, "0.47x the time", "yes"},
        {"1080p video at 1.33 x the floor", "BM_Record/1/0/2", "BM_Record/1/0/0", Figure::Time, "1.33x the time", "yes"},
        {"4K video in 1.88 x the show", "BM_Record/1/1/2", "BM_ShowLength/1", Figure::Time, "1.88x the time", "yes"},
        {"4K video at 1.6 x the floor", "BM_Record/1/1/2", "BM_Record/1/1/0", Figure::Time, "1.60x the time", "no"},
        {"4K memory over 12 GB", "BM_Record/1/1/2", "BM_Record/1/1/0", Figure::PeakMemory, "2.17x the memory", "no"},
        {"4K memory of the stretch", "BM_Record/0/1/2", "BM_Record/0/1/0", Figure::PeakMemory, "1.80x the memory",
         "yes"},
        {"the stretch's length has no target", "BM_Record/0/1/2", "BM_ShowLength/0", Figure::Time, "2.33x the time",
         "-"},
    };
    for (const Case& c : cases) {
        // The last argument marks a full run, in which whole-show rows must have results.
        const JudgedRow judged = JudgeRow(RowOfFigure(rows, c.benchmark, c.peer, c.figure), results, true);
        EXPECT_EQ(judged.ratio, c.ratio) << c.name;
        EXPECT_EQ(judged.met, c.met) << c.name;
        EXPECT_FALSE(judged.missing) << c.name;
    }
    // Gigabytes are decimal here: 13e9 bytes print as 13.00 GB.
    EXPECT_EQ(JudgeRow(RowOfFigure(rows, "BM_Record/1/1/2", "BM_Record/1/1/0", Figure::PeakMemory), results).result,
              "13.00 GB");

    const BenchResults stretchOnly = {{"BM_ShowLength/0", Seconds(30)}, {"BM_Record/0/0/0", Seconds(20)},
                                      {"BM_Record/0/0/2", Seconds(25)}};
    // The row comes from the full results above but is judged against the stretch's alone. The two
    // verdicts that follow differ only in the full-run flag.
    const TargetRow& whole = RowOfFigure(rows, "BM_Record/1/0/2", "BM_ShowLength/1", Figure::Time);
    const JudgedRow notRun = JudgeRow(whole, stretchOnly, false);
    EXPECT_EQ(notRun.met, "-");
    EXPECT_FALSE(notRun.missing);
    EXPECT_TRUE(JudgeRow(whole, stretchOnly, true).missing);
    // The stretch was recorded here at 1080p only, so its 4K row is missing even when the run is
    // not a full one.
    EXPECT_TRUE(JudgeRow(RowOfFigure(rows, "BM_Record/0/1/2", "BM_Record/0/1/0", Figure::Time), stretchOnly, false)
                    .missing); // the stretch runs in every run
}

} // namespace
