// The bilinear sampler with its folding, the fish-eye and twirl warps, and the wave's parameters,
// with the numbers the effects are known by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "algorithms/geometric_effects.h"

namespace virmeya {
namespace {

// Every pixel a different colour: blue = x, green = y, red = (x + y) mod 256 (below 256 × 256).
Bitmap coordinates(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
                           static_cast<std::uint8_t>((x + y) % 256)});
    }
  }
  return b;
}

// Smooth: neighbouring pixels differ by at most 1 per channel (blue x / 2, green y / 2).
Bitmap smooth(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 50});
    }
  }
  return b;
}

bool near(Bgr a, Bgr b, int tolerance) {
  return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance;
}

TEST(SampleBilinear, WeighsTheFourNeighboursAndRoundsHalvesToEven) {
  Bitmap b(3, 2);
  b.setPixel(0, 0, Bgr{0, 0, 0});
  b.setPixel(1, 0, Bgr{100, 3, 0});
  b.setPixel(0, 1, Bgr{200, 0, 0});
  b.setPixel(1, 1, Bgr{40, 0, 0});
  // Column weights 0.75, 0.25, row weights 0.5, 0.5: 0.375·0 + 0.125·100 + 0.375·200 + 0.125·40.
  EXPECT_EQ(SampleBilinear(b, 0.25f, 0.5f).b, 92);  // 92.5 → 92
  EXPECT_EQ(SampleBilinear(b, 0.5f, 0.0f).g, 2);    // 1.5 → 2
  EXPECT_EQ(SampleBilinear(b, 1.0f, 1.0f), b.pixel(1, 1));
}

TEST(SampleBilinear, NegativePositionsWeighFromTheTruncatedBase) {
  Bitmap b(4, 1);
  for (int x = 0; x < 4; ++x) b.setPixel(x, 0, Bgr{static_cast<std::uint8_t>(40 * x), 0, 0});
  // −0.25 truncates to 0; g = 0.25 goes to column 0 and 0.75 to column 1: 0.75 · 40 = 30, where
  // a floor-based sampler would mix columns −1 and 0.
  EXPECT_EQ(SampleBilinear(b, -0.25f, 0.0f).b, 30);
  // −1.5: base −1 folds to W − 1 − 1 = 2; its neighbour 3; weights 0.5 and 0.5: (80 + 120) / 2.
  EXPECT_EQ(SampleBilinear(b, -1.5f, 0.0f).b, 100);
}

TEST(SampleBilinear, FoldsFarPositionsAndWrapsTheLastNeighbourToZero) {
  const Bitmap b = coordinates(400, 300);
  // The fish-eye corner at b = 1 lands near (−2400, −1800): the base −2400 folds to 400 − 0 − 1 =
  // 399 with weight 0, its neighbour (column 400) is column 0 with weight 1; the rows likewise.
  EXPECT_EQ(SampleBilinear(b, -2400.0f, -1800.0f), b.pixel(0, 0));
  // Beyond the right edge the base wraps: 1203 mod 400 = 3.
  EXPECT_EQ(SampleBilinear(b, 1203.0f, 10.0f), b.pixel(3, 10));
  // The last column's right neighbour is column 0: halfway between 399 and 0.
  Bitmap edge(2, 1);
  edge.setPixel(0, 0, Bgr{10, 0, 0});
  edge.setPixel(1, 0, Bgr{30, 0, 0});
  EXPECT_EQ(SampleBilinear(edge, 1.5f, 0.0f).b, 20);
}

TEST(FishEye, StrengthSixteenMagnifiesTheCentreAndKeepsIt) {
  // 400 × 300, b = 16: R = 1.4 · 400 = 560, centre (200, 150).
  const Bitmap source = coordinates(400, 300);
  Bitmap b = source.copyPixels();
  FishEyeEffect(b, 16.0f);
  EXPECT_EQ(b.pixel(200, 150), source.pixel(200, 150));
  // 100 pixels right of the centre samples 100 · 280 / 460 ≈ 60.87 pixels right of it: between
  // columns 260 and 261 (blue 4 and 5), mostly 261.
  const double t = 100.0 * 280.0 / 460.0;
  const double f = 200.0 + t - 260.0;
  const Bgr p = b.pixel(300, 150);
  EXPECT_EQ(p.b, static_cast<int>(std::lround(4 * (1 - f) + 5 * f)));
  EXPECT_EQ(p.g, 150);
  // The magnification falls towards the circle r = R / 2 = 280: r = 199 samples 280 · 199 / 361
  // ≈ 154.35 from the centre (blue holds x mod 256).
  const Bgr q = b.pixel(399, 150);
  EXPECT_NEAR(q.b + 256, 200 + 280.0 * 199 / 361, 1.0);
}

TEST(FishEye, StrengthOneSendsTheCornerThroughTheFoldNotOutOfThePicture) {
  // b = 1: R = 0.65 · 400 = 260; the corner (0, 0) has r = 250 and t = (26 − 1) · 130 = 3250, so it
  // samples near (200 − 2600, 150 − 1950) = (−2400, −1800), which folds to the corner region.
  const Bitmap source = coordinates(400, 300);
  Bitmap b = source.copyPixels();
  FishEyeEffect(b, 1.0f);
  const Bgr corner = b.pixel(0, 0);
  bool nearCorner = false;
  for (int x : {0, 1, 398, 399}) {
    for (int y : {0, 1, 298, 299}) nearCorner = nearCorner || near(corner, source.pixel(x, y), 1);
  }
  EXPECT_TRUE(nearCorner) << int(corner.b) << " " << int(corner.g);
  EXPECT_EQ(b.pixel(200, 150), source.pixel(200, 150));
}

TEST(FishEye, ThePixelOnTheRimSamplesTheCentre) {
  // 20 × 40 with b = −2: R = 0.5 · 40 = 20 exactly; the centre is (10, 20) and pixel (10, 0) lies
  // exactly on the rim, where the mapping has no source.
  const Bitmap source = coordinates(20, 40);
  Bitmap b = source.copyPixels();
  FishEyeEffect(b, -2.0f);
  EXPECT_EQ(b.pixel(10, 0), source.pixel(10, 20));
}

TEST(FishEye, CentreIsHalfTheSizeInFloatingPoint) {
  // Width 301: the centre is 150.5, so columns 150 and 151 sample 150.25 and 150.75 (t ≈ r / 2
  // near the centre); a centre of 150 would give 150 and 150.5.
  const Bitmap source = coordinates(301, 201);
  Bitmap b = source.copyPixels();
  FishEyeEffect(b, 16.0f);
  EXPECT_EQ(b.pixel(150, 100).b, 150);
  EXPECT_EQ(b.pixel(151, 100).b, 151);
}

TEST(FishEye, EveryPixelIsTheSamplerAtItsMappedPosition) {
  // The mapping written out in single precision, pixel by pixel, against the whole warp: its inner
  // runs take the one-fold lanes, the rims of b = 1 and 2 the many-fold lanes (any source beyond
  // 2^23 would take the general sampler).
  const Bitmap source = coordinates(97, 61);
  for (const float b : {1.0f, 2.0f, 4.0f, 16.0f}) {
    Bitmap warped = source.copyPixels();
    FishEyeEffect(warped, b);
    const float cx = 97 / 2.0f, cy = 61 / 2.0f, radius = (0.05f * b + 0.6f) * 97.0f;
    for (int y = 0; y < 61; ++y) {
      for (int x = 0; x < 97; ++x) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float t = (1.0f / (1.0f - r / radius) - 1.0f) * (radius / 2.0f);
        const Bgr expected = r == 0.0f ? SampleBilinear(source, cx, cy) : SampleBilinear(source, cx + dx * t / r, cy + dy * t / r);
        ASSERT_EQ(warped.pixel(x, y), expected) << "b = " << b << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Twirl, IndexZeroTurnsThePixelsNextToTheCentreByAlmostAQuarter) {
  // 400 × 300, index 0: K = 16 · 20 = 320; centre (199.5, 149.5). Pixel (200, 150) lies at 45°;
  // turned by π / 2 − 0.707 / 320 it samples near (199, 150).
  const Bitmap source = smooth(400, 300);
  Bitmap b = source.copyPixels();
  TwirlEffect(b, 0);
  EXPECT_TRUE(near(b.pixel(200, 150), source.pixel(199, 150), 1));
  // 99.5 to the right: turned by π / 2 − r / 320 about the centre.
  const double dx = 99.5, dy = 0.5, r = std::hypot(dx, dy);
  const double o = std::atan2(dy, dx) - r / 320 + M_PI / 2;
  const double sx = 199.5 + r * std::cos(o), sy = 149.5 + r * std::sin(o);
  const Bgr p = b.pixel(299, 150);
  EXPECT_NEAR(p.b, sx / 2, 1.0);
  EXPECT_NEAR(p.g, sy / 2, 1.0);
}

TEST(Twirl, TheStrongestIndexUsesTheSmallestK) {
  // Index 15: K = round(400 / 20) = 20; at r = 10π the ring is not turned at all (π / 2 − r / K = 0).
  const Bitmap source = smooth(400, 300);
  Bitmap b = source.copyPixels();
  TwirlEffect(b, 15);
  // Pixel 31.5 right of the centre (r = 31.5) turns by π / 2 − 1.575 ≈ −0.004: it stays.
  EXPECT_TRUE(near(b.pixel(231, 149), source.pixel(231, 149), 1));
}

TEST(Twirl, EveryPixelIsTheSamplerAtItsTurnedPosition) {
  // The turn written out with the C library's single-precision atan, cos and sin, pixel by pixel,
  // against the whole warp, whose angles come from the vector lanes. 21 × 400 at index 15 (K = 1)
  // turns the far rows by more than 120 radians, beyond the lanes' range.
  struct Case {
    int w, h, variant;
  };
  for (const Case c : {Case{97, 61, 0}, Case{97, 61, 15}, Case{61, 97, 7}, Case{21, 400, 15}}) {
    const Bitmap source = coordinates(c.w, c.h);
    Bitmap warped = source.copyPixels();
    TwirlEffect(warped, c.variant);
    const float k = static_cast<float>((16 - c.variant) * static_cast<int>(std::nearbyint(c.w / 20.0)));
    const float cx = static_cast<float>(c.w - 1) / 2.0f, cy = static_cast<float>(c.h - 1) / 2.0f;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        float sx = cx, sy = cy;
        if (r != 0.0f) {
          const float theta = dx > 0.0f   ? std::atan(dy / dx)
                              : dx < 0.0f ? std::atan(dy / dx) + 3.14159265358979f
                                          : (dy > 0.0f ? 1.5707964f : -1.5707964f);
          const float o = theta - r / k + 1.5707964f;
          float sine, cosine;
          ::sincosf(o, &sine, &cosine);
          sx = cx + r * cosine;
          sy = cy + r * sine;
        }
        ASSERT_EQ(warped.pixel(x, y), SampleBilinear(source, sx, sy)) << c.w << " × " << c.h << " index " << c.variant << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Twirl, PicturesUpToTenPixelsWideStayAsTheyAre) {
  for (int w : {1, 9, 10}) {
    const Bitmap source = coordinates(w, 12);
    Bitmap b = source.copyPixels();
    TwirlEffect(b, 0);
    EXPECT_TRUE(b.samePixels(source)) << w;
  }
  Bitmap wider = coordinates(11, 12);
  TwirlEffect(wider, 0);
  EXPECT_FALSE(wider.samePixels(coordinates(11, 12)));
}

TEST(Wave, ThumbnailsAndApplyTakeDifferentParameters) {
  // A 120-pixel thumbnail, j = 2: round(120 / 12) = 10, round(120 / 5.2) = 23, phase 1°.
  const WaveParameters t = waveForThumbnail(120, 2);
  EXPECT_EQ(t.amplitude, 10);
  EXPECT_EQ(t.wavelength, 23);
  EXPECT_EQ(t.phase, 1.0);
  // The photo, 6000 wide, a = 2: round(6000 / 22) = 273, round(6000 / 5.4) = 1111, phase 0°.
  const WaveParameters p = waveForPhoto(6000, 2);
  EXPECT_EQ(p.amplitude, 273);
  EXPECT_EQ(p.wavelength, 1111);
  EXPECT_EQ(p.phase, 0.0);
  // Ties go to the even neighbour: 150 / 12 = 12.5 → 12; 30 / 1.2 = 25 exactly.
  EXPECT_EQ(waveForThumbnail(150, 2).amplitude, 12);
  EXPECT_EQ(waveForThumbnail(30, 0).wavelength, 25);
}

}  // namespace
}  // namespace virmeya
