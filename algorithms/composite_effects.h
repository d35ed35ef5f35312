// The composite effects ("Составные"): the mosaic and cubism built on the region mosaic engine,
// the twelve combinations of half-size copies (mirrored, or tinted four ways) and the multi-photo
// tiling.
#pragma once

#include "algorithms/progress.h"
#include "algorithms/random.h"
#include "imaging/bitmap.h"

namespace virmeya {

// MosPanel's controls as the mosaic reads them.
struct MosaicSettings {
  int elements = 40;      // MosEl: cells across, scaled by the picture's width
  int contours = 1;       // MosCont: border thickness per 600 pixels of width
  bool square = false;    // MosQ
  bool rhombus = false;   // MosR: squares turned by 45°
  bool hexagon = true;    // MosSe
  bool antiAlias = true;  // MosAA: painted at scale 2 and reduced
  bool backlight = true;  // PodSvet: saturation +50 afterwards
};

// N = Round(W · H · k²) with k = elements / (W / 1.5): cells of side about W / (1.5 · elements)
// whatever the proportions.
int mosaicCellCount(int width, int height, int elements) noexcept;
// t = Round(contours / (600 / W)).
int mosaicLineWidth(int width, int contours) noexcept;

// "Мозаика": each checked shape in the order hexagon, square, rhombus runs the cell mosaic on the
// result of the one before; then the backlight's saturation change.
void MosaicEffect(Bitmap& bitmap, const MosaicSettings& settings, Progress* progress = nullptr);

// "Стиль кубизм": `detail` random one-pixel lines absorbed into their neighbours, anti-aliased.
void CubismEffect(Bitmap& bitmap, int detail, Random& random, Progress* progress = nullptr);

inline constexpr int kCombinationCount = 12;

// Combination `index` (0 … 11). With e = Round(W / 2) and c = Round(H / 2) (at least 1 each), the
// photo reduced nearest-neighbour into e × c quadrants (target X takes source ⌊X · rx⌋, rx =
// ⌊16384 · (2e − 1) / e⌋ / 16384, the same down): 0 photo | mirror and 1 mirror | photo on a canvas
// cut to 2e × c; 2 mirror | photo and 3 photo | mirror over the top half mirrored top to bottom;
// 4 … 11 four copies tinted one after another. When 2e exceeds W (odd widths that round up) the
// picture stays W wide and the copies are cut at its edge. Progress counts rows.
void CombinationsEffect(Bitmap& bitmap, int index, Progress* progress = nullptr);

inline constexpr int kMultiPhotoCount = 12;

// Multi-photo of strength b (1 … 12; variant + 1): TileImage with tiles of Round(W / (b + 5)), then
// the fish-eye of strength b, except for b = 5 and 6, which keep the plain tiling. Progress counts
// rows.
int multiPhotoTileSize(int width, int strength) noexcept;
void MultiPhotoEffect(Bitmap& bitmap, int strength, Progress* progress = nullptr);

}  // namespace virmeya
