// The default pictures: one generator for each of the archive's 57 textures.
#pragma once

#include "assets.h"
#include "canvas.h"

#include <string>

bool DrawDefaultPicture(int tableIndex, Canvas* canvas, std::string* error);
// Draws texture tableIndex (the row of g_textureTable) in its table size, top row
// first, as the show displays it; white and green areas are the keyed ones. False
// with a message when a font cannot be read.
void StorePlanes(const Canvas& canvas, TextureKind kind, std::vector<uint8_t>* colour,
                 std::vector<uint8_t>* alpha);
// The planes in the archive's row order for the loader kind: the keyed loaders show
// the first stored row at the bottom, the RGB loader reverses the rows, so it shows it
// at the top. alpha is left empty for the RGB kind.
