// The frames of vorlak-render's storyboard at a frame rate, one "frame label" a line,
// for the browser test, which compares the page's frames of those moments.
#include "fixed_clock.h"
#include "render_storyboard.h"

#include <cstdio>

int main(int argc, char** argv)
{
    FrameRate rate;
    if (argc != 2 || !ParseFrameRate(argv[1], &rate)) {
        std::fprintf(stderr, "usage: storyboard_frames FPS\n");
        return 2;
    }
    const MusicFormat format = {44100, 4};
    for (const StoryboardShot& shot : CueStoryboard(format))
        std::printf("%llu scene %d %s\n",
                    static_cast<unsigned long long>(FirstFrameAtSample(shot.sample, rate, format.sampleRate)),
                    shot.row + 1, shot.heading.c_str());
    return 0;
}
