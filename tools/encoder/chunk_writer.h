// Commands of the packed chunk stream, their exact bit costs, and the writer that
// turns a parse into chunk bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class CommandKind : uint8_t {
    Literal, // one byte as it stands
    Match,   // length bytes from a new distance, which becomes the last offset
    Repeat,  // length bytes from the last offset
    Short,   // 2 or 3 bytes from a distance 1..127, which becomes the last offset
    Single,  // one byte from a distance 1..15, or a zero byte for distance 0
};

struct Command {
    CommandKind kind;
    uint32_t length; // bytes written; 1 for Literal and Single
    uint32_t distance;
};

constexpr uint32_t kLiteralBits = 9;
constexpr uint32_t kShortBits = 11;
constexpr uint32_t kSingleBits = 7;
constexpr uint32_t kShortMaxDistance = 127;
constexpr uint32_t kSingleMaxDistance = 15;

inline uint32_t GammaBits(uint32_t value)
// Bits of the gamma code of value (2 or more).
{
    return 2 * (31 - static_cast<uint32_t>(std::countl_zero(value)));
}

inline uint32_t MatchLengthBonus(uint32_t distance)
// What the decoder adds to a gamma match's coded length at this distance.
{
    return distance < 128 ? 2 : (distance < 1280 ? 0 : 1);
}

inline uint32_t MatchMinLength(uint32_t distance)
// The shortest gamma match possible at this distance (coded length 2).
{
    return 2 + MatchLengthBonus(distance);
}

inline uint32_t MatchBits(uint32_t distance, uint32_t length)
// Bits of a gamma match with a new distance; length at least MatchMinLength(distance).
{
    return 2 + GammaBits((distance >> 8) + 3) + 8 + GammaBits(length - MatchLengthBonus(distance));
}

inline uint32_t RepeatBits(uint32_t length)
// Bits of a gamma match that reuses the last offset; length at least 2.
{
    return 4 + GammaBits(length);
}

std::vector<uint8_t> WriteChunk(const uint8_t* data, size_t size,
                                const std::vector<Command>& commands);
// The chunk bytes: data[0] as the first literal, then the commands, which must cover
// data[1..size) exactly, then the end marker.
