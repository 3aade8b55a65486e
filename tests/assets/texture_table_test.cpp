// Tests of the archive layout table: its 57 rows as the layout lists them, and the 113
// chunks tiling the file.
#include "assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// row is the zero-based table index; messages add 1 to match the layout's numbering.
struct ChunkSpan {
    int32_t offset;
    int32_t length;
    int row;
};

// Flattens the table into chunks in file order, which differs from row order. With 57 rows, one of
// them RGB, that makes 1 + 56 * 2 = 113 chunks.
std::vector<ChunkSpan> SortedChunks()
{
    std::vector<ChunkSpan> chunks;
    for (int row = 0; row < kTextureCount; ++row) {
        const TextureTableEntry& e = g_textureTable[row];
        chunks.push_back({e.colourOffset, e.colourLength, row});
        // The RGB row has no alpha chunk. Its placeholder offset of -1 would otherwise sort to the
        // front and break the tiling.
        if (e.kind != TextureKind::Rgb)
            chunks.push_back({e.alphaOffset, e.alphaLength, row});
    }
    std::sort(chunks.begin(), chunks.end(),
              [](const ChunkSpan& a, const ChunkSpan& b) { return a.offset < b.offset; });
    return chunks;
}

// Walks the sorted chunks with a running end. The layout below starts 0 + 189 = 189, then 189 +
// 11646 = 11835, where row 1's colour chunk begins.
TEST(TextureTable, ChunksTileTheWholeFile)
{
    std::vector<ChunkSpan> chunks = SortedChunks();
    ASSERT_EQ(chunks.size(), static_cast<size_t>(kChunkCount));
    int32_t end = 0;
    for (const ChunkSpan& chunk : chunks) {
        // Equality catches both faults at once: a larger offset is a gap, a smaller one an
        // overlap.
        EXPECT_EQ(chunk.offset, end) << "row " << chunk.row + 1;
        // An empty chunk would still satisfy the tiling check, so its length is tested separately.
        EXPECT_GT(chunk.length, 0);
        // Continues from the chunk's own end rather than the expected one, so one wrong offset
        // does not make every later chunk fail.
        end = chunk.offset + chunk.length;
    }
    // In the layout below the last chunk is row 4's alpha, ending at 677139 + 848 = 677987.
    EXPECT_EQ(end, kDataFileSize);
}

TEST(TextureTable, AlphaFollowsColourAndOnlyTheFirstIsRgb)
{
    for (int row = 0; row < kTextureCount; ++row) {
        const TextureTableEntry& e = g_textureTable[row];
        if (row == 0) {
            EXPECT_EQ(e.kind, TextureKind::Rgb);
            // The RGB row must hold exactly these placeholders, because 0 would be a valid offset:
            // row 2's colour chunk starts there.
            EXPECT_EQ(e.alphaOffset, -1);
            EXPECT_EQ(e.alphaLength, 0);
        } else {
            EXPECT_NE(e.kind, TextureKind::Rgb) << e.slotName;
            // For row 3 this is 13081 + 1246 = 14327. The rule holds within a row only;
            // consecutive rows need not be neighbours in the file.
            EXPECT_EQ(e.alphaOffset, e.colourOffset + e.colourLength) << e.slotName;
        }
    }
}

TEST(TextureTable, FileOrderPutsRowTwoFirstAndRowFourLast)
{
    // Indexes here are zero-based, so the row values 1, 3, 0 and 2 stand for rows 2, 4, 1 and 3.
    std::vector<ChunkSpan> chunks = SortedChunks();
    // Row 2 fills positions 0 and 1 with its colour and alpha chunks. Row 1 has a single chunk and
    // takes position 2, which leaves position 3 to row 3's colour chunk at 13081.
    EXPECT_EQ(chunks.front().row, 1);
    // Row 4 starts at 675893, exactly where row 57's alpha chunk ends (672516 + 3377), although it
    // loads fourth.
    EXPECT_EQ(chunks.back().row, 3);
    EXPECT_EQ(chunks[2].row, 0); // row 1 between rows 2 and 3
    EXPECT_EQ(chunks[3].row, 2);
}

// Turns a kind into text so that a failed comparison names the loaders. A new kind needs its own
// case here, since anything unlisted comes out as "?".
const char* KindName(TextureKind kind)
{
    switch (kind) {
    case TextureKind::Rgb: return "RGB";
    case TextureKind::GreenKey: return "green key";
    case TextureKind::WhiteKey: return "white key";
    }
    return "?";
}

// The layout as the archive's documentation lists it, row by row in load order: slot,
// the asset tool's name for it, loader, colour chunk, size, alpha chunk (-1 and 0 for
// the RGB texture, which has none).
struct LayoutRow {
    // One-based, so the matching table entry is g_textureTable[row - 1].
    int row;
    const char* slotName;
    const char* fileStem;
    TextureKind kind;
    // Byte position in the archive and packed length. The decoded plane is usually far larger: row
    // 2 packs 256 * 256 * 3 = 196608 colour bytes into 189.
    int32_t colourOffset, colourLength;
    int32_t width, height;
    int32_t alphaOffset, alphaLength;
};

// This is a second, separately written copy of the table's values, so an edit to only one of them
// fails the comparison. If the archive is rebuilt, both copies change together, along with
// kChunkCount and kDataFileSize if the number of chunks or the total size moves.
const LayoutRow kLayout[] = {
    {1, "g_texSmall[0]", "texSmall-0", TextureKind::Rgb, 11835, 1246, 32, 32, -1, 0},
    {2, "g_texShared", "texShared", TextureKind::GreenKey, 0, 189, 256, 256, 189, 11646},
    {3, "g_texSmall[1]", "texSmall-1", TextureKind::GreenKey, 13081, 1246, 32, 32, 14327, 794},
    {4, "g_texSmall[2]", "texSmall-2", TextureKind::GreenKey, 675893, 1246, 32, 32, 677139, 848},
    {5, "g_texScene1", "texScene1", TextureKind::WhiteKey, 15121, 12882, 128, 128, 28003, 7820},
    {6, "g_texSet2[0]", "texSet2-0", TextureKind::WhiteKey, 35823, 36291, 256, 256, 72114, 21931},
    {7, "g_texSet2[1]", "texSet2-1", TextureKind::WhiteKey, 94045, 4907, 256, 256, 98952, 2709},
    {8, "g_texSet2[2]", "texSet2-2", TextureKind::WhiteKey, 101661, 3267, 256, 256, 104928, 1736},
    {9, "g_texSet2[3]", "texSet2-3", TextureKind::WhiteKey, 106664, 4399, 256, 256, 111063, 2468},
    {10, "g_texSet2[4]", "texSet2-4", TextureKind::WhiteKey, 113531, 3858, 256, 256, 117389, 2156},
    {11, "g_texSet2[5]", "texSet2-5", TextureKind::WhiteKey, 119545, 1584, 256, 256, 121129, 1123},
    {12, "g_texSet2[6]", "texSet2-6", TextureKind::WhiteKey, 122252, 3661, 256, 256, 125913, 2024},
    {13, "g_texSet2[7]", "texSet2-7", TextureKind::WhiteKey, 127937, 3009, 256, 256, 130946, 1675},
    {14, "g_texSet3[0]", "texSet3-0", TextureKind::WhiteKey, 132621, 27346, 256, 256, 159967, 16525},
    {15, "g_texSet3[1]", "texSet3-1", TextureKind::WhiteKey, 176492, 3600, 256, 256, 180092, 1930},
    {16, "g_texSet3[2]", "texSet3-2", TextureKind::WhiteKey, 182022, 2450, 256, 256, 184472, 1322},
    {17, "g_texSet3[3]", "texSet3-3", TextureKind::WhiteKey, 185794, 4031, 256, 256, 189825, 2200},
    {18, "g_texSet3[4]", "texSet3-4", TextureKind::WhiteKey, 192025, 3907, 256, 256, 195932, 2181},
    {19, "g_texSet3[5]", "texSet3-5", TextureKind::WhiteKey, 198113, 3355, 256, 256, 201468, 1786},
    {20, "g_texSet3[6]", "texSet3-6", TextureKind::WhiteKey, 203254, 3485, 256, 256, 206739, 1920},
    {21, "g_texSet3[7]", "texSet3-7", TextureKind::WhiteKey, 208659, 5026, 256, 256, 213685, 2806},
    {22, "g_texSet3[8]", "texSet3-8", TextureKind::WhiteKey, 216491, 3309, 256, 256, 219800, 1783},
    {23, "g_texSet4[0]", "texSet4-0", TextureKind::WhiteKey, 221583, 14698, 256, 256, 236281, 8861},
    {24, "g_texSet4[1]", "texSet4-1", TextureKind::WhiteKey, 245142, 2376, 256, 256, 247518, 1745},
    {25, "g_texSet4[2]", "texSet4-2", TextureKind::WhiteKey, 249263, 1905, 256, 256, 251168, 1329},
    {26, "g_texSet4[3]", "texSet4-3", TextureKind::WhiteKey, 252497, 4089, 256, 256, 256586, 2272},
    {27, "g_texSet4[4]", "texSet4-4", TextureKind::WhiteKey, 258858, 3649, 256, 256, 262507, 2038},
    {28, "g_texSet4[5]", "texSet4-5", TextureKind::WhiteKey, 264545, 5919, 256, 256, 270464, 3272},
    {29, "g_texSet4[6]", "texSet4-6", TextureKind::WhiteKey, 273736, 10261, 256, 256, 283997, 4403},
    {30, "g_texSet5[0]", "texSet5-0", TextureKind::WhiteKey, 288400, 22921, 256, 256, 311321, 13769},
    {31, "g_texSet5[1]", "texSet5-1", TextureKind::WhiteKey, 325090, 3758, 256, 256, 328848, 2071},
    {32, "g_texSet5[2]", "texSet5-2", TextureKind::WhiteKey, 330919, 3877, 256, 256, 334796, 2181},
    {33, "g_texSet5[3]", "texSet5-3", TextureKind::WhiteKey, 336977, 4687, 256, 256, 341664, 2607},
    {34, "g_texSet5[4]", "texSet5-4", TextureKind::WhiteKey, 344271, 5760, 256, 256, 350031, 3257},
    {35, "g_texSet5[5]", "texSet5-5", TextureKind::WhiteKey, 353288, 4454, 256, 256, 357742, 2468},
    {36, "g_texSet5[6]", "texSet5-6", TextureKind::WhiteKey, 360210, 5227, 256, 256, 365437, 2889},
    {37, "g_texSet5[7]", "texSet5-7", TextureKind::WhiteKey, 368326, 6615, 256, 256, 374941, 3346},
    {38, "g_texSet5[8]", "texSet5-8", TextureKind::WhiteKey, 378287, 4670, 256, 256, 382957, 2605},
    {39, "g_texSet5[9]", "texSet5-9", TextureKind::WhiteKey, 385562, 5964, 256, 256, 391526, 3285},
    {40, "g_texSet6[0]", "texSet6-0", TextureKind::WhiteKey, 394811, 24026, 256, 256, 418837, 14648},
    {41, "g_texSet6[1]", "texSet6-1", TextureKind::WhiteKey, 433485, 3340, 256, 256, 436825, 1919},
    {42, "g_texSet6[2]", "texSet6-2", TextureKind::WhiteKey, 438744, 2906, 256, 256, 441650, 1623},
    {43, "g_texSet6[3]", "texSet6-3", TextureKind::WhiteKey, 443273, 6749, 256, 256, 450022, 3185},
    {44, "g_texSet6[4]", "texSet6-4", TextureKind::WhiteKey, 453207, 3656, 256, 256, 456863, 2032},
    {45, "g_texSet6[5]", "texSet6-5", TextureKind::WhiteKey, 458895, 6542, 256, 256, 465437, 3261},
    {46, "g_texSet6[6]", "texSet6-6", TextureKind::WhiteKey, 468698, 9470, 256, 256, 478168, 4649},
    {47, "g_texSet7[0]", "texSet7-0", TextureKind::WhiteKey, 482817, 12227, 256, 256, 495044, 7486},
    {48, "g_texSet7[1]", "texSet7-1", TextureKind::WhiteKey, 502530, 41216, 256, 256, 543746, 25442},
    {49, "g_texSet7[2]", "texSet7-2", TextureKind::WhiteKey, 569188, 4995, 256, 256, 574183, 2770},
    {50, "g_texSet7[3]", "texSet7-3", TextureKind::WhiteKey, 576953, 5348, 256, 256, 582301, 3294},
    {51, "g_texSet7[4]", "texSet7-4", TextureKind::WhiteKey, 585595, 7664, 256, 256, 593259, 3843},
    {52, "g_texSet8[0]", "texSet8-0", TextureKind::WhiteKey, 597102, 16427, 256, 256, 613529, 9968},
    {53, "g_texSet8[1]", "texSet8-1", TextureKind::WhiteKey, 623497, 12277, 256, 256, 635774, 7585},
    {54, "g_texSet8[2]", "texSet8-2", TextureKind::WhiteKey, 643359, 6763, 256, 256, 650122, 3984},
    {55, "g_texSet8[3]", "texSet8-3", TextureKind::WhiteKey, 654106, 1584, 256, 256, 655690, 1097},
    {56, "g_texSet8[4]", "texSet8-4", TextureKind::WhiteKey, 656787, 5850, 256, 256, 662637, 3236},
    {57, "g_texSet8[5]", "texSet8-5", TextureKind::WhiteKey, 665873, 6643, 256, 256, 672516, 3377},
};

// Checks every field of every row. The row numbers run from 1 to 57 without repeats, so together
// with the size check no table entry goes uncompared.
TEST(TextureTable, EveryRowIsTheLayoutsRow)
{
    // Fatal on purpose of order: the counts must agree before the loop uses the layout's row
    // numbers to index the table.
    ASSERT_EQ(std::size(kLayout), static_cast<size_t>(kTextureCount));
    for (const LayoutRow& x : kLayout) {
        const TextureTableEntry& e = g_textureTable[x.row - 1];
        // Prefixes each message with the row and slot, as a failed number alone would not say
        // which of the 57 rows it came from.
        const std::string row = "row " + std::to_string(x.row) + " (" + x.slotName + "): ";
        // STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ(e.slotName, x.slotName) << row << "slot";
        EXPECT_STREQ(e.fileStem, x.fileStem) << row << "file name";
        // Compared by name so that a mismatch reads as, for example, "green key" against "white
        // key".
        EXPECT_STREQ(KindName(e.kind), KindName(x.kind)) << row << "loader";
        EXPECT_EQ(e.colourOffset, x.colourOffset) << row << "colour offset";
        EXPECT_EQ(e.colourLength, x.colourLength) << row << "colour length";
        EXPECT_EQ(e.width, x.width) << row << "width";
        EXPECT_EQ(e.height, x.height) << row << "height";
        EXPECT_EQ(e.alphaOffset, x.alphaOffset) << row << "alpha offset";
        EXPECT_EQ(e.alphaLength, x.alphaLength) << row << "alpha length";
    }
}

} // namespace
