// TileImage: the picture repeated over itself as a grid of small square copies.
#pragma once

#include "imaging/bitmap.h"

namespace virmeya {

// A c × c copy of the whole picture (aspect not kept), c = min(size, W div 2, H div 2) and at least
// 1, drawn from the top-left corner at every multiple of c across and down; the right and bottom
// tiles are cut at the picture's edge. The picture keeps its size.
void TileImage(Bitmap& bitmap, int size);

}  // namespace virmeya
