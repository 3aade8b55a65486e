// Storyboard sheets: the cue plan, tiles reduced from frames, labels, PNG output.
#include "render_storyboard.h"

#include "render_png.h"
#include "show_output.h"
#include "show_timeline.h"

#include <stb_easy_font.h>

#include <algorithm>

namespace {

// Added to each phase's starting unit in CueStoryboard, so a phase that starts at unit 695 is shot
// at unit 705.
constexpr uint32_t kUnitsAfterCue = 10;
constexpr int kTileWidth = kStoryboardTileWidth;
constexpr int kTileHeight = kStoryboardTileHeight;
constexpr int kTextScale = 2;
constexpr int kLineHeight = 9 * kTextScale;
// Room for two text lines of 18 pixels and 6 spare: PlaceStoryboardTile leaves 4 of them above the
// first line, so 2 remain below the second.
constexpr int kCaptionHeight = 2 * kLineHeight + 6;
constexpr int kGap = 10;
constexpr int kTitleWidth = 110;
constexpr int kMargin = 12;

// Room for titles is left only once rowTitles is filled, so column 0 starts at 12 without titles
// and at 122 with them. Fill rowTitles before asking for any position on the sheet.
int TileLeft(const StoryboardSheet& sheet, int column)
{
    const int titles = sheet.rowTitles.empty() ? 0 : kTitleWidth;
    return kMargin + titles + column * (kTileWidth + kGap);
}

int TileTop(int row)
{
    return kMargin + row * (kTileHeight + kCaptionHeight + kGap);
}

// x1 and y1 are exclusive. The rectangle is cut to the sheet, so text that runs over an edge
// neither wraps into the next pixel row nor writes outside the buffer.
void FillRect(StoryboardSheet* sheet, int x0, int y0, int x1, int y1, uint8_t grey)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, sheet->width);
    y1 = std::min(y1, sheet->height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(sheet->rgb.begin() + (static_cast<size_t>(y) * sheet->width + x0) * 3,
                    std::max(0, x1 - x0) * 3, grey);
}

// Text in the small bitmap font: the font gives axis-aligned quads, filled here.
void DrawText(StoryboardSheet* sheet, int x, int y, const std::string& text, uint8_t grey)
{
    // One buffer shared by every call, so two threads must not draw text at once. At 64 bytes a
    // quad it holds 937 quads.
    static char quads[60000];
    // stb_easy_font_print takes a non-const char pointer, hence the copy.
    std::string copy = text;
    const int quadCount = stb_easy_font_print(0, 0, copy.data(), nullptr, quads, sizeof quads);
    for (int q = 0; q < quadCount; ++q) {
        // A quad is four vertices of 16 bytes: three floats and a colour. v[0] and v[1] are
        // therefore its first corner, and v[8] and v[9] its third, the one diagonally opposite.
        const float* v = reinterpret_cast<const float*>(quads + q * 4 * 16);
        const int left = x + static_cast<int>(v[0] * kTextScale);
        const int top = y + static_cast<int>(v[1] * kTextScale);
        const int right = x + static_cast<int>(v[8] * kTextScale);
        const int bottom = y + static_cast<int>(v[9] * kTextScale);
        FillRect(sheet, left, top, right, bottom, grey);
    }
}

} // namespace

std::vector<StoryboardShot> CueStoryboard(const MusicFormat& format)
{
    std::vector<StoryboardShot> shots;
    int row = 0;
    // Rows follow the order of kShowScenePhases, the same table NewStoryboardSheet walks for its
    // row titles. That shared order keeps each title beside its own scene.
    for (const ScenePhases& phases : kShowScenePhases) {
        for (size_t column = 0; column < phases.Starts().size(); ++column) {
            const Moment at = {true, 0.0, phases.starts[column] + uint64_t{kUnitsAfterCue}};
            const std::string from = std::to_string(phases.starts[column]) + "u";
            shots.push_back({MomentSample(at, format), row, static_cast<int>(column),
                             "phase " + std::to_string(column) + " from " + from});
        }
        ++row;
    }
    return shots;
}

std::vector<StoryboardShot> EvenStoryboard(uint64_t fromSample, uint64_t toSample,
                                           uint64_t everySamples)
{
    std::vector<StoryboardShot> shots;
    const int columns = 6;
    // toSample is exclusive, and a step of 0 gives no shots instead of an endless loop. Shots fill
    // rows of six: index 7 lands in row 1, column 1.
    for (uint64_t sample = fromSample; sample < toSample && everySamples > 0; sample += everySamples) {
        const int index = static_cast<int>(shots.size());
        shots.push_back({sample, index / columns, index % columns, ""});
    }
    return shots;
}

StoryboardSheet NewStoryboardSheet(const std::vector<StoryboardShot>& shots, bool sceneRows)
{
    // Starting from one row and one column gives an empty shot list a valid sheet, one blank tile
    // in size.
    StoryboardSheet sheet = {1, 1, 0, 0, {}, {}};
    for (const StoryboardShot& shot : shots) {
        sheet.rows = std::max(sheet.rows, shot.row + 1);
        sheet.columns = std::max(sheet.columns, shot.column + 1);
    }
    if (sceneRows) {
        for (const ScenePhases& phases : kShowScenePhases)
            sheet.rowTitles.push_back("Scene " + std::to_string(phases.scene));
    }
    // The position one column past the last already includes a gap, which is swapped here for the
    // outer margin. The height works the same way.
    sheet.width = TileLeft(sheet, sheet.columns) - kGap + kMargin;
    sheet.height = TileTop(sheet.rows) - kGap + kMargin;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 24);
    for (int row = 0; row < static_cast<int>(sheet.rowTitles.size()); ++row)
        DrawText(&sheet, kMargin, TileTop(row) + kTileHeight / 2 - kLineHeight / 2, sheet.rowTitles[row], 230);
    return sheet;
}

// Shrinks the show's band within the frame by averaging, for each tile pixel, the block of band
// pixels it covers.
std::vector<uint8_t> StoryboardTile(const uint8_t* rgbBottomUp, int width, int height)
{
    const ShowOutput band = ShowOutputOfSize(width, height);
    std::vector<uint8_t> tile(static_cast<size_t>(kTileWidth) * kTileHeight * 3);
    for (int y = 0; y < kTileHeight; ++y) {
        const int top = y * band.bandHeight / kTileHeight;
        // At least one row is taken even when the band is lower than the tile, so count is never 0
        // and band rows are repeated. With a band three times the tile's height, y = 1 averages
        // band rows 3 to 5.
        const int bottom = std::max(top + 1, (y + 1) * band.bandHeight / kTileHeight);
        for (int x = 0; x < kTileWidth; ++x) {
            const int left = x * band.bandWidth / kTileWidth;
            const int right = std::max(left + 1, (x + 1) * band.bandWidth / kTileWidth);
            const int count = (bottom - top) * (right - left);
            int sums[3] = {0, 0, 0};
            for (int row = top; row < bottom; ++row) {
                // Band rows count from its top; frame rows are stored bottom first.
                const int frameRow = band.bandY + band.bandHeight - 1 - row;
                // With bandY 60 and bandHeight 600, band row 0 is read from frame row 659.
                const uint8_t* pixel = rgbBottomUp + (static_cast<size_t>(frameRow) * width + band.bandX + left) * 3;
                for (int column = left; column < right; ++column, pixel += 3)
                    for (int c = 0; c < 3; ++c)
                        sums[c] += pixel[c];
            }
            uint8_t* out = tile.data() + (static_cast<size_t>(y) * kTileWidth + x) * 3;
            // Adding half of count rounds to the nearest value: a sum of 10 over 4 pixels gives 3,
            // where plain division gives 2.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((sums[c] + count / 2) / count);
        }
    }
    return tile;
}

// The tile copy is not clipped as text is, so the shot's row and column must lie within the sheet,
// and the tile must have the full size StoryboardTile returns.
void PlaceStoryboardTile(StoryboardSheet* sheet, const StoryboardShot& shot, const std::vector<uint8_t>& tile,
                         const std::string& caption)
{
    const int left = TileLeft(*sheet, shot.column);
    const int top = TileTop(shot.row);
    for (int y = 0; y < kTileHeight; ++y)
        std::copy_n(tile.data() + static_cast<size_t>(y) * kTileWidth * 3, kTileWidth * 3,
                    sheet->rgb.data() + (static_cast<size_t>(top + y) * sheet->width + left) * 3);
    // A shot without a heading has its caption on the first line; otherwise the caption moves to
    // the second line in a darker grey.
    DrawText(sheet, left, top + kTileHeight + 4, shot.heading.empty() ? caption : shot.heading, 230);
    if (!shot.heading.empty())
        DrawText(sheet, left, top + kTileHeight + 4 + kLineHeight, caption, 160);
}

// Cuts away rows and columns beyond the last held shot; a missing tile between held ones stays
// blank. The held shots must come from those the sheet was laid out for, or the copy would read
// past it.
void TrimStoryboard(StoryboardSheet* sheet, const std::vector<StoryboardShot>& held)
{
    StoryboardSheet trimmed = NewStoryboardSheet(held, !sheet->rowTitles.empty());
    // The layout is the same from the top left, so the held part is a corner of the sheet.
    for (int y = 0; y < trimmed.height; ++y)
        std::copy_n(sheet->rgb.begin() + static_cast<size_t>(y) * sheet->width * 3, trimmed.width * 3,
                    trimmed.rgb.begin() + static_cast<size_t>(y) * trimmed.width * 3);
    *sheet = std::move(trimmed);
}

// The sheet's pixel rows run from the top down, unlike the bottom-first frames StoryboardTile
// reads.
bool SaveStoryboard(const StoryboardSheet& sheet, const std::string& path, std::string* why)
{
    return WriteRgbPng(path, sheet.rgb.data(), sheet.width, sheet.height, false, why);
}
