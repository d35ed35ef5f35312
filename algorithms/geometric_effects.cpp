// The fish-eye and twirl warps, their sampler, and the wave's parameters.
#include "algorithms/geometric_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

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

// The source as the sampler reads it: pixel (x, y) as blue | green << 8 | red << 16.
struct BitmapPixels {
  const Bitmap& bitmap;
  std::uint32_t operator()(std::int64_t x, std::int64_t y) const noexcept {
    const std::uint8_t* p = bitmap.row(static_cast<int>(y)) + 3 * x;
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
  }
};
struct PackedPixels {
  const std::uint32_t* words;
  std::int64_t width;
  std::uint32_t operator()(std::int64_t x, std::int64_t y) const noexcept { return words[y * width + x]; }
};

inline float channel(std::uint32_t word, int k) noexcept { return static_cast<float>((word >> (8 * k)) & 255u); }

template <class Pixels>
void sampleInto(const Pixels& pixel, std::int64_t w, std::int64_t h, float sx, float sy, std::uint8_t* out) noexcept {
  sx = std::clamp(sx, -kFarthest, kFarthest);
  sy = std::clamp(sy, -kFarthest, kFarthest);
  std::int64_t px = static_cast<std::int64_t>(sx), py = static_cast<std::int64_t>(sy);
  const AxisWeights cw = axisWeights(sx, px), rw = axisWeights(sy, py);
  px = foldBase(px, w);
  py = foldBase(py, h);
  // The neighbour beyond the last row or column is row or column 0.
  const std::int64_t px1 = px + 1 >= w ? w - px - 1 : px + 1;
  const std::int64_t py1 = py + 1 >= h ? h - py - 1 : py + 1;
  const std::uint32_t a = pixel(px, py), b = pixel(px, py1), c = pixel(px1, py), d = pixel(px1, py1);
  const float w00 = cw.first * rw.first, w01 = cw.first * rw.second;
  const float w10 = cw.second * rw.first, w11 = cw.second * rw.second;
  for (int k = 0; k < 3; ++k) {
    float sum = w00 * channel(a, k);
    sum += w01 * channel(b, k);
    sum += w10 * channel(c, k);
    sum += w11 * channel(d, k);
    out[k] = roundChannel(sum);
  }
}

// True when every position of the run lies inside, away from the last row and column: there the
// truncation is the floor and nothing folds.
VIRMEYA_VECTOR_CLONES
bool allInside(const float* __restrict sx, const float* __restrict sy, int n, float right, float bottom) {
  int outside = 0;
  for (int i = 0; i < n; ++i) outside |= static_cast<int>(!(sx[i] >= 0.0f && sy[i] >= 0.0f && sx[i] < right && sy[i] < bottom));
  return outside == 0;
}

// The sampler of a run of inside positions, without branches, so the four neighbours come by
// vector gathers and the arithmetic (the same operations in the same order as sampleInto) runs in
// lanes. result[i] = blue | green << 8 | red << 16.
VIRMEYA_VECTOR_CLONES
void sampleInside(const std::uint32_t* __restrict words, int w, const float* __restrict sx, const float* __restrict sy,
                  int n, std::uint32_t* __restrict result) {
  constexpr float kMagic = 12582912.0f;
  for (int i = 0; i < n; ++i) {
    const int px = static_cast<int>(sx[i]), py = static_cast<int>(sy[i]);
    const float fx = sx[i] - static_cast<float>(px), fy = sy[i] - static_cast<float>(py);
    const float cx0 = 1.0f - fx, ry0 = 1.0f - fy;
    const float w00 = cx0 * ry0, w01 = cx0 * fy, w10 = fx * ry0, w11 = fx * fy;
    const int at = py * w + px;
    const std::uint32_t a = words[at], c = words[at + 1], b = words[at + w], d = words[at + w + 1];
    std::uint32_t packed = 0;
    for (int k = 0; k < 3; ++k) {
      const int shift = 8 * k;
      float sum = w00 * static_cast<float>((a >> shift) & 255u);
      sum += w01 * static_cast<float>((b >> shift) & 255u);
      sum += w10 * static_cast<float>((c >> shift) & 255u);
      sum += w11 * static_cast<float>((d >> shift) & 255u);
      const int v = std::clamp(static_cast<int>((sum + kMagic) - kMagic), 0, 255);
      packed |= static_cast<std::uint32_t>(v) << shift;
    }
    result[i] = packed;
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
  const int w = bitmap.width(), h = bitmap.height();
  // The source as one word per pixel, so the four neighbours of a sample are four gathers.
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const auto words = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  const bool vectorIndex = count < (std::size_t{1} << 31);
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* p = bitmap.row(y);
      std::uint32_t* q = words.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      for (int x = 0; x < w; ++x) {
        q[x] = p[3 * x] | static_cast<std::uint32_t>(p[3 * x + 1]) << 8 | static_cast<std::uint32_t>(p[3 * x + 2]) << 16;
      }
    }
  });
  const PackedPixels pixels{words.get(), w};
  const float right = static_cast<float>(w - 1), bottom = static_cast<float>(h - 1);
  ProgressRun run(progress, h);
  parallelRows(h, [&](int y0, int y1) {
    alignas(64) float sx[kTile], sy[kTile];
    alignas(64) std::uint32_t sampled[kTile];
    for (int ty = y0; ty < y1; ty += kTile) {
      const int ty1 = std::min(y1, ty + kTile);
      for (int tx = 0; tx < w; tx += kTile) {
        const int n = std::min(w - tx, kTile);
        for (int y = ty; y < ty1; ++y) {
          mapRow(y, tx, n, sx, sy);
          std::uint8_t* out = bitmap.row(y) + 3 * tx;
          if (vectorIndex && allInside(sx, sy, n, right, bottom)) {
            sampleInside(words.get(), w, sx, sy, n, sampled);
            for (int i = 0; i < n; ++i) {
              out[3 * i] = static_cast<std::uint8_t>(sampled[i]);
              out[3 * i + 1] = static_cast<std::uint8_t>(sampled[i] >> 8);
              out[3 * i + 2] = static_cast<std::uint8_t>(sampled[i] >> 16);
            }
          } else {
            for (int i = 0; i < n; ++i, out += 3) sampleInto(pixels, w, h, sx[i], sy[i], out);
          }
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
  sampleInto(BitmapPixels{source}, source.width(), source.height(), sx, sy, p);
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
