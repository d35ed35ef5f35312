// The fish-eye and twirl warps, their sampler, and the wave's parameters.
#include "algorithms/geometric_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/ops/geometry.h"
#include "imaging/ops/op_support.h"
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

// Round half to even of a channel sum (|sum| well below 2^22): adding and taking away 1.5 · 2^23
// leaves the nearest integer under the default rounding, without a call to lrintf.
inline std::uint8_t roundChannel(float sum) noexcept {
  constexpr float kMagic = 12582912.0f;
  const float rounded = (sum + kMagic) - kMagic;
  return ClampByte(static_cast<int>(rounded));
}

// Positions this far out (a ray through the fish-eye's rim) are still whole numbers to a float;
// beyond int64 they would not convert, so they are held here (the fold only needs the remainder).
constexpr float kFarthest = 4.0e18f;

inline void sampleInto(const Bitmap& source, float sx, float sy, std::uint8_t* out) noexcept {
  const std::int64_t w = source.width(), h = source.height();
  if (sx >= 0.0f && sy >= 0.0f && sx < static_cast<float>(w - 1) && sy < static_cast<float>(h - 1)) {
    // Inside, away from the last row and column: no folding, the weights measured from the floor.
    const int px = static_cast<int>(sx), py = static_cast<int>(sy);
    const float fx = sx - static_cast<float>(px), fy = sy - static_cast<float>(py);
    const float cx0 = 1.0f - fx, ry0 = 1.0f - fy;
    const float w00 = cx0 * ry0, w01 = cx0 * fy, w10 = fx * ry0, w11 = fx * fy;
    const std::uint8_t* a = source.row(py) + 3 * px;
    const std::uint8_t* b = a + source.stride();
    for (int k = 0; k < 3; ++k) {
      float sum = w00 * a[k];
      sum += w01 * b[k];
      sum += w10 * a[k + 3];
      sum += w11 * b[k + 3];
      out[k] = roundChannel(sum);
    }
    return;
  }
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

// Runs a warp over the executor: mapRow(y, x0, n, sx, sy) gives the source positions of the output
// pixels x0 … x0 + n − 1 of row y, which are read from the unchanged source, so the pixels are
// independent of each other. The picture is walked in tiles of 64 × 64: a tile's sources lie close
// together for a turn or a magnification, where whole rows would sweep across the source a cache
// line per pixel.
constexpr int kTile = 64;

template <class MapRow>
void warp(Bitmap& bitmap, Progress* progress, MapRow mapRow) {
  const Bitmap source = bitmap.copyPixels();
  const int w = bitmap.width();
  ProgressRun run(progress, bitmap.height());
  parallelRows(bitmap.height(), [&](int y0, int y1) {
    alignas(64) float sx[kTile], sy[kTile];
    for (int ty = y0; ty < y1; ty += kTile) {
      const int ty1 = std::min(y1, ty + kTile);
      for (int tx = 0; tx < w; tx += kTile) {
        const int n = std::min(w - tx, kTile);
        for (int y = ty; y < ty1; ++y) {
          mapRow(y, tx, n, sx, sy);
          std::uint8_t* out = bitmap.row(y) + 3 * tx;
          for (int i = 0; i < n; ++i, out += 3) sampleInto(source, sx[i], sy[i], out);
        }
      }
      run.advance(ty1 - ty);
    }
  }, 16);
}

// The fish-eye's source positions of one run of a row: plain IEEE single-precision arithmetic
// (square root and divisions included), which vector lanes compute to the same bits.
struct FishEyeMap {
  float cx, cy, radius, half;
};
VIRMEYA_VECTOR_CLONES
void fishEyeRow(const FishEyeMap& m, int y, int x0, int n, float* __restrict sx, float* __restrict sy) {
  const float dy = static_cast<float>(y) - m.cy;
  for (int i = 0; i < n; ++i) {
    const float dx = static_cast<float>(x0 + i) - m.cx;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float rest = 1.0f - r / m.radius;
    // r = 0 is the centre itself; at r = R the ray has no source and the centre is taken too.
    const bool centre = r == 0.0f || rest == 0.0f;
    const float t = (1.0f / rest - 1.0f) * m.half;
    const float rr = centre ? 1.0f : r;
    const float px = m.cx + dx * t / rr, py = m.cy + dy * t / rr;
    sx[i] = centre ? m.cx : px;
    sy[i] = centre ? m.cy : py;
  }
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
  const FishEyeMap map{cx, cy, radius, radius / 2.0f};
  warp(bitmap, progress, [&](int y, int x0, int n, float* sx, float* sy) { fishEyeRow(map, y, x0, n, sx, sy); });
}

void TwirlEffect(Bitmap& bitmap, int variant, Progress* progress) {
  if (bitmap.empty()) return;
  const int w = bitmap.width(), h = bitmap.height();
  const int k = (16 - variant) * static_cast<int>(roundEven(w / 20.0));
  if (k == 0) return;  // too narrow to turn: no ring has a defined angle
  const float kf = static_cast<float>(k);
  const float cx = static_cast<float>(w - 1) / 2.0f, cy = static_cast<float>(h - 1) / 2.0f;
  constexpr float kPi = 3.14159265358979f, kQuarter = 1.5707964f;
  warp(bitmap, progress, [&](int y, int x0, int n, float* sxs, float* sys) {
    const float dy = static_cast<float>(y) - cy;
    for (int i = 0; i < n; ++i) {
      const float dx = static_cast<float>(x0 + i) - cx;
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
      sxs[i] = sx;
      sys[i] = sy;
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
