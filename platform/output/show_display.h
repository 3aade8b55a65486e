// How the live show meets the screen, as its command line chose: its own 640x480 with the
// display switched to that mode (the default, or its emulation), a resizable window, or
// full screen without a mode switch at a size of its own or at the desktop's. The live
// backends (SDL, Windows) follow it; offline programs choose their output directly.
#pragma once

#include <string>

enum class ShowDisplayKind {
    SwitchedMode, // 640x480, the display switched (or the switch emulated)
    Window,       // a resizable window; the show drawn at the window's size as it changes
    FixedSize,    // drawn at width x height, shown full screen without a mode switch
    DesktopSize   // drawn at the desktop's own size, full screen without a mode switch
};

struct ShowDisplay {
    ShowDisplayKind kind = ShowDisplayKind::SwitchedMode;
    int width = 0, height = 0; // FixedSize; for a Window the size it opens at (0: its own choice)
    int samples = 1;           // per pixel; more than 1 draws multisampled
};

void SetShowDisplay(const ShowDisplay& display);
// Chosen before the show starts.
const ShowDisplay& CurrentShowDisplay();
// The choice; the default until one is made.
bool ShowDisplayIsDefault();
// The show meets the screen exactly as it always has (switched mode, one sample).

constexpr int kMinOutputSide = 16;
constexpr int kMaxOutputSide = 16384; // the largest frame Mesa's software renderer makes

bool ParseOutputSize(const std::string& text, int* width, int* height);
// "WxH" with each side from kMinOutputSide to kMaxOutputSide, or the names 720p
// (1280x720), 1080p (1920x1080), 1440p (2560x1440) and 4k (3840x2160), in any case.
// False for anything else.
bool ParseSampleCount(const std::string& text, int* samples);
// "1", "2", "4" or "8". False for anything else.
