// vorlak-assets unpack DIR OUT: the archive's textures as PNGs, and a contact sheet.
#include "asset_tool.h"

#include <stb_image_write.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSheetColumns = 8;
constexpr int kSheetRows = (kTextureCount + kSheetColumns - 1) / kSheetColumns;
constexpr int kCellPicture = 256;                   // the largest texture
constexpr int kLabelHeight = 22;
constexpr int kCellWidth = kCellPicture + 16;
constexpr int kCellHeight = kCellPicture + kLabelHeight + 10;
constexpr int kCheckerSize = 8;

struct Sheet {
    int width = kSheetColumns * kCellWidth;
    int height = kSheetRows * kCellHeight;
    std::vector<uint8_t> rgb;
};

// Alpha-blends the picture over a checkerboard whose top left corner is at (left, top).
void DrawPicture(Sheet& sheet, int left, int top, const TextureTableEntry& entry,
                 const std::vector<uint8_t>& picture)
{
    int channels = PictureChannels(entry);
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            const uint8_t* in = &picture[(static_cast<size_t>(y) * entry.width + x) * channels];
            int alpha = channels == 4 ? in[3] : 255;
            int checker = ((x / kCheckerSize + y / kCheckerSize) % 2) ? 0x99 : 0xCC;
            uint8_t* out = &sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left + x) * 3];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((in[c] * alpha + checker * (255 - alpha) + 127) / 255);
        }
}

// Writes text in white, twice the font's size, with its top left corner at (left, top).
void DrawLabel(Sheet& sheet, int left, int top, const char* text)
{
    struct FontVertex {
        float x, y, z;
        uint8_t colour[4];
    };
    static FontVertex vertices[4 * 400];
    uint8_t white[4] = {255, 255, 255, 255};
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(text), white, vertices, sizeof vertices);
    for (int q = 0; q < quads; ++q) {
        const FontVertex* corner = &vertices[q * 4];
        for (int y = static_cast<int>(corner[0].y) * 2; y < static_cast<int>(corner[2].y) * 2; ++y)
            for (int x = static_cast<int>(corner[0].x) * 2; x < static_cast<int>(corner[2].x) * 2; ++x) {
                int px = left + x, py = top + y;
                if (px < sheet.width && py < sheet.height)
                    std::memset(&sheet.rgb[(static_cast<size_t>(py) * sheet.width + px) * 3], 255, 3);
            }
    }
}

void AddToSheet(Sheet& sheet, int texture, const std::vector<uint8_t>& picture)
{
    const TextureTableEntry& entry = g_textureTable[texture];
    int left = (texture % kSheetColumns) * kCellWidth + 8;
    int top = (texture / kSheetColumns) * kCellHeight + 4;
    char label[64];
    std::snprintf(label, sizeof label, "%d %s", texture + 1, entry.fileStem);
    DrawLabel(sheet, left, top, label);
    DrawPicture(sheet, left, top + kLabelHeight, entry, picture);
}

// Decodes both planes of a texture; false (with the fault reported) unless each
// decodes to exactly its plane size.
bool DecodeTexture(const std::vector<uint8_t>& archive, int texture, std::vector<uint8_t>& colour,
                   std::vector<uint8_t>& alpha)
{
    for (const ArchiveChunk& chunk : ArchiveChunks()) {
        if (chunk.texture != texture)
            continue;
        std::vector<uint8_t>& plane = chunk.alpha ? alpha : colour;
        bool inside = static_cast<size_t>(chunk.offset) + chunk.length <= archive.size();
        uint32_t written = inside ? DecodeArchiveChunk(archive, chunk, plane) : 0;
        if (written != chunk.planeSize) {
            ToolError("%s: the %s chunk at offset %d does not decode to its %zu bytes (vorlak-assets check tells more)",
                      g_textureTable[texture].slotName, PlaneName(chunk.alpha), chunk.offset, chunk.planeSize);
            return false;
        }
    }
    return true;
}

bool WritePicture(const std::string& path, const TextureTableEntry& entry, const std::vector<uint8_t>& picture)
{
    int channels = PictureChannels(entry);
    if (stbi_write_png(path.c_str(), entry.width, entry.height, channels, picture.data(), entry.width * channels))
        return true;
    ToolError("cannot write %s", path.c_str());
    return false;
}

} // namespace

int RunUnpack(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::printf("usage: vorlak-assets unpack DIR OUT\n"
                    "Writes every texture of DIR/data into the folder OUT as a PNG named by its slot\n"
                    "(texSet2-0.png, ...): RGBA with the key colour's alpha of 0 for the keyed ones, RGB for\n"
                    "the opaque one, top row as the show displays it. Adds contact-sheet.png: all %d\n"
                    "on a checkerboard, numbered in table order. Exits with 1 on any fault.\n",
                    kTextureCount);
        return 0;
    }
    if (argc != 2) {
        ToolError("unpack takes an asset folder and an output folder: vorlak-assets unpack DIR OUT");
        return 2;
    }
    std::vector<uint8_t> archive;
    std::string dataPath = JoinPath(argv[0], kDataFileName);
    if (!ReadFileBytes(dataPath, archive)) {
        ToolError("cannot read %s", dataPath.c_str());
        return 1;
    }
    if (!MakeFolder(argv[1])) {
        ToolError("cannot create the folder %s", argv[1]);
        return 1;
    }
    Sheet sheet;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0x30);
    int faults = 0;
    for (int t = 0; t < kTextureCount; ++t) {
        const TextureTableEntry& entry = g_textureTable[t];
        std::vector<uint8_t> colour, alpha, picture;
        if (!DecodeTexture(archive, t, colour, alpha)) {
            ++faults;
            continue;
        }
        PlanesToPicture(entry, colour, alpha, picture);
        faults += !WritePicture(JoinPath(argv[1], std::string(entry.fileStem) + ".png"), entry, picture);
        AddToSheet(sheet, t, picture);
        ToolProgress("unpacking", t + 1, kTextureCount);
    }
    std::string sheetPath = JoinPath(argv[1], "contact-sheet.png");
    if (!stbi_write_png(sheetPath.c_str(), sheet.width, sheet.height, 3, sheet.rgb.data(), sheet.width * 3)) {
        ToolError("cannot write %s", sheetPath.c_str());
        ++faults;
    }
    return faults > 0 ? 1 : 0;
}
