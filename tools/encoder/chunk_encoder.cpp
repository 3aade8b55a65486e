// Chooses the commands of a chunk and writes them.
#include "chunk_encoder.h"

#include "chunk_writer.h"
#include "match_finder.h"

namespace {

constexpr uint32_t kNiceLength = 128;
constexpr uint32_t kDepthLimit = 48;

uint32_t RepeatLength(const uint8_t* data, size_t size, size_t position, uint32_t distance)
{
    if (distance == 0 || distance > position)
        return 0;
    uint32_t length = 0;
    while (position + length < size && data[position + length] == data[position + length - distance])
        ++length;
    return length;
}

int SingleDistance(const uint8_t* data, size_t position)
{
    if (data[position] == 0)
        return 0;
    for (size_t distance = 1; distance <= kSingleMaxDistance && distance <= position; ++distance)
        if (data[position - distance] == data[position])
            return static_cast<int>(distance);
    return -1;
}

// Bits saved against literals by a command, for picking the best one greedily.
int64_t Saving(const Command& command, uint32_t bits)
{
    return static_cast<int64_t>(command.length) * kLiteralBits - bits;
}

Command BestCommandAt(const uint8_t* data, size_t size, size_t position, uint32_t lastOffset,
                      const std::vector<Match>& matches)
{
    Command best{CommandKind::Literal, 1, 0};
    int64_t bestSaving = 0;
    auto consider = [&](Command command, uint32_t bits) {
        if (Saving(command, bits) > bestSaving) {
            best = command;
            bestSaving = Saving(command, bits);
        }
    };
    int single = SingleDistance(data, position);
    if (single >= 0)
        consider({CommandKind::Single, 1, static_cast<uint32_t>(single)}, kSingleBits);
    uint32_t repeat = RepeatLength(data, size, position, lastOffset);
    if (repeat >= 2)
        consider({CommandKind::Repeat, repeat, lastOffset}, RepeatBits(repeat));
    for (const Match& match : matches) {
        if (match.distance <= kShortMaxDistance)
            consider({CommandKind::Short, std::min(match.length, 3u), match.distance}, kShortBits);
        if (match.length >= MatchMinLength(match.distance))
            consider({CommandKind::Match, match.length, match.distance},
                     MatchBits(match.distance, match.length));
    }
    return best;
}

std::vector<Command> ParseGreedy(const uint8_t* data, size_t size)
{
    MatchFinder finder;
    InitMatchFinder(finder, data, size, kNiceLength, kDepthLimit);
    AddPosition(finder, 0);
    std::vector<Command> commands;
    std::vector<Match> matches;
    uint32_t lastOffset = 0;
    size_t position = 1;
    while (position < size) {
        FindMatches(finder, position, matches);
        Command command = BestCommandAt(data, size, position, lastOffset, matches);
        if (command.kind == CommandKind::Match || command.kind == CommandKind::Short)
            lastOffset = command.distance;
        commands.push_back(command);
        for (size_t next = position + 1; next < position + command.length; ++next)
            AddPosition(finder, next);
        position += command.length;
    }
    return commands;
}

} // namespace

std::vector<uint8_t> EncodeChunk(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    return WriteChunk(data, size, ParseGreedy(data, size));
}
