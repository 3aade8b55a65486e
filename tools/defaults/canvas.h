// Drawing surface of the default pictures: coverage masks built from shapes and
// text, painted onto an RGB plane and an alpha plane (top row first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour kWhite = {255, 255, 255};
constexpr Colour kGreen = {0, 255, 0};

struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;   // width x height x 3, top row first
    std::vector<uint8_t> alpha; // width x height, top row first
};

// How much of each pixel a shape covers, 0 to 1.
struct Mask {
    int32_t width;
    int32_t height;
    std::vector<float> cover;
};

Canvas NewCanvas(int32_t width, int32_t height, Colour fill, uint8_t alpha);
// A canvas of one colour and one alpha.
Mask NewMask(int32_t width, int32_t height);
// An empty mask (nothing covered).

void AddDisc(Mask* mask, float cx, float cy, float radius);
void AddRing(Mask* mask, float cx, float cy, float radius, float thickness);
// A circle outline whose stroke is centred on radius.
void AddSegment(Mask* mask, float x0, float y0, float x1, float y1, float thickness);
// A stroke with round ends.
void AddBox(Mask* mask, float x0, float y0, float x1, float y1);
void AddPolygon(Mask* mask, const float* xy, int count);
// A filled polygon (even-odd rule) of count corners given as x, y pairs.
void AddMask(Mask* mask, const Mask& other);
// Union: every pixel keeps the larger coverage.
void CutMask(Mask* mask, const Mask& hole);
// Removes what hole covers.
Mask ErodeMask(const Mask& mask, int radius);
// Each pixel takes the smallest coverage within radius pixels (a square window), so
// shapes shrink by radius; mask minus its erosion is an outline.

void Paint(Canvas* canvas, const Mask& mask, Colour ink, uint8_t alpha, int levels);
// Blends ink over the canvas by the coverage, rounded to levels steps (2: hard edges),
// and sets the alpha of every touched pixel. Fewer levels keep a plane small when
// packed.
void FillRect(Canvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour,
              uint8_t alpha);
// Sets colour and alpha of the pixels x0 <= x < x1, y0 <= y < y1 (clipped).
