// Near-optimal choice of the commands of a chunk, by their exact bit costs.
#pragma once

#include "chunk_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<Command> ParseOptimal(const uint8_t* data, size_t size);
// Commands covering data[1..size) (data[0] is the chunk's first literal) whose total
// bit cost is the least found: a shortest path over the positions, where each position
// keeps its cheapest arrivals for a few different last offsets, so that a later reuse
// of an offset is weighed against a cheaper path without it. Inside long runs and long
// copies only the few positions where a command could pay are weighed, so the time
// grows with the size of the input, not with the lengths of its runs. The same input
// always gives the same commands.
