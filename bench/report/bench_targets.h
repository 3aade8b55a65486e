// The targets the issues set for the benchmarks, one row each, and how a row is
// judged from the results of one run.
#pragma once

#include <map>
#include <string>
#include <vector>

// One benchmark's figures from a run (the best repetition).
struct BenchResult {
    double seconds = 0;         // real time per iteration
    double bytesPerSecond = 0;  // 0 when not reported
    double itemsPerSecond = 0;  // frames per second for the frame benchmarks
    double packedBytes = 0;     // the encoder's output size, 0 when not reported
    double peakBytes = 0;       // the most memory a run's processes held at once, 0 when not reported
};

using BenchResults = std::map<std::string, BenchResult>; // by registered name

enum class Figure { Time, Throughput, FrameRate, PackedSize, PeakMemory };
enum class Goal {
    None,          // the figure is reported; no issue set a target
    SpeedUpAtLeast, // peer's time / the benchmark's time >= limit
    SizeAtMost,     // packed size / the peer's packed size <= limit
    SecondsAtMost,  // the benchmark's own time per iteration <= limit
    TimeShareAtMost, // the benchmark's time / the peer's time <= limit
    BytesAtMost,    // the benchmark's own peak memory <= limit
};

struct TargetRow {
    std::string measure;   // what is measured, in words
    std::string benchmark; // registered benchmark name
    std::string peer;      // the benchmark it is compared with ("" for none)
    Figure figure;
    Goal goal;
    double limit;
    std::string target;    // the target as the issue set it, and which issue
    bool optional = false; // missing from a run without it being a fault (corpus files)
    bool full = false;     // runs only in a full run (scripts/bench.sh --full): the whole show
    std::string whenMissing = "skipped: no ASE corpus configured"; // an optional row's result then
};

std::vector<TargetRow> TargetRows(const BenchResults& results);
// Every row, in table order: the decoder and the mesh reader (one row per corpus file
// in results), the encoder, the audio, start-up and the soundtrack, the scenes, the
// scenes at large outputs, the scenes in the browser page, whole-show recordings by
// job count (the counts in results, or 2, 4, 8 and this machine's cores when none),
// then the recordings with every core at 1080p and 4K against the show's length and
// the draw-only floor.

struct JudgedRow {
    std::string measure, result, peer, ratio, target, met; // the table's columns
    bool missing = false;  // the benchmark (or its peer) did not run
    double ratioValue = 0; // 0 when there is no ratio
};

JudgedRow JudgeRow(const TargetRow& row, const BenchResults& results, bool fullRun = false);
// The row's table cells: figures formatted, the ratio to the peer, and "yes", "no" or
// "-" (no target) in met. A full row missing from a run that was not full is reported
// as not run, without being a fault.

std::vector<std::string> UncoveredBenchmarks(const std::vector<std::string>& names,
                                             const std::vector<TargetRow>& rows);
// The names that no row measures or compares with: a benchmark added without a
// target row.
int PhysicalCores();
// The machine's cores, each counted once however many threads it runs (from
// /proc/cpuinfo; the online processors where it says nothing).
std::string RegisteredName(std::string name);
// A benchmark's name without the run options Google Benchmark appends
// ("/real_time", "/min_time:2.000", "/iterations:3", "/repeats:5").
