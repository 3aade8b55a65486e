// Chooses the commands of a chunk and writes them.
#include "chunk_encoder.h"

#include "chunk_writer.h"
#include "optimal_parse.h"


std::vector<uint8_t> EncodeChunk(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    return WriteChunk(data, size, ParseOptimal(data, size));
}
