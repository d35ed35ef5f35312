// The fish-eye and twirl warps, their sampler, and the wave's parameters.
#include "algorithms/geometric_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "algorithms/lane_trig.h"
#include "algorithms/large_buffer.h"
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

using UnalignedPair __attribute__((aligned(4), may_alias)) = std::uint64_t;

// The sampler of a run in vector lanes: the four neighbours come by gathers and the arithmetic is
// sampleInto's, operation for operation; result[i] = blue | green << 8 | red << 16. With one fold
// it takes the positions less than one picture size outside (-W < sx < 2W, -H < sy < 2H); with
// many, every position below 2^23 in size (whole numbers there are exact in a float and the
// remainder comes from a double-precision quotient, off by at most one and corrected). Lanes
// farther out are marked in `far` (their result is meaningless) and counted in the return.
template <bool kManyFolds>
[[gnu::always_inline]] inline int sampleLanes(const std::uint32_t* __restrict words, int w, int h,
                                              const float* __restrict sx, const float* __restrict sy, int n,
                                              std::uint32_t* __restrict result, std::uint8_t* __restrict far) {
  constexpr float kMagic = 12582912.0f, kExact = 8388608.0f;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const double inverseW = 1.0 / w, inverseH = 1.0 / h;
  // The base position folded into [0, n − 1]: n − (−p mod n) − 1 below zero, p mod n beyond.
  auto fold = [](int p, int n, double inverse) {
    if constexpr (kManyFolds) {
      const int m = lane::pick(p < 0, -p, p);
      int r = m - static_cast<int>(static_cast<double>(m) * inverse) * n;
      r = lane::pick(r < 0, r + n, r);
      r = lane::pick(r >= n, r - n, r);
      return lane::pick(p < 0, n - r - 1, r);
    } else {
      return lane::pick(p < 0, p + n - 1, lane::pick(p > n - 1, p - n, p));
    }
  };
  int farCount = 0;
  for (int i = 0; i < n; ++i) {
    const bool near = kManyFolds ? (std::fabs(sx[i]) < kExact) & (std::fabs(sy[i]) < kExact)
                                 : (sx[i] > -fw) & (sx[i] < 2.0f * fw) & (sy[i] > -fh) & (sy[i] < 2.0f * fh);
    const float x = lane::pick(near, sx[i], 0.0f), y = lane::pick(near, sy[i], 0.0f);
    const int tx = static_cast<int>(x), ty = static_cast<int>(y);
    const float bx = static_cast<float>(tx), by = static_cast<float>(ty);
    // Weights from the truncated base: f = s − base on the positive side, g = base − s below zero.
    const float fx = x - bx, gx = bx - x, fy = y - by, gy = by - y;
    const bool xPositive = x >= 0.0f, yPositive = y >= 0.0f;
    const float cx0 = lane::pick(xPositive, 1.0f - fx, gx), cx1 = lane::pick(xPositive, fx, 1.0f - gx);
    const float ry0 = lane::pick(yPositive, 1.0f - fy, gy), ry1 = lane::pick(yPositive, fy, 1.0f - gy);
    const int px = fold(tx, w, inverseW), py = fold(ty, h, inverseH);
    const int py1 = lane::pick(py == h - 1, 0, py + 1);  // the row past the last is row 0
    // Each row carries a copy of its column 0 after its last column, so a pixel and its right
    // neighbour are one 8-byte load.
    const std::uint64_t ac = *reinterpret_cast<const UnalignedPair*>(words + py * (w + 1) + px);
    const std::uint64_t bd = *reinterpret_cast<const UnalignedPair*>(words + py1 * (w + 1) + px);
    const auto a = static_cast<std::uint32_t>(ac), c = static_cast<std::uint32_t>(ac >> 32);
    const auto b = static_cast<std::uint32_t>(bd), d = static_cast<std::uint32_t>(bd >> 32);
    const float w00 = cx0 * ry0, w01 = cx0 * ry1, w10 = cx1 * ry0, w11 = cx1 * ry1;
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
    far[i] = static_cast<std::uint8_t>(!near);
    farCount += static_cast<int>(!near);
  }
  return farCount;
}

VIRMEYA_VECTOR_CLONES
int sampleNear(const std::uint32_t* __restrict words, int w, int h, const float* __restrict sx,
               const float* __restrict sy, int n, std::uint32_t* __restrict result, std::uint8_t* __restrict far) {
  return sampleLanes<false>(words, w, h, sx, sy, n, result, far);
}

// For the runs with positions beyond one fold (the rim of a weak fish-eye): slower lanes, but lanes.
VIRMEYA_VECTOR_CLONES
int sampleFar(const std::uint32_t* __restrict words, int w, int h, const float* __restrict sx,
              const float* __restrict sy, int n, std::uint32_t* __restrict result, std::uint8_t* __restrict far) {
  return sampleLanes<true>(words, w, h, sx, sy, n, result, far);
}

// One row of the picture as words, blue | green << 8 | red << 16.
VIRMEYA_VECTOR_CLONES
void packRow(const std::uint8_t* __restrict p, int w, std::uint32_t* __restrict q) {
  for (int x = 0; x < w; ++x) {
    q[x] = p[3 * x] | static_cast<std::uint32_t>(p[3 * x + 1]) << 8 | static_cast<std::uint32_t>(p[3 * x + 2]) << 16;
  }
}

// Words back to a run of pixels: four bytes a store, each overlapping the next pixel's first byte,
// which that pixel's own store then writes; the last pixel goes byte by byte, so nothing beyond the
// run is touched.
inline void unpackRun(const std::uint32_t* words, int n, std::uint8_t* out) {
  for (int i = 0; i + 1 < n; ++i) std::memcpy(out + 3 * i, words + i, 4);
  const std::uint32_t last = words[n - 1];
  out[3 * (n - 1)] = static_cast<std::uint8_t>(last);
  out[3 * (n - 1) + 1] = static_cast<std::uint8_t>(last >> 8);
  out[3 * (n - 1) + 2] = static_cast<std::uint8_t>(last >> 16);
}

// Runs a warp over the executor: mapRow(y, x0, n, sx, sy) gives the source positions of the output
// pixels x0 … x0 + n − 1 of row y, which are read from the unchanged source, so the pixels are
// independent of each other. The picture is walked in tiles of 128 × 128 (faster than 64 or 256):
// a tile's sources lie close together for a turn or a magnification, where whole rows would sweep
// across the source a cache line per pixel.
constexpr int kTile = 128;

template <class MapRow>
void warp(Bitmap& bitmap, Progress* progress, MapRow mapRow) {
  const int w = bitmap.width(), h = bitmap.height();
  // The source as one word per pixel, so the four neighbours of a sample are two 8-byte gathers:
  // each row has W + 1 words, the last repeating column 0 (the neighbour beyond the last column).
  const std::size_t stride = static_cast<std::size_t>(w) + 1;
  const std::size_t count = stride * static_cast<std::size_t>(h);
  // In huge pages: a fresh block of small ones costs a fault every 4 KiB.
  LargeBufferAllocator<std::uint32_t> allocator;
  const std::unique_ptr<std::uint32_t[], std::function<void(std::uint32_t*)>> words(
      allocator.allocate(count), [&](std::uint32_t* p) { allocator.deallocate(p, count); });
  const bool vectorIndex = count < (std::size_t{1} << 31);
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* p = bitmap.row(y);
      std::uint32_t* q = words.get() + static_cast<std::size_t>(y) * stride;
      packRow(p, w, q);
      q[w] = q[0];
    }
  });
  const PackedPixels pixels{words.get(), static_cast<std::int64_t>(stride)};
  ProgressRun run(progress, h);
  parallelRows(h, [&](int y0, int y1) {
    alignas(64) float sx[kTile], sy[kTile];
    alignas(64) std::uint32_t sampled[kTile];
    std::uint8_t far[kTile];
    for (int ty = y0; ty < y1; ty += kTile) {
      const int ty1 = std::min(y1, ty + kTile);
      for (int tx = 0; tx < w; tx += kTile) {
        const int n = std::min(w - tx, kTile);
        for (int y = ty; y < ty1; ++y) {
          mapRow(y, tx, n, sx, sy);
          std::uint8_t* out = bitmap.row(y) + 3 * tx;
          if (vectorIndex) {
            int farLanes = sampleNear(words.get(), w, h, sx, sy, n, sampled, far);
            if (farLanes > 0) farLanes = sampleFar(words.get(), w, h, sx, sy, n, sampled, far);
            unpackRun(sampled, n, out);
            if (farLanes > 0) {
              for (int i = 0; i < n; ++i) {
                if (far[i]) sampleInto(pixels, w, h, sx[i], sy[i], out + 3 * i);
              }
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
    const bool centre = (r == 0.0f) | (rest == 0.0f);
    const float t = (1.0f / rest - 1.0f) * m.half;
    const float rr = lane::pick(centre, 1.0f, r);
    const float px = m.cx + dx * t / rr, py = m.cy + dy * t / rr;
    sx[i] = lane::pick(centre, m.cx, px);
    sy[i] = lane::pick(centre, m.cy, py);
  }
}

// The twirl's source positions of one run of a row. A ring of radius r turns by π / 2 − r / K; the
// angle of (dx, dy) is atan(dy / dx), plus π on the left half, ±π / 2 on the centre column.
struct TwirlMap {
  float cx, cy, k;
};
constexpr float kPi = 3.14159265358979f, kQuarter = 1.5707964f;

// Written with the C library's atanf and sincosf, one pixel at a time: the definition, and the way
// for runs whose turned angle leaves the range the lane functions cover (|o| ≥ 120 on tall, narrow
// pictures).
void twirlRunByLibrary(const TwirlMap& m, int y, int x0, int n, float* sxs, float* sys) {
  const float dy = static_cast<float>(y) - m.cy;
  for (int i = 0; i < n; ++i) {
    const float dx = static_cast<float>(x0 + i) - m.cx;
    const float r = std::sqrt(dx * dx + dy * dy);
    float sx = m.cx, sy = m.cy;
    if (r != 0.0f) {
      float theta;
      if (dx > 0.0f) {
        theta = std::atan(dy / dx);
      } else if (dx < 0.0f) {
        theta = std::atan(dy / dx) + kPi;
      } else {
        theta = dy > 0.0f ? kQuarter : -kQuarter;
      }
      const float o = theta - r / m.k + kQuarter;
      sx = m.cx + r * std::cos(o);
      sy = m.cy + r * std::sin(o);
    }
    sxs[i] = sx;
    sys[i] = sy;
  }
}

// The same positions in vector lanes, bit for bit (the lane functions reproduce atanf and
// sincosf). False when an angle lies outside their range; the run must then be redone by the library.
VIRMEYA_VECTOR_CLONES
bool twirlRun(const TwirlMap& m, int y, int x0, int n, float* __restrict sxs, float* __restrict sys) {
  const float dy = static_cast<float>(y) - m.cy;
  const float columnAngle = dy > 0.0f ? kQuarter : -kQuarter;
  int uncovered = 0;
  for (int i = 0; i < n; ++i) {
    const float dx = static_cast<float>(x0 + i) - m.cx;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = lane::atan(dy / dx);  // ±∞ or NaN on the centre column, which is not taken
    const float left = a + kPi;
    const float theta = lane::pick(dx > 0.0f, a, lane::pick(dx < 0.0f, left, columnAngle));
    const float o = theta - r / m.k + kQuarter;
    float sine, cosine;
    lane::sinCos(o, sine, cosine);
    uncovered |= static_cast<int>(!lane::sinCosCovers(o));
    const float sx = m.cx + r * cosine, sy = m.cy + r * sine;
    const bool centre = r == 0.0f;
    sxs[i] = lane::pick(centre, m.cx, sx);
    sys[i] = lane::pick(centre, m.cy, sy);
  }
  return uncovered == 0;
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
  const TwirlMap map{static_cast<float>(w - 1) / 2.0f, static_cast<float>(h - 1) / 2.0f, static_cast<float>(k)};
  warp(bitmap, progress, [&](int y, int x0, int n, float* sx, float* sy) {
    if (!twirlRun(map, y, x0, n, sx, sy)) twirlRunByLibrary(map, y, x0, n, sx, sy);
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
  Wave(bitmap, wave.amplitude, wave.wavelength, wave.phase, false, run.rowsDone());
}

}  // namespace virmeya
