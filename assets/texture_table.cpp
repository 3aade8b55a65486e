// The archive's fixed layout: the 57 textures in load order, with the offsets,
// lengths and sizes of their chunks, and the texture slots they are loaded into.
#include "assets.h"

// These arrays are zero until GenerateTextureNames fills them through glGenTextures, which must
// come before LoadTextures: the loader reads *e.slot at load time, and a name still 0 would send
// the image into GL's default texture. The sizes here are repeated as counts in kTextureSlots and
// as rows of g_textureTable, so all three change together. Element 0 is the one opaque RGB
// texture, uploaded with its rows reversed; elements 1 and 2 are green-keyed with rows in stored
// order.
GLuint g_texSmall[3];
// The only 128 x 128 texture: its colour chunk must unpack to 128 x 128 x 3 = 49152 bytes and its
// alpha chunk to 16384, or the load is refused.
GLuint g_texScene1;
// Green-keyed like g_texSmall[1] and [2], but 256 x 256. Its colour chunk opens the archive, so
// its offset of 0 is a real position; a missing chunk is marked by -1 instead.
GLuint g_texShared;
// From here on, each set holds white-keyed 256 x 256 textures. Each needs a colour plane of 196608
// bytes and an alpha plane of 65536, which become 262144 bytes of RGBA.
GLuint g_texSet2[8];
GLuint g_texSet3[9];
GLuint g_texSet4[7];
GLuint g_texSet5[10];
GLuint g_texSet6[7];
// Element 1 has the largest pair of chunks in the archive, 41216 + 25442 = 66658 packed bytes.
GLuint g_texSet7[5];
// The chunks of this set end at 675893, which is where those of g_texSmall[2] begin.
GLuint g_texSet8[6];

// After the slot and kind, the numbers run colour offset, colour length, width, height, alpha
// offset, alpha length. The chunks lie back to back: g_texShared has colour at 0 for 189 bytes and
// alpha at 189 for 11646, ending at 11835, where g_texSmall[0] starts. A chunk whose packed length
// changes therefore shifts every later offset. Rows need not follow archive order, since each read
// seeks to an absolute offset; g_texSmall[2] is the fourth row yet its chunks come last, ending at
// 677987. The opaque row has -1 and 0 for alpha, which its loader is never given.
const TextureTableEntry g_textureTable[kTextureCount] = {
    {"g_texSmall[0]", &g_texSmall[0], "texSmall-0", TextureKind::Rgb, 11835, 1246, 32, 32, -1, 0},
    {"g_texShared", &g_texShared, "texShared", TextureKind::GreenKey, 0, 189, 256, 256, 189, 11646},
    {"g_texSmall[1]", &g_texSmall[1], "texSmall-1", TextureKind::GreenKey, 13081, 1246, 32, 32, 14327, 794},
    {"g_texSmall[2]", &g_texSmall[2], "texSmall-2", TextureKind::GreenKey, 675893, 1246, 32, 32, 677139, 848},
    {"g_texScene1", &g_texScene1, "texScene1", TextureKind::WhiteKey, 15121, 12882, 128, 128, 28003, 7820},
    {"g_texSet2[0]", &g_texSet2[0], "texSet2-0", TextureKind::WhiteKey, 35823, 36291, 256, 256, 72114, 21931},
    {"g_texSet2[1]", &g_texSet2[1], "texSet2-1", TextureKind::WhiteKey, 94045, 4907, 256, 256, 98952, 2709},
    {"g_texSet2[2]", &g_texSet2[2], "texSet2-2", TextureKind::WhiteKey, 101661, 3267, 256, 256, 104928, 1736},
    {"g_texSet2[3]", &g_texSet2[3], "texSet2-3", TextureKind::WhiteKey, 106664, 4399, 256, 256, 111063, 2468},
    {"g_texSet2[4]", &g_texSet2[4], "texSet2-4", TextureKind::WhiteKey, 113531, 3858, 256, 256, 117389, 2156},
    {"g_texSet2[5]", &g_texSet2[5], "texSet2-5", TextureKind::WhiteKey, 119545, 1584, 256, 256, 121129, 1123},
    {"g_texSet2[6]", &g_texSet2[6], "texSet2-6", TextureKind::WhiteKey, 122252, 3661, 256, 256, 125913, 2024},
    {"g_texSet2[7]", &g_texSet2[7], "texSet2-7", TextureKind::WhiteKey, 127937, 3009, 256, 256, 130946, 1675},
    {"g_texSet3[0]", &g_texSet3[0], "texSet3-0", TextureKind::WhiteKey, 132621, 27346, 256, 256, 159967, 16525},
    {"g_texSet3[1]", &g_texSet3[1], "texSet3-1", TextureKind::WhiteKey, 176492, 3600, 256, 256, 180092, 1930},
    {"g_texSet3[2]", &g_texSet3[2], "texSet3-2", TextureKind::WhiteKey, 182022, 2450, 256, 256, 184472, 1322},
    {"g_texSet3[3]", &g_texSet3[3], "texSet3-3", TextureKind::WhiteKey, 185794, 4031, 256, 256, 189825, 2200},
    {"g_texSet3[4]", &g_texSet3[4], "texSet3-4", TextureKind::WhiteKey, 192025, 3907, 256, 256, 195932, 2181},
    {"g_texSet3[5]", &g_texSet3[5], "texSet3-5", TextureKind::WhiteKey, 198113, 3355, 256, 256, 201468, 1786},
    {"g_texSet3[6]", &g_texSet3[6], "texSet3-6", TextureKind::WhiteKey, 203254, 3485, 256, 256, 206739, 1920},
    {"g_texSet3[7]", &g_texSet3[7], "texSet3-7", TextureKind::WhiteKey, 208659, 5026, 256, 256, 213685, 2806},
    {"g_texSet3[8]", &g_texSet3[8], "texSet3-8", TextureKind::WhiteKey, 216491, 3309, 256, 256, 219800, 1783},
    {"g_texSet4[0]", &g_texSet4[0], "texSet4-0", TextureKind::WhiteKey, 221583, 14698, 256, 256, 236281, 8861},
    {"g_texSet4[1]", &g_texSet4[1], "texSet4-1", TextureKind::WhiteKey, 245142, 2376, 256, 256, 247518, 1745},
    {"g_texSet4[2]", &g_texSet4[2], "texSet4-2", TextureKind::WhiteKey, 249263, 1905, 256, 256, 251168, 1329},
    {"g_texSet4[3]", &g_texSet4[3], "texSet4-3", TextureKind::WhiteKey, 252497, 4089, 256, 256, 256586, 2272},
    {"g_texSet4[4]", &g_texSet4[4], "texSet4-4", TextureKind::WhiteKey, 258858, 3649, 256, 256, 262507, 2038},
    {"g_texSet4[5]", &g_texSet4[5], "texSet4-5", TextureKind::WhiteKey, 264545, 5919, 256, 256, 270464, 3272},
    {"g_texSet4[6]", &g_texSet4[6], "texSet4-6", TextureKind::WhiteKey, 273736, 10261, 256, 256, 283997, 4403},
    {"g_texSet5[0]", &g_texSet5[0], "texSet5-0", TextureKind::WhiteKey, 288400, 22921, 256, 256, 311321, 13769},
    {"g_texSet5[1]", &g_texSet5[1], "texSet5-1", TextureKind::WhiteKey, 325090, 3758, 256, 256, 328848, 2071},
    {"g_texSet5[2]", &g_texSet5[2], "texSet5-2", TextureKind::WhiteKey, 330919, 3877, 256, 256, 334796, 2181},
    {"g_texSet5[3]", &g_texSet5[3], "texSet5-3", TextureKind::WhiteKey, 336977, 4687, 256, 256, 341664, 2607},
    {"g_texSet5[4]", &g_texSet5[4], "texSet5-4", TextureKind::WhiteKey, 344271, 5760, 256, 256, 350031, 3257},
    {"g_texSet5[5]", &g_texSet5[5], "texSet5-5", TextureKind::WhiteKey, 353288, 4454, 256, 256, 357742, 2468},
    {"g_texSet5[6]", &g_texSet5[6], "texSet5-6", TextureKind::WhiteKey, 360210, 5227, 256, 256, 365437, 2889},
    {"g_texSet5[7]", &g_texSet5[7], "texSet5-7", TextureKind::WhiteKey, 368326, 6615, 256, 256, 374941, 3346},
    {"g_texSet5[8]", &g_texSet5[8], "texSet5-8", TextureKind::WhiteKey, 378287, 4670, 256, 256, 382957, 2605},
    {"g_texSet5[9]", &g_texSet5[9], "texSet5-9", TextureKind::WhiteKey, 385562, 5964, 256, 256, 391526, 3285},
    {"g_texSet6[0]", &g_texSet6[0], "texSet6-0", TextureKind::WhiteKey, 394811, 24026, 256, 256, 418837, 14648},
    {"g_texSet6[1]", &g_texSet6[1], "texSet6-1", TextureKind::WhiteKey, 433485, 3340, 256, 256, 436825, 1919},
    {"g_texSet6[2]", &g_texSet6[2], "texSet6-2", TextureKind::WhiteKey, 438744, 2906, 256, 256, 441650, 1623},
    {"g_texSet6[3]", &g_texSet6[3], "texSet6-3", TextureKind::WhiteKey, 443273, 6749, 256, 256, 450022, 3185},
    {"g_texSet6[4]", &g_texSet6[4], "texSet6-4", TextureKind::WhiteKey, 453207, 3656, 256, 256, 456863, 2032},
    {"g_texSet6[5]", &g_texSet6[5], "texSet6-5", TextureKind::WhiteKey, 458895, 6542, 256, 256, 465437, 3261},
    {"g_texSet6[6]", &g_texSet6[6], "texSet6-6", TextureKind::WhiteKey, 468698, 9470, 256, 256, 478168, 4649},
    {"g_texSet7[0]", &g_texSet7[0], "texSet7-0", TextureKind::WhiteKey, 482817, 12227, 256, 256, 495044, 7486},
    {"g_texSet7[1]", &g_texSet7[1], "texSet7-1", TextureKind::WhiteKey, 502530, 41216, 256, 256, 543746, 25442},
    {"g_texSet7[2]", &g_texSet7[2], "texSet7-2", TextureKind::WhiteKey, 569188, 4995, 256, 256, 574183, 2770},
    {"g_texSet7[3]", &g_texSet7[3], "texSet7-3", TextureKind::WhiteKey, 576953, 5348, 256, 256, 582301, 3294},
    {"g_texSet7[4]", &g_texSet7[4], "texSet7-4", TextureKind::WhiteKey, 585595, 7664, 256, 256, 593259, 3843},
    {"g_texSet8[0]", &g_texSet8[0], "texSet8-0", TextureKind::WhiteKey, 597102, 16427, 256, 256, 613529, 9968},
    {"g_texSet8[1]", &g_texSet8[1], "texSet8-1", TextureKind::WhiteKey, 623497, 12277, 256, 256, 635774, 7585},
    {"g_texSet8[2]", &g_texSet8[2], "texSet8-2", TextureKind::WhiteKey, 643359, 6763, 256, 256, 650122, 3984},
    {"g_texSet8[3]", &g_texSet8[3], "texSet8-3", TextureKind::WhiteKey, 654106, 1584, 256, 256, 655690, 1097},
    {"g_texSet8[4]", &g_texSet8[4], "texSet8-4", TextureKind::WhiteKey, 656787, 5850, 256, 256, 662637, 3236},
    {"g_texSet8[5]", &g_texSet8[5], "texSet8-5", TextureKind::WhiteKey, 665873, 6643, 256, 256, 672516, 3377},
};
