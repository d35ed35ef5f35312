// The tiling of the multi-photo effect.
#include "algorithms/tiling.h"

#include <algorithm>
#include <cstring>

#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace virmeya {

void TileImage(Bitmap& bitmap, int size) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  // A tile of at least one pixel, so that the tiling always ends.
  const int c = std::max(1, std::min({size, w / 2, h / 2}));
  // The reduction widens its filter by the reduction factor, so every pixel of the picture counts.
  const Bitmap tile = Resample(bitmap, c, c, ResampleFilter::Bilinear);
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* from = tile.row(y % c);
      std::uint8_t* to = bitmap.row(y);
      for (int x = 0; x < w; x += c) {
        std::memcpy(to + 3 * static_cast<std::size_t>(x), from, 3 * static_cast<std::size_t>(std::min(c, w - x)));
      }
    }
  });
}

}  // namespace virmeya
