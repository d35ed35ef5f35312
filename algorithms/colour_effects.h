// The colour effects ("Цветовой тон", "Колоризация", "Градиенты", "Насыщенность", "Соляризация")
// and the two rules by which an overlay picture colours a photo: the brightness tint and the offset
// tint. The overlays come in as bitmaps; reading them is the content loader's work.
#pragma once

#include <cstdint>
#include <memory>

#include "algorithms/progress.h"
#include "imaging/bitmap.h"

namespace virmeya {

// Every colour effect offers fourteen variants, numbered 0 to 13.
inline constexpr int kColourVariantCount = 14;

// The overlay grey that leaves a channel unchanged under the offset tint.
inline constexpr int kNeutralOverlayLevel = 180;
// The strength Apply gives the offset tint ("Полупрозрачный градиент", natural colour lights).
inline constexpr int kOffsetTintStrength = 80;

// ---- variant parameters (the same for thumbnail i and for Apply with variant i)

// Hue rotation of variant i: −195, −165, …, −15, 15, …, 195 degrees — never 0.
constexpr int tintDegreesForVariant(int i) noexcept { return 30 * i - 195; }

struct ColorizeParameters {
  int hue;
  int saturation;  // 20 … 150; the colour model clamps it to 99
  double lightnessFactor;
};
constexpr ColorizeParameters colorizeForVariant(int i) noexcept { return {30 * i - 195, 10 * i + 20, 1.5}; }

// Saturation change of variant i: −100 (grey) … 160; variant 5 is 0, the unchanged photo.
constexpr int saturationForVariant(int i) noexcept { return 20 * i - 100; }

// Solarisation step of variant i: 20 … 150.
constexpr int solarizeStepForVariant(int i) noexcept { return 10 * i + 20; }

// ---- the effects, in place on one bitmap (the photo or a thumbnail)

// AdjustTint, Colorize and AdjustSaturation with the parameters of variant i.
void TintVariant(Bitmap& target, int variant);
void ColorizeVariant(Bitmap& target, int variant);
void SaturationVariant(Bitmap& target, int variant);

// Each channel value v becomes (step · round(v / step)) mod 256. On the photo (onPhoto) the bar
// counts rows.
void SolarizeEffect(Bitmap& target, int step, bool onPhoto, Progress* progress = nullptr);

// The brightness tint with factor 1 from a gradient overlay of any size.
void GradientEffect(Bitmap& target, const Bitmap& overlay, Progress* progress = nullptr);

// The offset tint from an overlay of any size: c' = clamp(c + d), d = round((overlay − 180) ·
// strength / 100).
void OffsetTintEffect(Bitmap& target, const Bitmap& overlay, int strength, Progress* progress = nullptr);

// ---- the two overlay rules, on an overlay of any size stretched to the target on the fly

// Brightness tint: with S = R + G + B of the photo pixel, each channel becomes
// clamp(round(overlay channel · S · factorPercent / 60000)) — factor 1 is 100.
void brightnessTint(Bitmap& target, const Bitmap& overlay, int factorPercent = 100,
                    Progress* progress = nullptr);

// Offset tint: d = round((overlay channel − 180) · strength / 100), c' = clamp(c + d); with a
// brightness factor other than 100 per cent, c' = clamp(round((c + d) · kPercent / 100)).
void offsetTint(Bitmap& target, const Bitmap& overlay, int strength, int kPercent = 100,
                Progress* progress = nullptr);

// The rows of an overlay stretched bilinearly to width × height by the same arithmetic as the tints,
// made as they are asked for; each band of rows reads through a Reader of its own.
class OverlayRows {
 public:
  OverlayRows(const Bitmap& overlay, int width, int height);
  ~OverlayRows();
  OverlayRows(const OverlayRows&) = delete;
  OverlayRows& operator=(const OverlayRows&) = delete;

  class Reader {
   public:
    explicit Reader(const OverlayRows& rows);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The stretched row y: 3 × width bytes, blue, green, red; valid until the next call.
    const std::uint8_t* row(int y);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bilinear stretch that every overlay goes through (the same arithmetic as the row-by-row
// tints): a new bitmap of width × height, whatever the source's proportions.
Bitmap stretchBilinear(const Bitmap& source, int width, int height);

}  // namespace virmeya
