// Finds earlier occurrences of the bytes at each position, over the whole window, with
// a binary tree of suffixes for each two-byte prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Match {
    uint32_t length;
    uint32_t distance;
};

struct MatchFinder {
    const uint8_t* data;
    size_t size;
    uint32_t niceLength;         // longest length compared inside the tree
    uint32_t depthLimit;         // tree nodes visited per position at most
    std::vector<int32_t> heads;  // newest position for each two-byte prefix, or -1
    std::vector<int32_t> lesser; // per position: subtree of smaller suffixes
    std::vector<int32_t> greater; // per position: subtree of greater suffixes
};

void InitMatchFinder(MatchFinder& finder, const uint8_t* data, size_t size, uint32_t niceLength,
                     uint32_t depthLimit);
// Prepares an empty finder over data[0..size).
size_t FindMatches(MatchFinder& finder, size_t position, std::vector<Match>& matches,
                   uint32_t extendLimit);
// Adds position to the finder and fills matches with earlier occurrences of length 2 or
// more, longer ones farther away; a length that reaches niceLength is extended as far
// as the data allows, but not past extendLimit. Positions must be added in increasing
// order, none skipped.
void AddPosition(MatchFinder& finder, size_t position);
// Adds position to the finder without reporting matches.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t length, uint32_t limit);
// Extends length (a and b already agree that far) while a and b agree, up to limit.
