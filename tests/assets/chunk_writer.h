// Test helper: writes chunk streams command by command, placing each tag byte where
// the decoder will fetch it, so tests can state a stream by its commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ChunkWriter {
    std::vector<uint8_t> bytes;
    size_t tagPosition = 0;
    int tagBitsUsed = 8; // no tag byte open yet
};

inline void PutByte(ChunkWriter& w, uint8_t value)
{
    w.bytes.push_back(value);
}

inline void PutBit(ChunkWriter& w, int bit)
{
    if (w.tagBitsUsed == 8) {
        w.tagPosition = w.bytes.size();
        w.bytes.push_back(0);
        w.tagBitsUsed = 0;
    }
    if (bit)
        w.bytes[w.tagPosition] |= static_cast<uint8_t>(0x80 >> w.tagBitsUsed);
    ++w.tagBitsUsed;
}

inline void PutGamma(ChunkWriter& w, uint32_t value)
{
    int top = 31;
    while (!(value >> top))
        --top;
    for (int i = top - 1; i >= 0; --i) {
        PutBit(w, (value >> i) & 1);
        PutBit(w, i > 0);
    }
}

inline void PutFirstLiteral(ChunkWriter& w, uint8_t value)
{
    PutByte(w, value);
}

inline void PutLiteral(ChunkWriter& w, uint8_t value)
{
    PutBit(w, 0);
    PutByte(w, value);
}

// A gamma match with a new offset; codedLength is the length before the band rule.
inline void PutOffsetMatch(ChunkWriter& w, uint32_t offset, uint32_t codedLength)
{
    PutBit(w, 1);
    PutBit(w, 0);
    PutGamma(w, (offset >> 8) + 3);
    PutByte(w, static_cast<uint8_t>(offset & 0xFF));
    PutGamma(w, codedLength);
}

inline void PutLastOffsetMatch(ChunkWriter& w, uint32_t length)
{
    PutBit(w, 1);
    PutBit(w, 0);
    PutGamma(w, 2);
    PutGamma(w, length);
}

inline void PutShortMatch(ChunkWriter& w, uint32_t distance, uint32_t length)
{
    PutBit(w, 1);
    PutBit(w, 1);
    PutBit(w, 0);
    PutByte(w, static_cast<uint8_t>((distance << 1) | (length - 2)));
}

inline void PutSingleByte(ChunkWriter& w, uint32_t distance)
{
    PutBit(w, 1);
    PutBit(w, 1);
    PutBit(w, 1);
    for (int i = 3; i >= 0; --i)
        PutBit(w, (distance >> i) & 1);
}

inline void PutEnd(ChunkWriter& w, uint8_t marker = 0x00)
{
    PutBit(w, 1);
    PutBit(w, 1);
    PutBit(w, 0);
    PutByte(w, marker);
}
