// Binary-tree match finder: each two-byte prefix roots a tree of the earlier positions
// that start with it, newest at the top, ordered by the bytes that follow.
#include "match_finder.h"

#include <algorithm>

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
    int32_t* lesserSlot = &finder.children[2 * position];
    int32_t* greaterSlot = lesserSlot + 1;
    uint32_t lesserLength = 0;
    uint32_t greaterLength = 0;
    uint32_t bestLength = 1;
    for (uint32_t depth = finder.depthLimit; candidate >= 0 && depth > 0; --depth) {
        const uint8_t* earlier = finder.data + candidate;
        uint32_t length = std::min(lesserLength, greaterLength);
        if (length < maxLength && earlier[length] == current[length])
            length = CommonLength(earlier, current, length + 1, maxLength);
        if (length > bestLength) {
            bestLength = length;
            if (matches)
                matches->push_back({length, static_cast<uint32_t>(position - candidate)});
        }
        if (length == maxLength) {
            // Equal as far as compared: the new position takes the candidate's place.
            *lesserSlot = finder.children[2 * candidate];
            *greaterSlot = finder.children[2 * candidate + 1];
            return;
        }
        if (earlier[length] < current[length]) {
            *lesserSlot = candidate;
            lesserSlot = &finder.children[2 * candidate + 1];
            candidate = *lesserSlot;
            lesserLength = length;
        } else {
            *greaterSlot = candidate;
            greaterSlot = &finder.children[2 * candidate];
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
    finder.children.assign(2 * size, -1);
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

void AddPosition(MatchFinder& finder, size_t position)
{
    if (finder.size - position >= 2)
        InsertAndSearch(finder, position, nullptr);
}
