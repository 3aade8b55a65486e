// Fuzz target: DepackChunk on any bytes with any output capacity stays inside both
// buffers, and a successful decode does not depend on spare room.
#include "assets.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the capacity, 1 to 65536; the rest is the chunk.
    const size_t capacity = (size_t{data[0]} << 8 | data[1]) + 1;
    const uint8_t* packed = data + 2;
    const size_t packedLength = size - 2;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    const uint32_t written = DepackChunk(packed, packedLength, out.get(), capacity);
    if (written > capacity)
        std::abort();
    if (written == 0)
        return 0;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[written]);
    if (DepackChunk(packed, packedLength, exact.get(), written) != written ||
        std::memcmp(exact.get(), out.get(), written) != 0)
        std::abort();
    return 0;
}
