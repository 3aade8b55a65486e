// vorlak-icon: draws the desktop icon of the show (the ring and "VQ" monogram of its
// emblem on a white tile) with the default pictures' canvas and lettering, as a PNG.
#include "canvas.h"
#include "lettering.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;

// A square with rounded corners, inset from the edges of a side x side mask.
Mask RoundedTile(int side, float inset, float radius)
{
    Mask tile = NewMask(side, side);
    const float low = inset, high = static_cast<float>(side) - inset;
    AddBox(&tile, low + radius, low, high - radius, high);
    AddBox(&tile, low, low + radius, high, high - radius);
    for (float x : {low + radius, high - radius})
        for (float y : {low + radius, high - radius})
            AddDisc(&tile, x, y, radius);
    return tile;
}

// The ring of the emblem: two circles and 24 ticks, longer every quarter hour.
Mask Ring(int side)
{
    const float unit = static_cast<float>(side) / 128, centre = static_cast<float>(side) / 2;
    Mask ring = NewMask(side, side);
    AddRing(&ring, centre, centre, 46 * unit, 4 * unit);
    AddRing(&ring, centre, centre, 39 * unit, 1.2f * unit);
    for (int i = 0; i < 24; ++i) {
        const float angle = static_cast<float>(i) * 2 * kPi / 24;
        const float inner = (i % 6 == 0 ? 49 : 51) * unit, outer = 56 * unit;
        AddSegment(&ring, centre + inner * std::cos(angle), centre + inner * std::sin(angle),
                   centre + outer * std::cos(angle), centre + outer * std::sin(angle), 2 * unit);
    }
    return ring;
}

Canvas DrawIcon(int side)
{
    const float unit = static_cast<float>(side) / 128, centre = static_cast<float>(side) / 2;
    const Colour blue = {20, 90, 136}, pink = {214, 96, 170};
    Canvas canvas = NewCanvas(side, side, kWhite, 0);
    const Mask tile = RoundedTile(side, 2 * unit, 18 * unit);
    Paint(&canvas, tile, kWhite, 255, 256);
    Paint(&canvas, Ring(side), blue, 255, 256);
    Mask letters = NewMask(side, side);
    AddText(&letters, Typeface::SerifBold, "VQ", centre, centre + 10 * unit, 40 * unit, unit, 0.5f);
    Paint(&canvas, letters, pink, 255, 256);
    Mask year = NewMask(side, side);
    AddText(&year, Typeface::MonoBold, "2000", centre, centre + 27 * unit, 11 * unit, 2 * unit, 0.5f);
    Paint(&canvas, year, blue, 255, 256);
    // The tile's own edge decides the transparency, smoothly.
    for (size_t i = 0; i < canvas.alpha.size(); ++i)
        canvas.alpha[i] = static_cast<uint8_t>(std::lround(255 * tile.cover[i]));
    return canvas;
}

bool WriteIcon(const Canvas& canvas, const std::string& path)
{
    std::string rgba(canvas.alpha.size() * 4, '\0');
    for (size_t i = 0; i < canvas.alpha.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            rgba[i * 4 + c] = static_cast<char>(canvas.rgb[i * 3 + c]);
        rgba[i * 4 + 3] = static_cast<char>(canvas.alpha[i]);
    }
    return stbi_write_png(path.c_str(), canvas.width, canvas.height, 4, rgba.data(), canvas.width * 4) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlak-icon SIDE FILE.png\n");
        return 2;
    }
    const int side = std::atoi(argv[1]);
    if (side < 16 || side > 1024) {
        std::fprintf(stderr, "vorlak-icon: the side must be 16 to 1024 pixels\n");
        return 2;
    }
    std::string error;
    if (!LoadTypefaces(&error)) {
        std::fprintf(stderr, "vorlak-icon: %s\n", error.c_str());
        return 1;
    }
    if (!WriteIcon(DrawIcon(side), argv[2])) {
        std::fprintf(stderr, "vorlak-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
