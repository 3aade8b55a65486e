// The show on the renderer's timeline with chosen frames written to standard output,
// so that two programs drawing the same show through different GL implementations can
// be compared frame by frame: each frame is a line "frame N scene S phase P WxH"
// followed by its W x H x 3 bytes of RGB, bottom row first. The show stops after the
// last frame asked for.
//
//   show_frames ASSETS FPS FRAMES    FRAMES: "120,300-340,5000" (frame numbers from the
//                                    first frame of scene 1, as vorlak-render counts)
#include "fixed_clock.h"
#include "shell.h"
#include "show_timeline.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = 4;

struct Run {
    FrameRate rate;
    std::set<uint64_t> wanted;
    uint64_t startUpPresents = 0;
    bool failed = false;
};

bool ParseFrames(const std::string& text, std::set<uint64_t>* frames)
{
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const uint64_t first = std::strtoull(item.c_str(), &end, 10);
        uint64_t last = first;
        if (*end == '-')
            last = std::strtoull(end + 1, &end, 10);
        if (*end != '\0' || last < first || end == item.c_str())
            return false;
        for (uint64_t frame = first; frame <= last; ++frame)
            frames->insert(frame);
    }
    return !frames->empty();
}

void WriteFrame(Run* run, uint64_t frame)
{
    const int width = VirtualOutputWidth(), height = VirtualOutputHeight();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    VirtualReadFrame(rgb.data());
    const int scene = SceneAt(g_musicPos);
    std::printf("frame %llu scene %d phase %d %dx%d\n", static_cast<unsigned long long>(frame), scene,
                PhaseAt(scene, g_musicPos), width, height);
    if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size())
        run->failed = true;
}

// As the renderer: after each present, the clock and the music of the next frame.
void OnPresent(Run* run, uint64_t present)
{
    const uint64_t frame = present - run->startUpPresents;
    if (run->wanted.erase(frame))
        WriteFrame(run, frame);
    if (run->wanted.empty() || run->failed) {
        VirtualPostMessage(WM_CLOSE, 0, 0);
        return;
    }
    VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame + 1, run->rate)));
    VirtualAudioSetPosition(FrameSample(frame + 1, run->rate, kSampleRate) * kFrameBytes);
}

} // namespace

int main(int argc, char** argv)
{
    Run run;
    if (argc != 4 || !ParseFrameRate(argv[2], &run.rate) || !ParseFrames(argv[3], &run.wanted)) {
        std::fprintf(stderr, "usage: show_frames ASSETS FPS FRAMES (e.g. 1-100,250)\n");
        return 2;
    }
    std::error_code failed;
    std::filesystem::current_path(argv[1], failed);
    if (failed) {
        std::fprintf(stderr, "show_frames: cannot enter %s\n", argv[1]);
        return 1;
    }
    VirtualReset();
    VirtualAudioReset();
    VirtualSetTickCount(0);
    if (StartShow(GetModuleHandleA(NULL)) != 1) {
        std::fprintf(stderr, "show_frames: the show did not start\n");
        return 1;
    }
    run.startUpPresents = VirtualPresentCount();
    VirtualSetTickCount(g_startTick);
    VirtualAudioSetPosition(0);
    VirtualSetPresentHook([&run](uint64_t present) { OnPresent(&run, present); });
    RunShow();
    VirtualSetPresentHook(nullptr);
    EndShow();
    std::fflush(stdout);
    if (!run.wanted.empty() || run.failed) {
        std::fprintf(stderr, "show_frames: %zu frames not written\n", run.wanted.size());
        return 1;
    }
    return 0;
}
