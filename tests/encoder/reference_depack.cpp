// Bounded decoder of the packed chunk stream, written for the encoder's round trips.
#include "reference_depack.h"

namespace {

// Decodes a bit-tagged stream of literals and back-references into a byte vector. ReferenceDepack
// takes the first byte as it is, then runs Step once per token until one sets done or fails. Tag
// bits and whole bytes come from the same position in the same Reader, so the order of the reads
// is part of the format. A read past the end gives 0 and sets failed, which stays set, so a caller
// may read several values before testing it.
struct Reader {
    const std::vector<uint8_t>& packed;
    size_t position = 0;
    uint32_t tag = 0;
    int bitsLeft = 0;
    bool failed = false;
};

uint32_t ReadByte(Reader& reader)
{
    if (reader.position >= reader.packed.size()) {
        reader.failed = true;
        return 0;
    }
    return reader.packed[reader.position++];
}

uint32_t ReadBit(Reader& reader)
{
    if (reader.bitsLeft == 0) {
        reader.tag = ReadByte(reader);
        reader.bitsLeft = 8;
    }
    --reader.bitsLeft;
    return (reader.tag >> reader.bitsLeft) & 1;
}

// Each round reads a data bit, then a bit that says whether to go on, so the smallest result is 2.
// Bits 1, 1, 0, 0 give 3, then 6.
uint32_t ReadGamma(Reader& reader)
{
    uint32_t value = 1;
    do {
        value = value * 2 + ReadBit(reader);
        // Stops while the next doubling still fits 32 bits.
        if (value > (1u << 30))
            reader.failed = true;
    } while (!reader.failed && ReadBit(reader));
    return value;
}

bool Copy(std::vector<uint8_t>& out, uint32_t distance, uint32_t length)
{
    if (distance == 0 || distance > out.size())
        return false;
    // The size is taken afresh for each byte, so a distance below length repeats bytes just
    // written.
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(out[out.size() - distance]);
    return true;
}

bool Step(Reader& reader, std::vector<uint8_t>& out, uint32_t& lastOffset, bool& done)
{
    if (!ReadBit(reader)) {
        out.push_back(static_cast<uint8_t>(ReadByte(reader)));
        return !reader.failed;
    }
    if (!ReadBit(reader)) {
        uint32_t g = ReadGamma(reader);
        if (g == 2) {
            uint32_t length = ReadGamma(reader);
            return !reader.failed && lastOffset != 0 && Copy(out, lastOffset, length);
        }
        // g is at least 3 here, since 2 means reuse: g 5 and byte 16 give 528.
        uint32_t offset = (g - 3) * 256 + ReadByte(reader);
        lastOffset = offset;
        uint32_t length = ReadGamma(reader);
        length += offset >= 1280 ? 1 : (offset < 128 ? 2 : 0);
        return !reader.failed && Copy(out, offset, length);
    }
    if (!ReadBit(reader)) {
        uint32_t b = ReadByte(reader);
        // Offset 0 in the upper seven bits is the end marker.
        if (b >> 1 == 0) {
            done = true;
            return !reader.failed;
        }
        lastOffset = b >> 1;
        return !reader.failed && Copy(out, lastOffset, 2 + (b & 1));
    }
    uint32_t distance = 0;
    for (int i = 0; i < 4; ++i)
        distance = distance * 2 + ReadBit(reader);
    if (reader.failed)
        return false;
    if (distance == 0) {
        out.push_back(0);
        return true;
    }
    return Copy(out, distance, 1);
}

} // namespace

bool ReferenceDepack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out,
                     size_t& packedUsed)
{
    Reader reader{packed};
    out.clear();
    out.push_back(static_cast<uint8_t>(ReadByte(reader)));
    uint32_t lastOffset = 0;
    bool done = false;
    while (!reader.failed && !done)
        if (!Step(reader, out, lastOffset, done))
            return false;
    packedUsed = reader.position;
    return !reader.failed;
}
