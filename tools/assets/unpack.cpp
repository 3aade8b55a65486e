// vorlak-assets unpack DIR OUT: the archive's textures as PNGs, and a contact sheet.
#include "asset_tool.h"

#include <stb_image_write.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Turns the archive's textures into PNG files and one contact sheet. RunUnpack reads the archive,
// DecodeTextures makes a picture of each texture whose planes decode fully, and WriteUnpacked
// saves these while painting them onto the sheet. A texture that fails leaves an empty picture at
// its index and a fault in the list, so the rest can still be written. The sheet is saved only
// when that list is empty. The constants here set its grid, and the drawing functions depend on a
// picture fitting its cell.
constexpr int kSheetColumns = 8;
// Rounded up so that a partly filled last row gets its place: 57 textures in 8 columns give (57 +
// 7) / 8 = 8 rows.
constexpr int kSheetRows = (kTextureCount + kSheetColumns - 1) / kSheetColumns;
constexpr int kCellPicture = 256;                   // the largest texture
constexpr int kLabelHeight = 22;
constexpr int kCellWidth = kCellPicture + 16;
// With 22 for the label and 10 spare this is 288, and a cell is 272 wide, so a sheet of 8 by 8
// cells measures 2176 x 2304 pixels.
constexpr int kCellHeight = kCellPicture + kLabelHeight + 10;
constexpr int kCheckerSize = 8;

// Three bytes a pixel, rows following each other without padding, top row first. The pixels are
// missing until WriteUnpacked allocates them, which must come before any drawing.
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
            // Squares of 8 pixels alternate between two greys, counted from the picture's own
            // corner, so the pattern starts alike in every cell.
            int checker = ((x / kCheckerSize + y / kCheckerSize) % 2) ? 0x99 : 0xCC;
            // Nothing is clipped here: the picture must lie wholly inside the sheet.
            uint8_t* out = &sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left + x) * 3];
            // Adding 127 before dividing rounds to the nearest value. For colour 200, alpha 128
            // and checker 204 the sum is 51508; with 127 it gives 202, where plain division would
            // cut 201.99 to 201.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((in[c] * alpha + checker * (255 - alpha) + 127) / 255);
        }
}

// Writes text in white, twice the font's size, with its top left corner at (left, top).
void DrawLabel(Sheet& sheet, int left, int top, const char* text)
{
    // The layout is the one stb_easy_font writes: three floats and four colour bytes, 16 bytes a
    // vertex. Changing it would garble the corners read below.
    struct FontVertex {
        float x, y, z;
        uint8_t colour[4];
    };
    // Room for 400 quads of four vertices. The library is told the size in bytes and stops when it
    // is full. Being static, the buffer is shared between calls, so labels must be drawn from one
    // thread at a time.
    static FontVertex vertices[4 * 400];
    uint8_t white[4] = {255, 255, 255, 255};
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(text), white, vertices, sizeof vertices);
    for (int q = 0; q < quads; ++q) {
        // Corners 0 and 2 are the quad's top left and bottom right. Doubling both makes a font
        // pixel a 2 x 2 block.
        const FontVertex* corner = &vertices[q * 4];
        for (int y = static_cast<int>(corner[0].y) * 2; y < static_cast<int>(corner[2].y) * 2; ++y)
            for (int x = static_cast<int>(corner[0].x) * 2; x < static_cast<int>(corner[2].x) * 2; ++x) {
                int px = left + x, py = top + y;
                // A long label can run past the right or bottom edge, and is cut there; left and
                // top start inside the sheet.
                if (px < sheet.width && py < sheet.height)
                    std::memset(&sheet.rgb[(static_cast<size_t>(py) * sheet.width + px) * 3], 255, 3);
            }
    }
}

void AddToSheet(Sheet& sheet, int texture, const std::vector<uint8_t>& picture)
{
    const TextureTableEntry& entry = g_textureTable[texture];
    // Texture 10 falls in column 2 of row 1: left is 2 * 272 + 8 = 552, top is 288 + 4 = 292, and
    // its picture starts 22 lower, at 314.
    int left = (texture % kSheetColumns) * kCellWidth + 8;
    int top = (texture / kSheetColumns) * kCellHeight + 4;
    char label[64];
    // Labels count from 1 while the table counts from 0. A label over 63 characters is cut.
    std::snprintf(label, sizeof label, "%d %s", texture + 1, entry.fileStem);
    DrawLabel(sheet, left, top, label);
    DrawPicture(sheet, left, top + kLabelHeight, entry, picture);
}

// Decodes both planes of a texture; false, with the fault in *fault, unless each
// decodes to exactly its plane size.
bool DecodeTexture(const std::vector<uint8_t>& archive, int texture, std::vector<uint8_t>& colour,
                   std::vector<uint8_t>& alpha, std::string* fault)
{
    for (const ArchiveChunk& chunk : ArchiveChunks()) {
        if (chunk.texture != texture)
            continue;
        std::vector<uint8_t>& plane = chunk.alpha ? alpha : colour;
        // Tested before decoding because DecodeArchiveChunk does not check the range itself. A
        // chunk reaching past the end of a short file counts as 0 bytes written and so takes the
        // same fault path as a malformed one.
        bool inside = static_cast<size_t>(chunk.offset) + chunk.length <= archive.size();
        uint32_t written = inside ? DecodeArchiveChunk(archive, chunk, plane) : 0;
        if (written != chunk.planeSize) {
            char text[200];
            std::snprintf(text, sizeof text, "%s: the %s chunk at offset %d does not decode to its %zu bytes",
                          g_textureTable[texture].slotName, PlaneName(chunk.alpha), chunk.offset, chunk.planeSize);
            *fault = text;
            // The first bad chunk ends the search, so a texture adds one fault even if both its
            // planes are broken.
            return false;
        }
    }
    // For the opaque texture alpha has not been touched, as no chunk for it is listed.
    return true;
}

bool WritePicture(const std::string& path, const TextureTableEntry& entry, const std::vector<uint8_t>& picture)
{
    int channels = PictureChannels(entry);
    // The last argument is the length of a row in bytes; the pictures have no padding between
    // rows.
    if (stbi_write_png(path.c_str(), entry.width, entry.height, channels, picture.data(), entry.width * channels))
        return true;
    ToolError("cannot write %s", path.c_str());
    return false;
}

constexpr int kFaultLinesListed = 12;

const char kUnpackUsage[] =
    "usage: vorlak-assets unpack DIR OUT\n"
    "Writes every texture of DIR/data into the folder OUT as a PNG named by its slot\n"
    "(texSet2-0.png, ...): RGBA with the key colour's alpha of 0 for the keyed ones, RGB for\n"
    "the opaque one, top row as the show displays it. Adds contact-sheet.png: all 57\n"
    "on a checkerboard, numbered in table order, when every texture decodes. A texture\n"
    "that does not decode is named and left out. Exit status: 0 done, 1 a fault,\n"
    "2 wrong arguments or no such folder.\n";

// Every texture that decodes, as the show displays it; the faults of the others.
struct UnpackedTextures {
    // Indexed by texture number and always of full length, so the position alone says which
    // texture a picture belongs to.
    std::vector<std::vector<uint8_t>> pictures; // empty where the texture did not decode
    std::vector<std::string> faults;
    int decoded = 0;
};

UnpackedTextures DecodeTextures(const std::vector<uint8_t>& archive)
{
    UnpackedTextures result;
    result.pictures.resize(kTextureCount);
    for (int t = 0; t < kTextureCount; ++t) {
        std::vector<uint8_t> colour, alpha;
        std::string fault;
        if (!DecodeTexture(archive, t, colour, alpha, &fault)) {
            result.faults.push_back(fault);
            continue;
        }
        PlanesToPicture(g_textureTable[t], colour, alpha, result.pictures[t]);
        ++result.decoded;
    }
    return result;
}

void ReportFaults(const std::vector<std::string>& faults)
{
    // With 15 faults, 12 are written in full and the line after them says 3 more.
    for (size_t i = 0; i < faults.size() && i < kFaultLinesListed; ++i)
        ToolError("%s", faults[i].c_str());
    if (faults.size() > kFaultLinesListed)
        ToolError("... and %zu more textures that do not decode", faults.size() - kFaultLinesListed);
}

// The PNGs of the textures that decoded, and the contact sheet when all did.
int WriteUnpacked(const UnpackedTextures& textures, const std::string& out)
{
    Sheet sheet;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0x30);
    // Starts from the textures that did not decode, then grows with failed writes; any of them
    // makes the exit status 1.
    int faults = static_cast<int>(textures.faults.size());
    for (int t = 0; t < kTextureCount; ++t) {
        const TextureTableEntry& entry = g_textureTable[t];
        if (textures.pictures[t].empty())
            continue;
        // WritePicture returns true on success, so the negation adds 1 for a failed write. The
        // loop goes on, and that picture still appears on the sheet.
        faults += !WritePicture(JoinPath(out, std::string(entry.fileStem) + ".png"), entry, textures.pictures[t]);
        AddToSheet(sheet, t, textures.pictures[t]);
        ToolProgress("unpacking", t + 1, kTextureCount);
    }
    ToolProgressDone();
    // Looks at decoding faults alone: a PNG that could not be written does not hold back the
    // sheet, though the status is still 1.
    if (!textures.faults.empty()) {
        ToolError("%zu of %d textures do not decode, so no contact sheet was written (vorlak-assets check tells more)",
                  textures.faults.size(), kTextureCount);
        return 1;
    }
    std::string sheetPath = JoinPath(out, "contact-sheet.png");
    if (!stbi_write_png(sheetPath.c_str(), sheet.width, sheet.height, 3, sheet.rgb.data(), sheet.width * 3)) {
        ToolError("cannot write %s", sheetPath.c_str());
        ++faults;
    }
    return faults > 0 ? 1 : 0;
}

} // namespace

int RunUnpack(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kUnpackUsage, stdout);
        return 0;
    }
    if (const char* option = UnknownOption(argc, argv, {}))
        return UsageError(kUnpackUsage, "unknown option %s", option);
    if (argc != 2)
        return UsageError(kUnpackUsage, "unpack takes an asset folder and an output folder: vorlak-assets unpack DIR OUT");
    if (!IsFolderOrSaySo(argv[0]))
        return 2;
    std::vector<uint8_t> archive;
    std::string dataPath = JoinPath(argv[0], kDataFileName);
    std::error_code error;
    if (!std::filesystem::exists(dataPath, error)) {
        ToolError("%s: is missing", dataPath.c_str());
        return 1;
    }
    // The archive's size is not tested here. A shortened file still yields the textures whose
    // chunks lie wholly inside it, and the others become faults.
    if (!ReadFileBytes(dataPath, archive)) {
        ToolError("%s: cannot be read: %s", dataPath.c_str(), std::strerror(errno));
        return 1;
    }
    const UnpackedTextures textures = DecodeTextures(archive);
    if (textures.decoded == 0) {
        ToolError("%s: not one of its %d textures decodes, so nothing was written (vorlak-assets check tells more)",
                  dataPath.c_str(), kTextureCount);
        return 1;
    }
    ReportFaults(textures.faults);
    // Created after at least one texture has decoded, so a useless archive does not leave an empty
    // output folder behind.
    if (!MakeFolder(argv[1])) {
        ToolError("cannot create the folder %s", argv[1]);
        return 1;
    }
    return WriteUnpacked(textures, argv[1]);
}
