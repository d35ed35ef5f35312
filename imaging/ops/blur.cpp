// Gaussian blur, box blur, Sobel edges and unsharp masking.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "imaging/ops/blur_internal.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"

namespace virmeya {

std::vector<int> gaussianWeights(double radius) {
  if (!(radius > 0)) return {65536};
  double e[201];
  double total = 0;
  for (int d = -100; d <= 100; ++d) {
    e[d + 100] = std::exp(-(d * d) / (2.0 * radius * radius));
    total += e[d + 100];
  }
  int w[201];
  for (int i = 0; i < 201; ++i) w[i] = static_cast<int>(std::lrint(e[i] / total * 65536.0));
  int first = 0;
  while (first < 100 && w[first] == 0) ++first;
  std::vector<int> weights(w + first, w + 201 - first);
  // Rounding each weight may leave the sum a few units off 65536; the centre takes the difference
  // so a flat area stays exactly flat.
  int sum = 0;
  for (int v : weights) sum += v;
  weights[weights.size() / 2] += 65536 - sum;
  return weights;
}

namespace ops {

namespace {

// out[i] = Σ_k w[k] · rows[k][i] (rounded, 65536 = 1) over a run of channel values held as floats.
// Every product and partial sum is an integer below 65536 · 255 + 32768 < 2^24, so single precision
// adds exactly — this is integer arithmetic that vectorises well. Symmetric taps are paired.
// The pairs' loop on its own, with the pointers declared unaliased, so it vectorises.
VIRMEYA_VECTOR_CLONES
void addPair(float* __restrict acc, const float* __restrict a, const float* __restrict b, float wk, int m) {
  for (int i = 0; i < m; ++i) acc[i] += wk * (a[i] + b[i]);
}

VIRMEYA_VECTOR_CLONES
void startSums(float* __restrict acc, const float* __restrict centre, float wc, int m) {
  for (int i = 0; i < m; ++i) acc[i] = wc * centre[i] + 32768.0f;
}

VIRMEYA_VECTOR_CLONES
void store(const float* __restrict acc, std::uint8_t* __restrict out, int m) {
  for (int i = 0; i < m; ++i) out[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(acc[i]) >> 16);
}

// The same rounded 8-bit values, kept as floats for the next pass.
VIRMEYA_VECTOR_CLONES
void storeAsFloats(const float* __restrict acc, float* __restrict out, int m) {
  for (int i = 0; i < m; ++i) out[i] = static_cast<float>(static_cast<std::int32_t>(acc[i]) >> 16);
}

// Eight pairs at once: the sums go through memory once per eight pairs instead of once per pair.
// The order of the additions does not matter, since every partial sum is exact; one running sum
// lets each product and its addition be one multiply-add.
VIRMEYA_VECTOR_CLONES
void addEightPairs(float* __restrict acc, const float* const* rows, const float* w, int k, int taps, int m) {
  const float* __restrict a0 = rows[k];
  const float* __restrict b0 = rows[taps - 1 - k];
  const float* __restrict a1 = rows[k + 1];
  const float* __restrict b1 = rows[taps - 2 - k];
  const float* __restrict a2 = rows[k + 2];
  const float* __restrict b2 = rows[taps - 3 - k];
  const float* __restrict a3 = rows[k + 3];
  const float* __restrict b3 = rows[taps - 4 - k];
  const float* __restrict a4 = rows[k + 4];
  const float* __restrict b4 = rows[taps - 5 - k];
  const float* __restrict a5 = rows[k + 5];
  const float* __restrict b5 = rows[taps - 6 - k];
  const float* __restrict a6 = rows[k + 6];
  const float* __restrict b6 = rows[taps - 7 - k];
  const float* __restrict a7 = rows[k + 7];
  const float* __restrict b7 = rows[taps - 8 - k];
  const float w0 = w[k], w1 = w[k + 1], w2 = w[k + 2], w3 = w[k + 3];
  const float w4 = w[k + 4], w5 = w[k + 5], w6 = w[k + 6], w7 = w[k + 7];
  for (int i = 0; i < m; ++i) {
    acc[i] = acc[i] + w0 * (a0[i] + b0[i]) + w1 * (a1[i] + b1[i]) + w2 * (a2[i] + b2[i]) + w3 * (a3[i] + b3[i]) +
             w4 * (a4[i] + b4[i]) + w5 * (a5[i] + b5[i]) + w6 * (a6[i] + b6[i]) + w7 * (a7[i] + b7[i]);
  }
}

// Four pairs, for what eight at a time leave over.
VIRMEYA_VECTOR_CLONES
void addFourPairs(float* __restrict acc, const float* const* rows, const float* w, int k, int taps, int m) {
  const float* __restrict a0 = rows[k];
  const float* __restrict b0 = rows[taps - 1 - k];
  const float* __restrict a1 = rows[k + 1];
  const float* __restrict b1 = rows[taps - 2 - k];
  const float* __restrict a2 = rows[k + 2];
  const float* __restrict b2 = rows[taps - 3 - k];
  const float* __restrict a3 = rows[k + 3];
  const float* __restrict b3 = rows[taps - 4 - k];
  const float w0 = w[k], w1 = w[k + 1], w2 = w[k + 2], w3 = w[k + 3];
  for (int i = 0; i < m; ++i) {
    acc[i] = acc[i] + w0 * (a0[i] + b0[i]) + w1 * (a1[i] + b1[i]) + w2 * (a2[i] + b2[i]) + w3 * (a3[i] + b3[i]);
  }
}

// The pairs k … half − 1 of one output row (fewer than eight).
void addRemainingPairs(float* acc, const float* const* rows, const float* w, int k, int taps, int m) {
  const int half = taps / 2;
  for (; k + 4 <= half; k += 4) addFourPairs(acc, rows, w, k, taps, m);
  for (; k < half; ++k) addPair(acc, rows[k], rows[taps - 1 - k], w[k], m);
}

// Two neighbouring output rows at once: out0 sums rows[0 … taps), out1 rows[1 … taps]. Pair j of
// out0 is (lower[j], upper[j + 1]) and of out1 (lower[j + 1], upper[j]), so the eighteen rows loaded
// serve sixteen pairs, where one row at a time loads two rows per pair.
VIRMEYA_VECTOR_CLONES
void addEightPairsTwice(float* __restrict acc0, float* __restrict acc1, const float* const* rows, const float* w, int k,
                        int taps, int m) {
  const float* __restrict l0 = rows[k];
  const float* __restrict l1 = rows[k + 1];
  const float* __restrict l2 = rows[k + 2];
  const float* __restrict l3 = rows[k + 3];
  const float* __restrict l4 = rows[k + 4];
  const float* __restrict l5 = rows[k + 5];
  const float* __restrict l6 = rows[k + 6];
  const float* __restrict l7 = rows[k + 7];
  const float* __restrict l8 = rows[k + 8];
  const float* __restrict u0 = rows[taps - k];
  const float* __restrict u1 = rows[taps - 1 - k];
  const float* __restrict u2 = rows[taps - 2 - k];
  const float* __restrict u3 = rows[taps - 3 - k];
  const float* __restrict u4 = rows[taps - 4 - k];
  const float* __restrict u5 = rows[taps - 5 - k];
  const float* __restrict u6 = rows[taps - 6 - k];
  const float* __restrict u7 = rows[taps - 7 - k];
  const float* __restrict u8 = rows[taps - 8 - k];
  const float w0 = w[k], w1 = w[k + 1], w2 = w[k + 2], w3 = w[k + 3];
  const float w4 = w[k + 4], w5 = w[k + 5], w6 = w[k + 6], w7 = w[k + 7];
  for (int i = 0; i < m; ++i) {
    const float x1 = l1[i], x2 = l2[i], x3 = l3[i], x4 = l4[i], x5 = l5[i], x6 = l6[i], x7 = l7[i];
    const float y1 = u1[i], y2 = u2[i], y3 = u3[i], y4 = u4[i], y5 = u5[i], y6 = u6[i], y7 = u7[i];
    acc0[i] = acc0[i] + w0 * (l0[i] + y1) + w1 * (x1 + y2) + w2 * (x2 + y3) + w3 * (x3 + y4) + w4 * (x4 + y5) +
              w5 * (x5 + y6) + w6 * (x6 + y7) + w7 * (x7 + u8[i]);
    acc1[i] = acc1[i] + w0 * (x1 + u0[i]) + w1 * (x2 + y1) + w2 * (x3 + y2) + w3 * (x4 + y3) + w4 * (x5 + y4) +
              w5 * (x6 + y5) + w6 * (x7 + y6) + w7 * (l8[i] + y7);
  }
}

// The largest window gaussianWeights makes.
constexpr int kMaxTaps = 201;

// Two neighbouring output rows of the vertical pass from the taps + 1 rows they need.
void convolveTwoRuns(const float* const* rows, int n, const float* w, int taps, std::uint8_t* out0, std::uint8_t* out1) {
  const int half = taps / 2;
  constexpr int kChunk = 512;
  alignas(64) float acc0[kChunk], acc1[kChunk];
  const float* shifted[kMaxTaps + 1];
  for (int base = 0; base < n; base += kChunk) {
    const int m = std::min(kChunk, n - base);
    for (int k = 0; k <= taps; ++k) shifted[k] = rows[k] + base;
    startSums(acc0, shifted[half], w[half], m);
    startSums(acc1, shifted[half + 1], w[half], m);
    int k = 0;
    for (; k + 8 <= half; k += 8) addEightPairsTwice(acc0, acc1, shifted, w, k, taps, m);
    addRemainingPairs(acc0, shifted, w, k, taps, m);
    addRemainingPairs(acc1, shifted + 1, w, k, taps, m);
    store(acc0, out0 + base, m);
    store(acc1, out1 + base, m);
  }
}

template <typename Out>
void convolveRun(const float* const* rows, int n, const float* w, int taps, Out* out) {
  const int half = taps / 2;
  constexpr int kChunk = 512;
  alignas(64) float acc[kChunk];
  const float* shifted[kMaxTaps];
  for (int base = 0; base < n; base += kChunk) {
    const int m = std::min(kChunk, n - base);
    // The row pointers of this chunk.
    const float* const* r = rows;
    if (base != 0) {
      for (int k = 0; k < taps; ++k) shifted[k] = rows[k] + base;
      r = shifted;
    }
    startSums(acc, r[half], w[half], m);
    int k = 0;
    for (; k + 8 <= half; k += 8) addEightPairs(acc, r, w, k, taps, m);
    addRemainingPairs(acc, r, w, k, taps, m);
    if constexpr (std::is_same_v<Out, float>) {
      storeAsFloats(acc, out + base, m);
    } else {
      store(acc, out + base, m);
    }
  }
}

VIRMEYA_VECTOR_CLONES
void toFloats(const std::uint8_t* in, int n, float* out) {
  for (int i = 0; i < n; ++i) out[i] = in[i];
}

}  // namespace

// Both passes run per band of rows, in place, one column chunk at a time: each source row the band
// needs is stretched horizontally for the chunk (from an edge-padded float copy) straight into a
// ring of rows, and the vertical pass sums the ring into the band's output rows. The ring (taps ×
// chunk floats) stays in the core's cache, and the horizontal result never goes through memory.
// Each pass rounds to 8 bits. Since the output overwrites the input, the original rows the band
// reads beyond its ends (which the neighbouring bands overwrite) are saved before the bands start,
// and the original bytes a chunk's left neighbourhood needs are saved before the chunk to its left
// is written.
void blurPlane(std::uint8_t* data, std::ptrdiff_t stride, int width, int height, int channels,
               const std::vector<int>& weights, const RowsDone& rowsDone) {
  const int taps = static_cast<int>(weights.size());
  if (taps <= 1 || width == 0 || height == 0) {
    if (rowsDone && height > 0) rowsDone(height);
    return;
  }
  if (taps > kMaxTaps || taps % 2 == 0) throw std::invalid_argument("blurPlane: an odd window of at most 201 taps");
  const std::vector<float> w(weights.begin(), weights.end());
  const int half = taps / 2;
  const int rowBytes = width * channels;
  const int edgeBytes = half * channels;  // the bytes on either side of a chunk its rows need

  // A few bands per thread, so that a core slowed by other work hands its share to the others.
  const int bands = std::clamp(height / 64, 1, 4 * workerCount());
  auto bandStart = [&](int i) { return static_cast<int>(static_cast<long long>(height) * i / bands); };
  // Original rows [b − half, b + half) around every inner band boundary b.
  std::vector<std::vector<std::uint8_t>> halo(static_cast<std::size_t>(bands));
  for (int i = 1; i < bands; ++i) {
    const int b = bandStart(i);
    auto& h = halo[static_cast<std::size_t>(i)];
    h.resize(static_cast<std::size_t>(2 * half) * rowBytes);
    for (int r = b - half; r < b + half; ++r) {
      const int rc = std::clamp(r, 0, height - 1);
      std::memcpy(h.data() + static_cast<std::size_t>(r - (b - half)) * rowBytes, data + rc * stride, static_cast<std::size_t>(rowBytes));
    }
  }
  constexpr int kRingBytes = 256 * 1024;
  // At least 512 bytes, more than the widest neighbourhood (100 pixels of 3 bytes).
  const int chunk = std::min(rowBytes, std::max(512, kRingBytes / ((taps + 1) * static_cast<int>(sizeof(float))) / 64 * 64));
  parallelRows(bands, [&](int i0, int i1) {
    const int ringRows = taps + 1;  // two output rows at a time
    std::vector<float> ring(static_cast<std::size_t>(ringRows) * chunk);
    std::vector<float> padded(static_cast<std::size_t>(chunk + 2 * edgeBytes));
    std::vector<std::uint8_t> leftEdge, nextLeftEdge;
    std::vector<const float*> rows(static_cast<std::size_t>(ringRows)), across(static_cast<std::size_t>(taps));
    for (int k = 0; k < taps; ++k) across[static_cast<std::size_t>(k)] = padded.data() + k * channels;
    auto slot = [&](int r) { return ring.data() + static_cast<std::size_t>(((r % ringRows) + ringRows) % ringRows) * chunk; };
    for (int band = i0; band < i1; ++band) {
      const int s = bandStart(band), e = bandStart(band + 1);
      leftEdge.resize(static_cast<std::size_t>(e - s) * edgeBytes);
      nextLeftEdge.resize(leftEdge.size());
      for (int c0 = 0; c0 < rowBytes; c0 += chunk) {
        const int m = std::min(chunk, rowBytes - c0);
        const int end = c0 + m;
        if (end < rowBytes) {  // the next chunk's left neighbourhood, before this chunk is written
          for (int r = s; r < e; ++r) {
            std::memcpy(nextLeftEdge.data() + static_cast<std::size_t>(r - s) * edgeBytes, data + r * stride + end - edgeBytes,
                        static_cast<std::size_t>(edgeBytes));
          }
        }
        // Original row r (clamped to the picture), stretched horizontally over this chunk into its
        // ring slot.
        auto load = [&](int r) {
          const int rc = std::clamp(r, 0, height - 1);
          const bool inBand = rc >= s && rc < e;
          const std::uint8_t* from;
          if (inBand) {
            from = data + rc * stride;  // not yet written by this band in this chunk and beyond
          } else if (rc < s) {
            from = halo[static_cast<std::size_t>(band)].data() + static_cast<std::size_t>(rc - (s - half)) * rowBytes;
          } else {
            from = halo[static_cast<std::size_t>(band + 1)].data() + static_cast<std::size_t>(rc - (e - half)) * rowBytes;
          }
          float* p = padded.data();
          if (c0 == 0) {
            for (int i = 0; i < half; ++i) toFloats(from, channels, p + i * channels);
          } else {
            toFloats(inBand ? leftEdge.data() + static_cast<std::size_t>(rc - s) * edgeBytes : from + c0 - edgeBytes, edgeBytes, p);
          }
          toFloats(from + c0, m, p + edgeBytes);
          const int beyond = std::min(edgeBytes, rowBytes - end);
          toFloats(from + end, beyond, p + edgeBytes + m);
          for (int j = beyond; j < edgeBytes; ++j) {
            p[edgeBytes + m + j] = from[rowBytes - channels + (end + j - rowBytes) % channels];
          }
          convolveRun(across.data(), m, w.data(), taps, slot(r));
        };
        for (int r = s - half; r < s + half; ++r) load(r);
        int y = s;
        for (; y + 2 <= e; y += 2) {
          load(y + half);
          load(y + 1 + half);
          for (int k = 0; k <= taps; ++k) rows[static_cast<std::size_t>(k)] = slot(y - half + k);
          convolveTwoRuns(rows.data(), m, w.data(), taps, data + y * stride + c0, data + (y + 1) * stride + c0);
        }
        if (y < e) {
          load(y + half);
          for (int k = 0; k < taps; ++k) rows[static_cast<std::size_t>(k)] = slot(y - half + k);
          convolveRun(rows.data(), m, w.data(), taps, data + y * stride + c0);
        }
        std::swap(leftEdge, nextLeftEdge);
        if (rowsDone) {
          // The band's rows in proportion to the columns done, so its shares add up to its rows.
          auto share = [&](int bytes) { return static_cast<int>(static_cast<long long>(e - s) * bytes / rowBytes); };
          if (const int rows = share(end) - share(c0); rows > 0) rowsDone(rows);
        }
      }
    }
  }, 1);
}

}  // namespace ops

void Blur(Bitmap& bitmap, double radius, const RowsDone& rowsDone) {
  ops::blurPlane(bitmap.data(), bitmap.stride(), bitmap.width(), bitmap.height(), 3, gaussianWeights(radius), rowsDone);
}

namespace {

// Horizontal window sums of one padded row: out[i] = Σ_{k=0}^{2r} padded[i + 3k].
VIRMEYA_VECTOR_CLONES
void windowRow(const std::uint8_t* __restrict padded, int n, int r, std::int32_t* __restrict out) {
  for (int i = 0; i < n; ++i) out[i] = padded[i];
  for (int k = 1; k <= 2 * r; ++k) {
    const std::uint8_t* __restrict p = padded + 3 * k;
    for (int i = 0; i < n; ++i) out[i] += p[i];
  }
}

VIRMEYA_VECTOR_CLONES
void addRow(std::int32_t* __restrict total, const std::int32_t* __restrict row, int n) {
  for (int i = 0; i < n; ++i) total[i] += row[i];
}

VIRMEYA_VECTOR_CLONES
void subtractRow(std::int32_t* __restrict total, const std::int32_t* __restrict row, int n) {
  for (int i = 0; i < n; ++i) total[i] -= row[i];
}

// Sums over each pixel's (2r + 1) × (2r + 1) window per channel (pixels beyond the edges repeat the
// edge); `visit(y, windowSums)` receives each finished row. A band keeps a ring of its rows'
// horizontal sums and a running vertical total, so each pixel costs a few vector additions.
template <typename Visit>
void boxSums(const Bitmap& source, int r, Visit visit) {
  const int w = source.width(), h = source.height();
  const int n = 3 * w;
  parallelRows(h, [&](int y0, int y1) {
    const std::size_t rows = static_cast<std::size_t>(2 * r + 1);
    std::vector<std::int32_t> ring(rows * static_cast<std::size_t>(n));
    std::vector<std::int32_t> total(static_cast<std::size_t>(n), 0);
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(w + 2 * r) * 3);
    auto slot = [&](int sy) { return ring.data() + static_cast<std::size_t>(((sy % static_cast<int>(rows)) + static_cast<int>(rows)) % static_cast<int>(rows)) * n; };
    auto horizontal = [&](int sy) {
      const std::uint8_t* p = source.row(std::clamp(sy, 0, h - 1));
      std::uint8_t* d = padded.data();
      for (int k = 0; k < r; ++k) std::memcpy(d + 3 * k, p, 3);
      std::memcpy(d + 3 * r, p, static_cast<std::size_t>(n));
      for (int k = 0; k < r; ++k) std::memcpy(d + 3 * (r + w + k), p + 3 * (w - 1), 3);
      windowRow(d, n, r, slot(sy));
    };
    for (int sy = y0 - r; sy <= y0 + r; ++sy) {
      horizontal(sy);
      addRow(total.data(), slot(sy), n);
    }
    for (int y = y0; y < y1; ++y) {
      visit(y, total.data());
      if (y + 1 == y1) break;
      subtractRow(total.data(), slot(y - r), n);
      horizontal(y + r + 1);
      addRow(total.data(), slot(y + r + 1), n);
    }
  });
}

VIRMEYA_VECTOR_CLONES
void meanOfNine(const std::int32_t* __restrict sums, std::uint8_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(sums[i] / 9);
}

// v + f·(v − sum / area) in 16-bit fixed point: fq = round(f · 65536 / area).
VIRMEYA_VECTOR_CLONES
void sharpenRow(const std::uint8_t* __restrict v, const std::int32_t* __restrict sums, std::uint8_t* __restrict out, int n,
                int area, int fq) {
  for (int i = 0; i < n; ++i) {
    const int delta = (fq * (area * v[i] - sums[i]) + 32768) >> 16;
    out[i] = static_cast<std::uint8_t>(std::clamp(v[i] + delta, 0, 255));
  }
}

}  // namespace

void BoxBlur(Bitmap& bitmap) {
  if (bitmap.empty()) return;
  const Bitmap source = bitmap.copyPixels();
  const int n = 3 * bitmap.width();
  boxSums(source, 1, [&](int y, const std::int32_t* sums) { meanOfNine(sums, bitmap.row(y), n); });
}

void Sharpen(Bitmap& bitmap, int intensity, int neighbourhood) {
  if (bitmap.empty() || intensity == 0) return;
  const int r = std::clamp(neighbourhood / 2, 1, 50);
  const int area = (2 * r + 1) * (2 * r + 1);
  const Bitmap source = bitmap.copyPixels();
  const int n = 3 * bitmap.width();
  // |area·v − sum| ≤ 255·area and fq ≈ f·65536 / area, so the product stays below 2^31 for f ≤ 10.
  const int fq = static_cast<int>(std::lrint(std::clamp(intensity, -100, 100) / 10.0 * 65536.0 / area));
  boxSums(source, r, [&](int y, const std::int32_t* sums) { sharpenRow(source.row(y), sums, bitmap.row(y), n, area, fq); });
}

void Sobel(Bitmap& bitmap) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* p = bitmap.row(y);
      std::uint8_t* g = grey.data() + static_cast<std::size_t>(y) * w;
      for (int x = 0; x < w; ++x, p += 3) g[x] = static_cast<std::uint8_t>((21 * p[2] + 71 * p[1] + 8 * p[0]) / 100);
    }
  });
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* d = bitmap.row(y);
      if (y == 0 || y == h - 1 || w < 3) {
        std::memset(d, 0, static_cast<std::size_t>(w) * 3);
        continue;
      }
      const std::uint8_t* a = grey.data() + static_cast<std::size_t>(y - 1) * w;
      const std::uint8_t* b = a + w;
      const std::uint8_t* c = b + w;
      d[0] = d[1] = d[2] = 0;
      for (int x = 1; x < w - 1; ++x) {
        const int gx = (a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1]);
        const int gy = (c[x - 1] + 2 * c[x] + c[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1]);
        const int v = static_cast<int>(std::sqrt(static_cast<float>(gx * gx + gy * gy)) / 4.0f);
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = static_cast<std::uint8_t>(std::min(v, 255));
      }
      d[3 * (w - 1)] = d[3 * (w - 1) + 1] = d[3 * (w - 1) + 2] = 0;
    }
  });
}

}  // namespace virmeya
