// vorlak-bench-report: the table of every benchmark target from the JSON results of
// one run of the benchmark programs (scripts/bench.sh), also written as JSON.
//
//   vorlak-bench-report [--full] [--json OUT.json] RESULTS.json...
//   vorlak-bench-report --check-names NAMES.txt
//
// The first prints the table and exits 1 when a benchmark with a row did not run or a
// benchmark that ran has no row; the whole-show rows count only with --full (the run
// was scripts/bench.sh --full). The second reads the names the programs list
// (--benchmark_list_tests) and exits 1 when one has no row or a row's benchmark is
// not among them.
#include "bench_targets.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

double SecondsPerUnit(const std::string& unit)
{
    if (unit == "ns")
        return 1e-9;
    if (unit == "us")
        return 1e-6;
    if (unit == "ms")
        return 1e-3;
    return 1;
}

// The best repetition of every benchmark in one program's JSON output.
bool ReadResults(const std::string& path, BenchResults* results, std::string* error)
{
    std::ifstream file(path);
    const json document = json::parse(file, nullptr, false);
    if (document.is_discarded() || !document.contains("benchmarks")) {
        *error = path + " is not the JSON output of a benchmark program";
        return false;
    }
    for (const json& entry : document["benchmarks"]) {
        if (entry.value("run_type", "") != "iteration" || entry.value("error_occurred", false))
            continue;
        BenchResult result;
        result.seconds = entry.value("real_time", 0.0) * SecondsPerUnit(entry.value("time_unit", "ns"));
        result.bytesPerSecond = entry.value("bytes_per_second", 0.0);
        result.itemsPerSecond = entry.value("items_per_second", 0.0);
        result.packedBytes = entry.value("packed", 0.0);
        result.peakBytes = entry.value("peak_bytes", 0.0);
        const std::string name = RegisteredName(entry.value("run_name", ""));
        const auto known = results->find(name);
        if (known == results->end() || result.seconds < known->second.seconds)
            (*results)[name] = result;
    }
    return true;
}

void PrintTable(const std::vector<JudgedRow>& rows)
{
    std::printf("| Measure | Result | Peer | Ratio | Target | Met |\n|---|---|---|---|---|---|\n");
    for (const JudgedRow& row : rows)
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.measure.c_str(), row.result.c_str(), row.peer.c_str(),
                    row.ratio.c_str(), row.target.c_str(), row.met.c_str());
}

bool WriteJson(const std::string& path, const std::vector<JudgedRow>& rows)
{
    json document = {{"rows", json::array()}};
    for (const JudgedRow& row : rows)
        document["rows"].push_back({{"measure", row.measure}, {"result", row.result}, {"peer", row.peer},
                                    {"ratio", row.ratio}, {"ratioValue", row.ratioValue}, {"target", row.target},
                                    {"met", row.met}});
    std::ofstream file(path);
    file << document.dump(2) << "\n";
    return static_cast<bool>(file);
}

int Report(const std::string& jsonPath, const std::vector<std::string>& inputs, bool full)
{
    BenchResults results;
    std::string error;
    for (const std::string& input : inputs)
        if (!ReadResults(input, &results, &error)) {
            std::fprintf(stderr, "vorlak-bench-report: %s\n", error.c_str());
            return 2;
        }
    const std::vector<TargetRow> targets = TargetRows(results);
    std::vector<JudgedRow> rows;
    int faults = 0;
    for (const TargetRow& target : targets) {
        rows.push_back(JudgeRow(target, results, full));
        faults += rows.back().missing;
    }
    std::vector<std::string> names;
    for (const auto& [name, result] : results)
        names.push_back(name);
    for (const std::string& name : UncoveredBenchmarks(names, targets)) {
        rows.push_back({name, "ran", "", "", "no row names a target for it", "no", true, 0});
        ++faults;
    }
    PrintTable(rows);
    if (!jsonPath.empty() && !WriteJson(jsonPath, rows)) {
        std::fprintf(stderr, "vorlak-bench-report: cannot write %s\n", jsonPath.c_str());
        return 2;
    }
    return faults ? 1 : 0;
}

// The listed names against the rows; corpus rows may or may not be listed.
int CheckNames(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> names;
    BenchResults listed;
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) {
            names.push_back(RegisteredName(line));
            listed[names.back()] = {};
        }
    int faults = 0;
    for (const std::string& name : UncoveredBenchmarks(names, TargetRows(listed))) {
        std::printf("no target row for %s\n", name.c_str());
        ++faults;
    }
    for (const TargetRow& row : TargetRows(listed)) {
        for (const std::string& name : {row.benchmark, row.peer})
            if (!row.optional && !name.empty() && !listed.count(name)) {
                std::printf("the row \"%s\" names %s, which no program lists\n", row.measure.c_str(), name.c_str());
                ++faults;
            }
    }
    std::printf("%zu benchmarks listed, %d faults\n", names.size(), faults);
    return faults ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--check-names")
        return CheckNames(args[1]);
    const bool full = !args.empty() && args[0] == "--full";
    if (full)
        args.erase(args.begin());
    std::string jsonPath;
    if (args.size() >= 2 && args[0] == "--json") {
        jsonPath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: vorlak-bench-report [--full] [--json OUT.json] RESULTS.json...\n"
                             "       vorlak-bench-report --check-names NAMES.txt\n");
        return 2;
    }
    return Report(jsonPath, args, full);
}
