// The whole show recorded at 1920x1080 and 60 fps by the vorlak-render program, to PNG
// frames (no encoding) and to H.264 video with its music, at --jobs 1, 2, 4, 8 and one
// per core: each run once, timed on the wall clock, and compared with --jobs 1.
#include "bench_peer.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// posix_spawn takes the environment as an argument; passing this one gives the child the same
// variables as the benchmark.
extern char** environ;

namespace {

// Set by main before any benchmark runs and removed after the last one; outputs and logs go here.
std::string g_folder;

// vorlak-render with args to the end, its messages in log; its exit status or -1.
int RunRender(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> words = {VORLAK_RENDER_PROGRAM, "--assets", VORLAK_SHOW_FOLDER};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, so words must stay alive and unchanged until
    // the spawn has returned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads nothing from the terminal. Only its error stream goes to the log, which is
    // emptied at each start; its standard output stays that of the benchmark.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The wait must not happen after a failed spawn: there would be no child of ours, and a pid of
    // -1 waits for any child.
    if (spawned != 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    // A child ended by a signal has no exit status and counts as a failure too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Argument 1: 0 frames, 1 H.264 video; argument 2: jobs.
void BM_RecordJobs(benchmark::State& state)
{
    const bool video = state.range(0) != 0;
    const std::string jobs = std::to_string(state.range(1));
    const std::string out = g_folder + "/" + (video ? "show.mp4" : "frames");
    const std::string log = g_folder + "/render-" + jobs + ".log";
    for (auto _ : state) {
        std::vector<std::string> args = {"--size", "1080p", "--fps", "60", "--jobs", jobs};
        args.insert(args.end(), {video ? "--video" : "--frames", out});
        if (RunRender(args, log) != 0) {
            // A run marked this way is left out of the reporter's times, so no ratio is printed
            // from it.
            state.SkipWithError(("vorlak-render failed: " + ReadWholeFile(log)).c_str());
            break;
        }
        // Deleting the output, thousands of files for the frames, is kept off the clock.
        state.PauseTiming();
        RemoveFolder(out);
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    // The log is named by job count alone, so the video run overwrites the one of the frames run;
    // it is printed before that happens.
    std::printf("%s", ReadWholeFile(log).c_str());
}

std::vector<int64_t> JobCounts()
{
    // sysconf gives -1 when it cannot tell, which becomes one core.
    const int64_t cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<int64_t> counts;
    // Six cores give 1, 2, 4, 6; eight give 1, 2, 4, 8, the second 8 being dropped. A count of 1
    // is there on any machine, as the peer of the others.
    for (int64_t jobs : {int64_t{1}, int64_t{2}, int64_t{4}, int64_t{8}, cores}) {
        if (jobs <= cores && std::find(counts.begin(), counts.end(), jobs) == counts.end())
            counts.push_back(jobs);
    }
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    g_folder = MakeTempFolder("record-jobs");
    if (g_folder.empty())
        return 1;
    const std::vector<int64_t> counts = JobCounts();
    // The work is done in a child process, whose CPU time is not the benchmark's own, so real time
    // is measured. One iteration is forced because each is a whole recording.
    benchmark::RegisterBenchmark("BM_RecordJobs", BM_RecordJobs)
        ->ArgsProduct({{0, 1}, counts})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    std::vector<BenchPeer> pairs;
    for (int video = 0; video <= 1; ++video) {
        for (int64_t jobs : counts) {
            if (jobs > 1)
                pairs.push_back({"BM_RecordJobs/" + std::to_string(video) + "/" + std::to_string(jobs),
                                 "BM_RecordJobs/" + std::to_string(video) + "/1"});
        }
    }
    // The status is held so that the folder is removed first, also when the options were wrong.
    const int result = RunBenchmarksAgainstPeers(argc, argv, pairs);
    RemoveFolder(g_folder);
    return result;
}
