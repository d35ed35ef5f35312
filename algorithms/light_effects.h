// The light-overlay effects ("Ночные свечения", "Обычное освещение", "Особое освещение",
// "Освещение разных цветов", "Прожекторы и вспышки"): a picture of a light, glow or beam laid over
// the photo by the offset rule, the brightness tint, the additive light or a layer blend with a
// brightened copy. The overlays come in as bitmaps of any size, stretched to the target row by row.
#pragma once

#include "algorithms/progress.h"
#include "imaging/bitmap.h"
#include "imaging/layered_image.h"
#include "imaging/ops/op_support.h"

namespace virmeya {

// The overall brightness b of night glows, spotlights and stars as a factor in per cent: 1.0 up to
// 30, then b / 100 + 1 (so 30 gives 100 and 31 gives 131).
constexpr int brightnessFactorPercent(int b) noexcept { return b <= 30 ? 100 : b + 100; }

// The factor k' of the colour lights in per cent: 1 while |b| is 5 or less, else b / 100 + 1.
constexpr int colourLightFactorPercent(int b) noexcept { return b >= -5 && b <= 5 ? 100 : b + 100; }

// The light modes of "Способ обработки", in item order.
enum class LightMode : int { Soft = 0, Directed = 1, Hard = 2, Flooding = 3, Burning = 4 };
inline constexpr int kLightModeCount = 5;
// The blend operation of modes 1 to 4 (lighten, hard light, screen, colour dodge); Copy for mode 0.
BlendOp lightModeOperation(LightMode mode) noexcept;

// How much modes 1 to 4 brighten their copy of the photo: B = round(2.5 · brightness) per cent,
// halves to even (1 → 2, 45 → 112).
constexpr int lightCopyBrightness(int brightness) noexcept { return ops::roundDivEven(5 * brightness, 2); }
// f = trunc((B / 100 + 1) · 256), the gain of the brightened copy (B = 75 gives 448).
constexpr int lightCopyGain(int percent) noexcept { return (100 + percent) * 64 / 25; }
// The brightened value: v = 0 stays 0; otherwise 1 + ⌊(v − 1) · f / 256⌋, at most 255.
constexpr int brightenedValue(int v, int gain) noexcept {
  if (v <= 0) return 0;
  const int q = 1 + (v - 1) * gain / 256;
  return q > 255 ? 255 : (q < 0 ? 0 : q);
}

// ---- the routines, in place on the photo or a thumbnail; on the photo `progress` counts rows

// "Ночные свечения": d' = round((overlay red − 180) · darkening / 100) for all three channels,
// c' = clamp(round((c + d') · k)), k from the overall brightness.
void NightGlowEffect(Bitmap& target, const Bitmap& overlay, int brightness, int darkening,
                     Progress* progress = nullptr);

// "Прожекторы и вспышки" (and "Луна и звёзды"): the same with each channel's own offset from the
// same channel of the overlay.
void SpotLightEffect(Bitmap& target, const Bitmap& overlay, int brightness, int darkening,
                     Progress* progress = nullptr);

// "Освещение разных цветов": with S = R + G + B of the photo pixel, each channel becomes
// clamp(round(overlay channel · S · k' / 600)).
void ColorLightEffect(Bitmap& target, const Bitmap& overlay, int brightness, Progress* progress = nullptr);

// LightEffect, mode 0 ("Мягкий свет"): f = round(overlay red · brightness / 100) added to every
// channel, clamped.
void AdditiveLight(Bitmap& target, const Bitmap& overlay, int brightness, Progress* progress = nullptr);

// LightEffect, modes 1 to 4: a copy of the photo brightened by lightCopyBrightness(brightness) per
// cent, with the overlay's red as its alpha, merged onto the photo by the mode's operation. Made a
// row at a time with the merge rule's own row kernel, so no full-size layer is built; the result is
// that of the layers.
void BlendedLight(Bitmap& photo, const Bitmap& overlay, LightMode mode, int brightness,
                  Progress* progress = nullptr);

// LightEffect with any mode: mode 0 is the additive light, the others the blend.
void LightEffect(Bitmap& target, const Bitmap& overlay, LightMode mode, int brightness,
                 Progress* progress = nullptr);

}  // namespace virmeya
