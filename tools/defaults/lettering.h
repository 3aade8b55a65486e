// Text for the default pictures, rasterised from the DejaVu fonts of the Debian
// package fonts-dejavu-core.
#pragma once

#include "canvas.h"

#include <string>

enum class Typeface { SansBold, Sans, SerifBold, Serif, MonoBold };

bool LoadTypefaces(std::string* error);
// Reads the font files once per process; false with a message naming the missing file.

float TextWidth(Typeface face, const char* text, float pixelHeight, float tracking);
// Advance width of text at this size; tracking is extra space after every letter.
void AddText(Mask* mask, Typeface face, const char* text, float x, float baseline,
             float pixelHeight, float tracking, float align);
// Covers the glyphs of text (ASCII) on the baseline; align 0 puts x at the left end,
// 0.5 at the middle, 1 at the right end. Needs LoadTypefaces first.
