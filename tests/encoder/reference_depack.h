// A bounded decoder of the packed chunk stream, used as the oracle of the round trips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

bool ReferenceDepack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out,
                     size_t& packedUsed);
// Decodes packed into out (replaced); false when the stream reads past its end, copies
// from before the output's start or reuses the last offset before one was set.
// packedUsed is the number of bytes read up to and including the end marker.
