// Pixel building of the texture loaders: keyed RGBA images and row reversal.
#include "assets.h"

#include <cstring>

// Builds upload-ready pixels from decoded planes in buffers the caller has sized. A pixel matching
// the key in all three channels gets alpha 0 whatever its alpha byte says; its colour is kept.
void BuildKeyedImage(const uint8_t* colourPlane, const uint8_t* alphaPlane, int32_t pixelCount,
                     uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue, uint8_t* rgba)
{
    for (int32_t i = 0; i < pixelCount; ++i) {
        const uint8_t* colour = colourPlane + 3 * static_cast<size_t>(i);
        uint8_t* pixel = rgba + 4 * static_cast<size_t>(i);
        bool keyed = colour[0] == keyRed && colour[1] == keyGreen && colour[2] == keyBlue;
        pixel[0] = colour[0];
        pixel[1] = colour[1];
        pixel[2] = colour[2];
        pixel[3] = keyed ? 0 : alphaPlane[i];
    }
}

// With height 3, output rows 0, 1, 2 come from plane rows 2, 1, 0. The two buffers must not
// overlap, since memcpy copies each row.
void ReverseRows(const uint8_t* plane, int32_t width, int32_t height, int32_t bytesPerPixel,
                 uint8_t* out)
{
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(out + static_cast<size_t>(i) * rowBytes,
                    plane + static_cast<size_t>(height - 1 - i) * rowBytes, rowBytes);
}
