// Encoder for the packed chunk stream that the texture archive stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> EncodeChunk(const uint8_t* data, size_t size);
// A chunk, ending with its end marker, that DepackChunk expands to exactly the size
// bytes at data. The commands are chosen to make the chunk as short as possible.
// An empty input gives an empty vector: no chunk can stand for zero bytes, because
// every chunk starts with one literal byte.
