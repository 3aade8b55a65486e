// Tests of DepackChunk: the format's reference streams, the length bands, last-offset
// reuse and overlapping copies, and malformed streams that must fail inside bounds.
#include "assets.h"
#include "chunk_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Byte streams, written out by hand or built through ChunkWriter, become named cases, and the
// parameterised tests run each case through DepackExact. Builders such as BandCase write a command
// to the stream and append the bytes it should yield to an expected buffer, so the two must
// advance together. Well-formed cases must decode exactly and fail when the input is cut;
// malformed ones must return 0.
struct DepackCase {
    std::string name;
    Bytes packed;
    Bytes expected;
};

void PrintTo(const DepackCase& c, std::ostream* os)
{
    *os << c.name;
}

// Decodes from heap copies of exactly the given sizes, so that any access outside
// them is caught by the address sanitizer.
uint32_t DepackExact(const Bytes& packed, size_t capacity, Bytes* decoded)
{
    std::unique_ptr<uint8_t[]> in(new uint8_t[packed.size()]);
    std::copy(packed.begin(), packed.end(), in.get());
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    uint32_t written = DepackChunk(in.get(), packed.size(), out.get(), capacity);
    // The clamp keeps a returned count above capacity from making this read run past the buffer;
    // the caller still sees that count.
    if (decoded)
        decoded->assign(out.get(), out.get() + (written <= capacity ? written : 0));
    return written;
}

// Literals numbered so that no two bytes nearby are equal.
void PutCountingLiterals(ChunkWriter& w, Bytes& expected, int count)
{
    for (int i = 0; i < count; ++i) {
        // As 7 * 256 is a multiple of 256, i * 7 alone would repeat after 256 bytes; i / 256
        // shifts each block, so index 0 gives 0 and index 256 gives 1.
        uint8_t value = static_cast<uint8_t>(i * 7 + i / 256);
        if (expected.empty())
            PutFirstLiteral(w, value);
        else
            PutLiteral(w, value);
        expected.push_back(value);
    }
}

void AppendCopy(Bytes& expected, size_t distance, size_t length)
{
    // The size is read anew on each pass, so a distance shorter than the length re-reads bytes
    // just appended: distance 1 and length 3 repeat the last byte three times. The distance must
    // lie between 1 and the current size.
    for (size_t i = 0; i < length; ++i)
        expected.push_back(expected[expected.size() - distance]);
}

// A gamma match at the given offset with coded length 5 after 1400 literals: the
// band rule decides how many bytes it copies.
DepackCase BandCase(uint32_t offset, size_t copied)
{
    ChunkWriter w;
    Bytes expected;
    PutCountingLiterals(w, expected, 1400);
    PutOffsetMatch(w, offset, 5);
    AppendCopy(expected, offset, copied);
    PutEnd(w);
    return {"Offset" + std::to_string(offset), w.bytes, expected};
}

DepackCase LastOffsetAfterSingleByteCase()
{
    ChunkWriter w;
    PutFirstLiteral(w, 0x10);
    PutLiteral(w, 0x20);
    PutLiteral(w, 0x30);
    PutLiteral(w, 0x40);
    // Coded length 2 at offset 3 copies four bytes, 20 30 40 20. The single-byte copy then adds 20
    // from distance 1, and the last-offset match must still use 3, giving 40 20; distance 1 would
    // give 20 20.
    PutOffsetMatch(w, 3, 2);
    PutSingleByte(w, 1);
    PutLastOffsetMatch(w, 2);
    PutEnd(w);
    return {"LastOffsetSkipsSingleByteDistance", w.bytes,
            {0x10, 0x20, 0x30, 0x40, 0x20, 0x30, 0x40, 0x20, 0x20, 0x40, 0x20}};
}

DepackCase LongOverlapCase()
{
    ChunkWriter w;
    Bytes expected;
    PutCountingLiterals(w, expected, 9);
    // Coded 30 becomes 32 at this short offset: the nine bytes three times over and then their
    // first five.
    PutOffsetMatch(w, 9, 30);
    AppendCopy(expected, 9, 32);
    PutShortMatch(w, 1, 3);
    AppendCopy(expected, 1, 3);
    PutEnd(w);
    return {"OverlappingCopiesRepeatThePattern", w.bytes, expected};
}

// Runs of every short period and of wider distances, each followed by enough literals
// that the copies have room to spare even when the output is exactly full.
DepackCase PeriodRunsCase()
{
    ChunkWriter w;
    Bytes expected;
    PutCountingLiterals(w, expected, 40);
    // The 40 opening literals cover the widest distance, 33. These distances are all below 128, so
    // each copy is two bytes longer than coded, from 4 up to 63.
    for (uint32_t distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 33u}) {
        for (uint32_t coded : {2u, 7u, 14u, 15u, 16u, 61u}) {
            PutOffsetMatch(w, distance, coded);
            AppendCopy(expected, distance, coded + 2);
            for (int i = 0; i < 20; ++i) {
                uint8_t value = static_cast<uint8_t>(expected.size() * 13);
                PutLiteral(w, value);
                expected.push_back(value);
            }
        }
    }
    PutEnd(w);
    return {"PeriodRunsOfEveryWidth", w.bytes, expected};
}

DepackCase FarCopyCase()
{
    ChunkWriter w;
    Bytes expected;
    PutCountingLiterals(w, expected, 300);
    PutOffsetMatch(w, 200, 50);
    AppendCopy(expected, 200, 50);
    // 127 is the largest distance that fits beside the length bit, as 127 << 1 is 254. The short
    // match also replaces the last offset, so the next match copies from 127 and not from 200.
    PutShortMatch(w, 127, 2);
    AppendCopy(expected, 127, 2);
    PutLastOffsetMatch(w, 4);
    AppendCopy(expected, 127, 4);
    PutEnd(w, 0x01);
    return {"DisjointCopiesAndShortMatch", w.bytes, expected};
}

std::vector<DepackCase> WellFormedCases()
{
    // In TwoShortMatches the tag 0x6D is 0 110 110 1: literal 0x42, then two short matches whose
    // byte 0x05 means distance 2 and length 3. The leftover 1 joins the next tag, 0x80, to form
    // 110, and the byte 0x00 ends the stream after 2 + 3 + 3 = 8 bytes.
    std::vector<DepackCase> cases = {
        {"TwoShortMatches", {0x41, 0x6D, 0x42, 0x05, 0x05, 0x80, 0x00},
         {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}},
        {"SingleByteCopies", {0x41, 0xE3, 0xC3, 0x00, 0x00}, {0x41, 0x41, 0x00}},
        {"EndMarkerOne", {0x41, 0xE3, 0xC3, 0x00, 0x01}, {0x41, 0x41, 0x00}},
        {"GammaMatchThenLastOffset", {0x41, 0x2B, 0x42, 0x43, 0x03, 0xA2, 0xC0, 0x00},
         {0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42,
          0x43}},
        {"FirstLiteralOnly", {0x7F, 0xC0, 0x00}, {0x7F}},
    };
    // The offsets straddle the band edges: coded 5 copies 7 bytes at 127, 5 from 128 to 1279, and
    // 6 from 1280.
    cases.push_back(BandCase(127, 7));
    cases.push_back(BandCase(128, 5));
    cases.push_back(BandCase(1279, 5));
    cases.push_back(BandCase(1280, 6));
    cases.push_back(BandCase(1399, 6));
    cases.push_back(LastOffsetAfterSingleByteCase());
    cases.push_back(LongOverlapCase());
    cases.push_back(PeriodRunsCase());
    cases.push_back(FarCopyCase());
    return cases;
}

class DepackWellFormed : public testing::TestWithParam<DepackCase> {};

TEST_P(DepackWellFormed, DecodesExactly)
{
    const DepackCase& c = GetParam();
    Bytes decoded;
    EXPECT_EQ(DepackExact(c.packed, c.expected.size(), &decoded), c.expected.size());
    EXPECT_EQ(decoded, c.expected);
}

TEST_P(DepackWellFormed, RoomToSpareChangesNothing)
{
    const DepackCase& c = GetParam();
    Bytes decoded;
    EXPECT_EQ(DepackExact(c.packed, c.expected.size() + 100, &decoded), c.expected.size());
    EXPECT_EQ(decoded, c.expected);
}

// The end marker is always the last byte, so no shorter stream can end.
TEST_P(DepackWellFormed, EveryTruncationFails)
{
    const DepackCase& c = GetParam();
    for (size_t length = 0; length < c.packed.size(); ++length) {
        Bytes prefix(c.packed.begin(), c.packed.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_EQ(DepackExact(prefix, c.expected.size(), nullptr), 0u) << "length " << length;
    }
}

TEST_P(DepackWellFormed, OneByteTooLittleRoomFails)
{
    const DepackCase& c = GetParam();
    // A one-byte output would leave capacity 0, which NoRoomAtAll covers.
    if (c.expected.size() > 1) {
        EXPECT_EQ(DepackExact(c.packed, c.expected.size() - 1, nullptr), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DepackWellFormed, testing::ValuesIn(WellFormedCases()),
                         [](const testing::TestParamInfo<DepackCase>& param) {
                             return param.param.name;
                         });

struct MalformedCase {
    std::string name;
    Bytes packed;
    size_t capacity;
};

// Lambdas without captures convert to this function pointer. The command lists end with PutEnd, so
// a decoder that let the bad command through would reach a regular end and return a non-zero
// count.
Bytes Commands(void (*build)(ChunkWriter&))
{
    ChunkWriter w;
    build(w);
    return w.bytes;
}

// A gamma match whose code never stops continuing.
Bytes EndlessGamma()
{
    Bytes packed = {0x41, 0xBF};
    // 0xBF is 10 11 11 11: a gamma match, then pairs whose second bit says continue. The 0xFF fill
    // extends the code to 155 pairs, far more than 32 bits can hold, until the input ends.
    packed.resize(40, 0xFF);
    return packed;
}

std::vector<MalformedCase> MalformedCases()
{
    // AllZeros runs out at a tag byte: after the first literal, 4095 bytes are 455 groups of a tag
    // and eight literals, giving 3641 bytes of output. AllOnes asks for distance 15 with one byte
    // written.
    return {
        {"EmptyInput", {}, 16},
        {"NoRoomAtAll", {0x41, 0xC0, 0x00}, 0},
        {"EndsBeforeTagByte", {0x41}, 16},
        {"EndsBeforeLiteral", {0x41, 0x00}, 16},
        {"EndsBeforeEndMarkerByte", {0x41, 0xC0}, 16},
        {"LiteralPastCapacity", {0x41, 0x00, 0x42, 0x43, 0x44}, 2},
        {"ShortMatchBeforeStart", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutShortMatch(w, 2, 2);
             PutEnd(w);
         }), 16},
        {"SingleByteBeforeStart", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutSingleByte(w, 5);
             PutEnd(w);
         }), 16},
        {"GammaMatchBeforeStart", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutLiteral(w, 2);
             PutOffsetMatch(w, 600, 4);
             PutEnd(w);
         }), 4096},
        {"GammaMatchAtDistanceZero", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutOffsetMatch(w, 0, 4);
             PutEnd(w);
         }), 16},
        {"LastOffsetBeforeAnySet", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutLiteral(w, 2);
             PutSingleByte(w, 1);
             PutLastOffsetMatch(w, 2);
             PutEnd(w);
         }), 16},
        {"MatchPastCapacity", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutLiteral(w, 2);
             // At offset 1 the coded 100 becomes 102 bytes, which with the two literals exceeds
             // 64.
             PutOffsetMatch(w, 1, 100);
             PutEnd(w);
         }), 64},
        {"ZeroBytePastCapacity", Commands([](ChunkWriter& w) {
             PutFirstLiteral(w, 1);
             PutSingleByte(w, 0);
             PutEnd(w);
         }), 1},
        {"EndlessGamma", EndlessGamma(), 1 << 20},
        {"AllOnes", Bytes(4096, 0xFF), 1 << 16},
        {"AllZeros", Bytes(4096, 0x00), 1 << 16},
    };
}

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DepackMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(DepackMalformed, FailsWithinBounds)
{
    const MalformedCase& c = GetParam();
    EXPECT_EQ(DepackExact(c.packed, c.capacity, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, DepackMalformed, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& param) {
                             return param.param.name;
                         });

} // namespace
