// The commands of vorlak-assets and the helpers they share: reading and writing files,
// the archive's chunks, and textures as the show displays them.
#pragma once

#include "assets.h"

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// --- Commands: each takes the words after its name and returns the exit status ------

int RunCheck(int argc, char** argv);
// check DIR: validates an asset folder, one line per file and one per fault; 1 on any fault.
int RunUnpack(int argc, char** argv);
// unpack DIR OUT: every texture as OUT/<file stem>.png plus OUT/contact-sheet.png.
int RunPack(int argc, char** argv);
// pack PNGDIR OUT: the 57 PNGs into an archive at OUT; nothing written unless all fit.

// --- Reporting -----------------------------------------------------------------------

void ToolError(const char* format, ...);
// Writes "vorlak-assets: " and the message as one line on stderr.
void ToolProgress(const char* step, int done, int total);
// Shows "step done/total" on stderr when it is a terminal, rewriting one line.
void ToolProgressDone();
// Ends the line ToolProgress drew, leaving it as it stands; nothing when none is drawn.
bool WantsHelp(int argc, char** argv);
// Whether -h or --help is among the words.
const char* UnknownOption(int argc, char** argv, std::initializer_list<const char*> known);
// The first word that starts with "-" and is not among known (nor -h, --help); null
// when there is none.
int UsageError(const char* usage, const char* format, ...);
// Writes "vorlak-assets: " and the message as one line, then the usage text, on stderr;
// returns 2, the status of wrong arguments.
bool IsFolderOrSaySo(const std::string& path);
// True when path is a folder; otherwise writes "vorlak-assets: PATH: no such folder"
// (or "not a folder") as one line, for a command to return 2.

// --- Files -----------------------------------------------------------------------------

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
// The whole file; false when it cannot be opened or read.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Replaces the file with bytes; false on any failure.
bool MakeFolder(const std::string& path);
// Creates the folder (and its parents) unless it exists; false on failure.
std::string JoinPath(const std::string& folder, const std::string& name);
// folder/name.

// --- Archive -----------------------------------------------------------------------------

struct ArchiveChunk {
    int texture;       // row of g_textureTable
    bool alpha;        // the alpha plane, else the colour plane
    int32_t offset;
    int32_t length;
    size_t planeSize;  // bytes it must decode to
};

std::vector<ArchiveChunk> ArchiveChunks();
// The 113 chunks of the archive in file order (by offset).
const char* PlaneName(bool alpha);
// "alpha" or "colour".
uint32_t DecodeArchiveChunk(const std::vector<uint8_t>& archive, const ArchiveChunk& chunk,
                            std::vector<uint8_t>& plane);
// Decodes the chunk (which must lie inside archive) into plane, sized to the count
// written; room is left for twice the plane size, so a chunk that decodes a little
// long shows its count. 0 when the stream is malformed or longer still.

// --- Pictures ------------------------------------------------------------------------------

int PictureChannels(const TextureTableEntry& entry);
// 3 for the opaque texture, 4 for the keyed ones.
void PlanesToPicture(const TextureTableEntry& entry, const std::vector<uint8_t>& colour,
                     const std::vector<uint8_t>& alpha, std::vector<uint8_t>& picture);
// The texture as the show displays it, top row first: RGB, or RGBA with the key's
// alpha of 0 applied.
void PictureToPlanes(const TextureTableEntry& entry, const std::vector<uint8_t>& picture,
                     std::vector<uint8_t>& colour, std::vector<uint8_t>& alpha);
// The inverse: the planes as stored. A keyed pixel stores alpha 0, so that a picture
// and its unpacked copy pack to the same bytes.
