// The light-overlay and natural effects against the numbers of their rules.
#include <gtest/gtest.h>

#include <vector>

#include "algorithms/colour_effects.h"
#include "algorithms/light_effects.h"
#include "algorithms/natural_effects.h"
#include "imaging/ops/colour_adjust.h"

namespace virmeya {
namespace {

// Builds a neutral pixel with all three channels equal to v, so a test may read any one channel
// and expect v; the casts keep only the low byte, so callers pass 0 to 255.
Bgr grey(int v) { return Bgr{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// A picture whose pixels run through every channel value in a few orders.
Bitmap ramp(int w, int h) {
  // The index i runs in reading order: red cycles by 1 per pixel, green steps by 7 from 3, and
  // blue falls by 3 from 255 with the & 255 wrapping negatives back into a byte. On the 37 × 23
  // and 61 × 17 pictures each channel therefore wraps several times.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7 + 3) % 256),
                           static_cast<std::uint8_t>((255 - i * 3) & 255)));
    }
  }
  return b;
}

// An overlay that varies in every channel, at the target's size (so the stretch is the identity).
Bitmap overlayPattern(int w, int h) {
  // Steps of 13, 29 and 5 per pixel make neighbouring overlay pixels differ in every channel, so
  // stretching between them gives distinct values throughout.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>((i * 13 + 40) % 256), static_cast<std::uint8_t>((i * 29) % 256),
                           static_cast<std::uint8_t>((i * 5 + 200) % 256)));
    }
  }
  return b;
}

// Pins the boundary: every setting up to 30 leaves the factor at 100 per cent, and from 31 on it
// is 100 + b (31 → 131, 100 → 200), so nothing lies between 100 and 131.
TEST(LightFactors, OverallBrightnessJumpsFrom1To131Above30) {
  EXPECT_EQ(brightnessFactorPercent(1), 100);
  EXPECT_EQ(brightnessFactorPercent(25), 100);
  EXPECT_EQ(brightnessFactorPercent(30), 100);
  EXPECT_EQ(brightnessFactorPercent(31), 131);
  EXPECT_EQ(brightnessFactorPercent(100), 200);
}

// The factor is 100 + b outside a dead zone of ±5, where it stays 100: −6 → 94, 6 → 106.
TEST(LightFactors, ColourLightFactorIsOneWithinFive) {
  EXPECT_EQ(colourLightFactorPercent(-80), 20);
  EXPECT_EQ(colourLightFactorPercent(-6), 94);
  for (int b = -5; b <= 5; ++b) EXPECT_EQ(colourLightFactorPercent(b), 100) << b;
  EXPECT_EQ(colourLightFactorPercent(6), 106);
  EXPECT_EQ(colourLightFactorPercent(80), 180);
}

// lightCopyBrightness is 2.5 · b rounded half to even; lightCopyGain truncates (1 + p / 100) ·
// 256; brightenedValue keeps 0, maps v ≥ 1 to 1 + ⌊(v − 1) · gain / 256⌋ and clamps, so 200 gives
// 1 + 348 = 349 → 255.
TEST(LightFactors, CopyBrightnessRoundsHalvesToEvenAndGainTruncates) {
  EXPECT_EQ(lightCopyBrightness(1), 2);     // 2.5
  EXPECT_EQ(lightCopyBrightness(3), 8);     // 7.5
  EXPECT_EQ(lightCopyBrightness(30), 75);
  EXPECT_EQ(lightCopyBrightness(45), 112);  // 112.5
  EXPECT_EQ(lightCopyBrightness(100), 250);
  EXPECT_EQ(lightCopyGain(75), 448);        // SvetBrid 30: the copy is 75 per cent brighter
  EXPECT_EQ(lightCopyGain(112), 542);       // 2.12 · 256 = 542.72
  EXPECT_EQ(lightCopyGain(2), 261);         // 1.02 · 256 = 261.12
  EXPECT_EQ(brightenedValue(0, 448), 0);
  EXPECT_EQ(brightenedValue(1, 448), 1);
  EXPECT_EQ(brightenedValue(100, 448), 174);  // 1 + ⌊99 · 448 / 256⌋
  EXPECT_EQ(brightenedValue(200, 448), 255);
}

// Checks all 256 grey levels for each setting, so the closed form of brightenedValue can stand in
// for the platform's brightness call that blendedByLayers makes with contrast and saturation at 0.
TEST(LightFactors, TheBrightenedCopyIsThePlatformBrightnessWithoutContrastOrSaturation) {
  for (int svetBrid : {1, 2, 30, 45, 77, 100}) {
    const int gain = lightCopyGain(lightCopyBrightness(svetBrid));
    Bitmap values(256, 1);
    for (int v = 0; v < 256; ++v) values.setPixel(v, 0, grey(v));
    AdjustBrightnessContrastSaturation(values, lightCopyBrightness(svetBrid), 0, 0);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(values.pixel(v, 0).r, brightenedValue(v, gain)) << svetBrid << " " << v;
  }
}

// With brightness 30 or less the factor is 100, so a grey-180 overlay gives a shift of 0 and all
// three effects must return the photo unchanged. The black case gives round(−180 · 80 / 100) =
// −144: 200 → 56, 100 → 0 after clamping, and (255, 144, 7) → (111, 0, 0).
TEST(OffsetRule, GreyLevel180IsNeutralAndBlackWithDarkening80Subtracts144) {
  Bitmap photo(3, 1);
  photo.setPixel(0, 0, grey(200));
  photo.setPixel(1, 0, grey(100));
  photo.setPixel(2, 0, rgb(255, 144, 7));
  for (int darkening : {40, 80, 110, 150}) {
    Bitmap night = photo.clone(), spot = photo.clone(), stars = photo.clone();
    // The 5 × 4 overlay differs from the 3 × 1 photo; a uniform overlay stretches to the same
    // value everywhere, so the size does not matter here.
    NightGlowEffect(night, Bitmap(5, 4, grey(180)), 25, darkening);
    SpotLightEffect(spot, Bitmap(5, 4, grey(180)), 30, darkening);
    StarsEffect(stars, Bitmap(5, 4, grey(180)), 1, darkening);
    EXPECT_TRUE(night.samePixels(photo)) << darkening;
    EXPECT_TRUE(spot.samePixels(photo)) << darkening;
    EXPECT_TRUE(stars.samePixels(photo)) << darkening;
  }
  Bitmap night = photo.clone();
  NightGlowEffect(night, Bitmap(2, 2, kBlack), 25, 80);
  EXPECT_EQ(night.pixel(0, 0), grey(56));
  EXPECT_EQ(night.pixel(1, 0), grey(0));
  EXPECT_EQ(night.pixel(2, 0), rgb(111, 0, 0));
}

// The per-pixel result is round-half-even((c + shift) · k / 100), clamped.
TEST(OffsetRule, BrightnessFactorFrom31RoundsHalvesToEven) {
  Bitmap photo(4, 1);
  for (int x = 0; x < 4; ++x) photo.setPixel(x, 0, grey(std::vector<int>{50, 100, 150, 250}[static_cast<std::size_t>(x)]));
  Bitmap at30 = photo.clone(), at31 = photo.clone();
  NightGlowEffect(at30, Bitmap(1, 1, grey(180)), 30, 80);
  NightGlowEffect(at31, Bitmap(1, 1, grey(180)), 31, 80);
  EXPECT_TRUE(at30.samePixels(photo));
  EXPECT_EQ(at31.pixel(0, 0), grey(66));   // 65.5
  EXPECT_EQ(at31.pixel(1, 0), grey(131));
  EXPECT_EQ(at31.pixel(2, 0), grey(196));  // 196.5
  EXPECT_EQ(at31.pixel(3, 0), grey(255));  // 327.5, clamped
  // With the offset first: (100 − 144) · 1.31 is below 0; (200 − 18) · 1.31 = 238.42.
  Bitmap dark(2, 1);
  dark.setPixel(0, 0, grey(100));
  dark.setPixel(1, 0, grey(200));
  // A black overlay at darkening 80 shifts by −144; 100 − 144 is negative before the 1.31 scale,
  // so the pixel clamps to 0 rather than being scaled first.
  NightGlowEffect(dark, Bitmap(1, 1, grey(0)), 31, 80);
  EXPECT_EQ(dark.pixel(0, 0), grey(0));
  Bitmap lifted(1, 1, grey(200));
  // An overlay of 160 at darkening 90 gives (160 − 180) · 90 / 100 = −18, so 200 becomes 182, then
  // 182 · 1.31 = 238.42 → 238.
  NightGlowEffect(lifted, Bitmap(1, 1, grey(160)), 31, 90);  // d' = −18
  EXPECT_EQ(lifted.pixel(0, 0), grey(238));
}

// The night glow takes its shift from the overlay's red alone (180, neutral), so every channel
// keeps 150. The spotlight shifts each channel by its own overlay channel: green 150 − 180 clamps
// to 0, blue 150 + 75 = 225.
TEST(OffsetRule, NightGlowsReadTheRedAndSpotlightsEachChannel) {
  const Bitmap overlay(1, 1, rgb(180, 0, 255));  // red neutral, green black, blue white
  Bitmap night(1, 1, grey(150)), spot(1, 1, grey(150));
  NightGlowEffect(night, overlay, 25, 100);
  SpotLightEffect(spot, overlay, 25, 100);
  EXPECT_EQ(night.pixel(0, 0), grey(150));
  EXPECT_EQ(spot.pixel(0, 0), rgb(150, 0, 225));  // green −180, blue +75
}

// Darkening 70 gives round(−180 · 70 / 100) = −126 on every channel: 200 → 74, 126 → 0, 127 → 1,
// 255 → 129. Brightness 25 keeps the factor at 100.
TEST(OffsetRule, StarsWithTheInitialSettingsSubtract126FromABlackOverlay) {
  Bitmap photo(2, 1);
  photo.setPixel(0, 0, rgb(200, 126, 127));
  photo.setPixel(1, 0, grey(255));
  StarsEffect(photo, Bitmap(3, 3, kBlack), 25, 70);
  EXPECT_EQ(photo.pixel(0, 0), rgb(74, 0, 1));
  EXPECT_EQ(photo.pixel(1, 0), grey(129));
}

// The 11 × 7 overlay is stretched bilinearly to the 37 × 23 photo, and every pixel is compared
// with the shift-then-scale rule for three brightness and darkening pairs, including 31, the first
// setting that scales.
TEST(OffsetRule, NightGlowEqualsThePerPixelRuleOnAStretchedOverlay) {
  const Bitmap photo = ramp(37, 23);
  const Bitmap overlay = overlayPattern(11, 7);
  const Bitmap stretched = stretchBilinear(overlay, 37, 23);
  for (const auto& [b, d] : std::vector<std::pair<int, int>>{{25, 80}, {31, 40}, {77, 100}}) {
    Bitmap night = photo.clone();
    NightGlowEffect(night, overlay, b, d);
    for (int y = 0; y < photo.height(); ++y) {
      for (int x = 0; x < photo.width(); ++x) {
        // The shift is rounded on its own, half to even, before it is added to any channel.
        const int shift = ops::roundDivEven((stretched.pixel(x, y).r - 180) * d, 100);
        const Bgr c = photo.pixel(x, y);
        const int k = brightnessFactorPercent(b);
        // Bgr is listed blue, green, red, and each channel is clamped only after the factor is
        // applied.
        const Bgr expected{ClampByte(ops::roundDivEven((c.b + shift) * k, 100)),
                           ClampByte(ops::roundDivEven((c.g + shift) * k, 100)),
                           ClampByte(ops::roundDivEven((c.r + shift) * k, 100))};
        ASSERT_EQ(night.pixel(x, y), expected) << x << "," << y << " b " << b << " d " << d;
      }
    }
  }
}

TEST(ColourLights, FactorScalesTheBrightnessTint) {
  // S = 300, overlay 200: each channel is round(200 · 300 · k' / 600) = 100 · k'.
  const Bitmap overlay(2, 2, rgb(200, 100, 0));
  struct Case { int b; int red; };
  for (const Case c : {Case{-80, 20}, Case{-6, 94}, Case{-5, 100}, Case{0, 100}, Case{5, 100}, Case{6, 106},
                       Case{80, 180}}) {
    Bitmap photo(1, 1, grey(100));
    // The photo is grey 100, but the expected values depend only on the overlay and k', so the
    // photo's level does not enter. Green is the integer half of red, so −6 gives 94 and 47.
    ColorLightEffect(photo, overlay, c.b);
    EXPECT_EQ(photo.pixel(0, 0).r, c.red) << c.b;
    EXPECT_EQ(photo.pixel(0, 0).g, c.red / 2) << c.b;  // overlay 100: 50 · k'
    EXPECT_EQ(photo.pixel(0, 0).b, 0) << c.b;
  }
}

// Each channel gains round-half-even(overlayRed · b / 100), clamped. At 50: 255 → 127.5 → 128 (10
// → 138, 200 → 255), 101 → 50.5 → 50, and 3 → 1.5 → 2.
TEST(AdditiveLight, RedOfTheOverlayTimesBrightnessIsAdded) {
  Bitmap photo(3, 1);
  photo.setPixel(0, 0, grey(10));
  photo.setPixel(1, 0, grey(100));
  photo.setPixel(2, 0, grey(200));
  Bitmap black = photo.clone();
  AdditiveLight(black, Bitmap(2, 2, rgb(0, 255, 255)), 100);  // only the red counts
  EXPECT_TRUE(black.samePixels(photo));
  Bitmap lit = photo.clone();
  AdditiveLight(lit, Bitmap(2, 2, grey(255)), 50);  // 127.5 → 128
  EXPECT_EQ(lit.pixel(0, 0), grey(138));
  EXPECT_EQ(lit.pixel(1, 0), grey(228));
  EXPECT_EQ(lit.pixel(2, 0), grey(255));
  Bitmap half = photo.clone();
  AdditiveLight(half, Bitmap(1, 1, grey(101)), 50);  // 50.5 → 50
  EXPECT_EQ(half.pixel(0, 0), grey(60));
  Bitmap odd = photo.clone();
  AdditiveLight(odd, Bitmap(1, 1, grey(3)), 50);  // 1.5 → 2
  EXPECT_EQ(odd.pixel(0, 0), grey(12));
}

// An exhaustive check over all 256 reds and brightnesses 1 to 100 on a black photo. The largest
// addition is 255, so the clamp never cuts a value here.
TEST(AdditiveLight, EveryOverlayValueAndBrightnessFollowsTheRoundingRule) {
  Bitmap overlay(256, 1);
  for (int v = 0; v < 256; ++v) overlay.setPixel(v, 0, rgb(static_cast<std::uint8_t>(v), 0, 0));
  for (int b = 1; b <= 100; ++b) {
    Bitmap photo(256, 1, grey(0));
    AdditiveLight(photo, overlay, b);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(photo.pixel(v, 0).r, ClampByte(ops::roundDivEven(v * b, 100))) << v << " " << b;
  }
}

// The layers as the blend modes describe them: a copy of the photo brightened, the overlay's red as
// its alpha, the mode's operation, merged.
Bitmap blendedByLayers(const Bitmap& photo, const Bitmap& overlay, LightMode mode, int brightness) {
  // The photo is the base and a brightened copy sits above it. The stretched overlay supplies the
  // copy's alpha through CopyMaskToAlpha, and mergeAll combines the layer through the mode's
  // operation.
  LayeredImage doc;
  doc.setPhoto(photo.clone());
  Layer& copy = doc.addLayer(photo.clone());
  copy.op = lightModeOperation(mode);
  AdjustBrightnessContrastSaturation(copy.bitmap, lightCopyBrightness(brightness), 0, 0);
  CopyMaskToAlpha(copy.bitmap, stretchBilinear(overlay, photo.width(), photo.height()));
  doc.mergeAll();
  return doc.photo().bitmap.clone();
}

// Modes start at 1 because mode 0 is the additive light, which the mode-zero test checks
// separately.
TEST(BlendedLight, EveryModeEqualsTheBrightenedLayerMergedThroughTheOverlaysRed) {
  const Bitmap photo = ramp(61, 17);
  const Bitmap overlay = overlayPattern(13, 9);
  for (int mode = 1; mode < kLightModeCount; ++mode) {
    for (int brightness : {1, 30, 45, 100}) {
      Bitmap fast = photo.clone();
      BlendedLight(fast, overlay, static_cast<LightMode>(mode), brightness);
      EXPECT_TRUE(fast.samePixels(blendedByLayers(photo, overlay, static_cast<LightMode>(mode), brightness)))
          << "mode " << mode << " brightness " << brightness;
    }
  }
}

// An overlay with red 0 gives the copy alpha 0, so every blended mode must leave the photo exactly
// as it was.
TEST(BlendedLight, ABlackOverlayLeavesThePhotoAndWhiteMergesTheOperationAt255) {
  const Bitmap photo = ramp(16, 16);
  for (int mode = 1; mode < kLightModeCount; ++mode) {
    Bitmap dark = photo.clone();
    LightEffect(dark, Bitmap(3, 3, rgb(0, 255, 255)), static_cast<LightMode>(mode), 30);
    EXPECT_TRUE(dark.samePixels(photo)) << mode;
  }
  // Lighten at SvetBrid 30: d + ⌊255 · (max(d, s) − d) / 256⌋ with s = 1 + ⌊(d − 1) · 448 / 256⌋.
  Bitmap lit(1, 1, rgb(100, 0, 200));
  LightEffect(lit, Bitmap(1, 1, grey(255)), LightMode::Directed, 30);
  // The expected values for this white overlay are traced step by step. Red 100: s = 1 + ⌊99 · 448
  // / 256⌋ = 174, so 100 + ⌊255 · 74 / 256⌋ = 173. Blue 200: s clamps to 255, so 200 + ⌊255 · 55 /
  // 256⌋ = 254. Green 0 stays 0.
  EXPECT_EQ(lit.pixel(0, 0), rgb(100 + (255 * 74) / 256, 0, 200 + (255 * 55) / 256));
}

// LightMode::Soft must match AdditiveLight pixel for pixel. The remaining modes map to Lighten,
// HardLight, Screen and ColorDodge.
TEST(BlendedLight, ModeZeroIsTheAdditiveLight) {
  const Bitmap photo = ramp(20, 10);
  const Bitmap overlay = overlayPattern(7, 5);
  Bitmap viaMode = photo.clone(), additive = photo.clone();
  LightEffect(viaMode, overlay, LightMode::Soft, 50);
  AdditiveLight(additive, overlay, 50);
  EXPECT_TRUE(viaMode.samePixels(additive));
  EXPECT_EQ(lightModeOperation(LightMode::Directed), BlendOp::Lighten);
  EXPECT_EQ(lightModeOperation(LightMode::Hard), BlendOp::HardLight);
  EXPECT_EQ(lightModeOperation(LightMode::Flooding), BlendOp::Screen);
  EXPECT_EQ(lightModeOperation(LightMode::Burning), BlendOp::ColorDodge);
}

// Darkening 1 to 3 must leave every grey level unchanged, while 4 subtracts exactly 4, clamped at
// 0. This pins where darkening starts to take effect.
TEST(ScreenOverlay, ABlackOverlayLeavesEveryValueAndDarkeningStartsAt4) {
  Bitmap photo(256, 1);
  for (int v = 0; v < 256; ++v) photo.setPixel(v, 0, grey(v));
  Bitmap same = photo.clone();
  ScreenOverlayEffect(same, Bitmap(4, 4, kBlack), 0);
  EXPECT_TRUE(same.samePixels(photo));
  for (int darkening : {1, 2, 3}) {
    Bitmap kept = photo.clone();
    ScreenOverlayEffect(kept, Bitmap(4, 4, kBlack), darkening);
    EXPECT_TRUE(kept.samePixels(photo)) << darkening;
  }
  Bitmap darker = photo.clone();
  ScreenOverlayEffect(darker, Bitmap(4, 4, kBlack), 4);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(darker.pixel(v, 0), grey(std::max(0, v - 4))) << v;
}

TEST(ScreenOverlay, TheOverlayIsScreenedAtWeight255) {
  // screen(s, d) = 255 − (255 − d)(255 − s) div 256; result d + ⌊255 · (screen − d) / 256⌋.
  Bitmap photo(1, 1, rgb(100, 0, 250));
  ScreenOverlayEffect(photo, Bitmap(1, 1, rgb(100, 200, 255)), 0);
  // Worked case for red 100 on 100: screen = 255 − ⌊155 · 155 / 256⌋ = 162, then 100 + ⌊255 · 62 /
  // 256⌋ = 161.
  auto expected = [](int s, int d) {
    const int screen = 255 - (255 - d) * (255 - s) / 256;
    return d + (255 * (screen - d)) / 256;
  };
  EXPECT_EQ(photo.pixel(0, 0).r, expected(100, 100));
  EXPECT_EQ(photo.pixel(0, 0).g, expected(200, 0));
  EXPECT_EQ(photo.pixel(0, 0).b, expected(255, 250));
  Bitmap dark(1, 1, grey(50));
  // The darkening is subtracted before screening, so grey 50 is screened as 30.
  ScreenOverlayEffect(dark, Bitmap(1, 1, grey(128)), 20);  // 30 first, then screened
  EXPECT_EQ(dark.pixel(0, 0), grey(expected(128, 30)));
}

// White loses 150, 150 and 110 in variant 0 (105, 105, 145). Variants 1 and 2 take only 120 from
// green or red respectively. Numbers outside the variants change nothing.
TEST(NightEffect, WhiteTakesTheVariantsShiftsAndOtherVariantsDoNothing) {
  Bitmap v0(2, 2, kWhite), v2(2, 2, kWhite);
  NightEffect(v0, 0);
  NightEffect(v2, 2);
  EXPECT_EQ(v0.pixel(1, 1), rgb(105, 105, 145));
  EXPECT_EQ(v2.pixel(1, 1), rgb(135, 105, 105));
  Bitmap v1(1, 1, kWhite);
  NightEffect(v1, 1);
  EXPECT_EQ(v1.pixel(0, 0), rgb(105, 135, 105));
  for (int outside : {-1, 12, 100}) {
    Bitmap same(1, 1, kWhite);
    NightEffect(same, outside);
    EXPECT_EQ(same.pixel(0, 0), kWhite) << outside;
  }
}

TEST(NightEffect, ContrastStretchesAboutTheIntegerMeanOfTheShiftedPicture) {
  // Variant 3 shifts red by 150: 255 → 105, 200 → 50, mean ⌊155 / 2⌋ = 77; then 77 + 2 · (c − 77).
  Bitmap photo(2, 1);
  photo.setPixel(0, 0, grey(255));
  photo.setPixel(1, 0, grey(200));
  // The contrast mean is taken per channel, which is why red and blue stretch about different
  // means (77 and 117).
  NightEffect(photo, 3);
  EXPECT_EQ(photo.pixel(0, 0).r, 133);
  EXPECT_EQ(photo.pixel(1, 0).r, 23);
  // Blue shifted by 110: 145 and 90, mean 117: 173 and 63.
  EXPECT_EQ(photo.pixel(0, 0).b, 173);
  EXPECT_EQ(photo.pixel(1, 0).b, 63);
}

// Each variant is rebuilt as the platform's per-channel intensity shift, negated, followed by its
// contrast or saturation finish, or by neither.
TEST(NightEffect, EveryVariantIsThePlatformsShiftAndFinish) {
  const Bitmap photo = ramp(83, 41);
  for (int variant = 0; variant < kNightEffectVariantCount; ++variant) {
    Bitmap fast = photo.clone(), platform = photo.clone();
    NightEffect(fast, variant);
    const NightVariant v = nightVariant(variant);
    IntensityRGBall(platform, -v.red, -v.green, -v.blue);
    if (v.finish == NightVariant::Finish::Contrast) Contrast(platform, v.amount);
    if (v.finish == NightVariant::Finish::Saturation) AdjustSaturation(platform, v.amount);
    EXPECT_TRUE(fast.samePixels(platform)) << variant;
  }
}

// Blue 145 becomes 109.4 + 1.45 · 35.6 = 161.02 → 161, and red and green become 103.02 → 103.
TEST(NightEffect, SaturationFinishUsesFactors145And220) {
  // White after variant 6's shift is (105, 105, 145); luma 0.3 · 105 + 0.59 · 105 + 0.11 · 145 = 109.4.
  Bitmap v6(1, 1, kWhite), v9(1, 1, kWhite);
  NightEffect(v6, 6);
  NightEffect(v9, 9);
  EXPECT_EQ(v6.pixel(0, 0), rgb(103, 103, 161));  // 109.4 + 1.45 · (c − 109.4)
  EXPECT_EQ(v9.pixel(0, 0), rgb(100, 100, 188));  // 109.4 + 2.2 · (c − 109.4): 99.72, 187.72
}

}  // namespace
}  // namespace virmeya
