// Shapes as distance fields turned into pixel coverage, and painting onto a canvas.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws shapes by measuring how far a pixel's centre lies from the shape's edge and turning that
// distance into coverage between 0 and 1. Discs, rings, segments, boxes and polygons use ClipBox
// to choose the pixels to visit and Cover to store the result. Masks can then be joined, cut or
// eroded before Paint blends a colour through them onto a canvas. Masks used together, and a mask
// and its canvas, must have the same size, because they share indexes without a check. A PixelBox
// excludes its x1 and y1.
struct PixelBox {
    int32_t x0, y0, x1, y1;
};

PixelBox ClipBox(const Mask& mask, float x0, float y0, float x1, float y1)
{
    PixelBox box;
    box.x0 = std::max(0, static_cast<int32_t>(std::floor(x0)) - 1);
    box.y0 = std::max(0, static_cast<int32_t>(std::floor(y0)) - 1);
    box.x1 = std::min(mask.width, static_cast<int32_t>(std::ceil(x1)) + 2);
    box.y1 = std::min(mask.height, static_cast<int32_t>(std::ceil(y1)) + 2);
    return box;
}

void Cover(Mask* mask, int32_t x, int32_t y, float distance)
// distance < 0 inside the shape; one pixel of soft edge.
{
    // A centre right on the edge is half covered; half a pixel inside gives 1 and half a pixel
    // outside gives 0.
    float c = std::clamp(0.5f - distance, 0.0f, 1.0f);
    float& cell = mask->cover[static_cast<size_t>(y) * mask->width + x];
    // Taking the larger value instead of adding keeps overlapping shapes at 1 or less and hides
    // the seam where strokes meet.
    cell = std::max(cell, c);
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0, dy = y1 - y0;
    float length2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; with t = 0 it acts as a point, and AddSegment
    // draws a dot.
    float t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0f;
    // Past either end the nearest point is the end itself, which makes the round caps. From (0, 0)
    // to (10, 0), the point (13, 4) has t = 1.3, cut to 1, and the distance 5.
    t = std::clamp(t, 0.0f, 1.0f);
    float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

bool InsidePolygon(float px, float py, const float* xy, int count)
{
    bool inside = false;
    // Starting j at the last corner closes the outline.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // Counts the edges crossed to the right of the point; an odd number means inside. The
        // first test is false for horizontal edges, so the division never meets yj == yi.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

float PolygonDistance(float px, float py, const float* xy, int count)
{
    float nearest = 1e30f;
    for (int i = 0, j = count - 1; i < count; j = i++)
        nearest = std::min(nearest, SegmentDistance(px, py, xy[2 * j], xy[2 * j + 1], xy[2 * i],
                                                    xy[2 * i + 1]));
    return InsidePolygon(px, py, xy, count) ? -nearest : nearest;
}

uint8_t Blend(uint8_t base, uint8_t ink, float amount)
{
    // The difference is an int and may be negative, so inks can darken: 200 towards 100 by 0.25
    // gives 175.
    return static_cast<uint8_t>(std::lround(base + (ink - base) * amount));
}

} // namespace

Canvas NewCanvas(int32_t width, int32_t height, Colour fill, uint8_t alpha)
{
    Canvas canvas{width, height, {}, {}};
    size_t pixels = static_cast<size_t>(width) * height;
    canvas.rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        canvas.rgb[3 * i] = fill.r;
        canvas.rgb[3 * i + 1] = fill.g;
        canvas.rgb[3 * i + 2] = fill.b;
    }
    canvas.alpha.assign(pixels, alpha);
    return canvas;
}

Mask NewMask(int32_t width, int32_t height)
{
    return Mask{width, height, std::vector<float>(static_cast<size_t>(width) * height, 0.0f)};
}

void AddDisc(Mask* mask, float cx, float cy, float radius)
{
    PixelBox box = ClipBox(*mask, cx - radius, cy - radius, cx + radius, cy + radius);
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x)
            Cover(mask, x, y, std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
}

void AddRing(Mask* mask, float cx, float cy, float radius, float thickness)
{
    // The distance is measured from the middle of the stroke. With radius 10 and thickness 4, a
    // point 9 from the centre gives 1 - 2 = -1, fully covered, and one at 12.5 gives 0.5, not
    // covered.
    float outer = radius + thickness / 2;
    PixelBox box = ClipBox(*mask, cx - outer, cy - outer, cx + outer, cy + outer);
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x)
            Cover(mask, x, y,
                  std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius) - thickness / 2);
}

void AddSegment(Mask* mask, float x0, float y0, float x1, float y1, float thickness)
{
    float half = thickness / 2;
    PixelBox box = ClipBox(*mask, std::min(x0, x1) - half, std::min(y0, y1) - half,
                           std::max(x0, x1) + half, std::max(y0, y1) + half);
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x)
            Cover(mask, x, y, SegmentDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1) - half);
}

void AddBox(Mask* mask, float x0, float y0, float x1, float y1)
{
    PixelBox box = ClipBox(*mask, x0, y0, x1, y1);
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Both are negative inside, and the larger belongs to the nearest side. Edges on whole
            // numbers come out sharp, since the centres beside them lie exactly half a pixel away.
            float dx = std::max(x0 - px, px - x1), dy = std::max(y0 - py, py - y1);
            Cover(mask, x, y, std::max(dx, dy));
        }
}

void AddPolygon(Mask* mask, const float* xy, int count)
{
    // Reads the first corner before looking at count, so at least one corner is required.
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    PixelBox box = ClipBox(*mask, minX, minY, maxX, maxY);
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x)
            Cover(mask, x, y, PolygonDistance(x + 0.5f, y + 0.5f, xy, count));
}

void AddMask(Mask* mask, const Mask& other)
{
    for (size_t i = 0; i < mask->cover.size(); ++i)
        mask->cover[i] = std::max(mask->cover[i], other.cover[i]);
}

void CutMask(Mask* mask, const Mask& hole)
{
    for (size_t i = 0; i < mask->cover.size(); ++i)
        mask->cover[i] *= 1.0f - hole.cover[i];
}

Mask ErodeMask(const Mask& mask, int radius)
{
    // Results go into a copy while the window reads the original, so pixels already shrunk do not
    // affect their neighbours.
    Mask eroded = mask;
    for (int32_t y = 0; y < mask.height; ++y)
        for (int32_t x = 0; x < mask.width; ++x) {
            float least = 1.0f;
            for (int32_t dy = -radius; dy <= radius; ++dy)
                for (int32_t dx = -radius; dx <= radius; ++dx) {
                    int32_t sx = x + dx, sy = y + dy;
                    bool inside = sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height;
                    // Beyond the border counts as uncovered, so a shape touching the edge of the
                    // mask shrinks there too.
                    least = std::min(least, inside ? mask.cover[static_cast<size_t>(sy) * mask.width + sx] : 0.0f);
                }
            eroded.cover[static_cast<size_t>(y) * mask.width + x] = least;
        }
    return eroded;
}

void Paint(Canvas* canvas, const Mask& mask, Colour ink, uint8_t alpha, int levels)
{
    // Five levels make four steps: a coverage of 0.4 becomes round(1.6) / 4 = 0.5. Values below 2
    // are treated as 2, which avoids dividing by zero.
    float steps = static_cast<float>(std::max(levels, 2) - 1);
    for (size_t i = 0; i < mask.cover.size(); ++i) {
        float amount = std::round(mask.cover[i] * steps) / steps;
        // Pixels that round down to nothing keep their alpha as well as their colour.
        if (amount <= 0.0f)
            continue;
        uint8_t* pixel = &canvas->rgb[3 * i];
        pixel[0] = Blend(pixel[0], ink.r, amount);
        pixel[1] = Blend(pixel[1], ink.g, amount);
        pixel[2] = Blend(pixel[2], ink.b, amount);
        // Alpha is replaced, not blended, so a partly covered edge pixel gets the full value.
        canvas->alpha[i] = alpha;
    }
}

void FillRect(Canvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour,
              uint8_t alpha)
{
    // After clipping, a rectangle that lies outside or is reversed has an empty range and draws
    // nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, canvas->width);
    y1 = std::min(y1, canvas->height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            size_t i = static_cast<size_t>(y) * canvas->width + x;
            canvas->rgb[3 * i] = colour.r;
            canvas->rgb[3 * i + 1] = colour.g;
            canvas->rgb[3 * i + 2] = colour.b;
            canvas->alpha[i] = alpha;
        }
}
