// The basic effects ("Яркость и контраст", "Баланс белого", "Отражение и поворот", "Эффект
// размытия", "Эффект шума"): presets over the colour and geometry operations, the defocus cascade
// and the noise.
#pragma once

#include <cstdint>

#include "algorithms/progress.h"
#include "algorithms/random.h"
#include "imaging/bitmap.h"

namespace virmeya {

inline constexpr int kBrightnessPresetCount = 12, kWhiteBalanceVariantCount = 12, kMirrorVariantCount = 8;

// The brightness, contrast and saturation of preset i (0 … 11).
struct BrightnessContrastPreset {
  int brightness, contrast, saturation;
};
BrightnessContrastPreset brightnessContrastPreset(int index);  // throws std::out_of_range

// AdjustBrightnessContrastSaturation with preset i.
void BrightnessContrastEffect(Bitmap& bitmap, int index);

// The channel gains of white balance variant i: red 1.7 − i / 15, green 1.4 − i / 30, blue
// 1 + i / 25 (warm at 0, cool at 11), in double precision.
struct WhiteBalanceGains {
  double red, green, blue;
};
WhiteBalanceGains whiteBalanceForVariant(int index) noexcept;
void WhiteBalanceEffect(Bitmap& bitmap, int index);

// Mirror or turn variant i (0 … 7): 0 right half from the left, 1 left half from the right, 2 half
// turn, 3 top-bottom flip, 4 left-right flip, 5 quarter turn counter-clockwise, 6 clockwise (both
// H × W), 7 top half from the bottom. The mirrors keep the odd edges they have always had: 0 and 1
// cover n = 2·round(H / 2) − 1 rows (an even height keeps its last row); 7 stretches w2 − 1 columns
// out of w2 = 2·round(W / 2) by the nearest-neighbour rule (target X takes ⌊X · rx⌋, rx =
// ⌊16384 · w2 / (w2 − 1)⌋ / 16384), clipped to the picture.
void MirrorRotateEffect(Bitmap& bitmap, int index);

enum class BlurMode { Defocus, Gaussian };

// Defocus of level a: each pixel, row by row downward and in place, becomes the mean (truncated) of
// the four pixels a rows and a columns away diagonally, read as they are at that moment — rows above
// have been replaced already, so the blur cascades downward. Near the edges the row or column is
// the pixel's own (above and left) or mirrored from the far edge: row H − y, column W − x (below and
// right; held inside pictures narrower than the level). Level 0 changes nothing.
// Gaussian: the separable Gaussian blur of radius W · level / 300. On the photo (`progress` given)
// the bar counts rows.
void BlurEffect(Bitmap& bitmap, int level, BlurMode mode, Progress* progress = nullptr);

enum class NoiseKind { White = 0, Black = 1, Colour = 2 };

// White: grey offsets level div 2 … level div 2 + level − 1; black: grey offsets centred on 0;
// colour: one centred offset per channel. On the photo (`progress` given) the bar counts rows.
void NoiseEffect(Bitmap& bitmap, std::uint32_t level, NoiseKind kind, Random& random, Progress* progress = nullptr);

}  // namespace virmeya
