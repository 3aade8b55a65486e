// The screenshot the Up arrow writes: the frame read back and written as a TGA.
#pragma once

#include <cstdint>

int SaveScreenshot(const char* fileName, int32_t width, int32_t height);
// Reads the whole window and writes it as a TGA; 1 when done, 0 when the pixel buffer
// could not be allocated. A file that cannot be written is reported once on stderr.
int WriteTga(const char* fileName, uint8_t* pixels, int32_t width, int32_t height);
// Writes an uncompressed 24-bit TGA from bottom-up RGB rows, swapping red and blue in
// place first. Writes a temporary file beside fileName and renames it, so an existing
// file is never left truncated. 1 on success, 0 when the file could not be written.
void SwapRedBlue(uint8_t* pixels, int32_t pixelCount);
// Exchanges the first and third byte of each 3-byte pixel in place.
