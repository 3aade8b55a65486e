// Writes a parse as chunk bytes, placing each tag byte where the decoder fetches it.
#include "chunk_writer.h"

namespace {

// Tag bits and whole bytes share one buffer: the tag byte at tagIndex fills from its high bit down
// while whole bytes are appended behind it.
struct BitStream {
    std::vector<uint8_t> bytes;
    size_t tagIndex = 0;
    int bitsLeft = 0;
};

void PutBit(BitStream& stream, uint32_t bit)
{
    // The decoder fetches a tag byte when it needs its first bit, so it goes in here.
    if (stream.bitsLeft == 0) {
        // Kept as an index because a later push_back may move the buffer.
        stream.tagIndex = stream.bytes.size();
        stream.bytes.push_back(0);
        stream.bitsLeft = 8;
    }
    --stream.bitsLeft;
    if (bit)
        stream.bytes[stream.tagIndex] |= static_cast<uint8_t>(1u << stream.bitsLeft);
}

void PutBits(BitStream& stream, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        PutBit(stream, (value >> i) & 1);
}

// The leading one bit is implied, and a flag after each lower bit says whether another follows: 6
// (binary 110) becomes 1 1 0 0. Values below 2 would write nothing.
void PutGamma(BitStream& stream, uint32_t value)
{
    int top = 31 - std::countl_zero(value);
    for (int i = top - 1; i >= 0; --i) {
        PutBit(stream, (value >> i) & 1);
        PutBit(stream, i > 0);
    }
}

void PutByte(BitStream& stream, uint32_t value)
{
    stream.bytes.push_back(static_cast<uint8_t>(value));
}

void PutCommand(BitStream& stream, const Command& command, uint8_t literal)
{
    switch (command.kind) {
    case CommandKind::Literal:
        PutBit(stream, 0);
        PutByte(stream, literal);
        break;
    case CommandKind::Match:
        PutBits(stream, 0b10, 2);
        // Adding 3 keeps this code clear of 2, which marks a Repeat. Distance 1300 gives 5 + 3 = 8
        // here, then low byte 20.
        PutGamma(stream, (command.distance >> 8) + 3);
        PutByte(stream, command.distance & 0xFF);
        PutGamma(stream, command.length - MatchLengthBonus(command.distance));
        break;
    case CommandKind::Repeat:
        PutBits(stream, 0b10, 2);
        PutGamma(stream, 2);
        PutGamma(stream, command.length);
        break;
    case CommandKind::Short:
        PutBits(stream, 0b110, 3);
        // Distance 5 with length 3 packs to 11; distance 127 still fits the byte.
        PutByte(stream, (command.distance << 1) | (command.length - 2));
        break;
    case CommandKind::Single:
        PutBits(stream, 0b111, 3);
        PutBits(stream, command.distance, 4);
        break;
    }
}

} // namespace

std::vector<uint8_t> WriteChunk(const uint8_t* data, size_t size,
                                const std::vector<Command>& commands)
{
    BitStream stream;
    if (size == 0)
        return stream.bytes;
    // The first literal has no tag bit, so the first tag byte lands at index 1.
    PutByte(stream, data[0]);
    size_t position = 1;
    for (const Command& command : commands) {
        // data[position] is read for every command, so none may start at or past size.
        PutCommand(stream, command, data[position]);
        position += command.length;
    }
    // The end marker is a Short with distance 0, which no real Short uses.
    PutBits(stream, 0b110, 3);
    PutByte(stream, 0);
    return stream.bytes;
}
