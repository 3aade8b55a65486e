// Encoder: exact bytes of the writer, round trips through a decoder, and the size of
// the default set's chunks against zlib level 9.
#include "assets.h"
#include "chunk_encoder.h"
#include "chunk_writer.h"
#include "defaults.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& testCase)
{
    return testCase.param.name;
}

// Decodes with room to spare, so that a chunk decoding to too many bytes shows; the
// end marker must be the chunk's last byte.
Bytes Decode(const Bytes& packed, size_t expectedSize)
{
    Bytes out(expectedSize + 64);
    uint32_t written = DepackChunk(packed.data(), packed.size(), out.data(), out.size());
    EXPECT_NE(written, 0u) << "malformed chunk";
    out.resize(written);
    Bytes spare(expectedSize + 64);
    EXPECT_EQ(DepackChunk(packed.data(), packed.size() - 1, spare.data(), spare.size()), 0u)
        << "bytes left after the end marker";
    return out;
}

Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

Bytes ConstantBytes(size_t size, uint8_t value)
{
    return Bytes(size, value);
}

Bytes RepetitiveBytes(size_t size, size_t period)
{
    Bytes pattern = RandomBytes(period, 7);
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = pattern[i % period];
    return bytes;
}

// An RGB picture: a soft gradient, a few flat discs, a white key background and noise.
Bytes PictureBytes(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &bytes[(static_cast<size_t>(y) * width + x) * 3];
            int dx = x - width / 2, dy = y - height / 2;
            bool inside = dx * dx + dy * dy < width * height / 8;
            bool ring = (x / 16 + y / 16) % 5 == 0;
            pixel[0] = inside ? static_cast<uint8_t>(x) : 255;
            pixel[1] = inside ? static_cast<uint8_t>(y + (random() % 3)) : 255;
            pixel[2] = inside ? (ring ? 0 : static_cast<uint8_t>(128 + dx)) : 255;
        }
    return bytes;
}

// Mostly zero with short runs and scattered bytes, like an alpha plane with thin shapes.
Bytes SparseBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        if (random() % 13 == 0)
            bytes[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() : 255);
    return bytes;
}

// Runs of a short period, copies from anywhere before and a few random bytes, one
// after another: long runs and long copies with short ones and cuts between them.
Bytes SegmentedBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(1, static_cast<uint8_t>(random()));
    while (bytes.size() < size) {
        size_t kind = random() % 3;
        size_t length = std::min<size_t>(size - bytes.size(), 1 + random() % (kind == 1 ? 2000 : 300));
        size_t distance = kind == 0 ? 1 + random() % 6 : 1 + random() % bytes.size();
        for (size_t i = 0; i < length; ++i) {
            bool copy = kind != 2 && distance <= bytes.size();
            bytes.push_back(copy ? bytes[bytes.size() - distance] : static_cast<uint8_t>(random()));
        }
    }
    return bytes;
}

// Thin soft lines at many angles across a white RGB picture: each row repeats a row
// above with its line crossings moved, so copies from afar are cut by white runs.
Bytes LineArtBytes(int size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(static_cast<size_t>(size) * size * 3, 255);
    for (int line = 0; line < 12; ++line) {
        float angle = static_cast<float>(random() % 628) / 100.0f;
        float nx = std::cos(angle), ny = std::sin(angle);
        float offset = static_cast<float>(random() % size) - size / 2.0f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float distance = std::fabs((x - size / 2.0f) * nx + (y - size / 2.0f) * ny - offset);
                if (distance >= 1.5f)
                    continue;
                uint8_t* pixel = &bytes[(static_cast<size_t>(y) * size + x) * 3];
                uint8_t ink = static_cast<uint8_t>(120 + 90 * distance);
                pixel[0] = std::min(pixel[0], ink);
                pixel[1] = std::min(pixel[1], static_cast<uint8_t>(ink - 10));
                pixel[2] = std::min(pixel[2], static_cast<uint8_t>(ink - 30));
            }
    }
    return bytes;
}

struct RoundTripCase {
    std::string name;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases()
{
    return {
        {"OneByte", {0x41}},
        {"OneZero", {0x00}},
        {"TwoBytes", {0x41, 0x41}},
        {"ThreeZeros", {0, 0, 0}},
        {"RandomSmall", RandomBytes(17, 1)},
        {"Random4k", RandomBytes(4096, 2)},
        {"Random256x256x3", RandomBytes(256 * 256 * 3, 3)},
        {"ConstantZero", ConstantBytes(65536, 0)},
        {"ConstantWhite256x256x3", ConstantBytes(256 * 256 * 3, 255)},
        {"RepeatPeriod2", RepetitiveBytes(1000, 2)},
        {"RepeatPeriod3", RepetitiveBytes(3000, 3)},
        {"RepeatPeriod127", RepetitiveBytes(5000, 127)},
        {"RepeatPeriod128", RepetitiveBytes(5000, 128)},
        {"RepeatPeriod1279", RepetitiveBytes(9000, 1279)},
        {"RepeatPeriod1280", RepetitiveBytes(9000, 1280)},
        {"RepeatPeriod70000", RepetitiveBytes(150000, 70000)},
        {"Sparse64k", SparseBytes(65536, 4)},
        {"Picture32x32", PictureBytes(32, 32, 5)},
        {"Picture128x128", PictureBytes(128, 128, 6)},
        {"Picture256x256", PictureBytes(256, 256, 7)},
        {"LineArt256x256", LineArtBytes(256, 10)},
        {"Segmented64k", SegmentedBytes(65536, 11)},
        {"Segmented256x256x3", SegmentedBytes(256 * 256 * 3, 12)},
        {"SegmentedAgain256x256x3", SegmentedBytes(256 * 256 * 3, 13)},
    };
}

void PrintTo(const RoundTripCase& testCase, std::ostream* out)
{
    *out << testCase.name << " (" << testCase.data.size() << " bytes)";
}

class EncoderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(EncoderRoundTrip, DecodesToTheInput)
{
    const Bytes& data = GetParam().data;
    Bytes packed = EncodeChunk(data.data(), data.size());
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(Decode(packed, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderRoundTrip, testing::ValuesIn(RoundTripCases()),
                         CaseName<RoundTripCase>);

TEST(Encoder, EmptyInputGivesNoChunk)
{
    EXPECT_TRUE(EncodeChunk(nullptr, 0).empty());
}

TEST(Encoder, RedundantDataShrinks)
{
    Bytes constant = ConstantBytes(256 * 256 * 3, 255);
    EXPECT_LT(EncodeChunk(constant.data(), constant.size()).size(), 64u);
    Bytes picture = PictureBytes(256, 256, 8);
    EXPECT_LT(EncodeChunk(picture.data(), picture.size()).size(), picture.size() / 4);
}

TEST(Encoder, RandomDataGrowsByLiteralTagsOnly)
{
    Bytes random = RandomBytes(8000, 9);
    size_t packedSize = EncodeChunk(random.data(), random.size()).size();
    // Nine bits per literal at most, plus the first byte and the end marker.
    EXPECT_LE(packedSize, 1 + (random.size() - 1) * 9 / 8 + 4);
}

// The planes that the default archive packs, drawn by its own generators.
std::vector<Bytes> DefaultPlanes()
{
    std::vector<Bytes> planes;
    std::string error;
    for (int i = 0; i < kTextureCount; ++i) {
        Bytes colour, alpha;
        EXPECT_TRUE(DrawDefaultPlanes(i, &colour, &alpha, &error)) << error;
        planes.push_back(colour);
        if (!alpha.empty())
            planes.push_back(alpha);
    }
    return planes;
}

size_t ZlibLevel9Size(const Bytes& data)
{
    uLongf length = compressBound(data.size());
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), data.size(), 9), Z_OK);
    return length;
}

TEST(Encoder, DefaultPlanesPackNoLargerThanZlibLevel9)
{
    std::vector<Bytes> planes = DefaultPlanes();
    ASSERT_EQ(planes.size(), static_cast<size_t>(kChunkCount));
    size_t packed = 0, zlib = 0;
    for (const Bytes& plane : planes) {
        Bytes chunk = EncodeChunk(plane.data(), plane.size());
        ASSERT_EQ(Decode(chunk, plane.size()), plane);
        packed += chunk.size();
        zlib += ZlibLevel9Size(plane);
    }
    EXPECT_LE(packed, zlib);
}

struct WriterCase {
    std::string name;
    Bytes data;
    std::vector<Command> commands;
    Bytes packed;
};

// Streams whose every byte is known: literals and short matches, single-byte copies
// including the zero byte, and a gamma match followed by a reuse of its offset.
std::vector<WriterCase> WriterCases()
{
    return {
        {"ShortMatches",
         {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42},
         {{CommandKind::Literal, 1, 0}, {CommandKind::Short, 3, 2}, {CommandKind::Short, 3, 2}},
         {0x41, 0x6D, 0x42, 0x05, 0x05, 0x80, 0x00}},
        {"SingleCopies",
         {0x41, 0x41, 0x00},
         {{CommandKind::Single, 1, 1}, {CommandKind::Single, 1, 0}},
         {0x41, 0xE3, 0xC3, 0x00, 0x00}},
        {"MatchThenRepeat",
         {0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43},
         {{CommandKind::Literal, 1, 0}, {CommandKind::Literal, 1, 0}, {CommandKind::Match, 9, 3},
          {CommandKind::Repeat, 3, 3}},
         {0x41, 0x2B, 0x42, 0x43, 0x03, 0xA2, 0xC0, 0x00}},
    };
}

void PrintTo(const WriterCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ChunkWriterBytes : public testing::TestWithParam<WriterCase> {};

TEST_P(ChunkWriterBytes, PlacesTagsWhereTheDecoderFetchesThem)
{
    const WriterCase& c = GetParam();
    Bytes packed = WriteChunk(c.data.data(), c.data.size(), c.commands);
    EXPECT_EQ(packed, c.packed);
    EXPECT_EQ(Decode(packed, c.data.size()), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkWriterBytes, testing::ValuesIn(WriterCases()),
                         CaseName<WriterCase>);

TEST(ChunkWriter, MatchLengthsFollowTheDistanceBands)
{
    // For each distance, the shortest gamma match it allows and one longer.
    for (uint32_t distance : {1u, 127u, 128u, 1279u, 1280u, 5000u}) {
        for (uint32_t extra : {0u, 5u}) {
            uint32_t length = MatchMinLength(distance) + extra;
            Bytes data = RandomBytes(distance, distance);
            for (uint32_t i = 0; i < length; ++i)
                data.push_back(data[data.size() - distance]);
            std::vector<Command> commands(distance - 1, Command{CommandKind::Literal, 1, 0});
            commands.push_back({CommandKind::Match, length, distance});
            EXPECT_EQ(Decode(WriteChunk(data.data(), data.size(), commands), data.size()), data)
                << "distance " << distance << " length " << length;
        }
    }
}

TEST(ChunkWriter, CostsMatchTheBitsWritten)
{
    EXPECT_EQ(GammaBits(2), 2u);
    EXPECT_EQ(GammaBits(3), 2u);
    EXPECT_EQ(GammaBits(7), 4u);
    EXPECT_EQ(GammaBits(8), 6u);
    EXPECT_EQ(MatchBits(3, 9), 2u + 2 + 8 + 4);
    EXPECT_EQ(MatchBits(1280, 3), 2u + 6 + 8 + 2);
    EXPECT_EQ(RepeatBits(3), 6u);
}

} // namespace
