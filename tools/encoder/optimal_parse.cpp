// Shortest-path parse over exact bit costs, several last offsets per position; long runs
// and long copies are followed without weighing every position inside them.
#include "optimal_parse.h"

#include "match_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

constexpr uint32_t kFinderLength = 256; // the match finder tells candidates apart this far
constexpr uint32_t kDepthLimit = 64;    // tree nodes the match finder visits per position
// Every length up to this one is weighed; above it only the longest length of each
// gamma band and the last few lengths of the copy, since a copy that stops inside a
// band costs as much as one that runs to the band's end.
constexpr uint32_t kAllLengths = 3;
constexpr uint32_t kLastLengths = 2;
// A copy at most this far back repeats a short period: a run of one byte or one pixel.
constexpr uint32_t kRunDistance = 4;
// Copies this long are taken without weighing the positions inside them (see
// WorthAStop): runs from this length, copies from farther back from the second one.
constexpr uint32_t kLongRun = 64;
constexpr uint32_t kLongFarCopy = 1024;
// Inside a long run, the positions this close to its end are still searched for a match
// that runs past it.
constexpr uint32_t kRunTail = 32;
constexpr int kSlots = 2; // arrivals kept per position, each a last offset
constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();

struct Arrival {
    uint32_t cost;       // bits from the chunk's start
    uint32_t lastOffset; // 0 before any match or short match
    uint32_t from;       // position where the command that arrives here starts
    uint8_t fromSlot;
    CommandKind kind;
};

// Where the bytes at one distance stop agreeing, as found at some position: every later
// position up to that end agrees with the same distance up to it.
struct RepeatSpan {
    uint32_t distance = 0;
    size_t start = 0;
    size_t end = 0;
};

constexpr size_t kRepeatSpans = 16;

// The longest copy from a position: a reuse of the last offset from some arrival, or
// the longest match from the cheapest one.
struct Copy {
    uint32_t length = 0;
    uint32_t distance = 0;
    int slot = 0;
    CommandKind kind = CommandKind::Repeat;
};

// A long copy weighed at its start, whose inside positions are passed over unless one
// is worth a stop.
struct LongCopy {
    size_t from = 0;
    size_t end = 0;
    Copy copy;
    uint32_t cutDistance = 0; // of the last match that ran past its end
};

struct Parse {
    const uint8_t* data;
    size_t size;
    std::vector<Arrival> arrivals; // kSlots per position, cost kUnreached when empty
    MatchFinder finder;
    std::vector<Match> matches;
    std::array<RepeatSpan, kRepeatSpans> spans;
    std::vector<uint8_t> copyEnds; // 1 where a long copy ends
};

Arrival* SlotsAt(Parse& parse, size_t position)
{
    return &parse.arrivals[position * kSlots];
}

// Keeps the arrival if it is the cheapest for its last offset and among the cheapest
// kSlots offsets at that position. Empty slots cost kUnreached and follow the filled
// ones, so the first empty slot is the one to fill.
void Offer(Parse& parse, size_t position, const Arrival& arrival)
{
    Arrival* slots = SlotsAt(parse, position);
    Arrival* target = slots;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].lastOffset == arrival.lastOffset) {
            target = &slots[i];
            break;
        }
        if (slots[i].cost > target->cost)
            target = &slots[i];
    }
    if (arrival.cost < target->cost)
        *target = arrival;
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

// The distance of a single-byte copy that writes data[position]: 0 for a zero byte,
// else the nearest earlier equal byte; kUnreached when none lies within reach.
uint32_t SingleDistance(const uint8_t* data, size_t position)
{
    if (data[position] == 0)
        return 0;
    for (size_t distance = 1; distance <= kSingleMaxDistance && distance <= position; ++distance)
        if (data[position - distance] == data[position])
            return static_cast<uint32_t>(distance);
    return kUnreached;
}

// How far the bytes at position agree with those distance before, remembered per
// distance so that each position of a long run costs a lookup, not a compare.
uint32_t RepeatLength(Parse& parse, size_t position, uint32_t distance)
{
    RepeatSpan& span = parse.spans[distance % kRepeatSpans];
    if (span.distance != distance || position < span.start || position > span.end) {
        uint32_t length = CommonLength(parse.data + position - distance, parse.data + position, 0,
                                       static_cast<uint32_t>(parse.size - position));
        span = {distance, position, position + length};
    }
    return static_cast<uint32_t>(span.end - position);
}

uint32_t ShortestCopy(CommandKind kind, uint32_t distance)
{
    return kind == CommandKind::Match ? MatchMinLength(distance) : 2;
}

// The bits of a copy command: fixed bits, plus the gamma code of the length less the
// bonus when the command has a length code.
struct CopyCost {
    uint32_t fixedBits;
    uint32_t bonus;
    bool lengthCode;
};

CopyCost CostOf(CommandKind kind, uint32_t distance)
{
    switch (kind) {
    case CommandKind::Match:
        return {MatchBits(distance, MatchMinLength(distance)) - GammaBits(2), MatchLengthBonus(distance), true};
    case CommandKind::Repeat:
        return {RepeatBits(2) - GammaBits(2), 0, true};
    default:
        return {kShortBits, 0, false};
    }
}

// Offers a copy from position on top of the arrival in slot, of each length from first
// to last that is worth weighing: every short one, the longest of each gamma band, and
// the last few.
void OfferCopies(Parse& parse, size_t position, int slot, CommandKind kind, uint32_t distance,
                 uint32_t first, uint32_t last)
{
    CopyCost cost = CostOf(kind, distance);
    Arrival arrival{0, distance, static_cast<uint32_t>(position), static_cast<uint8_t>(slot), kind};
    uint32_t base = SlotsAt(parse, position)[slot].cost + cost.fixedBits;
    auto offer = [&](uint32_t length) {
        arrival.cost = base + (cost.lengthCode ? GammaBits(length - cost.bonus) : 0);
        Offer(parse, position + length, arrival);
    };
    uint32_t length = first;
    for (; length <= last && length <= kAllLengths; ++length)
        offer(length);
    uint32_t tail = last + 1 - std::min(last + 1, kLastLengths);
    while (length < tail) {
        uint32_t bandEnd = cost.bonus + (std::bit_floor(length - cost.bonus) << 1) - 1;
        if (bandEnd >= tail)
            break;
        offer(bandEnd);
        length = bandEnd + 1;
    }
    for (length = std::max(length, tail); length <= last; ++length)
        offer(length);
}

// Literals and single-byte copies from every arrival here.
void RelaxSingleBytes(Parse& parse, size_t position)
{
    bool single = SingleDistance(parse.data, position) != kUnreached;
    Arrival* slots = SlotsAt(parse, position);
    for (int s = 0; s < kSlots && slots[s].cost != kUnreached; ++s) {
        Arrival arrival{slots[s].cost + kLiteralBits, slots[s].lastOffset, static_cast<uint32_t>(position),
                        static_cast<uint8_t>(s), CommandKind::Literal};
        Offer(parse, position + 1, arrival);
        if (single) {
            arrival.cost = slots[s].cost + kSingleBits;
            arrival.kind = CommandKind::Single;
            Offer(parse, position + 1, arrival);
        }
    }
}

// Reuses of the last offset from every arrival here that a literal or a single-byte
// copy brought: after a copy, a reuse of its offset only continues it, and the copy
// itself was offered as far as it reaches.
void RelaxRepeats(Parse& parse, size_t position)
{
    Arrival* slots = SlotsAt(parse, position);
    for (int s = 0; s < kSlots && slots[s].cost != kUnreached; ++s) {
        uint32_t distance = slots[s].lastOffset;
        bool afterCopy = slots[s].kind == CommandKind::Match || slots[s].kind == CommandKind::Repeat;
        if (distance == 0 || distance > position || afterCopy)
            continue;
        uint32_t length = RepeatLength(parse, position, distance);
        if (length >= 2)
            OfferCopies(parse, position, s, CommandKind::Repeat, distance, 2, length);
    }
}

// Short matches and gamma matches with a new offset, from the cheapest arrival here:
// each length at the nearest distance that reaches it.
void RelaxNewOffsets(Parse& parse, size_t position)
{
    int slot = CheapestSlot(parse, position);
    // At the cheapest arrival's own last offset a reuse does the same for fewer bits.
    uint32_t reused = SlotsAt(parse, position)[slot].lastOffset;
    uint32_t first = 2;
    for (const Match& match : parse.matches) {
        if (match.distance <= kShortMaxDistance && first <= 3)
            OfferCopies(parse, position, slot, CommandKind::Short, match.distance, first,
                        std::min(match.length, 3u));
        uint32_t shortest = std::max(first, MatchMinLength(match.distance));
        if (shortest <= match.length && match.distance != reused)
            OfferCopies(parse, position, slot, CommandKind::Match, match.distance, shortest, match.length);
        first = match.length + 1;
    }
}

Copy LongestCopy(Parse& parse, size_t position)
{
    Copy copy;
    if (!parse.matches.empty())
        copy = {parse.matches.back().length, parse.matches.back().distance, CheapestSlot(parse, position),
                CommandKind::Match};
    Arrival* slots = SlotsAt(parse, position);
    for (int s = 0; s < kSlots && slots[s].cost != kUnreached; ++s) {
        uint32_t distance = slots[s].lastOffset;
        if (distance == 0 || distance > position)
            continue;
        uint32_t length = RepeatLength(parse, position, distance);
        if (length > copy.length || (length == copy.length && copy.kind == CommandKind::Match))
            copy = {length, distance, s, CommandKind::Repeat};
    }
    return copy;
}

bool IsLong(const Copy& copy)
{
    return copy.length >= (copy.distance <= kRunDistance ? kLongRun : kLongFarCopy);
}

// Where a long run starts: inside a far copy, a copy from the run's own period is much
// cheaper than the far one.
bool RunStartsAt(Parse& parse, size_t position)
{
    for (uint32_t distance = 1; distance <= kRunDistance && distance < position; ++distance)
        if (parse.data[position - 1] != parse.data[position - 1 - distance] &&
            RepeatLength(parse, position, distance) >= kLongRun)
            return true;
    return false;
}

// Inside a long copy: adds position to the match finder and tells whether it is worth
// weighing. It is where another long copy ends, where a long run starts inside a far
// copy, or where a match starts that runs past the copy's end. Such a match is followed
// no farther than the finder compares, so only one that starts that close to the end
// can cut the copy, and only where it starts. Inside a run only its tail goes into the
// finder at all: the bytes before it are the same bytes again, nearer.
bool WorthAStop(Parse& parse, LongCopy& current, size_t position)
{
    bool far = current.copy.distance > kRunDistance;
    size_t toEnd = current.end - position;
    bool stop = parse.copyEnds[position] || (far && RunStartsAt(parse, position));
    if (!stop && toEnd > (far ? kFinderLength : kRunTail)) {
        if (far)
            AddPosition(parse.finder, position);
        return false;
    }
    uint32_t reach = static_cast<uint32_t>(std::min<size_t>(toEnd + 1, kFinderLength));
    FindMatches(parse.finder, position, parse.matches, reach);
    if (stop)
        return true;
    if (parse.matches.empty() || parse.matches.back().length <= toEnd)
        return false;
    // The rest of a match that cut the copy was weighed where it started.
    uint32_t distance = parse.matches.back().distance;
    if (distance == current.cutDistance)
        return false;
    current.cutDistance = distance;
    return true;
}

// At a stop inside a long copy: the copy, cut here, arrives here too, and the longest
// match, followed only as far as the stop needed, is followed to its end.
void StopInside(Parse& parse, const LongCopy& current, size_t position)
{
    const Copy& copy = current.copy;
    uint32_t length = static_cast<uint32_t>(position - current.from);
    if (length >= ShortestCopy(copy.kind, copy.distance))
        OfferCopies(parse, current.from, copy.slot, copy.kind, copy.distance, length, length);
    if (parse.matches.empty())
        return;
    Match& longest = parse.matches.back();
    longest.length = CommonLength(parse.data + position - longest.distance, parse.data + position,
                                  longest.length, static_cast<uint32_t>(parse.size - position));
}

// The longest copy from here with a short period, from an arrival that can reuse it or
// as a match from the cheapest one.
Copy LongestRun(Parse& parse, size_t position)
{
    Copy run;
    for (const Match& match : parse.matches)
        if (match.distance <= kRunDistance)
            run = {match.length, match.distance, CheapestSlot(parse, position), CommandKind::Match};
    Arrival* slots = SlotsAt(parse, position);
    for (int s = 0; s < kSlots && slots[s].cost != kUnreached; ++s) {
        uint32_t distance = slots[s].lastOffset;
        if (distance == 0 || distance > kRunDistance || distance > position)
            continue;
        uint32_t length = RepeatLength(parse, position, distance);
        if (length >= run.length)
            run = {length, distance, s, CommandKind::Repeat};
    }
    return run;
}

// After weighing: the long copy from here, if there is one, is followed, unless the one
// followed already reaches farther. A far copy not long enough to be followed gives way
// to a long run from here: the positions of the run are passed over, and the far copy's
// end, where the run's end would cut it, is still a stop.
void FollowLongCopy(Parse& parse, size_t position, LongCopy& current)
{
    Copy longest = LongestCopy(parse, position);
    if (longest.length >= kLongRun)
        parse.copyEnds[position + longest.length] = 1;
    if (!IsLong(longest))
        longest = LongestRun(parse, position);
    if (!IsLong(longest))
        return;
    size_t end = position + longest.length;
    parse.copyEnds[end] = 1;
    if (end > current.end)
        current = {position, end, longest};
}

void Weigh(Parse& parse, size_t position, LongCopy& current)
{
    RelaxSingleBytes(parse, position);
    RelaxRepeats(parse, position);
    RelaxNewOffsets(parse, position);
    FollowLongCopy(parse, position, current);
}

void RunParse(Parse& parse)
{
    InitMatchFinder(parse.finder, parse.data, parse.size, kFinderLength, kDepthLimit);
    AddPosition(parse.finder, 0);
    parse.copyEnds.assign(parse.size + 1, 0);
    LongCopy current;
    for (size_t position = 1; position < parse.size; ++position) {
        if (position >= current.end)
            FindMatches(parse.finder, position, parse.matches, kUnlimited);
        else if (WorthAStop(parse, current, position))
            StopInside(parse, current, position);
        else
            continue;
        // A cut too short for its command can leave a stop that nothing reaches.
        if (SlotsAt(parse, position)[0].cost != kUnreached)
            Weigh(parse, position, current);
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
    Parse parse{data, size, {}, {}, {}, {}, {}};
    parse.arrivals.assign((size + 1) * kSlots, Arrival{kUnreached, 0, 0, 0, CommandKind::Literal});
    SlotsAt(parse, 1)[0] = Arrival{8, 0, 0, 0, CommandKind::Literal};
    RunParse(parse);
    return TraceBack(parse);
}
