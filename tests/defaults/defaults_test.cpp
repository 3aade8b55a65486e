// The default pictures: every one fits its chunks, and the archive has the fixed
// layout.
#include "defaults.h"
#include "pictures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks the default pictures at each stage from drawing to archive: DrawDefaultPicture fills a
// canvas, StorePlanes orders its rows into a colour and an alpha plane, PackPlanes packs planes
// into the room the texture table allows, and BuildDefaultArchive puts the chunks at the table's
// offsets. The table is the shared reference, giving size, kind, offsets and lengths for each
// slot. The archive test goes the other way, unpacking each chunk and comparing it with a freshly
// drawn picture, so drawing must give the same pixels every time.
int TableIndexOf(const char* slotName)
{
    for (int i = 0; i < kTextureCount; ++i)
        if (std::string(g_textureTable[i].slotName) == slotName)
            return i;
    // The tests use the result as an index at once, so the names they pass must be in the table.
    return -1;
}

// Random bytes hardly compress, which makes a plane too big for its chunk. The fixed seed gives
// the same bytes on every run.
std::vector<uint8_t> Noise(size_t size)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

TEST(PackPlanes, NamesTheSlotThePlaneAndTheExcess)
{
    const TextureTableEntry& shared = g_textureTable[TableIndexOf("g_texShared")];
    PackedPicture packed;
    std::string error;
    // The alpha plane is a single value and packs small, so the colour plane, 196608 random bytes
    // against room for 189, is the one to be named.
    EXPECT_FALSE(PackPlanes(shared, Noise(256 * 256 * 3), std::vector<uint8_t>(256 * 256, 9),
                            &packed, &error));
    EXPECT_NE(error.find("g_texShared: the colour chunk packs to "), std::string::npos) << error;
    // The message is checked in pieces around the numbers, so the packed size itself is not
    // pinned.
    EXPECT_NE(error.find(" over its 189"), std::string::npos) << error;

    const TextureTableEntry& sprite = g_textureTable[TableIndexOf("g_texSmall[1]")];
    // The reverse case: flat colour, and 1024 random alpha bytes against room for 794.
    EXPECT_FALSE(PackPlanes(sprite, std::vector<uint8_t>(32 * 32 * 3, 200), Noise(32 * 32),
                            &packed, &error));
    EXPECT_NE(error.find("g_texSmall[1]: the alpha chunk"), std::string::npos) << error;
    EXPECT_NE(error.find(" over its 794"), std::string::npos) << error;
}

TEST(PackPlanes, PacksPlanesThatFit)
{
    const TextureTableEntry& shared = g_textureTable[TableIndexOf("g_texShared")];
    PackedPicture packed;
    std::string error;
    // The same slot whose colour was refused as noise takes a plane of one value, so the limit
    // applies to the packed size and not to the plane's.
    ASSERT_TRUE(PackPlanes(shared, std::vector<uint8_t>(256 * 256 * 3, 255),
                           std::vector<uint8_t>(256 * 256, 40), &packed, &error))
        << error;
    EXPECT_LE(packed.colour.size(), 189u);
    EXPECT_FALSE(packed.alpha.empty());
}

TEST(StorePlanes, KeyedKindsStoreTheBottomRowFirstAndRgbTheTopRow)
{
    Canvas canvas = NewCanvas(1, 2, kWhite, 10);
    canvas.rgb = {1, 2, 3, 4, 5, 6}; // top row, then bottom row
    canvas.alpha = {10, 20};
    struct Case {
        TextureKind kind;
        std::vector<uint8_t> colour, alpha;
    };
    // Whole rows change places while the bytes of a pixel keep their order: 4, 5, 6 comes first,
    // not 6, 5, 4. Rgb has no alpha plane, so its alpha comes back empty.
    const Case cases[] = {{TextureKind::Rgb, {1, 2, 3, 4, 5, 6}, {}},
                          {TextureKind::GreenKey, {4, 5, 6, 1, 2, 3}, {20, 10}},
                          {TextureKind::WhiteKey, {4, 5, 6, 1, 2, 3}, {20, 10}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> colour, alpha;
        StorePlanes(canvas, c.kind, &colour, &alpha);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(alpha, c.alpha);
    }
}

struct PixelCounts {
    size_t visible = 0; // alpha above 0 after keying
    size_t keyed = 0;
};

// A pixel is keyed only when it equals the key colour exactly, white for WhiteKey and pure green
// for GreenKey; 254, 255, 255 is not keyed. Rgb has no key and ignores alpha, so all its pixels
// count as visible.
PixelCounts CountPixels(const Canvas& canvas, TextureKind kind)
{
    PixelCounts counts;
    for (size_t i = 0; i < canvas.alpha.size(); ++i) {
        const uint8_t* p = &canvas.rgb[3 * i];
        bool keyed = (kind == TextureKind::WhiteKey && p[0] == 255 && p[1] == 255 && p[2] == 255) ||
                     (kind == TextureKind::GreenKey && p[0] == 0 && p[1] == 255 && p[2] == 0);
        counts.keyed += keyed;
        counts.visible += !keyed && (kind == TextureKind::Rgb || canvas.alpha[i] > 0);
    }
    return counts;
}

TEST(DefaultPictures, EachFitsItsChunksAndShowsSomething)
{
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureTableEntry& entry = g_textureTable[i];
        SCOPED_TRACE(entry.slotName);
        PackedPicture packed;
        std::string error;
        ASSERT_TRUE(PackDefaultPicture(i, &packed, &error)) << error;
        EXPECT_LE(packed.colour.size(), static_cast<size_t>(entry.colourLength));
        EXPECT_LE(packed.alpha.size(), static_cast<size_t>(entry.alphaLength));
        Canvas canvas;
        ASSERT_TRUE(DrawDefaultPicture(i, &canvas, &error)) << error;
        // The size is settled before the pixels are counted, since the threshold below is a share
        // of the canvas.
        ASSERT_EQ(canvas.width, entry.width);
        ASSERT_EQ(canvas.height, entry.height);
        PixelCounts counts = CountPixels(canvas, entry.kind);
        // More than one pixel in 200 must show: above 5 for a 32 x 32 picture, above 327 for 256 x
        // 256.
        EXPECT_GT(counts.visible, canvas.alpha.size() / 200);
        if (entry.kind != TextureKind::Rgb) {
            // A keyed picture without a single key pixel would have nothing cut out by its key.
            EXPECT_GT(counts.keyed, 0u);
        }
    }
}

TEST(DefaultArchive, EveryChunkSitsAtItsOffsetAndDecodesToItsPlane)
{
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(BuildDefaultArchive(&archive, &error)) << error;
    // Checked with ASSERT because the loop reads at the table's offsets without looking at the
    // size again.
    ASSERT_EQ(archive.size(), static_cast<size_t>(kDataFileSize));
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureTableEntry& entry = g_textureTable[i];
        SCOPED_TRACE(entry.slotName);
        Canvas canvas;
        ASSERT_TRUE(DrawDefaultPicture(i, &canvas, &error));
        std::vector<uint8_t> colour, alpha, decoded(canvas.rgb.size());
        StorePlanes(canvas, entry.kind, &colour, &alpha);
        // The length passed is the chunk's whole room in the table, while the packed data may be
        // shorter. The return value must still be the full plane size.
        EXPECT_EQ(DepackChunk(&archive[entry.colourOffset], entry.colourLength, decoded.data(),
                              decoded.size()),
                  decoded.size());
        EXPECT_EQ(decoded, colour);
        if (entry.kind == TextureKind::Rgb)
            continue;
        // Resized to one byte per pixel and zeroed, so bytes left from the colour plane cannot
        // pass for decoded alpha.
        decoded.assign(alpha.size(), 0);
        EXPECT_EQ(DepackChunk(&archive[entry.alphaOffset], entry.alphaLength, decoded.data(),
                              decoded.size()),
                  decoded.size());
        EXPECT_EQ(decoded, alpha);
    }
}

} // namespace
