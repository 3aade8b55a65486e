// The frame loop every scene routine runs, as free functions called in order:
//
//   int32_t prevTick = TickClock();
//   for (;;) {
//       int32_t steps;
//       if (!BeginFrame(&prevTick, &steps)) return 0;   // Escape, ticks, messages
//       ScreenshotKeyStep();                            // Up arrow held: shot.tga
//       RefreshMusicPos();                              // g_musicPos
//       ...cues (return 1 at the end cue), draw...
//       PresentFrame(dc);
//       while (steps-- > 0) ...tick...
//   }
#pragma once

#include "win32.h"

#include <cstdint>

int32_t TickCount(uint32_t now, uint32_t start);
// Whole 10 ms ticks from start to now, exact across a wrap of the millisecond counter.
int32_t TickClock();
// TickCount(GetTickCount(), g_startTick).
int BeginFrame(int32_t* prevTick, int32_t* steps);
// Returns 0 when the show must stop: Escape is down (checked first) or the message
// pump met the quit message. Otherwise sets *steps to the ticks since *prevTick,
// advances *prevTick, dispatches every waiting message and returns 1.
void ScreenshotKeyStep();
// While the Up arrow is down, writes "shot.tga" from the frame buffer.
void RefreshMusicPos();
// g_musicPos = position of g_stream / 10 000.
void PresentFrame(HDC dc);
// Swaps the buffers of the scene's device context.

int SaveScreenshot(const char* fileName, int32_t width, int32_t height);
// Reads the whole window and writes it as a TGA; 1 when done, 0 when the pixel buffer
// could not be allocated. A file that cannot be written is reported once on stderr.
int WriteTga(const char* fileName, uint8_t* pixels, int32_t width, int32_t height);
// Writes an uncompressed 24-bit TGA from bottom-up RGB rows, swapping red and blue in
// place first. Writes a temporary file beside fileName and renames it, so an existing
// file is never left truncated. 1 on success, 0 when the file could not be written.
void SwapRedBlue(uint8_t* pixels, int32_t pixelCount);
// Exchanges the first and third byte of each 3-byte pixel in place.
