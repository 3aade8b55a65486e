// The default asset set that lets the show run out of the box: 57 pictures packed
// into "data" in the archive's fixed layout, the six meshes, and the music.
#pragma once

#include "assets.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kDefaultMusicFileName = "qnd.mp3";

struct PackedPicture {
    std::vector<uint8_t> colour; // packed colour chunk
    std::vector<uint8_t> alpha;  // packed alpha chunk; empty for the RGB texture
};

bool PackPlanes(const TextureTableEntry& entry, const std::vector<uint8_t>& colour,
                const std::vector<uint8_t>& alpha, PackedPicture* packed, std::string* error);
// Packs one texture's planes (alpha empty for the RGB kind) for its table entry; false,
// naming the slot, the plane and the bytes over, when a chunk is longer than its place
// in the archive, or when a chunk does not decode back to its plane.
bool DrawDefaultPlanes(int tableIndex, std::vector<uint8_t>* colour, std::vector<uint8_t>* alpha,
                       std::string* error);
// Draws texture tableIndex and gives its planes as the archive stores them, before
// packing (alpha empty for the RGB texture); false with a message when a font cannot
// be read.
bool PackDefaultPicture(int tableIndex, PackedPicture* packed, std::string* error);
// Draws and packs texture tableIndex, as PackPlanes.
bool BuildDefaultArchive(std::vector<uint8_t>* archive, std::string* error);
// The whole 677 987-byte "data": every chunk at its table offset, zero-padded to its
// table length, each checked to decode back to its plane. The same bytes on every run.
bool WriteDefaultAssets(const std::string& folder, std::string* error);
// Writes "1.ase" ... "6.ase", "data" and "qnd.mp3" into folder (created if missing);
// false with a message on the first failure.
