// The basic effects.
#include "algorithms/basic_effects.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "algorithms/noise.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/geometry.h"
#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

constexpr std::array<BrightnessContrastPreset, kBrightnessPresetCount> kPresets = {{
    {70, 0, 0},
    {100, 0, 0},
    {140, 0, 0},
    {180, 0, 0},
    {70, 50, 0},
    {100, 30, 0},
    {140, -20, 0},
    {180, -40, 0},
    {70, 60, 120},
    {70, 70, 80},
    {70, 30, 50},
    {70, 100, 20},
}};

// Left half (0) or right half (1) from the mirrored picture, over n = 2·round(H / 2) − 1 rows. Each
// pixel reads a column on the far side of the centre (or itself), never one already written.
void mirrorHalf(Bitmap& bitmap, bool rightFromLeft) {
  const int w = bitmap.width(), h = bitmap.height();
  const int a = static_cast<int>(roundEven(w / 2.0));
  const int rows = std::min(h, 2 * static_cast<int>(roundEven(h / 2.0)) - 1);
  // The right pass's bound 3a − 1 is clipped to W, so in practice it runs to the last column.
  const int x0 = rightFromLeft ? a : 0, x1 = rightFromLeft ? std::min(w, a + 2 * a - 1) : std::min(w, a);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* p = bitmap.row(y);
    for (int x = x0; x < x1; ++x) {
      const int from = w - 1 - x;
      p[3 * x] = p[3 * from];
      p[3 * x + 1] = p[3 * from + 1];
      p[3 * x + 2] = p[3 * from + 2];
    }
  }
}

// The top h2 = round(H / 2) rows from the picture flipped top-bottom, w2 = 2·round(W / 2) source
// columns squeezed into w2 − 1 by the nearest-neighbour copy.
void mirrorTopFromBottom(Bitmap& bitmap) {
  const int w = bitmap.width(), h = bitmap.height();
  const int w2 = 2 * static_cast<int>(roundEven(w / 2.0));
  const int h2 = std::min(h, static_cast<int>(roundEven(h / 2.0)));
  const int columns = std::min(w, w2 - 1);
  // When w2 is 0 there is no column to fill, and w2 − 1 would make the ratio negative.
  if (columns <= 0) return;
  // For w2 = 6: ratio = 16384 · 6 / 5 = 19660, so target column 4 reads ⌊4 · 19660 / 16384⌋ = 4.
  // Every source index is held at W − 1.
  const std::int64_t ratio = 16384LL * w2 / (w2 - 1);
  // The rows are read from an unchanged snapshot. Where h2 reaches the middle, a row may be both
  // written and read, and it must still give its original pixels.
  const Bitmap source = bitmap.copyPixels();
  for (int y = 0; y < h2; ++y) {
    const std::uint8_t* from = source.row(h - 1 - y);
    std::uint8_t* to = bitmap.row(y);
    for (int x = 0; x < columns; ++x) {
      const int sx = static_cast<int>(std::min<std::int64_t>(x * ratio / 16384, w - 1));
      to[3 * x] = from[3 * sx];
      to[3 * x + 1] = from[3 * sx + 1];
      to[3 * x + 2] = from[3 * sx + 2];
    }
  }
}

// The inner columns of a defocus row whose four source rows are other rows: out[k] is the mean of
// the bytes 3a before and after it in the rows above and below.
VIRMEYA_VECTOR_CLONES
void averageFour(std::uint8_t* __restrict out, const std::uint8_t* upper, const std::uint8_t* lower, int offset, int n) {
  for (int k = 0; k < n; ++k) {
    // The caller passes pointers already advanced by 3a. k − offset and k + offset therefore stay
    // inside the row for the n inner bytes.
    out[k] = static_cast<std::uint8_t>((upper[k - offset] + lower[k - offset] + upper[k + offset] + lower[k + offset]) >> 2);
  }
}

void defocus(Bitmap& bitmap, int a, Progress* progress) {
  const int w = bitmap.width(), h = bitmap.height();
  ProgressRun run(progress, h);
  if (a <= 0) return;
  auto leftOf = [&](int x) { return x - a < 0 ? x : x - a; };
  // Past the right edge the column is mirrored. For W = 10, a = 3, x = 8: 11 ≥ 10, so the column
  // is min(2, 9) = 2.
  auto rightOf = [&](int x) { return x + a >= w ? std::min(w - x, w - 1) : x + a; };
  for (int y = 0; y < h; ++y) {
    // Cancellation is checked once every 64 rows.
    if ((y & 63) == 0) throwIfCancelled();
    const int top = y - a < 0 ? y : y - a;
    // Below the last row the row is mirrored the same way. For H = 10, a = 3, y = 9: the row is
    // min(1, 9) = 1.
    const int bottom = y + a >= h ? std::min(h - y, h - 1) : y + a;
    std::uint8_t* p = bitmap.row(y);
    const std::uint8_t* upper = bitmap.row(top);
    const std::uint8_t* lower = bitmap.row(bottom);
    auto pixel = [&](int x) {
      const int l = 3 * leftOf(x), r = 3 * rightOf(x);
      for (int k = 0; k < 3; ++k) {
        p[3 * x + k] = static_cast<std::uint8_t>((upper[l + k] + lower[l + k] + upper[r + k] + lower[r + k]) >> 2);
      }
    };
    // If the row reads itself, a pixel must see the ones written before it, which rules out the
    // restrict-qualified vector loop. If W ≤ 2a there are no inner columns, and the byte count 3(W
    // − 2a) would not be positive.
    if (top == y || bottom == y || w <= 2 * a) {
      // The row reads itself: strictly pixel after pixel.
      for (int x = 0; x < w; ++x) pixel(x);
    } else {
      // Only the a columns at each edge need leftOf and rightOf. For inner columns, x − a and x +
      // a are always inside the row.
      for (int x = 0; x < a; ++x) pixel(x);
      averageFour(p + 3 * a, upper + 3 * a, lower + 3 * a, 3 * a, 3 * (w - 2 * a));
      for (int x = w - a; x < w; ++x) pixel(x);
    }
    run.advance();
  }
}

}  // namespace

BrightnessContrastPreset brightnessContrastPreset(int index) {
  // Any index outside 0 … 11 throws before the table is read.
  if (index < 0 || index >= kBrightnessPresetCount) throw std::out_of_range("нет такого набора яркости и контраста");
  return kPresets[static_cast<std::size_t>(index)];
}

void BrightnessContrastEffect(Bitmap& bitmap, int index) {
  const BrightnessContrastPreset p = brightnessContrastPreset(index);
  AdjustBrightnessContrastSaturation(bitmap, p.brightness, p.contrast, p.saturation);
}

WhiteBalanceGains whiteBalanceForVariant(int index) noexcept {
  // Any index is accepted. Index 0 gives 1.7, 1.4, 1.0. Index 11 gives about 0.967, 1.033, 1.44.
  return {1.7 - index / 15.0, 1.4 - index / 30.0, 1.0 + index / 25.0};
}

void WhiteBalanceEffect(Bitmap& bitmap, int index) {
  const WhiteBalanceGains g = whiteBalanceForVariant(index);
  WhiteBalance_coef(bitmap, g.red, g.green, g.blue);
}

void MirrorRotateEffect(Bitmap& bitmap, int index) {
  // An empty bitmap returns before the index is checked, so a bad index does not throw there.
  if (bitmap.empty()) return;
  switch (index) {
    case 0: mirrorHalf(bitmap, true); break;
    case 1: mirrorHalf(bitmap, false); break;
    // The turns build a new bitmap and replace this one, and variants 5 and 6 swap width and
    // height. The flips and mirrors work in place.
    case 2: bitmap = Rotate(bitmap, 180, true, kWhite); break;
    case 3: Flip(bitmap, FlipDirection::Vertical); break;
    case 4: Flip(bitmap, FlipDirection::Horizontal); break;
    case 5: bitmap = Rotate(bitmap, 90, true, kWhite); break;
    case 6: bitmap = Rotate(bitmap, -90, true, kWhite); break;
    case 7: mirrorTopFromBottom(bitmap); break;
    default: throw std::out_of_range("нет такого варианта отражения");
  }
}

void BlurEffect(Bitmap& bitmap, int level, BlurMode mode, Progress* progress) {
  if (mode == BlurMode::Defocus) {
    defocus(bitmap, level, progress);
    return;
  }
  ProgressRun run(progress, bitmap.height());
  // The radius grows with the width. For W = 3000 and level 10 it is 100.
  Blur(bitmap, bitmap.width() * static_cast<double>(level) / 300.0, run.rowsDone());
}

void NoiseEffect(Bitmap& bitmap, std::uint32_t level, NoiseKind kind, Random& random, Progress* progress) {
  ProgressRun run(progress, bitmap.height());
  // A kind outside the three listed leaves the bitmap unchanged.
  switch (kind) {
    case NoiseKind::White: AddMonoNoise(bitmap, level, true, random, run.rowsDone()); break;
    case NoiseKind::Black: AddMonoNoise(bitmap, level, false, random, run.rowsDone()); break;
    case NoiseKind::Colour: AddColourNoise(bitmap, level, random, run.rowsDone()); break;
  }
}

}  // namespace virmeya
