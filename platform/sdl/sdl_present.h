// Where the emulated display mode puts the show's frame on a larger output.
#pragma once

struct FrameRect {
    int x, y, width, height;
};

FrameRect LetterboxRect(int frameWidth, int frameHeight, int outputWidth, int outputHeight);
// The largest rectangle of the frame's aspect that fits the output, centred (the rest
// is black border); never stretched. Zero-sized when either size is not positive.
