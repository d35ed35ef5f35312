// The colour effects and the overlay tints against their own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "algorithms/colour_effects.h"
#include "imaging/ops/colour_adjust.h"

namespace virmeya {
namespace {

// Columns are filled left to right in list order, so the first colour is at x = 0 and the width
// equals the number of colours.
Bitmap strip(std::initializer_list<Bgr> colours) {
  Bitmap b(static_cast<int>(colours.size()), 1);
  int x = 0;
  for (Bgr c : colours) b.setPixel(x++, 0, c);
  return b;
}

Bgr grey(int v) { return Bgr{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// The expected angles are 30 · i − 195 for i = 0 … 13, stepping by 30 from −195; the tint test
// below relies on that same formula.
TEST(ColourVariants, HueAnglesAreTheFourteenOddMultiplesOf15) {
  std::vector<int> angles;
  for (int i = 0; i < kColourVariantCount; ++i) angles.push_back(tintDegreesForVariant(i));
  const std::vector<int> expected = {-195, -165, -135, -105, -75, -45, -15, 15, 45, 75, 105, 135, 165, 195};
  EXPECT_EQ(angles, expected);
  EXPECT_EQ(std::count(angles.begin(), angles.end(), 0), 0);  // never the unchanged photo
}

// Only the ends of each range and a few points between are pinned: saturation runs from −100 at
// index 0 through 0 at index 5 to 160 at index 13.
TEST(ColourVariants, ParameterRanges) {
  EXPECT_EQ(saturationForVariant(0), -100);
  EXPECT_EQ(saturationForVariant(5), 0);
  EXPECT_EQ(saturationForVariant(13), 160);
  EXPECT_EQ(solarizeStepForVariant(0), 20);
  EXPECT_EQ(solarizeStepForVariant(13), 150);
  EXPECT_EQ(colorizeForVariant(0).saturation, 20);
  EXPECT_EQ(colorizeForVariant(13).saturation, 150);
  EXPECT_EQ(colorizeForVariant(7).hue, 15);
  EXPECT_DOUBLE_EQ(colorizeForVariant(3).lightnessFactor, 1.5);
}

// Indices 0 and 13 are the ends of the range, and 6 and 7 give the two angles nearest zero, 30 · 6
// − 195 = −15 and 30 · 7 − 195 = 15.
TEST(ColourVariants, TintVariantIsTheHueRotationOfItsAngle) {
  for (int i : {0, 6, 7, 13}) {
    Bitmap a = strip({rgb(200, 40, 10), rgb(10, 120, 250), rgb(90, 90, 90), rgb(255, 255, 0)});
    Bitmap b = a.clone();
    TintVariant(a, i);
    AdjustTint(b, 30 * i - 195);
    EXPECT_TRUE(a.samePixels(b)) << "variant " << i;
  }
}

// Index 5 gives saturation 0, so the pixels must stay exactly as they were; index 0 gives −100,
// which must leave every pixel grey.
TEST(ColourVariants, SaturationIndexFiveUnchangedAndZeroGrey) {
  const Bitmap original = strip({rgb(200, 40, 10), rgb(10, 120, 250), rgb(1, 254, 128)});
  Bitmap same = original.clone();
  SaturationVariant(same, 5);
  EXPECT_TRUE(same.samePixels(original));

  Bitmap greyed = original.clone();
  SaturationVariant(greyed, 0);
  // A grey result needs all three channels equal, and the shared value is held to the weighted
  // luma within rounding.
  for (int x = 0; x < greyed.width(); ++x) {
    const Bgr p = greyed.pixel(x, 0), o = original.pixel(x, 0);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
    // Y = 0.3·R + 0.59·G + 0.11·B, rounded.
    EXPECT_NEAR(p.r, 0.3 * o.r + 0.59 * o.g + 0.11 * o.b, 0.5001);
  }
}

TEST(ColourVariants, ColorizeSaturationStopsAt99AndBrightGreysReachFullValue) {
  const Bitmap original = strip({rgb(200, 40, 10), rgb(10, 120, 250), grey(180), grey(255)});
  Bitmap eight = original.clone(), thirteen = original.clone();
  ColorizeVariant(eight, 8);      // saturation 100 → 99
  // The same hue that variant 8 maps to (30 · 8 − 195 = 45) and the 1.5 lightness factor, with
  // saturation given directly as 99, must give identical pixels.
  Colorize(thirteen, 30 * 8 - 195, 99, 1.5);
  EXPECT_TRUE(eight.samePixels(thirteen));
  // Grey level (21·R + 71·G + 8·B) div 256 of 180 grey is 70 ≥ 66: full value after ×1.5.
  Bitmap bright = strip({grey(180)});
  ColorizeVariant(bright, 4);
  const Bgr p = bright.pixel(0, 0);
  EXPECT_EQ(std::max({p.r, p.g, p.b}), 255);
}

TEST(Solarize, StepTwentyAndThirtyWithTheirTies) {
  struct Case {
    int step, in, out;
  };
  // These follow step · round(v / step) mod 256 with halves to even: step 20 on 250 is 12.5 → 12 →
  // 240, on 251 is 12.55 → 13 → 260 mod 256 = 4; step 150 on 225 is 1.5 → 2 → 300 mod 256 = 44.
  const Case cases[] = {{20, 249, 240}, {20, 250, 240}, {20, 251, 4},  {20, 255, 4}, {20, 10, 0},
                        {20, 30, 40},   {30, 251, 240}, {30, 10, 0},   {30, 15, 0},  {30, 45, 60},
                        {150, 0, 0},    {150, 100, 150}, {150, 255, 44}, {150, 225, 44}};
  for (const Case& c : cases) {
    Bitmap b = strip({grey(c.in)});
    SolarizeEffect(b, c.step, false);
    EXPECT_EQ(b.pixel(0, 0), grey(c.out)) << "step " << c.step << " value " << c.in;
  }
}

// Every step from 1 to 300 against all 256 grey values; the picture is cloned for each step so
// each run starts from the plain ramp.
TEST(Solarize, EveryStepAndValueFollowsTheRule) {
  Bitmap all(256, 1);
  for (int v = 0; v < 256; ++v) all.setPixel(v, 0, grey(v));
  for (int step = 1; step <= 300; ++step) {
    Bitmap b = all.clone();
    SolarizeEffect(b, step, false);
    for (int v = 0; v < 256; ++v) {
      // std::llrint rounds halves to even in the default rounding mode, and the remainder by 256
      // wraps products above 255 instead of clamping them.
      const long long expected = (step * std::llrint(static_cast<double>(v) / step)) % 256;
      ASSERT_EQ(b.pixel(v, 0).r, expected) << "step " << step << " value " << v;
    }
  }
}

TEST(Solarize, OnThePhotoTheBarCountsRowsAndIsResetAfterwards) {
  Bitmap b(5, 37, grey(100));
  Progress progress;
  SolarizeEffect(b, 20, true, &progress);
  EXPECT_FALSE(progress.visible());
  EXPECT_EQ(progress.maximum(), 100);
  EXPECT_EQ(progress.position(), 0);
  // 100 / 20 is exactly 5, so the last pixel of the last row keeps its value.
  EXPECT_EQ(b.pixel(4, 36), grey(100));
}

TEST(BrightnessTint, KeepsOnlyThePhotosBrightness) {
  const Bgr gradient = rgb(100, 30, 200);
  Bitmap overlay(1, 1, gradient);
  // Black stays black; S = 600 takes the overlay exactly; white multiplies it by 1.275.
  Bitmap photo = strip({kBlack, rgb(200, 200, 200), kWhite, rgb(255, 255, 90)});
  // The 1 × 1 overlay gives all four photo pixels the same colour, so only each pixel's channel
  // sum S decides its result, as overlay · S / 600.
  brightnessTint(photo, overlay);
  EXPECT_EQ(photo.pixel(0, 0), kBlack);
  EXPECT_EQ(photo.pixel(1, 0), gradient);
  EXPECT_EQ(photo.pixel(2, 0), rgb(128, 38, 255));  // 127.5 → 128 (even), 38.25, 255 clamped
  EXPECT_EQ(photo.pixel(3, 0), gradient);           // any pixel with S = 600
}

TEST(BrightnessTint, HalvesRoundToEven) {
  Bitmap overlay(1, 1, rgb(1, 3, 5));
  Bitmap photo = strip({rgb(100, 100, 100)});  // S = 300, x = ½
  brightnessTint(photo, overlay);
  EXPECT_EQ(photo.pixel(0, 0), rgb(0, 2, 2));  // 0.5 → 0, 1.5 → 2, 2.5 → 2
}

TEST(BrightnessTint, FactorScalesTheSum) {
  Bitmap overlay(1, 1, rgb(100, 100, 100));
  Bitmap photo = strip({rgb(200, 200, 200)});
  brightnessTint(photo, overlay, 180);  // x = 600 · 1.8 / 600
  EXPECT_EQ(photo.pixel(0, 0), grey(180));
}

TEST(OffsetTint, NeutralGreyLeavesThePhotoAndExtremesShiftIt) {
  const Bitmap original = strip({rgb(10, 128, 250), rgb(0, 255, 77), rgb(200, 100, 3)});
  Bitmap same = original.clone();
  // A neutral overlay gives an offset of 0 in every channel, so the photo is unchanged whatever
  // the overlay's size.
  offsetTint(same, Bitmap(7, 3, grey(kNeutralOverlayLevel)), kOffsetTintStrength);
  EXPECT_TRUE(same.samePixels(original));

  Bitmap shifted = strip({grey(100), grey(100)});
  Bitmap overlay = strip({grey(255), grey(0)});
  offsetTint(shifted, overlay, 80);
  EXPECT_EQ(shifted.pixel(0, 0), grey(160));  // + 60
  EXPECT_EQ(shifted.pixel(1, 0), grey(0));    // − 144, clamped
}

TEST(OffsetTint, EachChannelTakesItsOwnOffsetAndTheFactorScalesAfter) {
  Bitmap photo = strip({rgb(100, 100, 100)});
  offsetTint(photo, strip({rgb(190, 180, 170)}), 100, 131);
  EXPECT_EQ(photo.pixel(0, 0), rgb(144, 131, 118));  // 110·1.31 = 144.1, 100·1.31, 90·1.31 = 117.9
}

// The rounded quotient n / d, halves to the even neighbour, by long division: the slow reference
// the fast tints are held to.
int roundedQuotient(long n, long d) {
  // C++ division truncates toward zero, so a negative n leaves a negative remainder; the step
  // below turns this into floor division so that r lies in 0 … d − 1, which needs d > 0.
  long q = n / d, r = n % d;
  if (r < 0) {
    q -= 1;
    r += d;
  }
  // Round up when the remainder is over half of d, or exactly half with q odd: n = −7, d = 2 gives
  // q = −4, r = 1, a half, and −4 is even, so −3.5 → −4.
  if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
  return static_cast<int>(q);
}
// Clamping before the cast keeps values outside 0 … 255 from wrapping when narrowed to a byte.
std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

TEST(BrightnessTint, EverySumAndOverlayValueAgreesWithTheSlowRule) {
  // Row = overlay value, column = S; the photo's three channels share S out differently per row,
  // and the widths cover whole vector lanes and leftovers alike.
  for (int width : {766, 7}) {
    Bitmap photo(width, 256), overlay(width, 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < width; ++x) {
        // At width 766, column x is S itself, covering every sum of three bytes from 0 to 765; the
        // narrow picture scatters sums over its few columns instead.
        const int sum = width == 766 ? x : (x * 109 + y * 3) % 766;
        // The sum is filled channel by channel: S = 600 gives 255, 255 and 90, which add back up
        // to S.
        const int r = std::min(sum, 255), g = std::min(std::max(sum - 255, 0), 255), b = std::max(sum - 510, 0);
        // Odd rows rotate the three parts among the channels, so the same S appears with its parts
        // in other channels.
        photo.setPixel(x, y, (y & 1) ? rgb(clampByte(b), clampByte(r), clampByte(g)) : rgb(clampByte(r), clampByte(g), clampByte(b)));
        // Overlay red equals the row, so across the 256 rows red takes every value from 0 to 255.
        overlay.setPixel(x, y, rgb(clampByte(y), clampByte(255 - y), clampByte((y * 7 + x) & 255)));
      }
    }
    const Bitmap original = photo.clone();
    brightnessTint(photo, overlay);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < width; ++x) {
        const Bgr p = original.pixel(x, y), o = overlay.pixel(x, y);
        const long sum = p.b + p.g + p.r;
        // Each channel expects round(o · S / 600) with halves to even; the largest product, 255 ·
        // 765, fits easily in a long.
        const Bgr want{clampByte(roundedQuotient(o.b * sum, 600)), clampByte(roundedQuotient(o.g * sum, 600)),
                       clampByte(roundedQuotient(o.r * sum, 600))};
        ASSERT_EQ(photo.pixel(x, y), want) << width << ": " << x << "," << y;
      }
    }
  }
}

TEST(OffsetTint, EveryChannelAndOverlayValueAgreesWithTheSlowRule) {
  Bitmap photo(256, 256), overlay(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Photo red is the column and overlay red the row, so the red channel meets every pair of
      // photo and overlay values.
      photo.setPixel(x, y, rgb(clampByte(x), clampByte(255 - x), clampByte((x + y) & 255)));
      overlay.setPixel(x, y, rgb(clampByte(y), clampByte(255 - y), clampByte((x * 5 + y) & 255)));
    }
  }
  // 80 is what Apply passes; 125 has halves to round; 300 overflows 16 bits; a factor scales after.
  struct Case {
    int strength, kPercent;
  };
  for (const Case c : {Case{80, 100}, Case{125, 100}, Case{37, 100}, Case{0, 100}, Case{300, 100}, Case{80, 131}}) {
    Bitmap tinted = photo.clone();
    offsetTint(tinted, overlay, c.strength, c.kPercent);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const Bgr p = photo.pixel(x, y), o = overlay.pixel(x, y);
        auto channel = [&](int value, int ov) {
          // The offset is the overlay's distance from neutral scaled by strength percent and
          // rounded; overlays below neutral make negative numerators, which go through the floor
          // step of roundedQuotient.
          const int d = roundedQuotient(static_cast<long>(ov - kNeutralOverlayLevel) * c.strength, 100);
          // The factor scales the sum of channel and offset, not the channel alone, and the result
          // is clamped only after that rounding.
          return clampByte(roundedQuotient(static_cast<long>(value + d) * c.kPercent, 100));
        };
        const Bgr want{channel(p.b, o.b), channel(p.g, o.g), channel(p.r, o.r)};
        ASSERT_EQ(tinted.pixel(x, y), want) << c.strength << "/" << c.kPercent << ": " << x << "," << y;
      }
    }
  }
}

TEST(Stretch, SameSizeIsACopyAndAUniformPictureStaysUniform) {
  Bitmap source(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 80), static_cast<std::uint8_t>(y * 200), 7));
  EXPECT_TRUE(stretchBilinear(source, 3, 2).samePixels(source));
  // Interpolating between equal neighbours can only give that same colour, at every size.
  const Bitmap uniform = stretchBilinear(Bitmap(4, 3, rgb(9, 99, 199)), 101, 37);
  EXPECT_EQ(uniform.width(), 101);
  EXPECT_EQ(uniform.height(), 37);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 101; ++x) ASSERT_EQ(uniform.pixel(x, y), rgb(9, 99, 199));
}

TEST(Stretch, EnlargingInterpolatesBetweenNeighbours) {
  const Bitmap two = strip({grey(0), grey(200)});
  // The destination centre x + 0.5, times 2 / 4, minus 0.5 gives the source position; 0.25 blends
  // 0.75 · 0 + 0.25 · 200 = 50, and positions outside 0 … 1 take the end pixel.
  const Bitmap four = stretchBilinear(two, 4, 1);
  // Centres at −0.25, 0.25, 0.75, 1.25 of the source: 0, 50, 150, 200.
  EXPECT_EQ(four.pixel(0, 0), grey(0));
  EXPECT_EQ(four.pixel(1, 0), grey(50));
  EXPECT_EQ(four.pixel(2, 0), grey(150));
  EXPECT_EQ(four.pixel(3, 0), grey(200));
  // The row-by-row tint sees the same stretch as the stretched picture.
  Bitmap tinted(4, 1, rgb(200, 200, 200));
  // With S = 600 every tinted pixel equals its stretched overlay pixel, so any difference would
  // show a different stretch.
  brightnessTint(tinted, two);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(tinted.pixel(x, 0), four.pixel(x, 0));
}

TEST(Overlays, GradientOnBlackIsBlackAndAnOverlayOfAnySizeColoursTheWholePhoto) {
  const Bitmap overlay(16, 12, rgb(0, 120, 250));
  Bitmap black(5, 5, kBlack);
  // A black pixel has S = 0, so the result is 0 whatever the overlay holds.
  GradientEffect(black, overlay);
  EXPECT_EQ(black.pixel(2, 2), kBlack);
  // S = 600: each channel becomes overlay · 600 / 600.
  Bitmap photo(37, 3, rgb(200, 200, 200));
  Progress progress;
  GradientEffect(photo, overlay, &progress);
  // The first, middle and last of the 37 columns all take the colour of the 16 × 12 overlay.
  for (int x : {0, 18, 36}) EXPECT_EQ(photo.pixel(x, 1), rgb(0, 120, 250)) << x;
  EXPECT_FALSE(progress.visible());
}

TEST(Overlays, OffsetTintMovesEachChannelByTheOverlaysDistanceFromNeutral) {
  Bitmap photo(3, 3, grey(100));
  // d = round((255 − 180) · 0.8) = 60, round(0) = 0, round(−180 · 0.8) = −144.
  OffsetTintEffect(photo, Bitmap(9, 9, rgb(255, 180, 0)), kOffsetTintStrength);
  // Blue would be 100 − 144 = −44, which the clamp holds at 0.
  EXPECT_EQ(photo.pixel(1, 1), rgb(160, 100, 0));
}

}  // namespace
}  // namespace virmeya
