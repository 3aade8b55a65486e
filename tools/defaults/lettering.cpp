// Glyph rasterising through stb_truetype, composited into coverage masks.
#include "lettering.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Turns strings into mask coverage with fonts read from the system's folder. AddText moves a pen
// along the string, AddGlyph has stb_truetype rasterise a character at the pen's fractional
// position, and CompositeGlyph merges the bitmap into the mask. LoadTypefaces must have succeeded
// before TextWidth or AddText is called, since neither checks; after that the shared faces are
// only read. Text is taken byte by byte, each byte being a code point, so multi-byte UTF-8
// characters would come out as several glyphs.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// Face uses the Typeface value as an index, so this order has to follow that enum.
constexpr const char* kFontFiles[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf",
                                      "DejaVuSerif-Bold.ttf", "DejaVuSerif.ttf",
                                      "DejaVuSansMono-Bold.ttf"};
constexpr int kFaceCount = 5;

struct LoadedFace {
    std::vector<unsigned char> data;
    // stb_truetype keeps a pointer into data, so the bytes must stay in place as long as the font
    // is used.
    stbtt_fontinfo info;
};

LoadedFace g_faces[kFaceCount];
bool g_facesLoaded = false;

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* data)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data->insert(data->end(), buffer, buffer + got);
    std::fclose(file);
    // An empty file counts as unreadable.
    return !data->empty();
}

const stbtt_fontinfo& Face(Typeface face)
{
    return g_faces[static_cast<int>(face)].info;
}

void CompositeGlyph(Mask* mask, const std::vector<unsigned char>& glyph, int width, int height,
                    int left, int top)
{
    for (int y = 0; y < height; ++y) {
        int my = top + y;
        if (my < 0 || my >= mask->height)
            continue;
        for (int x = 0; x < width; ++x) {
            int mx = left + x;
            if (mx < 0 || mx >= mask->width)
                continue;
            float& cell = mask->cover[static_cast<size_t>(my) * mask->width + mx];
            // Glyph bytes run from 0 to 255 and are scaled to coverage. Keeping the larger value
            // lets neighbouring letters overlap without one erasing the other's edge.
            cell = std::max(cell, glyph[static_cast<size_t>(y) * width + x] / 255.0f);
        }
    }
}

void AddGlyph(Mask* mask, const stbtt_fontinfo& font, int codepoint, float scale, float x,
              float baseline)
{
    // Splits x into a whole pixel and a shift for the rasteriser: 12.75 gives 12 and 0.75. floor
    // keeps the shift from going negative, so -0.25 gives -1 and 0.75.
    float whole = std::floor(x);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(&font, codepoint, scale, scale, x - whole, 0.0f, &x0, &y0,
                                        &x1, &y1);
    int width = x1 - x0, height = y1 - y0;
    // A space has an empty box; there is nothing to draw, and AddText still advances the pen.
    if (width <= 0 || height <= 0)
        return;
    std::vector<unsigned char> glyph(static_cast<size_t>(width) * height);
    stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), width, height, width, scale, scale,
                                      x - whole, 0.0f, codepoint);
    // The box is relative to the baseline, with y0 negative for parts above it. The baseline is
    // rounded to a whole pixel, so a line's letters share the same vertical position.
    CompositeGlyph(mask, glyph, width, height, static_cast<int>(whole) + x0,
                   static_cast<int>(std::lround(baseline)) + y0);
}

float Advance(const stbtt_fontinfo& font, const char* text, size_t i, float scale)
{
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&font, static_cast<unsigned char>(text[i]), &advance, &bearing);
    // Kerning depends on the pair, so the last character has none. The casts keep bytes above 127
    // from becoming negative code points.
    int kern = text[i + 1] ? stbtt_GetCodepointKernAdvance(&font, static_cast<unsigned char>(text[i]),
                                                           static_cast<unsigned char>(text[i + 1]))
                           : 0;
    return (advance + kern) * scale;
}

} // namespace

bool LoadTypefaces(std::string* error)
{
    if (g_facesLoaded)
        return true;
    for (int i = 0; i < kFaceCount; ++i) {
        std::string path = std::string(kFontFolder) + kFontFiles[i];
        LoadedFace& face = g_faces[i];
        // ReadWholeFile appends, so bytes left by an earlier failed attempt have to go first.
        face.data.clear();
        if (!ReadWholeFile(path, &face.data) ||
            !stbtt_InitFont(&face.info, face.data.data(),
                            stbtt_GetFontOffsetForIndex(face.data.data(), 0))) {
            *error = "cannot read the font " + path + " (Debian package fonts-dejavu-core)";
            return false;
        }
    }
    // Set only once all the faces are ready; after a failure the next call starts again from the
    // first.
    g_facesLoaded = true;
    return true;
}

float TextWidth(Typeface face, const char* text, float pixelHeight, float tracking)
{
    const stbtt_fontinfo& font = Face(face);
    float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
    float width = 0;
    // Tracking goes between characters and not after the last: four letters get three gaps.
    for (size_t i = 0; text[i]; ++i)
        width += Advance(font, text, i, scale) + (text[i + 1] ? tracking : 0.0f);
    return width;
}

void AddText(Mask* mask, Typeface face, const char* text, float x, float baseline,
             float pixelHeight, float tracking, float align)
{
    const stbtt_fontinfo& font = Face(face);
    float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
    // An align of 0 starts the text at x, 0.5 centres it and 1 ends it there. With x = 100, a
    // width of 80 and 0.5, the pen starts at 60.
    float pen = x - align * TextWidth(face, text, pixelHeight, tracking);
    for (size_t i = 0; text[i]; ++i) {
        AddGlyph(mask, font, static_cast<unsigned char>(text[i]), scale, pen, baseline);
        pen += Advance(font, text, i, scale) + tracking;
    }
}
