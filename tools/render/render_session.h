// One run of the renderer: checks, the show on the virtual backends under the
// timeline, and every output.
#pragma once

#include "render_options.h"

int RunRender(const RenderOptions& options);
// Checks the options' outputs before any work (one line on stderr and 2 when one is
// unusable), runs the show from its first note, captures as asked and finishes every
// output, also after Ctrl+C. The exit status: 0 done, 1 the show did not start or an
// output failed, 130 interrupted.
