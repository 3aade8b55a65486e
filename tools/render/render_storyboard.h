// The storyboard: chosen frames of the show, reduced and labelled, on one PNG sheet.
#pragma once

#include "fixed_clock.h"

#include <cstdint>
#include <string>
#include <vector>

// One planned tile: the first frame at or after sample goes to (row, column).
struct StoryboardShot {
    uint64_t sample;
    int row;
    int column;
    std::string heading; // what the tile shows, e.g. "phase 2 from 1680u"
};

struct StoryboardSheet {
    int rows;
    int columns;
    int width;
    int height;
    std::vector<uint8_t> rgb; // top row first
    std::vector<std::string> rowTitles;
};

std::vector<StoryboardShot> CueStoryboard(const MusicFormat& format);
// One row per scene, one tile per phase: the scene's start and each cue within it, a
// short while (10 units) after the position passes it.
std::vector<StoryboardShot> EvenStoryboard(uint64_t fromSample, uint64_t toSample,
                                           uint64_t everySamples);
// A tile every everySamples from fromSample while below toSample, six to a row.
StoryboardSheet NewStoryboardSheet(const std::vector<StoryboardShot>& shots, bool sceneRows);
// A black sheet sized for the shots, with "Scene N" row titles when sceneRows.
constexpr int kStoryboardTileWidth = 320; // the band of a 640x480 frame at half size
constexpr int kStoryboardTileHeight = 140;

std::vector<uint8_t> StoryboardTile(const uint8_t* rgbBottomUp, int width, int height);
// The letterboxed band of a width x height frame (bottom row first) reduced to one
// tile, RGB top row first: each tile pixel the mean of the band pixels it covers, so a
// 640x480 frame gives the 2x2 means of its band, and any size the same layout.
void PlaceStoryboardTile(StoryboardSheet* sheet, const StoryboardShot& shot, const std::vector<uint8_t>& tile,
                         const std::string& caption);
// Draws the tile into the shot's place, with the shot's heading and the caption beneath.
void TrimStoryboard(StoryboardSheet* sheet, const std::vector<StoryboardShot>& held);
// Cuts the sheet down to the rows and columns that the held shots (those placed, from
// the first on) take, for a run that stopped before its last tile.
bool SaveStoryboard(const StoryboardSheet& sheet, const std::string& path, std::string* why = nullptr);
// Writes the sheet as PNG; false on failure, with the reason as WriteRgbPng gives it.
