/*
 * Turns a bottom-up RGB frame into planar 4:2:0 YUV with integer arithmetic. The weights of both
 * matrices are worked out at compile time; RgbToYuv420 picks one set, then goes over the rows once
 * for luma and again in pairs for chroma. Rows and planes are tightly packed, and the caller's
 * buffer must hold Yuv420Bytes bytes.
 */
#include "render_yuv.h"

namespace {

// Weights scaled by 2^16 for luma from one pixel, and for chroma from the sum of four.
struct Weights {
    int yr, yg, yb;
    int ur, ug, ub;
    int vr, vg, vb;
};

constexpr int Scaled(double weight)
{
    // The cast cuts towards zero, so the half is added away from zero to round to nearest: -2.6
    // becomes -3.1, then -3.
    return static_cast<int>(weight * 65536.0 + (weight < 0 ? -0.5 : 0.5));
}

constexpr Weights WeightsOf(double kr, double kb)
{
    const double kg = 1.0 - kr - kb;
    const double luma = 219.0 / 255.0, chroma = 224.0 / 255.0;
    return {Scaled(luma * kr),
            Scaled(luma * kg),
            Scaled(luma * kb),
            Scaled(-chroma * kr / (2.0 * (1.0 - kb))),
            Scaled(-chroma * kg / (2.0 * (1.0 - kb))),
            Scaled(chroma * 0.5),
            Scaled(chroma * 0.5),
            Scaled(-chroma * kg / (2.0 * (1.0 - kr))),
            Scaled(-chroma * kb / (2.0 * (1.0 - kr)))};
}

constexpr Weights kBt601 = WeightsOf(0.299, 0.114);
constexpr Weights kBt709 = WeightsOf(0.2126, 0.0722);

// The level 16 plus half a unit for rounding: white sums to about 219 + 16.5, which the shift cuts
// to 235.
constexpr int kLumaOffset = (16 << 16) + (1 << 15);
// A sum of four pixels carries two more bits, hence 18. Chroma falls at most 112 below 128, so the
// total stays positive before the shift.
constexpr int kChromaOffset = (128 << 18) + (1 << 17);

void LumaRow(const uint8_t* rgb, int width, const Weights& w, uint8_t* y)
{
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = rgb + 3 * x;
        y[x] = static_cast<uint8_t>((w.yr * p[0] + w.yg * p[1] + w.yb * p[2] + kLumaOffset) >> 16);
    }
}

// One row of U and V from two rows of pixels (the same row twice at an odd bottom).
void ChromaRow(const uint8_t* upper, const uint8_t* lower, int width, const Weights& w, uint8_t* u, uint8_t* v)
{
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = upper + 6 * x;
        const uint8_t* b = lower + 6 * x;
        const int r = a[0] + a[3] + b[0] + b[3];
        const int g = a[1] + a[4] + b[1] + b[4];
        const int bl = a[2] + a[5] + b[2] + b[5];
        u[x] = static_cast<uint8_t>((w.ur * r + w.ug * g + w.ub * bl + kChromaOffset) >> 18);
        v[x] = static_cast<uint8_t>((w.vr * r + w.vg * g + w.vb * bl + kChromaOffset) >> 18);
    }
    // The last column counts twice, which keeps four samples in the sum. Width 5 fills u[0] and
    // u[1] above and u[2] here.
    if (width % 2 != 0) {
        const uint8_t* a = upper + 3 * (width - 1);
        const uint8_t* b = lower + 3 * (width - 1);
        const int r = 2 * (a[0] + b[0]), g = 2 * (a[1] + b[1]), bl = 2 * (a[2] + b[2]);
        u[pairs] = static_cast<uint8_t>((w.ur * r + w.ug * g + w.ub * bl + kChromaOffset) >> 18);
        v[pairs] = static_cast<uint8_t>((w.vr * r + w.vg * g + w.vb * bl + kChromaOffset) >> 18);
    }
}

} // namespace

size_t Yuv420Bytes(int width, int height)
{
    // A 5 x 3 frame takes 15 bytes of luma and twice 3 x 2 of chroma, 27 in all.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

void RgbToYuv420(const uint8_t* rgbBottomUp, int width, int height, YuvMatrix matrix, uint8_t* yuv)
{
    const Weights& w = matrix == YuvMatrix::Bt709 ? kBt709 : kBt601;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t chromaWidth = static_cast<size_t>((width + 1) / 2);
    uint8_t* y = yuv;
    uint8_t* u = yuv + static_cast<size_t>(width) * height;
    uint8_t* v = u + chromaWidth * static_cast<size_t>((height + 1) / 2);
    auto row = [&](int top) { return rgbBottomUp + static_cast<size_t>(height - 1 - top) * rowBytes; };
    for (int top = 0; top < height; ++top)
        LumaRow(row(top), width, w, y + static_cast<size_t>(top) * width);
    for (int top = 0; top < height; top += 2) {
        const uint8_t* upper = row(top);
        // At an odd height the last row is paired with itself, so nothing is read outside the
        // frame.
        const uint8_t* lower = top + 1 < height ? row(top + 1) : upper;
        const size_t at = static_cast<size_t>(top / 2) * chromaWidth;
        ChromaRow(upper, lower, width, w, u + at, v + at);
    }
}
