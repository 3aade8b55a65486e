// The storyboard: chosen frames of the show, reduced and labelled, on one PNG sheet.
#pragma once

#include "render_timeline.h"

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
void PlaceStoryboardFrame(StoryboardSheet* sheet, const StoryboardShot& shot,
                          const uint8_t* rgbBottomUp, const std::string& caption);
// Draws the letterboxed band of a 640x480 frame at half size into the shot's tile,
// with the shot's heading and the caption beneath.
bool SaveStoryboard(const StoryboardSheet& sheet, const std::string& path);
// Writes the sheet as PNG; false on failure.
