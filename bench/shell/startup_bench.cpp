// Start-up to the first presented frame on the virtual backends (meshes, window,
// render resources, audio, view), against the least a first frame can cost there:
// a window, a context, one clear and one present.
#include "bench_peer.h"
#include "shell.h"
#include "test_support.h"
#include "virtual_platform.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

namespace {

// Passes each message on unchanged to DefWindowProcA; RegisterClassA refuses a class without a
// procedure, so the bare window needs this one.
LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Repeats the whole bare sequence per iteration, so class registration and context deletion count
// in the baseline too.
void BM_BareFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        ResetHeadlessShow();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = BareWindowProc;
        windowClass.lpszClassName = "bare";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "bare", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR format = {};
        // The pixel format has to be fixed on the device context before wglCreateContext can make
        // a context for it.
        SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
        HGLRC context = wglCreateContext(dc);
        wglMakeCurrent(dc, context);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
        wglDeleteContext(context);
    }
}
BENCHMARK(BM_BareFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupToFirstFrame(benchmark::State& state)
{
    // The asset folder is made once, before the loop, so its cost stays out of the measured time.
    const std::string folder = MakeShowAssetFolder(VORLAK_SHOW_FOLDER);
    const std::string previous = EnterFolder(folder);
    HeadlessDriver stopAtFirst;
    stopAtFirst.frameLimit = 1;
    for (auto _ : state) {
        ResetHeadlessShow();
        if (!HeadlessStartShow()) {
            state.SkipWithError("the show did not start");
            // Leaving the loop rather than returning lets the clean-up below still run.
            break;
        }
        HeadlessRunScene(1, stopAtFirst);
        // Ending the show is not timed: an iteration measures the reset, the start and one frame
        // of scene 1.
        state.PauseTiming();
        HeadlessEndShow();
        state.ResumeTiming();
    }
    ResetHeadlessShow();
    // The previous folder is restored before the asset folder is removed.
    LeaveFolder(previous);
    RemoveFolder(folder);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksAgainstPeers(argc, argv, {{"BM_StartupToFirstFrame", "BM_BareFirstFrame"}});
}
