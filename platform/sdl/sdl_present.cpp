// The aspect-kept rectangle of the emulated display mode.
#include "sdl_present.h"

#include <cstdint>

FrameRect LetterboxRect(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return FrameRect{0, 0, 0, 0};
    const int64_t wideSide = static_cast<int64_t>(outputWidth) * frameHeight;
    const int64_t tallSide = static_cast<int64_t>(outputHeight) * frameWidth;
    int width = outputWidth;
    int height = outputHeight;
    // Rounded to the nearest pixel along the side that does not fill the output.
    if (wideSide > tallSide)
        width = static_cast<int>((tallSide * 2 + frameHeight) / (2 * static_cast<int64_t>(frameHeight)));
    else
        height = static_cast<int>((wideSide * 2 + frameWidth) / (2 * static_cast<int64_t>(frameWidth)));
    return FrameRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}
