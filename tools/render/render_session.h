// One run of the renderer: the checks, the show on the virtual backends under the
// timeline, and every output.
#pragma once

#include "render_options.h"

int RunRender(const RenderOptions& options);
// Prints the timeline when asked. Otherwise checks, before any work, the options, the
// outputs and ffmpeg's container (one line on stderr and 2 when one is unusable) and the
// asset folder (its first fault and 1, unless lenient), runs the show from its first
// note, captures as asked and finishes every output, also after SIGINT or SIGTERM.
// Leaves no temporary file and no output folder that stayed empty. The exit status:
// 0 done, 1 an asset, the show or an output failed, 2 as above, 128 + the signal when
// interrupted (130 SIGINT, 143 SIGTERM).
