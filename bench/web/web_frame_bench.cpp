// The page's real-time frame rate, scene by scene, in headless chromium: the show
// played once from its first note to its end by page_frame_rate.py, each scene's
// frames counted against the clock while it ran. Compared in the report with the same
// scene's frames on llvmpipe (BM_Scene/N/0), measured in the same run.
#include "bench_peer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct SceneRate {
    long frames = 0;
    double seconds = 0;
};

bool g_played;
std::string g_failure;                // why there are no figures
std::map<int, SceneRate> g_scenes;    // by scene number

// Plays the show in the page once, for all eight benchmarks.
void PlayOnce()
{
    if (g_played)
        return;
    g_played = true;
    const std::string page = VORLAK_WEB_PAGE_DIR;
    if (page.empty() || access((page + "/index.html").c_str(), R_OK) != 0) {
        g_failure = "skipped: no browser build (scripts/web.sh, then VORLAK_WEB_PAGE_DIR)";
        return;
    }
    const std::string command = "/usr/bin/python3 '" VORLAK_PAGE_FRAME_RATE "' '" + page + "' 2>&1";
    FILE* driver = popen(command.c_str(), "r");
    if (!driver) {
        g_failure = "cannot run page_frame_rate.py";
        return;
    }
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, driver)) {
        int scene = 0;
        SceneRate rate;
        if (std::sscanf(line, "scene %d frames %ld seconds %lf", &scene, &rate.frames, &rate.seconds) == 3)
            g_scenes[scene] = rate;
        else
            output += line;
    }
    const int status = pclose(driver);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        g_failure = output.empty() ? "page_frame_rate.py failed" : output;
}

// Argument: the scene. One iteration whose time is the scene's time on screen.
void BM_PageScene(benchmark::State& state)
{
    PlayOnce();
    const auto scene = g_scenes.find(static_cast<int>(state.range(0)));
    if (!g_failure.empty() || scene == g_scenes.end() || scene->second.seconds <= 0) {
        state.SkipWithError(g_failure.empty() ? "the scene was not seen" : g_failure.c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(scene->second.seconds);
    state.SetItemsProcessed(scene->second.frames);
}
BENCHMARK(BM_PageScene)->DenseRange(1, 8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksAgainstPeers(argc, argv, {});
}
