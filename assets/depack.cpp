// The packed-chunk decoder: an LZ77 bit stream with on-demand tag bytes, checked
// against the bounds of its input and output.
#include "assets.h"

#include <cstring>

namespace {

// Gamma values above this cannot describe a length or offset of any real plane; a
// stream that codes one is malformed (and would overflow the arithmetic below).
constexpr uint32_t kGammaLimit = 1u << 30;

struct DepackState {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint8_t* out;
    uint8_t* outStart;
    uint8_t* outEnd;
    uint32_t tag;        // 8-bit tag register with a sentinel bit below the unused bits
    uint64_t lastOffset; // 0 until the first gamma or short match sets it
    bool failed;         // sticky: once set, every further read yields zero
};

inline uint32_t ReadByte(DepackState& s)
{
    if (s.in == s.inEnd) {
        s.failed = true;
        return 0;
    }
    return *s.in++;
}

// The bit shifted out at the top of the tag register; an empty register loads the
// next input byte, whose top bit is the result, and takes a new sentinel below it.
inline uint32_t ReadBit(DepackState& s)
{
    uint32_t bit = (s.tag >> 7) & 1;
    s.tag = (s.tag << 1) & 0xFF;
    if (s.tag == 0) {
        uint32_t next = ReadByte(s);
        bit = next >> 7;
        s.tag = ((next << 1) | 1) & 0xFF;
    }
    return bit;
}

// An integer of 2 or more: an implied leading 1, then pairs of data bit and
// continue bit.
inline uint32_t ReadGamma(DepackState& s)
{
    uint32_t value = 1;
    do {
        value = (value << 1) | ReadBit(s);
        if (value >= kGammaLimit) {
            s.failed = true;
            return 0;
        }
    } while (ReadBit(s));
    return value;
}

// Copies in steps of Step bytes, the last one possibly running past length; each step
// reads only bytes written before it, so the distance must be Step or more. A fixed-size
// memmove compiles to the same load and store as memcpy, and no compiler can mistake
// the steps for overlapping copies.
template <uint32_t Step>
inline void CopySteps(uint8_t* to, const uint8_t* from, uint32_t length)
{
    for (uint32_t done = 0; done < length; done += Step)
        std::memmove(to + done, from + done, Step);
}

// Copies length bytes from distance bytes back, as if byte by byte in increasing
// address order, so that a distance below the length repeats the bytes just written.
// Steps may write up to 15 bytes past the match while they stay inside the output;
// later commands overwrite them.
inline void CopyMatch(DepackState& s, uint64_t distance, uint32_t length)
{
    const uint64_t room = static_cast<uint64_t>(s.outEnd - s.out);
    if (distance == 0 || distance > static_cast<uint64_t>(s.out - s.outStart) || length > room) {
        s.failed = true;
        return;
    }
    uint8_t* to = s.out;
    const uint8_t* from = to - distance;
    s.out += length;
    if (room - length < 16) {
        for (uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
    } else if (distance >= 16) {
        CopySteps<16>(to, from, length);
    } else if (distance >= 8) {
        CopySteps<8>(to, from, length);
    } else {
        // A short period: lay down the smallest whole number of periods of 8 bytes or
        // more one by one; every later byte repeats the one that many bytes before it.
        const uint32_t period = static_cast<uint32_t>(distance) * ((7 + distance) / distance);
        const uint32_t head = period < length ? period : length;
        for (uint32_t i = 0; i < head; ++i)
            to[i] = from[i];
        if (length > period)
            CopySteps<8>(to + period, to, length - period);
    }
}

inline void WriteByte(DepackState& s, uint32_t value)
{
    if (s.out == s.outEnd) {
        s.failed = true;
        return;
    }
    *s.out++ = static_cast<uint8_t>(value);
}

// Control bits 1 0: with g = 2 the last offset again, otherwise a new offset whose
// length is adjusted by the three offset bands.
inline void DecodeGammaMatch(DepackState& s)
{
    uint32_t g = ReadGamma(s);
    if (g == 2) {
        uint32_t length = ReadGamma(s);
        if (!s.failed)
            CopyMatch(s, s.lastOffset, length);
        return;
    }
    uint64_t offset = (static_cast<uint64_t>(g - 3) << 8) + ReadByte(s);
    s.lastOffset = offset;
    uint32_t length = ReadGamma(s);
    if (offset >= 1280)
        length += 1;
    else if (offset < 128)
        length += 2;
    if (!s.failed)
        CopyMatch(s, offset, length);
}

// Control bits 1 1 1: one byte from 1 to 15 back, or a zero byte for distance 0.
inline void DecodeSingleByte(DepackState& s)
{
    uint32_t distance = 0;
    for (int i = 0; i < 4; ++i)
        distance = (distance << 1) | ReadBit(s);
    if (s.failed)
        return;
    if (distance == 0) {
        WriteByte(s, 0);
        return;
    }
    if (distance > static_cast<uint64_t>(s.out - s.outStart)) {
        s.failed = true;
        return;
    }
    WriteByte(s, s.out[-static_cast<ptrdiff_t>(distance)]);
}

// Control bits 1 1 0: a 2- or 3-byte match up to 127 back; returns false at the end
// marker (distance 0).
inline bool DecodeShortMatch(DepackState& s)
{
    uint32_t code = ReadByte(s);
    uint32_t distance = code >> 1;
    if (s.failed || distance == 0)
        return false;
    s.lastOffset = distance;
    CopyMatch(s, distance, 2 + (code & 1));
    return true;
}

} // namespace

uint32_t DepackChunk(const uint8_t* packed, size_t packedLength, uint8_t* out,
                     size_t outCapacity)
{
    if (packedLength == 0 || outCapacity == 0)
        return 0;
    DepackState s = {packed, packed + packedLength, out, out, out + outCapacity, 0x80, 0, false};
    *s.out++ = *s.in++;
    for (;;) {
        if (!ReadBit(s)) {
            WriteByte(s, ReadByte(s));
        } else if (!ReadBit(s)) {
            DecodeGammaMatch(s);
        } else if (ReadBit(s)) {
            DecodeSingleByte(s);
        } else if (!DecodeShortMatch(s)) {
            break;
        }
        if (s.failed)
            return 0;
    }
    return s.failed ? 0 : static_cast<uint32_t>(s.out - s.outStart);
}
