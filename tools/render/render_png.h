// PNG files for the renderer's frames and storyboard, written fast with libpng.
#pragma once

#include <cstdint>
#include <string>

bool WriteRgbPng(const std::string& path, const uint8_t* rgb, int width, int height, bool bottomUp,
                 std::string* why = nullptr);
// Writes an 8-bit RGB PNG with light compression (frames are many and large); rows
// are read from the bottom up when bottomUp. False on any failure, with the reason in
// *why (the system's, such as "No space left on device", else libpng's), and nothing is
// left under path; callers write into their temporary folder and move the file into place.
bool WriteRgbTga(const std::string& path, const uint8_t* rgbBottomUp, int width, int height, std::string* why);
// Writes an uncompressed 24-bit TGA, as the show writes its shot.tga, from rows bottom
// first; false with the system's reason, and nothing left under path.
void SetPngMessages(bool shown);
// Whether libpng's own warnings and errors also go to stderr as it words them (off).
