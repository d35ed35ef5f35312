// Exact pixel moves: flips, quarter and half turns, crop.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/errors.h"
#include "imaging/ops/geometry.h"
#include "imaging/ops/transform_internal.h"
#include "imaging/parallel.h"
#include "imaging/simd/kernels.h"

namespace virmeya {

void Flip(Bitmap& bitmap, FlipDirection direction) {
  const int w = bitmap.width();
  const int h = bitmap.height();
  if (direction == FlipDirection::Vertical) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    // Only the top h / 2 rows swap with their mirror rows, so the middle row of an odd height
    // stays put. Each band keeps its own temporary row, and the alpha rows swap in the same step.
    parallelRows(h / 2, [&](int y0, int y1) {
      std::vector<std::uint8_t> tmp(rowBytes);
      for (int y = y0; y < y1; ++y) {
        std::memcpy(tmp.data(), bitmap.row(y), rowBytes);
        std::memcpy(bitmap.row(y), bitmap.row(h - 1 - y), rowBytes);
        std::memcpy(bitmap.row(h - 1 - y), tmp.data(), rowBytes);
        if (bitmap.hasAlpha()) std::swap_ranges(bitmap.alphaRow(y), bitmap.alphaRow(y) + w, bitmap.alphaRow(h - 1 - y));
      }
    });
    return;
  }
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = bitmap.row(y);
      // Pixels swap as three-byte groups from both ends toward the middle, and with an odd width
      // the centre pixel stays in place.
      for (int a = 0, b = w - 1; a < b; ++a, --b) {
        std::swap(p[3 * a], p[3 * b]);
        std::swap(p[3 * a + 1], p[3 * b + 1]);
        std::swap(p[3 * a + 2], p[3 * b + 2]);
      }
      if (bitmap.hasAlpha()) std::reverse(bitmap.alphaRow(y), bitmap.alphaRow(y) + w);
    }
  });
}

namespace ops {

// Quarter turns move tiles of 64 × 64 pixels so both the reads and the writes stay in cache; the
// vector kernel moves blocks of 4 × 4 inside a tile, the loop below the rest.
Bitmap rotateQuarter(const Bitmap& source, int quarters) {
  // Any count is brought into 0 … 3, negative ones too: −1 gives ((−1) + 4) % 4 = 3, a clockwise
  // turn.
  quarters = ((quarters % 4) + 4) % 4;
  const int w = source.width();
  const int h = source.height();
  if (quarters == 0) return source.clone();
  if (quarters == 2) {
    // A half turn is both flips of a copy, which moves (x, y) to (W − 1 − x, H − 1 − y).
    Bitmap out = source.clone();
    Flip(out, FlipDirection::Horizontal);
    Flip(out, FlipDirection::Vertical);
    return out;
  }
  // 1 = counter-clockwise: source (x, y) → (y, W − 1 − x); 3 = clockwise: (x, y) → (H − 1 − y, x).
  Bitmap out = Bitmap::uninitialized(h, w);
  if (source.hasAlpha()) out.addAlpha();
  constexpr int kTile = 64;
  const bool ccw = quarters == 1;
  const bool vectors = simd::vectorKernels();
  const std::uint8_t* sourceEnd = source.data() + source.byteCount();
  const std::ptrdiff_t ss = source.stride(), os = out.stride();
  auto movePixels = [&](int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; ++x) {
      const int oy = ccw ? w - 1 - x : x;
      std::uint8_t* d = out.row(oy);
      for (int y = y0; y < y1; ++y) {
        const int ox = ccw ? y : h - 1 - y;
        const std::uint8_t* s = source.row(y) + 3 * x;
        d[3 * ox] = s[0];
        d[3 * ox + 1] = s[1];
        d[3 * ox + 2] = s[2];
      }
    }
  };
  // Bands split the source into 64-column tiles. Source column x writes only output row W − 1 − x
  // or x, so no two bands write the same output row.
  parallelRows((w + kTile - 1) / kTile, [&](int t0, int t1) {
    for (int tx = t0 * kTile; tx < std::min(w, t1 * kTile); tx += kTile) {
      for (int ty = 0; ty < h; ty += kTile) {
        const int xe = std::min(w, tx + kTile), ye = std::min(h, ty + kTile);
        if (vectors) {
          // The vector kernel takes the largest block of whole 4 × 4 blocks in the tile: a 64 × 30
          // tile gives 64 columns × 28 rows.
          const int columns = (xe - tx) & ~3, rows = (ye - ty) & ~3;
          if (columns > 0 && rows > 0) {
            if (ccw) {
              // Counter-clockwise, source column tx lands on output row W − 1 − tx, and the
              // negative output stride walks upward for the following columns.
              simd::transposePixels(source.row(ty) + 3 * tx, ss, out.row(w - 1 - tx) + 3 * ty, -os, columns, rows,
                                    sourceEnd);
            } else {
              // Clockwise, the block is read from its bottom row upward through a negative source
              // stride. It goes into output rows from tx onward, starting at output column H − ty
              // − rows.
              simd::transposePixels(source.row(ty + rows - 1) + 3 * tx, -ss, out.row(tx) + 3 * (h - ty - rows), os,
                                    columns, rows, sourceEnd);
            }
          }
          // The scalar loop covers what the block left: first the columns to its right over the
          // full tile height, then the rows below it under the block's columns, so no pixel is
          // moved twice.
          movePixels(tx + columns, xe, ty, ye);
          movePixels(tx, tx + columns, ty + rows, ye);
        } else {
          movePixels(tx, xe, ty, ye);
        }
        if (!source.hasAlpha()) continue;
        for (int x = tx; x < xe; ++x) {
          std::uint8_t* da = out.alphaRow(ccw ? w - 1 - x : x);
          // The alpha plane follows the same mapping tile by tile, with no vector path.
          for (int y = ty; y < ye; ++y) da[ccw ? y : h - 1 - y] = source.alphaRow(y)[x];
        }
      }
    }
  }, 1);
  return out;
}

}  // namespace ops

Bitmap Crop(const Bitmap& source, int x, int y, int width, int height) {
  const long long x0 = std::max(0, x), y0 = std::max(0, y);
  // Clipping in 64 bits keeps x + width from overflowing int, and a negative width or height
  // counts as 0 and so is refused. Example: a 100 × 80 picture cropped at (90, −10, 50, 30) gives
  // the 10 × 20 rectangle at (90, 0).
  const long long x1 = std::min<long long>(source.width(), static_cast<long long>(x) + std::max(0, width));
  const long long y1 = std::min<long long>(source.height(), static_cast<long long>(y) + std::max(0, height));
  if (x1 <= x0 || y1 <= y0) {
    throw ImagingError(ImagingErrorKind::InvalidArgument, "прямоугольник кадрирования не пересекается с изображением");
  }
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  Bitmap out = Bitmap::uninitialized(w, h);
  for (int r = 0; r < h; ++r) {
    std::memcpy(out.row(r), source.row(static_cast<int>(y0) + r) + 3 * x0, static_cast<std::size_t>(w) * 3);
  }
  if (source.hasAlpha()) {
    out.addAlpha();
    for (int r = 0; r < h; ++r) {
      std::memcpy(out.alphaRow(r), source.alphaRow(static_cast<int>(y0) + r) + x0, static_cast<std::size_t>(w));
    }
  }
  return out;
}

}  // namespace virmeya
