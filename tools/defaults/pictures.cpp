// The default pictures: light ramp, sprites, shade, scene 1 emblem, the word
// pictures of every scene and the large picture that opens each set.
#include "pictures.h"

#include "lettering.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

constexpr Colour kPlum = {96, 40, 130};
constexpr Colour kNavy = {24, 44, 110};
constexpr Colour kTeal = {0, 92, 112};
constexpr Colour kIndigo = {62, 52, 170};
constexpr Colour kUmber = {98, 66, 14};
constexpr Colour kGrape = {110, 34, 120};
constexpr Colour kViolet = {55, 27, 155};

// A word picture: one line of text across the middle, with a thin rule and a small
// index line under it.
struct WordPicture {
    int tableIndex;
    const char* text;
    Typeface face;
    float size;
    float maxWidth; // narrower for pictures that stand side by side
    Colour ink;
    const char* index;
};

const WordPicture g_wordPictures[] = {
    {6, "OUT OF THE WHITE", Typeface::SansBold, 26, 236, kPlum, "2.1"},
    {7, "A TOWER", Typeface::SansBold, 28, 150, kPlum, "2.2"},
    {8, "RISES", Typeface::SerifBold, 28, 150, kPlum, "2.3"},
    {9, "LAYER UPON LAYER", Typeface::Serif, 26, 236, kPlum, "2.4"},
    {10, "TURNS", Typeface::SansBold, 28, 200, kPlum, "2.5"},
    {11, "THEN IT", Typeface::SansBold, 28, 150, kPlum, "2.6"},
    {12, "FADES", Typeface::SerifBold, 28, 150, kPlum, "2.7"},
    {14, "FLOOR AND CEILING", Typeface::SansBold, 24, 236, kNavy, "3.1"},
    {15, "RUN", Typeface::SansBold, 28, 130, kNavy, "3.2"},
    {16, "AWAY", Typeface::SansBold, 28, 130, kNavy, "3.3"},
    {17, "INTO", Typeface::Serif, 28, 150, kNavy, "3.4"},
    {18, "THE FOG", Typeface::SerifBold, 28, 150, kNavy, "3.5"},
    {19, "WHILE", Typeface::SansBold, 28, 200, kNavy, "3.6"},
    {20, "BLUE PULSES", Typeface::SansBold, 28, 236, kNavy, "3.7"},
    {21, "KEEP TIME", Typeface::Serif, 28, 236, kNavy, "3.8"},
    {23, "SPARKS", Typeface::SansBold, 32, 180, kTeal, "4.1"},
    {24, "FLY", Typeface::SerifBold, 34, 180, kTeal, "4.2"},
    {25, "BURST", Typeface::SansBold, 34, 130, kTeal, "4.3"},
    {26, "AND FADE", Typeface::Serif, 32, 130, kTeal, "4.4"},
    {27, "AGAIN", Typeface::SansBold, 36, 200, kTeal, "4.5"},
    {28, "AND AGAIN", Typeface::SerifBold, 36, 236, kTeal, "4.6"},
    {30, "WIDER", Typeface::SansBold, 32, 170, kIndigo, "5.1"},
    {31, "AND WIDER", Typeface::Serif, 32, 170, kIndigo, "5.2"},
    {32, "THE RINGS", Typeface::SansBold, 30, 200, kIndigo, "5.3"},
    {33, "SPREAD", Typeface::SerifBold, 34, 200, kIndigo, "5.4"},
    {34, "PINK", Typeface::SansBold, 38, 200, kIndigo, "5.5"},
    {35, "VEILS DRIFT", Typeface::Serif, 32, 236, kIndigo, "5.6"},
    {36, "CLOSER", Typeface::SansBold, 34, 236, kIndigo, "5.7"},
    {37, "INTO", Typeface::Serif, 34, 200, kIndigo, "5.8"},
    {38, "THE WHITE", Typeface::SansBold, 32, 236, kIndigo, "5.9"},
    {40, "THROUGH", Typeface::SansBold, 28, 170, kUmber, "6.1"},
    {41, "THE", Typeface::Serif, 28, 170, kUmber, "6.2"},
    {42, "TURNING", Typeface::SansBold, 28, 170, kUmber, "6.3"},
    {43, "GOLDEN", Typeface::SerifBold, 28, 170, kUmber, "6.4"},
    {44, "TUNNEL", Typeface::SansBold, 28, 236, kUmber, "6.5"},
    {45, "OF LIGHT", Typeface::Serif, 28, 236, kUmber, "6.6"},
    {49, "FOLD", Typeface::SansBold, 32, 236, kGrape, "7.3"},
    {50, "AND UNFOLD", Typeface::Serif, 24, 236, kGrape, "7.4"},
    {54, "THANK YOU", Typeface::SansBold, 28, 236, kViolet, "8.3"},
    {55, "FOR WATCHING", Typeface::Serif, 30, 236, kViolet, "8.4"},
    {56, "GOODBYE", Typeface::SansBold, 30, 236, kViolet, "8.5"},
};

Colour Lighten(Colour colour, float amount)
{
    auto mix = [amount](uint8_t c) {
        return static_cast<uint8_t>(std::lround(c + (255 - c) * amount));
    };
    return Colour{mix(colour.r), mix(colour.g), mix(colour.b)};
}

uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return (*state >> 16) & 0x7FFF;
}

const WordPicture* FindWordPicture(int tableIndex)
{
    for (const WordPicture& word : g_wordPictures)
        if (word.tableIndex == tableIndex)
            return &word;
    return nullptr;
}

float FittedSize(Typeface face, const char* text, float size, float tracking, float maxWidth)
{
    float width = TextWidth(face, text, size, tracking);
    return width > maxWidth ? size * maxWidth / width : size;
}

void DrawWordPicture(const WordPicture& word, Canvas* canvas)
{
    float centre = canvas->width / 2.0f;
    float tracking = word.size * 0.08f;
    float size = FittedSize(word.face, word.text, word.size, tracking, word.maxWidth);
    float width = TextWidth(word.face, word.text, size, tracking);
    float baseline = canvas->height / 2.0f + size * 0.36f;
    Mask text = NewMask(canvas->width, canvas->height);
    AddText(&text, word.face, word.text, centre, baseline, size, tracking, 0.5f);
    Paint(canvas, text, word.ink, 255, 3);

    Mask rule = NewMask(canvas->width, canvas->height);
    float ruleY = baseline + size * 0.3f;
    AddBox(&rule, centre - width / 2, ruleY, centre + width / 2 - 26, ruleY + 1);
    AddText(&rule, Typeface::MonoBold, word.index, centre + width / 2, ruleY + 8, 11, 1, 1.0f);
    Paint(canvas, rule, Lighten(word.ink, 0.35f), 190, 3);
}

void AddOutlineText(Mask* mask, Typeface face, const char* text, float x, float baseline,
                    float size, float tracking, float align, int stroke)
{
    Mask solid = NewMask(mask->width, mask->height);
    AddText(&solid, face, text, x, baseline, size, tracking, align);
    Mask inner = ErodeMask(solid, stroke);
    CutMask(&solid, inner);
    AddMask(mask, solid);
}

void DrawChapterNumber(Canvas* canvas, const char* number, float x, float baseline, float size,
                       Colour ink)
{
    Mask mask = NewMask(canvas->width, canvas->height);
    AddOutlineText(&mask, Typeface::SerifBold, number, x, baseline, size, 2, 0.5f, 2);
    Paint(canvas, mask, ink, 230, 3);
}

// g_texSmall[0]: brightness falls from left to right, so a mesh picks its shade of
// the tint with its texture u.
void DrawLightRamp(Canvas* canvas)
{
    for (int32_t x = 0; x < canvas->width; ++x) {
        auto level = static_cast<uint8_t>(std::lround(255 - 150.0f * x / (canvas->width - 1)));
        FillRect(canvas, x, 0, x + 1, canvas->height, Colour{level, level, level}, 255);
    }
}

// Linear filtering mixes a keyed pixel's green into its neighbours; clearing the alpha
// of the pixels that touch a keyed one hides that fringe.
void ClearAlphaBesideGreen(Canvas* canvas)
{
    auto isGreen = [canvas](int32_t x, int32_t y) {
        x = std::clamp(x, 0, canvas->width - 1);
        y = std::clamp(y, 0, canvas->height - 1);
        const uint8_t* p = &canvas->rgb[3 * (static_cast<size_t>(y) * canvas->width + x)];
        return p[0] == 0 && p[1] == 255 && p[2] == 0;
    };
    std::vector<uint8_t> alpha = canvas->alpha;
    for (int32_t y = 0; y < canvas->height; ++y)
        for (int32_t x = 0; x < canvas->width; ++x)
            if (isGreen(x - 1, y) || isGreen(x + 1, y) || isGreen(x, y - 1) || isGreen(x, y + 1))
                alpha[static_cast<size_t>(y) * canvas->width + x] = 0;
    canvas->alpha = alpha;
}

// g_texSmall[1]: an opaque frame round a pane of tinted glass with a keyed hole.
void DrawFrameSprite(Canvas* canvas)
{
    FillRect(canvas, 0, 0, 32, 32, kWhite, 255);
    FillRect(canvas, 4, 4, 28, 28, Colour{236, 236, 236}, 170);
    Mask hole = NewMask(32, 32);
    AddDisc(&hole, 16, 16, 6);
    Paint(canvas, hole, kGreen, 0, 2);
    ClearAlphaBesideGreen(canvas);
}

// g_texSmall[2]: a round spark with a bright middle and a darker rim that carries the
// tint, soft at its edge, with four short rays; keyed outside it.
void DrawSparkSprite(Canvas* canvas)
{
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
            float r = std::sqrt(dx * dx + dy * dy);
            float ray = std::max(0.0f, 1.0f - std::min(std::fabs(dx), std::fabs(dy)) / 1.2f) *
                        std::max(0.0f, 1.0f - r / 16);
            float disc = std::clamp((13.5f - r) / 4.0f, 0.0f, 1.0f);
            float a = std::max(disc, ray);
            if (a <= 0.03f) {
                FillRect(canvas, x, y, x + 1, y + 1, kGreen, 0);
                continue;
            }
            float core = std::clamp((7.0f - r) / 4.0f, 0.0f, 1.0f);
            auto shade = static_cast<uint8_t>(std::lround(110 + 145 * std::max(core, ray * 0.6f)));
            FillRect(canvas, x, y, x + 1, y + 1, Colour{shade, shade, shade},
                     static_cast<uint8_t>(std::lround(255 * a)));
        }
}

// g_texShared: a sunburst of soft rays fading towards the rim, in four quarters
// split by a keyed cross; darkens as scene 2's shade, tints as scene 5's veils.
void DrawShade(Canvas* canvas)
{
    int32_t size = canvas->width;
    FillRect(canvas, 0, 0, size, size, kWhite, 0);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float r = std::sqrt(dx * dx + dy * dy) / (size / 2.0f);
            float ray = 0.5f + 0.5f * std::cos(std::atan2(dy, dx) * 12);
            float fall = std::clamp(1.0f - r, 0.0f, 1.0f);
            float a = std::round((0.35f + 0.65f * ray) * fall * 8) / 8;
            canvas->alpha[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(255 * a);
        }
    int32_t middle = size / 2;
    FillRect(canvas, middle - 3, 0, middle + 3, size, kGreen, 0);
    FillRect(canvas, 0, middle - 3, size, middle + 3, kGreen, 0);
}

// g_texScene1: the show's emblem, a ring of ticks round the letters VQ.
void DrawEmblem(Canvas* canvas)
{
    Colour blue = {20, 90, 136};
    Colour pink = {214, 96, 170};
    Mask ring = NewMask(128, 128);
    AddRing(&ring, 64, 64, 50, 4);
    AddRing(&ring, 64, 64, 42, 1.2f);
    for (int i = 0; i < 24; ++i) {
        float angle = i * 2 * kPi / 24;
        float inner = i % 6 == 0 ? 53 : 55, outer = 61;
        AddSegment(&ring, 64 + inner * std::cos(angle), 64 + inner * std::sin(angle),
                   64 + outer * std::cos(angle), 64 + outer * std::sin(angle), 2);
    }
    Paint(canvas, ring, blue, 255, 3);
    Mask letters = NewMask(128, 128);
    AddText(&letters, Typeface::SerifBold, "VQ", 64, 74, 40, 1, 0.5f);
    Paint(canvas, letters, pink, 255, 3);
    Mask year = NewMask(128, 128);
    AddText(&year, Typeface::MonoBold, "2000", 64, 92, 12, 2, 0.5f);
    Paint(canvas, year, blue, 255, 3);
}

// Set 2 opens with the title across the top, above a column of bars that swell like
// the tower; the middle stays clear for the words of the set.
void DrawTitlePlate(Canvas* canvas)
{
    Mask bars = NewMask(256, 256);
    for (int i = 0; i < 14; ++i) {
        float swell = std::sin(i * 0.45f + 0.3f);
        float half = 6 + 20 * swell * swell, y = 238 - i * 11.5f;
        AddSegment(&bars, 34 - half, y, 34 + half, y, 6);
    }
    Paint(canvas, bars, Lighten(kPlum, 0.7f), 210, 3);
    Mask title = NewMask(256, 256);
    float size = FittedSize(Typeface::SansBold, "VORLAK QUENDRAL", 30, 2, 228);
    AddText(&title, Typeface::SansBold, "VORLAK QUENDRAL", 128, 44, size, 2, 0.5f);
    AddBox(&title, 14, 52, 242, 53.5f);
    Paint(canvas, title, kPlum, 255, 3);
    Mask caption = NewMask(256, 256);
    AddText(&caption, Typeface::MonoBold, "A SHOW IN EIGHT SCENES", 14, 66, 10, 1.5f, 0.0f);
    AddOutlineText(&caption, Typeface::Serif, "2000", 66, 244, 44, 4, 0.0f, 1);
    Paint(canvas, caption, Lighten(kPlum, 0.3f), 230, 3);
}

// Set 3 opens with floor and ceiling lines running to one vanishing point.
void DrawPerspectivePlate(Canvas* canvas)
{
    Mask grid = NewMask(256, 256);
    for (int i = -8; i <= 8; ++i) {
        AddSegment(&grid, 128 + i * 40.0f, 256, 128 + i * 6.0f, 150, 1.4f);
        AddSegment(&grid, 128 + i * 40.0f, 0, 128 + i * 6.0f, 106, 1.4f);
    }
    for (int k = 1; k <= 7; ++k) {
        float offset = 22 + 110.0f / k;
        AddSegment(&grid, 0, 128 + offset, 256, 128 + offset, 1.2f);
        AddSegment(&grid, 0, 128 - offset, 256, 128 - offset, 1.2f);
    }
    Paint(canvas, grid, Lighten(kNavy, 0.7f), 190, 3);
    DrawChapterNumber(canvas, "03", 206, 214, 48, kNavy);
}

// Set 4 opens with a burst of rays ending in sparks round a clear middle, high on
// the left where the words of the set do not come.
void DrawBurstPlate(Canvas* canvas)
{
    const float cx = 86, cy = 84;
    uint32_t seed = 4;
    Mask burst = NewMask(256, 256);
    for (int i = 0; i < 36; ++i) {
        float angle = i * 2 * kPi / 36;
        float length = 48 + NextRandom(&seed) % 40;
        float x = cx + length * std::cos(angle), y = cy + length * std::sin(angle);
        AddSegment(&burst, cx + 36 * std::cos(angle), cy + 36 * std::sin(angle), x, y, 1.6f);
        AddDisc(&burst, x, y, 2.5f + NextRandom(&seed) % 3);
    }
    AddRing(&burst, cx, cy, 31, 1.5f);
    Paint(canvas, burst, Lighten(kTeal, 0.55f), 210, 3);
    DrawChapterNumber(canvas, "04", cx, cy + 15, 40, kTeal);
}

// Set 5 opens with flat rings stacked and widening, like the layers of the scene.
void DrawRingsPlate(Canvas* canvas)
{
    Mask rings = NewMask(256, 256);
    for (int i = 0; i < 9; ++i) {
        float y = 40 + i * 22.0f, rx = 24 + i * 12.0f, ry = 4 + i * 1.6f;
        for (int s = 0; s < 72; ++s) {
            float a0 = s * 2 * kPi / 72, a1 = (s + 1) * 2 * kPi / 72;
            AddSegment(&rings, 128 + rx * std::cos(a0), y + ry * std::sin(a0),
                       128 + rx * std::cos(a1), y + ry * std::sin(a1), 1.6f);
        }
    }
    Paint(canvas, rings, Lighten(kIndigo, 0.6f), 200, 3);
    DrawChapterNumber(canvas, "05", 206, 150, 52, kIndigo);
}

// Set 6 opens with squares turning as they recede, a tunnel seen end on.
void DrawTunnelPlate(Canvas* canvas)
{
    Mask tunnel = NewMask(256, 256);
    for (int k = 0; k < 14; ++k) {
        float half = 12 * std::pow(1.22f, static_cast<float>(k)), turn = k * 0.12f;
        float corners[8];
        for (int c = 0; c < 4; ++c) {
            float angle = turn + c * kPi / 2 + kPi / 4;
            corners[2 * c] = 128 + half * 1.41421f * std::cos(angle);
            corners[2 * c + 1] = 128 + half * 1.41421f * std::sin(angle);
        }
        for (int c = 0; c < 4; ++c)
            AddSegment(&tunnel, corners[2 * c], corners[2 * c + 1], corners[(2 * c + 2) % 8],
                       corners[(2 * c + 3) % 8], 1.6f);
    }
    Paint(canvas, tunnel, Lighten(kUmber, 0.6f), 200, 3);
    Mask clear = NewMask(256, 256);
    AddDisc(&clear, 128, 128, 34);
    Paint(canvas, clear, kWhite, 255, 2);
    DrawChapterNumber(canvas, "06", 128, 146, 44, kUmber);
}

// Sets 7 and 8 open with pictures that stand side by side; each half is drawn from
// one wide composition, shifted by its offset.
void AddSquareOutline(Mask* mask, float x, float y, float half, float turn, float thickness)
{
    float corners[8];
    for (int c = 0; c < 4; ++c) {
        float angle = turn + c * kPi / 2;
        corners[2 * c] = x + half * std::cos(angle);
        corners[2 * c + 1] = y + half * std::sin(angle);
    }
    for (int c = 0; c < 4; ++c)
        AddSegment(mask, corners[2 * c], corners[2 * c + 1], corners[(2 * c + 2) % 8],
                   corners[(2 * c + 3) % 8], thickness);
}

// Set 7: two ribbons of small turning squares along the top and the bottom of the
// band, growing towards the right, round the row of shapes in the middle.
void DrawChainPanorama(Canvas* canvas, float offset)
{
    Mask squares = NewMask(256, 256);
    for (int ribbon = 0; ribbon < 2; ++ribbon)
        for (int i = 0; i < 46; ++i) {
            float t = i / 45.0f;
            float x = 12 + t * 488 - offset;
            float wave = 14 * std::sin(t * 11.0f + ribbon * 2.0f);
            float y = ribbon == 0 ? 34 + wave : 222 + wave;
            AddSquareOutline(&squares, x, y, 3 + 6 * t, t * 9 + ribbon, 1.6f);
        }
    Paint(canvas, squares, Lighten(kGrape, 0.45f), 220, 3);
    Mask number = NewMask(256, 256);
    AddOutlineText(&number, Typeface::SerifBold, "07", 24 - offset, 100, 44, 2, 0.0f, 2);
    Paint(canvas, number, kGrape, 230, 3);
}

// Set 7's picture over the whole view: a frame of two ruled lines near the band's
// top and bottom edges.
void DrawFrameStrip(Canvas* canvas)
{
    Mask strip = NewMask(256, 256);
    for (float y : {82.0f, 174.0f}) {
        AddBox(&strip, 34, y, 222, y + 1.2f);
        for (float x = 40; x < 220; x += 12)
            AddBox(&strip, x, y < 128 ? y + 1.2f : y - 3, x + 1.2f, y < 128 ? y + 4.2f : y);
        for (float x : {28.0f, 228.0f}) {
            float diamond[] = {x - 4, y + 0.6f, x, y - 3.4f, x + 4, y + 0.6f, x, y + 4.6f};
            AddPolygon(&strip, diamond, 4);
        }
    }
    Paint(canvas, strip, kGrape, 220, 3);
}

// Set 8: the title split over the two halves, VORLAK high on the left and QUENDRAL
// low on the right, round the arc of one large ring centred on the seam.
void DrawClosingPanorama(Canvas* canvas, float offset)
{
    Mask rings = NewMask(256, 256);
    AddRing(&rings, 256 - offset, 128, 118, 2);
    AddRing(&rings, 256 - offset, 128, 106, 1);
    for (int i = 0; i < 60; ++i) {
        float angle = i * 2 * kPi / 60, inner = i % 5 == 0 ? 121 : 124;
        AddSegment(&rings, 256 - offset + inner * std::cos(angle), 128 + inner * std::sin(angle),
                   256 - offset + 128 * std::cos(angle), 128 + 128 * std::sin(angle), 1.4f);
    }
    Paint(canvas, rings, Colour{196, 178, 146}, 210, 3);
    Mask title = NewMask(256, 256);
    float size = FittedSize(Typeface::SansBold, "QUENDRAL", 40, 5, 220);
    AddText(&title, Typeface::SansBold, "VORLAK", 20 - offset, 46, size, 5, 0.0f);
    AddText(&title, Typeface::SansBold, "QUENDRAL", 492 - offset, 244, size, 5, 1.0f);
    Paint(canvas, title, kViolet, 255, 3);
}

// Set 8's centred picture: the year between two rules at the band's edges.
void DrawYearStrip(Canvas* canvas)
{
    Mask year = NewMask(256, 256);
    AddBox(&year, 20, 70, 236, 71.2f);
    AddBox(&year, 20, 185, 236, 186.2f);
    AddText(&year, Typeface::MonoBold, "2000", 128, 181, 11, 4, 0.5f);
    AddText(&year, Typeface::MonoBold, "END", 128, 82, 9, 4, 0.5f);
    Paint(canvas, year, Colour{157, 129, 85}, 240, 3);
}

void DrawPlate(int tableIndex, Canvas* canvas)
{
    switch (tableIndex) {
    case 0: DrawLightRamp(canvas); break;
    case 1: DrawShade(canvas); break;
    case 2: DrawFrameSprite(canvas); break;
    case 3: DrawSparkSprite(canvas); break;
    case 4: DrawEmblem(canvas); break;
    case 5: DrawTitlePlate(canvas); break;
    case 13: DrawPerspectivePlate(canvas); break;
    case 22: DrawBurstPlate(canvas); break;
    case 29: DrawRingsPlate(canvas); break;
    case 39: DrawTunnelPlate(canvas); break;
    case 46: DrawChainPanorama(canvas, 0); break;
    case 47: DrawChainPanorama(canvas, 256); break;
    case 48: DrawFrameStrip(canvas); break;
    case 51: DrawClosingPanorama(canvas, 0); break;
    case 52: DrawClosingPanorama(canvas, 256); break;
    case 53: DrawYearStrip(canvas); break;
    default: break;
    }
}

} // namespace

bool DrawDefaultPicture(int tableIndex, Canvas* canvas, std::string* error)
{
    if (!LoadTypefaces(error))
        return false;
    const TextureTableEntry& entry = g_textureTable[tableIndex];
    Colour background = entry.kind == TextureKind::GreenKey ? kGreen : kWhite;
    *canvas = NewCanvas(entry.width, entry.height, background, entry.kind == TextureKind::GreenKey ? 0 : 255);
    if (const WordPicture* word = FindWordPicture(tableIndex))
        DrawWordPicture(*word, canvas);
    else
        DrawPlate(tableIndex, canvas);
    return true;
}

void StorePlanes(const Canvas& canvas, TextureKind kind, std::vector<uint8_t>* colour,
                 std::vector<uint8_t>* alpha)
{
    size_t rowBytes = static_cast<size_t>(canvas.width) * 3;
    alpha->clear();
    if (kind == TextureKind::Rgb) {
        *colour = canvas.rgb;
        return;
    }
    colour->resize(canvas.rgb.size());
    alpha->resize(canvas.alpha.size());
    for (int32_t y = 0; y < canvas.height; ++y) {
        size_t from = static_cast<size_t>(canvas.height - 1 - y);
        std::copy_n(&canvas.rgb[from * rowBytes], rowBytes, &(*colour)[y * rowBytes]);
        std::copy_n(&canvas.alpha[from * canvas.width], canvas.width,
                    &(*alpha)[static_cast<size_t>(y) * canvas.width]);
    }
}
