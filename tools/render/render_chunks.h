// Chunks: the frames a run draws, cut into runs of consecutive frames fixed by the
// options alone, each drawn and encoded whole by whichever process takes it; how they
// are shared out between processes or machines, and the record a finished chunk leaves
// in the chunks folder.
#pragma once

#include "fixed_clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint64_t kChunkToTheEnd = UINT64_MAX;
constexpr double kDefaultChunkSeconds = 4.0;

// Frames [firstFrame, endFrame) of the show; the needed ones (captured, a storyboard's
// tile, the shot) among them are drawn at the output's size.
struct Chunk {
    int number;           // 1 ... the number of chunks, in frame order
    uint64_t firstFrame;
    uint64_t endFrame;    // kChunkToTheEnd for the last chunk, which runs on to the show's end
    uint64_t firstNeeded; // its first and last needed frames
    uint64_t lastNeeded;
    double cost;          // what drawing it is expected to cost, in frames of the cheapest scene
};

uint64_t ChunkFrames(const FrameRate& rate, double seconds);
// The frames of a chunk that lasts seconds at rate: at least one.
std::vector<Chunk> PlanChunks(const std::vector<uint64_t>& neededFrames, uint64_t chunkFrames,
                              const std::function<double(uint64_t frame)>& frameCost);
// neededFrames sorted and unique. Windows of chunkFrames frames from the first needed
// frame on; a window holding no needed frame is no chunk. The first chunk starts at
// frame 0 and each one where the one before ends, so every frame from the first note on
// lies in exactly one. The cost is the sum of frameCost over the chunk's needed frames.
std::vector<std::vector<int>> ShareChunks(const std::vector<Chunk>& chunks, int parts);
// Chunk indices (into chunks) for each of parts processes, each list in frame order:
// the heaviest chunks are handed out first, each to the part with the least cost so far,
// so that no part is left alone at the end. Parts beyond the number of chunks get none.
// Depends on the chunks alone.
int ChunkToTakeOver(const std::vector<Chunk>& chunks, const std::vector<int>& owner, const std::vector<bool>& taken,
                    uint64_t frame);
// For a worker that has drawn its share and stands at frame: the chunk it should take
// over, or -1. Of the chunks not taken yet that start at frame or later, the first one of
// the worker (owner[i], -1 for a chunk nobody here draws) with the most cost still not
// taken, so help goes where the most is left, and the taker can go on helping from there.
double SceneFrameCost(int scene);
// A frame's relative cost in a scene (1 to 8): what the scenes measured at the
// output's size, with reading back and encoding a frame added.
std::string ChunkName(int number);
// "chunk-0007".
std::string StillFileName(uint64_t frame);
// "still-001200.tga": a chunk's still of that frame.

// What a finished chunk holds, written into its folder as "chunk.txt".
struct ChunkRecord {
    int number = 0;
    uint64_t firstFrame = 0;
    uint64_t endFrame = 0;
    uint64_t capturedFirst = 0;  // the captured frames [capturedFirst, capturedEnd)
    uint64_t capturedEnd = 0;
    std::vector<std::pair<std::string, uint64_t>> files; // name and size of every file
    std::vector<std::pair<uint32_t, uint64_t>> tiles;    // storyboard shot and its frame
    std::vector<uint64_t> sceneStarts; // the first frame of every scene routine so far
    uint64_t presented = 0;            // frames presented when the chunk was closed
    int samples = 0;                   // per pixel, as the renderer gave them
    std::vector<uint64_t> stills;      // the frames whose still is in the folder
};

bool WriteChunkRecord(const std::string& folder, ChunkRecord record, std::string* error);
// Notes the size of every other file in folder and writes the record; false with the
// reason.
bool ReadChunkRecord(const std::string& folder, ChunkRecord* record, std::string* why);
// Reads the record and checks that every file it names is there with its size; false
// with what is wrong ("has no chunk.txt", "its video.nut has 120 bytes, not 4096").
