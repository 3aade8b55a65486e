// Shortest-path parse: arrivals at each position for several last offsets, relaxed
// forwards by every command the stream has, with its exact bit cost.
#include "optimal_parse.h"

#include "match_finder.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t kNiceLength = 256; // a match this long is taken without weighing
constexpr uint32_t kDepthLimit = 64;  // tree nodes the match finder visits per position
// The match finder tells candidates apart this far, so that a far copy that runs much
// longer (the same rows of a picture) is not hidden behind a near one of nice length.
constexpr uint32_t kFinderLength = 1024;
constexpr int kSlots = 2;             // arrivals kept per position, each a last offset
constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();

struct Arrival {
    uint32_t cost;       // bits from the chunk's start
    uint32_t lastOffset; // 0 before any match or short match
    uint32_t from;       // position where the command that arrives here starts
    uint8_t fromSlot;
    CommandKind kind;
};

struct Parse {
    const uint8_t* data;
    size_t size;
    std::vector<Arrival> arrivals; // kSlots per position, cost kUnreached when empty
};

Arrival* SlotsAt(Parse& parse, size_t position)
{
    return &parse.arrivals[position * kSlots];
}

// Keeps the arrival if it is the cheapest for its last offset and among the cheapest
// kSlots offsets at that position.
void Offer(Parse& parse, size_t position, const Arrival& arrival)
{
    Arrival* slots = SlotsAt(parse, position);
    Arrival* worst = slots;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].cost == kUnreached || slots[i].lastOffset == arrival.lastOffset) {
            if (arrival.cost < slots[i].cost)
                slots[i] = arrival;
            return;
        }
        if (slots[i].cost > worst->cost)
            worst = &slots[i];
    }
    if (arrival.cost < worst->cost)
        *worst = arrival;
}

bool SingleCopyFits(const uint8_t* data, size_t position)
{
    if (data[position] == 0)
        return true;
    for (size_t distance = 1; distance <= kSingleMaxDistance && distance <= position; ++distance)
        if (data[position - distance] == data[position])
            return true;
    return false;
}

uint32_t SingleDistance(const uint8_t* data, size_t position)
{
    if (data[position] == 0)
        return 0;
    uint32_t distance = 1;
    while (data[position - distance] != data[position])
        ++distance;
    return distance;
}

int CheapestSlot(Parse& parse, size_t position)
{
    Arrival* slots = SlotsAt(parse, position);
    int best = 0;
    for (int s = 1; s < kSlots && slots[s].cost != kUnreached; ++s)
        if (slots[s].cost < slots[best].cost)
            best = s;
    return best;
}

// Literals, single-byte copies and reuses of the last offset, from every arrival here.
// Returns the longest reuse from the cheapest arrival.
uint32_t RelaxKeepingOffset(Parse& parse, size_t position)
{
    Arrival* slots = SlotsAt(parse, position);
    bool single = SingleCopyFits(parse.data, position);
    uint32_t longest = 0;
    int cheapest = CheapestSlot(parse, position);
    for (int s = 0; s < kSlots && slots[s].cost != kUnreached; ++s) {
        Arrival from = slots[s];
        uint32_t position32 = static_cast<uint32_t>(position);
        uint8_t slot = static_cast<uint8_t>(s);
        Offer(parse, position + 1, {from.cost + kLiteralBits, from.lastOffset, position32, slot, CommandKind::Literal});
        if (single)
            Offer(parse, position + 1, {from.cost + kSingleBits, from.lastOffset, position32, slot, CommandKind::Single});
        if (from.lastOffset == 0 || from.lastOffset > position)
            continue;
        uint32_t length = CommonLength(parse.data + position - from.lastOffset, parse.data + position, 0,
                                       static_cast<uint32_t>(parse.size - position));
        if (s == cheapest)
            longest = std::max(longest, length);
        uint32_t weighed = std::min(length, kNiceLength);
        for (uint32_t l = 2; l <= weighed; ++l)
            Offer(parse, position + l, {from.cost + RepeatBits(l), from.lastOffset, position32, slot, CommandKind::Repeat});
        if (length > weighed)
            Offer(parse, position + length, {from.cost + RepeatBits(length), from.lastOffset, position32, slot, CommandKind::Repeat});
    }
    return longest;
}

// Short matches and gamma matches with a new offset, from the cheapest arrival here:
// each length at the nearest distance that reaches it.
void RelaxNewOffsets(Parse& parse, size_t position, const std::vector<Match>& matches)
{
    int slot = CheapestSlot(parse, position);
    uint32_t base = SlotsAt(parse, position)[slot].cost;
    uint32_t position32 = static_cast<uint32_t>(position);
    uint8_t slot8 = static_cast<uint8_t>(slot);
    uint32_t length = 2;
    for (const Match& match : matches) {
        if (match.distance <= kShortMaxDistance)
            for (uint32_t l = std::max(length, 2u); l <= std::min(match.length, 3u); ++l)
                Offer(parse, position + l, {base + kShortBits, match.distance, position32, slot8, CommandKind::Short});
        uint32_t weighed = std::min(match.length, kNiceLength);
        for (uint32_t l = std::max(length, MatchMinLength(match.distance)); l <= weighed; ++l)
            Offer(parse, position + l, {base + MatchBits(match.distance, l), match.distance, position32, slot8, CommandKind::Match});
        if (match.length > weighed)
            Offer(parse, position + match.length, {base + MatchBits(match.distance, match.length), match.distance, position32, slot8, CommandKind::Match});
        length = match.length + 1;
    }
}

// A copy long enough to be taken without weighing the positions inside it.
struct LongCopy {
    size_t from;
    size_t end;
    Arrival start; // the cheapest arrival at from, which the copy extends
    uint8_t slot;
    CommandKind kind; // Repeat or Match
    uint32_t distance;
};

LongCopy TakeLongCopy(Parse& parse, size_t position, uint32_t repeatLength, const std::vector<Match>& matches)
{
    int slot = CheapestSlot(parse, position);
    const Arrival& start = SlotsAt(parse, position)[slot];
    LongCopy copy{position, position + repeatLength, start, static_cast<uint8_t>(slot), CommandKind::Repeat,
                  start.lastOffset};
    if (!matches.empty() && matches.back().length > repeatLength) {
        copy.end = position + matches.back().length;
        copy.kind = CommandKind::Match;
        copy.distance = matches.back().distance;
    }
    return copy;
}

// Inside a long copy, a match that runs past its end is worth a stop: the copy is cut
// here, so that the match can be weighed from this position. False when it is not.
bool CutLongCopy(Parse& parse, const LongCopy& copy, size_t position, const std::vector<Match>& matches)
{
    if (matches.empty() || position + matches.back().length <= copy.end)
        return false;
    uint32_t length = static_cast<uint32_t>(position - copy.from);
    bool repeat = copy.kind == CommandKind::Repeat;
    if (length < (repeat ? 2 : MatchMinLength(copy.distance)))
        return false;
    uint32_t bits = repeat ? RepeatBits(length) : MatchBits(copy.distance, length);
    Offer(parse, position, {copy.start.cost + bits, copy.distance, static_cast<uint32_t>(copy.from), copy.slot,
                            copy.kind});
    return true;
}

void ExtendLongest(Parse& parse, size_t position, std::vector<Match>& matches)
{
    Match& longest = matches.back();
    longest.length = CommonLength(parse.data + position - longest.distance, parse.data + position, longest.length,
                                  static_cast<uint32_t>(parse.size - position));
}

void RunParse(Parse& parse)
{
    MatchFinder finder;
    InitMatchFinder(finder, parse.data, parse.size, kFinderLength, kDepthLimit);
    AddPosition(finder, 0);
    std::vector<Match> matches;
    LongCopy copy{0, 0, {}, 0, CommandKind::Repeat, 0};
    for (size_t position = 1; position < parse.size; ++position) {
        // Inside a long copy only a match found within the finder's reach of its end
        // is weighed against it, so that the search stays linear in long runs.
        bool inside = position < copy.end;
        FindMatches(finder, position, matches, inside ? kFinderLength : kUnlimited);
        if (inside && !CutLongCopy(parse, copy, position, matches))
            continue;
        if (inside)
            ExtendLongest(parse, position, matches);
        uint32_t repeatLength = RelaxKeepingOffset(parse, position);
        RelaxNewOffsets(parse, position, matches);
        uint32_t longest = std::max(repeatLength, matches.empty() ? 0u : matches.back().length);
        if (longest >= kNiceLength)
            copy = TakeLongCopy(parse, position, repeatLength, matches);
    }
}

std::vector<Command> TraceBack(Parse& parse)
{
    std::vector<Command> commands;
    size_t position = parse.size;
    int slot = CheapestSlot(parse, position);
    while (position > 1) {
        const Arrival& arrival = SlotsAt(parse, position)[slot];
        uint32_t length = static_cast<uint32_t>(position - arrival.from);
        uint32_t distance = arrival.kind == CommandKind::Single ? SingleDistance(parse.data, arrival.from)
                                                                : arrival.lastOffset;
        commands.push_back({arrival.kind, length, distance});
        position = arrival.from;
        slot = arrival.fromSlot;
    }
    std::reverse(commands.begin(), commands.end());
    return commands;
}

} // namespace

std::vector<Command> ParseOptimal(const uint8_t* data, size_t size)
{
    if (size < 2)
        return {};
    Parse parse{data, size, {}};
    parse.arrivals.assign((size + 1) * kSlots, Arrival{kUnreached, 0, 0, 0, CommandKind::Literal});
    SlotsAt(parse, 1)[0] = Arrival{8, 0, 0, 0, CommandKind::Literal};
    RunParse(parse);
    return TraceBack(parse);
}
