// Fuzz target: encoding then decoding any input gives back exactly the input.
#include "assets.h"
#include "chunk_encoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> packed = EncodeChunk(data, size);
    if (size == 0) {
        if (!packed.empty())
            std::abort();
        return 0;
    }
    // Room for more than the input, so that a chunk decoding too long shows.
    std::vector<uint8_t> out(size + 16);
    uint32_t written = DepackChunk(packed.data(), packed.size(), out.data(), out.size());
    if (written != size || std::memcmp(out.data(), data, size) != 0)
        std::abort();
    return 0;
}
