// Binary-tree match finder: each two-byte prefix roots a tree of the earlier positions
// that start with it, newest at the top, ordered by the bytes that follow.
#include "match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint32_t PrefixOf(const uint8_t* bytes)
{
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8);
}

// Inserts position as the new root of its tree, splitting the old tree around it, and
// reports each candidate that is longer than all before it when matches is not null.
void InsertAndSearch(MatchFinder& finder, size_t position, std::vector<Match>* matches)
{
    const uint8_t* current = finder.data + position;
    uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(finder.niceLength, finder.size - position));
    int32_t& head = finder.heads[PrefixOf(current)];
    int32_t candidate = head;
    head = static_cast<int32_t>(position);
    int32_t* lesserSlot = &finder.lesser[position];
    int32_t* greaterSlot = &finder.greater[position];
    uint32_t lesserLength = 0;
    uint32_t greaterLength = 0;
    uint32_t bestLength = 1;
    for (uint32_t depth = finder.depthLimit; candidate >= 0 && depth > 0; --depth) {
        const uint8_t* earlier = finder.data + candidate;
        uint32_t length = std::min(lesserLength, greaterLength);
        length = CommonLength(earlier, current, length, maxLength);
        if (length > bestLength) {
            bestLength = length;
            if (matches)
                matches->push_back({length, static_cast<uint32_t>(position - candidate)});
        }
        if (length == maxLength) {
            // Equal as far as compared: the new position takes the candidate's place.
            *lesserSlot = finder.lesser[candidate];
            *greaterSlot = finder.greater[candidate];
            return;
        }
        if (earlier[length] < current[length]) {
            *lesserSlot = candidate;
            lesserSlot = &finder.greater[candidate];
            candidate = *lesserSlot;
            lesserLength = length;
        } else {
            *greaterSlot = candidate;
            greaterSlot = &finder.lesser[candidate];
            candidate = *greaterSlot;
            greaterLength = length;
        }
    }
    *lesserSlot = -1;
    *greaterSlot = -1;
}

} // namespace

void InitMatchFinder(MatchFinder& finder, const uint8_t* data, size_t size, uint32_t niceLength,
                     uint32_t depthLimit)
{
    finder.data = data;
    finder.size = size;
    finder.niceLength = niceLength;
    finder.depthLimit = depthLimit;
    finder.heads.assign(1 << 16, -1);
    finder.lesser.assign(size, -1);
    finder.greater.assign(size, -1);
}

size_t FindMatches(MatchFinder& finder, size_t position, std::vector<Match>& matches,
                   uint32_t extendLimit)
{
    matches.clear();
    if (finder.size - position < 2)
        return 0;
    InsertAndSearch(finder, position, &matches);
    if (!matches.empty() && matches.back().length == finder.niceLength) {
        Match& longest = matches.back();
        longest.length = CommonLength(finder.data + position - longest.distance,
                                      finder.data + position, longest.length,
                                      static_cast<uint32_t>(std::min<size_t>(extendLimit, finder.size - position)));
    }
    return matches.size();
}

uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t length, uint32_t limit)
{
    // Eight bytes at a time; the first differing byte is the lowest set byte of the xor.
    static_assert(std::endian::native == std::endian::little);
    while (length + 8 <= limit) {
        uint64_t wordA, wordB;
        std::memcpy(&wordA, a + length, 8);
        std::memcpy(&wordB, b + length, 8);
        if (wordA != wordB)
            return length + static_cast<uint32_t>(std::countr_zero(wordA ^ wordB) / 8);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

void AddPosition(MatchFinder& finder, size_t position)
{
    if (finder.size - position >= 2)
        InsertAndSearch(finder, position, nullptr);
}
