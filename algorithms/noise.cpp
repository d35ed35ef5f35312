// The two noise routines. Both split the rows over the executor; a band's first state comes from
// jumping the generator over the draws of the rows above it.
#include "algorithms/noise.h"

#include <algorithm>

#include "imaging/parallel.h"

namespace virmeya {

namespace {

// A channel moved by an offset that may lie far outside −255 … 255 for huge levels.
inline std::uint8_t moved(std::uint8_t channel, std::int64_t offset) noexcept {
  return ClampByte(static_cast<int>(std::clamp<std::int64_t>(channel + offset, -1, 256)));
}

// Runs `row(y, random)` for every row with the generator as the sequential run would have it at the
// row's start (drawsPerRow values drawn per row).
template <class Row>
void noiseRows(Bitmap& bitmap, std::uint64_t drawsPerRow, Random& random, Row row) {
  const std::uint32_t start = random.state();
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    Random band(Random::stateAfter(start, drawsPerRow * static_cast<std::uint64_t>(y0)));
    for (int y = y0; y < y1; ++y) row(bitmap.row(y), band);
  });
  random.skip(drawsPerRow * static_cast<std::uint64_t>(bitmap.height()));
}

}  // namespace

void AddMonoNoise(Bitmap& bitmap, std::uint32_t level, bool brighten, Random& random) {
  const int w = bitmap.width();
  const std::int64_t shift = brighten ? std::int64_t{level / 2} : -std::int64_t{level / 2};
  noiseRows(bitmap, static_cast<std::uint64_t>(w), random, [&](std::uint8_t* p, Random& band) {
    if (level <= (1u << 29)) {
      // The offsets and sums fit an int.
      const int s = static_cast<int>(shift);
      for (int x = 0; x < w; ++x, p += 3) {
        const int n = static_cast<int>(band(level)) + s;
        p[0] = ClampByte(p[0] + n);
        p[1] = ClampByte(p[1] + n);
        p[2] = ClampByte(p[2] + n);
      }
      return;
    }
    for (int x = 0; x < w; ++x, p += 3) {
      const std::int64_t n = static_cast<std::int64_t>(band(level)) + shift;
      p[0] = moved(p[0], n);
      p[1] = moved(p[1], n);
      p[2] = moved(p[2], n);
    }
  });
}

void AddColourNoise(Bitmap& bitmap, std::uint32_t level, Random& random) {
  const int bytes = 3 * bitmap.width();
  const std::int64_t shift = -std::int64_t{level / 2};
  noiseRows(bitmap, static_cast<std::uint64_t>(bytes), random, [&](std::uint8_t* p, Random& band) {
    for (int i = 0; i < bytes; ++i) p[i] = moved(p[i], static_cast<std::int64_t>(band(level)) + shift);
  });
}

}  // namespace virmeya
