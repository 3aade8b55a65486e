// Tests of the archive layout table: 57 textures whose 113 chunks tile the file.
#include "assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct ChunkSpan {
    int32_t offset;
    int32_t length;
    int row;
};

std::vector<ChunkSpan> SortedChunks()
{
    std::vector<ChunkSpan> chunks;
    for (int row = 0; row < kTextureCount; ++row) {
        const TextureTableEntry& e = g_textureTable[row];
        chunks.push_back({e.colourOffset, e.colourLength, row});
        if (e.kind != TextureKind::Rgb)
            chunks.push_back({e.alphaOffset, e.alphaLength, row});
    }
    std::sort(chunks.begin(), chunks.end(),
              [](const ChunkSpan& a, const ChunkSpan& b) { return a.offset < b.offset; });
    return chunks;
}

TEST(TextureTable, ChunksTileTheWholeFile)
{
    std::vector<ChunkSpan> chunks = SortedChunks();
    ASSERT_EQ(chunks.size(), static_cast<size_t>(kChunkCount));
    int32_t end = 0;
    for (const ChunkSpan& chunk : chunks) {
        EXPECT_EQ(chunk.offset, end) << "row " << chunk.row + 1;
        EXPECT_GT(chunk.length, 0);
        end = chunk.offset + chunk.length;
    }
    EXPECT_EQ(end, kDataFileSize);
}

TEST(TextureTable, AlphaFollowsColourAndOnlyTheFirstIsRgb)
{
    for (int row = 0; row < kTextureCount; ++row) {
        const TextureTableEntry& e = g_textureTable[row];
        if (row == 0) {
            EXPECT_EQ(e.kind, TextureKind::Rgb);
            EXPECT_EQ(e.alphaOffset, -1);
            EXPECT_EQ(e.alphaLength, 0);
        } else {
            EXPECT_NE(e.kind, TextureKind::Rgb) << e.slotName;
            EXPECT_EQ(e.alphaOffset, e.colourOffset + e.colourLength) << e.slotName;
        }
    }
}

TEST(TextureTable, FileOrderPutsRowTwoFirstAndRowFourLast)
{
    std::vector<ChunkSpan> chunks = SortedChunks();
    EXPECT_EQ(chunks.front().row, 1);
    EXPECT_EQ(chunks.back().row, 3);
    EXPECT_EQ(chunks[2].row, 0); // row 1 between rows 2 and 3
    EXPECT_EQ(chunks[3].row, 2);
}

TEST(TextureTable, SlotsKindsAndSizes)
{
    struct Expected {
        int row;
        const char* slotName;
        const char* fileStem;
        TextureKind kind;
        int32_t size;
    };
    const Expected expected[] = {
        {0, "g_texSmall[0]", "texSmall-0", TextureKind::Rgb, 32},
        {1, "g_texShared", "texShared", TextureKind::GreenKey, 256},
        {2, "g_texSmall[1]", "texSmall-1", TextureKind::GreenKey, 32},
        {3, "g_texSmall[2]", "texSmall-2", TextureKind::GreenKey, 32},
        {4, "g_texScene1", "texScene1", TextureKind::WhiteKey, 128},
        {5, "g_texSet2[0]", "texSet2-0", TextureKind::WhiteKey, 256},
        {29, "g_texSet5[0]", "texSet5-0", TextureKind::WhiteKey, 256},
        {56, "g_texSet8[5]", "texSet8-5", TextureKind::WhiteKey, 256},
    };
    for (const Expected& x : expected) {
        const TextureTableEntry& e = g_textureTable[x.row];
        EXPECT_STREQ(e.slotName, x.slotName);
        EXPECT_STREQ(e.fileStem, x.fileStem);
        EXPECT_EQ(e.kind, x.kind) << x.slotName;
        EXPECT_EQ(e.width, x.size) << x.slotName;
        EXPECT_EQ(e.height, x.size) << x.slotName;
    }
    std::set<std::string> stems;
    for (const TextureTableEntry& e : g_textureTable)
        stems.insert(e.fileStem);
    EXPECT_EQ(stems.size(), static_cast<size_t>(kTextureCount));
}

} // namespace
