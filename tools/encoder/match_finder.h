// Finds earlier occurrences of the bytes at each position, over the whole window, with
// a binary tree of suffixes for each two-byte prefix.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Per position, side by side: the subtrees of smaller and of greater suffixes.
    std::vector<int32_t> children;
};

void InitMatchFinder(MatchFinder& finder, const uint8_t* data, size_t size, uint32_t niceLength,
                     uint32_t depthLimit);
// Prepares an empty finder over data[0..size).
size_t FindMatches(MatchFinder& finder, size_t position, std::vector<Match>& matches,
                   uint32_t extendLimit);
// Adds position to the finder and fills matches with earlier occurrences of length 2 or
// more among the positions added, longer ones farther away, each at the nearest
// distance the search met for its length; a length that reaches niceLength is extended
// as far as the data allows, but not past extendLimit. Positions must be added in
// increasing order; any may be left out, and then no match is found there.
void AddPosition(MatchFinder& finder, size_t position);
// Adds position to the finder without reporting matches.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t length, uint32_t limit)
// Extends length (a and b already agree that far) while a and b agree, up to limit.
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
