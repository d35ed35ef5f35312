// A picture whose neighbouring pixels all differ, with an optional alpha plane likewise: blends,
// reductions and merges of it show every misplaced or misweighted pixel.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

namespace virmeya::test {

inline Bitmap patterned(int w, int h, int seed, bool alpha = false) {
  Bitmap b(w, h);
  if (alpha) b.addAlpha();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % 256),
                           static_cast<std::uint8_t>((x * 2 + y * 11 + 3 * seed) % 256),
                           static_cast<std::uint8_t>((x * y + seed) % 256)));
      if (alpha) b.alphaRow(y)[x] = static_cast<std::uint8_t>((x * 13 + y * 5) % 256);
    }
  }
  return b;
}

}  // namespace virmeya::test
