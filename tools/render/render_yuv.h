// Captured RGB frames turned into 8-bit YUV 4:2:0 in limited range, the form the default
// video encoders take, so that the encoder process gets half the bytes and no
// conversion of its own to run.
#pragma once

#include <cstddef>
#include <cstdint>

enum class YuvMatrix { Bt601, Bt709 };

size_t Yuv420Bytes(int width, int height);
// A frame's planes one after the other: Y at width x height, then U and V at half the
// width and half the height, each rounded up.

void RgbToYuv420(const uint8_t* rgbBottomUp, int width, int height, YuvMatrix matrix, uint8_t* yuv);
// Converts a frame in GL order (bottom row first, RGB bytes) into Yuv420Bytes planes,
// top row first. Luma is 16..235 and chroma 16..240 with the matrix's weights; each
// chroma sample is the mean of the 2x2 pixels it covers (a last odd row or column
// stands for its missing neighbour).
