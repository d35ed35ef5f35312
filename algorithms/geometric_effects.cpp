// The fish-eye and twirl warps, their sampler, and the wave's parameters.
#include "algorithms/geometric_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

// Folds a truncated base position into [0, n − 1]: negative positions count back from the far
// edge, positions past it wrap around.
inline std::int64_t foldBase(std::int64_t p, std::int64_t n) noexcept {
  if (p < 0) return n - ((-p) % n) - 1;
  if (p > n - 1) return p % n;
  return p;
}

// The weights of the base (first) and the next (second) row or column for a position and its
// truncation toward zero.
struct AxisWeights {
  float first, second;
};
inline AxisWeights axisWeights(float s, std::int64_t base) noexcept {
  if (s >= 0) {
    const float f = s - static_cast<float>(base);
    return {1.0f - f, f};
  }
  const float g = static_cast<float>(base) - s;
  return {g, 1.0f - g};
}

inline std::uint8_t roundChannel(float sum) noexcept { return ClampByte(static_cast<int>(std::lrint(sum))); }

// Positions this far out (a ray through the fish-eye's rim) are still whole numbers to a float;
// beyond int64 they would not convert, so they are held here (the fold only needs the remainder).
constexpr float kFarthest = 4.0e18f;

inline void sampleInto(const Bitmap& source, float sx, float sy, std::uint8_t* out) noexcept {
  const std::int64_t w = source.width(), h = source.height();
  sx = std::clamp(sx, -kFarthest, kFarthest);
  sy = std::clamp(sy, -kFarthest, kFarthest);
  std::int64_t px = static_cast<std::int64_t>(sx), py = static_cast<std::int64_t>(sy);
  const AxisWeights cw = axisWeights(sx, px), rw = axisWeights(sy, py);
  px = foldBase(px, w);
  py = foldBase(py, h);
  // The neighbour beyond the last row or column is row or column 0.
  const std::int64_t px1 = px + 1 >= w ? w - px - 1 : px + 1;
  const std::int64_t py1 = py + 1 >= h ? h - py - 1 : py + 1;
  const std::uint8_t* r0 = source.row(static_cast<int>(py));
  const std::uint8_t* r1 = source.row(static_cast<int>(py1));
  const std::uint8_t* a = r0 + 3 * px;   // column 0, row 0
  const std::uint8_t* b = r1 + 3 * px;   // column 0, row 1
  const std::uint8_t* c = r0 + 3 * px1;  // column 1, row 0
  const std::uint8_t* d = r1 + 3 * px1;  // column 1, row 1
  const float w00 = cw.first * rw.first, w01 = cw.first * rw.second;
  const float w10 = cw.second * rw.first, w11 = cw.second * rw.second;
  for (int k = 0; k < 3; ++k) {
    float sum = w00 * a[k];
    sum += w01 * b[k];
    sum += w10 * c[k];
    sum += w11 * d[k];
    out[k] = roundChannel(sum);
  }
}

// Runs the rows of a warp over the executor: each output row is independent of the others, since
// every sample comes from the unchanged source.
template <class Row>
void warpRows(Bitmap& bitmap, Progress* progress, Row row) {
  const Bitmap source = bitmap.copyPixels();
  ProgressRun run(progress, bitmap.height());
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      row(source, y, bitmap.row(y));
      run.advance();
    }
  }, 8);
}

}  // namespace

Bgr SampleBilinear(const Bitmap& source, float sx, float sy) noexcept {
  std::uint8_t p[3];
  sampleInto(source, sx, sy, p);
  return Bgr{p[0], p[1], p[2]};
}

void FishEyeEffect(Bitmap& bitmap, float strength, Progress* progress) {
  if (bitmap.empty()) return;
  const int w = bitmap.width(), h = bitmap.height();
  const float cx = static_cast<float>(w) / 2.0f, cy = static_cast<float>(h) / 2.0f;
  const float radius = (0.05f * strength + 0.6f) * static_cast<float>(std::max(w, h));
  const float half = radius / 2.0f;
  warpRows(bitmap, progress, [&](const Bitmap& source, int y, std::uint8_t* out) {
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < w; ++x, out += 3) {
      const float dx = static_cast<float>(x) - cx;
      const float r = std::sqrt(dx * dx + dy * dy);
      float sx = cx, sy = cy;
      const float rest = 1.0f - r / radius;
      // r = 0 is the centre itself; at r = R the ray has no source and the centre is taken too.
      if (r != 0.0f && rest != 0.0f) {
        const float t = (1.0f / rest - 1.0f) * half;
        sx = cx + dx * t / r;
        sy = cy + dy * t / r;
      }
      sampleInto(source, sx, sy, out);
    }
  });
}

void TwirlEffect(Bitmap& bitmap, int variant, Progress* progress) {
  if (bitmap.empty()) return;
  const int w = bitmap.width(), h = bitmap.height();
  const int k = (16 - variant) * static_cast<int>(roundEven(w / 20.0));
  if (k == 0) return;  // too narrow to turn: no ring has a defined angle
  const float kf = static_cast<float>(k);
  const float cx = static_cast<float>(w - 1) / 2.0f, cy = static_cast<float>(h - 1) / 2.0f;
  constexpr float kPi = 3.14159265358979f, kQuarter = 1.5707964f;
  warpRows(bitmap, progress, [&](const Bitmap& source, int y, std::uint8_t* out) {
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < w; ++x, out += 3) {
      const float dx = static_cast<float>(x) - cx;
      const float r = std::sqrt(dx * dx + dy * dy);
      float sx = cx, sy = cy;
      if (r != 0.0f) {
        float theta;
        if (dx > 0.0f) {
          theta = std::atan(dy / dx);
        } else if (dx < 0.0f) {
          theta = std::atan(dy / dx) + kPi;
        } else {
          theta = dy > 0.0f ? kQuarter : -kQuarter;
        }
        const float o = theta - r / kf + kQuarter;
        sx = cx + r * std::cos(o);
        sy = cy + r * std::sin(o);
      }
      sampleInto(source, sx, sy, out);
    }
  });
}

WaveParameters waveForThumbnail(int width, int variant) noexcept {
  return {static_cast<int>(roundEven(width / (variant + 10.0))), static_cast<int>(roundEven(width / (2.0 * variant + 1.2))),
          1.0};
}

WaveParameters waveForPhoto(int width, int variant) noexcept {
  return {static_cast<int>(roundEven(width / (variant + 20.0))), static_cast<int>(roundEven(width / (2.0 * variant + 1.4))),
          0.0};
}

void WaveEffect(Bitmap& bitmap, const WaveParameters& wave, Progress* progress) {
  ProgressRun run(progress, bitmap.height());
  Wave(bitmap, wave.amplitude, wave.wavelength, wave.phase, false);
  run.advance(bitmap.height());
}

}  // namespace virmeya
