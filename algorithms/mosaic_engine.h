// The region mosaic engine behind "Мозаика" and "Стиль кубизм": lines drawn into a mask (the edges
// of a grid of square or hexagonal cells, or random lines from border to border), the connected
// regions between them labelled, and every region painted with the mean colour of its photo pixels.
// Lines of width 0 vanish into the region before them; anti-aliasing paints at scale 2 and reduces.
#pragma once

#include <cstdint>

#include "algorithms/masks.h"
#include "algorithms/pixels.h"
#include "algorithms/progress.h"
#include "algorithms/random.h"
#include "imaging/bitmap.h"

namespace virmeya {

enum class CellShape : int { Square = 0, Hexagon = 1 };

// The side of a square cell of area A, Round(√A), and of a regular hexagon of area A,
// Round(√(2A / (3·√3))); halves round to even.
int squareCellSide(double cellArea) noexcept;
int hexagonCellSide(double cellArea) noexcept;

// Cuts the picture into about `cellCount` cells of `shape` turned by `angleDegrees` and paints each
// with its mean colour; borders `lineWidth` pixels wide are black (0: no borders). Any other shape
// value, a cell count below 1 or a cell side that rounds to 0 draws no lines: the whole picture
// becomes one region. Progress counts rows through the labelling and the painting.
void CellMosaic(Bitmap& bitmap, int cellCount, int angleDegrees, int shape, int lineWidth, bool antiAlias,
                Progress* progress = nullptr);

// `lineCount` lines between random points of two different borders (draws per line: first side,
// its point, the other side, its point), one pixel wide at least, then the same painting.
void RandomLinesMosaic(Bitmap& bitmap, int lineCount, int lineWidth, bool antiAlias, Random& random,
                       Progress* progress = nullptr);

// Labels the regions of free cells (mask value ≠ 0) 1, 2, 3 … in the order a reading-order scan
// finds their first cell, and returns the number of regions plus one. A region grows from its first
// cell in passes over a frontier: right and down from every frontier cell, left only from the
// frontier's first cell, never up; a part it cannot reach becomes a region of its own when the scan
// reaches it. Claimed cells become 0 in the mask; cells no region claims keep label 0. The scan
// never tests cell (0, 0) as a start. `labels` is re-allocated at the mask's size.
std::int32_t LabelRegions(BinaryMask& mask, IndexMask& labels, Progress* progress = nullptr);

// Every cell with label 0 or below takes the label of the cell before it in reading order (carried
// across row ends); cells before the first labelled one keep 0.
void AbsorbBorderPixels(IndexMask& labels);

// Paints every pixel of `target` with the mean colour (per-channel sums divided by the count,
// truncated) of the source pixels of its region; label 0 is black. `regionCount` is what
// LabelRegions returned.
void PaintRegionMeans(std::int32_t regionCount, const IndexMask& labels, const Bitmap& source, Pixels& target,
                      Progress* progress = nullptr);

}  // namespace virmeya
