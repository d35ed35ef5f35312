// Flips, turns, crop and the wave: exact pixel moves and the wave's sampling rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/ops/geometry.h"
#include "imaging/simd/kernels.h"

namespace virmeya {
namespace {

// Red is x·9 and green is y·11, both taken mod 256. Because 9 and 11 are odd, every column up to
// 256 gets its own red and every row its own green. So for every size these tests use, a pixel's
// colour names its position and any misplaced pixel shows up. The alpha values x·16 + y can repeat
// across positions.
Bitmap labelled(int w, int h, bool alpha = false) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>(x + y)));
  }
  if (alpha) {
    b.addAlpha();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) b.alphaRow(y)[x] = static_cast<std::uint8_t>(x * 16 + y);
    }
  }
  return b;
}

// Each pixel and its alpha must come from the mirrored source position, and a second flip must
// restore the original bytes. The 1 × 1 and odd sizes include a middle column or row that maps
// onto itself.
TEST(Flip, MirrorsAndTwiceIsIdentity) {
  for (FlipDirection d : {FlipDirection::Horizontal, FlipDirection::Vertical}) {
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {4, 4}, {7, 2}}) {
      const Bitmap original = labelled(w, h, true);
      Bitmap b = original.clone();
      Flip(b, d);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // For a 5-wide picture, column 0 reads source column 4 and column 2 reads itself.
          const int sx = d == FlipDirection::Horizontal ? w - 1 - x : x;
          const int sy = d == FlipDirection::Vertical ? h - 1 - y : y;
          ASSERT_EQ(b.pixel(x, y), original.pixel(sx, sy));
          ASSERT_EQ(b.alphaRow(y)[x], original.alphaRow(sy)[sx]);
        }
      }
      Flip(b, d);
      EXPECT_TRUE(b.samePixels(original));
    }
  }
}

TEST(Rotate, QuarterTurnsAreExactMoves) {
  const Bitmap src = labelled(70, 45, true);  // wider than one 64-pixel tile
  const Bitmap ccw = Rotate(src, 90, true, kWhite);
  ASSERT_EQ(ccw.width(), 45);
  ASSERT_EQ(ccw.height(), 70);
  const Bitmap cw = Rotate(src, -90, true, kWhite);
  const Bitmap half = Rotate(src, 180, false, kWhite);
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 70; ++x) {
      ASSERT_EQ(ccw.pixel(y, 70 - 1 - x), src.pixel(x, y));  // (x, y) lands at (y, W − 1 − x)
      ASSERT_EQ(ccw.alphaRow(70 - 1 - x)[y], src.alphaRow(y)[x]);
      // A clockwise quarter turn sends (x, y) to (H − 1 − y, x). For this 70 × 45 source, (0, 0)
      // lands at (44, 0).
      ASSERT_EQ(cw.pixel(45 - 1 - y, x), src.pixel(x, y));
      // A half turn sends (0, 0) to (69, 44).
      ASSERT_EQ(half.pixel(70 - 1 - x, 45 - 1 - y), src.pixel(x, y));
    }
  }
  Bitmap b = src.clone();
  // Four counter-clockwise quarter turns must give back the source exactly. Likewise 0° and 360°
  // are identity, and 270° equals −90°.
  for (int i = 0; i < 4; ++i) b = Rotate(b, 90, false, kBlack);
  EXPECT_TRUE(b.samePixels(src));
  EXPECT_TRUE(Rotate(src, 0, true, kBlack).samePixels(src));
  EXPECT_TRUE(Rotate(src, 360, true, kBlack).samePixels(src));
  EXPECT_TRUE(Rotate(src, 270, false, kBlack).samePixels(cw));
}

// Sizes around the 4 × 4 blocks of the vector move and the 64-pixel tiles, through the vector
// kernel and through the portable loop; every pixel and alpha value lands where the turn puts it.
TEST(Rotate, QuarterTurnsMoveEveryPixelOnEverySize) {
  // The 3- and 5-wide sizes leave partial 4 × 4 blocks. The 129, 130 and 67 sizes cross the
  // 64-pixel tile edge, and 200 × 3 is a long thin strip.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {4, 4}, {5, 4}, {4, 9}, {8, 8}, {67, 130}, {130, 67}, {129, 65}, {200, 3}};
  std::vector<std::int64_t> targets = simd::vectorTargets();
  // Target 0 means the portable loop. It is appended so it is checked against the same
  // expectations as the vector kernels.
  targets.push_back(0);  // the portable loop
  for (std::int64_t target : targets) {
    // These settings are process-wide, so the two calls after the loop restore the defaults for
    // later tests.
    simd::forcePortableKernels(target == 0);
    simd::restrictToTarget(target);
    const std::string path = target == 0 ? "portable" : simd::targetName(target);
    for (auto [w, h] : sizes) {
      for (bool alpha : {false, true}) {
        const Bitmap src = labelled(w, h, alpha);
        const Bitmap ccw = Rotate(src, 90, false, kWhite), cw = Rotate(src, -90, false, kWhite);
        ASSERT_EQ(ccw.width(), h);
        ASSERT_EQ(cw.height(), w);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(ccw.pixel(y, w - 1 - x), src.pixel(x, y)) << w << "×" << h << " " << path;
            ASSERT_EQ(cw.pixel(h - 1 - y, x), src.pixel(x, y)) << w << "×" << h << " " << path;
            if (!alpha) continue;
            ASSERT_EQ(ccw.alphaRow(w - 1 - x)[y], src.alphaRow(y)[x]);
            ASSERT_EQ(cw.alphaRow(x)[h - 1 - y], src.alphaRow(y)[x]);
          }
        }
      }
    }
  }
  simd::forcePortableKernels(false);
  simd::restrictToTarget(0);
}

TEST(Rotate, AnyAngleGrowsTheCanvasWithBackgroundCorners) {
  const Bgr red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  const Bitmap src(200, 100, red);
  for (bool antialias : {false, true}) {
    const Bitmap out = Rotate(src, 45, antialias, blue);
    // Here (200 + 100)·cos 45° = 212.13, which rounds up to 213 on both sides. The corners fall
    // outside the turned rectangle and take the background colour, while the centre stays red.
    const int expected = static_cast<int>(std::ceil(300 / std::sqrt(2.0)));  // (200 + 100)·cos 45°
    EXPECT_EQ(out.width(), expected);
    EXPECT_EQ(out.height(), expected);
    EXPECT_EQ(out.pixel(0, 0), blue);
    EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1), blue);
    EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), red);
  }
}

TEST(Rotate, PositiveAnglesTurnCounterClockwise) {
  // A mark right of the centre moves up (toward smaller y) for a small positive angle.
  Bitmap src(101, 101, kBlack);
  // A ten-pixel white mark sits on row 50, 30 to 39 pixels right of the centre. A 30° turn lifts
  // it by roughly 15 to 20 rows. Only the right half is counted, and the black background matches
  // the fill, so every white pixel belongs to the mark.
  for (int x = 80; x < 90; ++x) src.setPixel(x, 50, kWhite);
  const Bitmap out = Rotate(src, 30, false, kBlack);
  const int cx = out.width() / 2, cy = out.height() / 2;
  int whiteAbove = 0, whiteBelow = 0;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = cx; x < out.width(); ++x) {
      if (out.pixel(x, y) == kWhite) (y < cy ? whiteAbove : whiteBelow)++;
    }
  }
  EXPECT_GT(whiteAbove, 5);
  EXPECT_EQ(whiteBelow, 0);
}

TEST(Crop, ClipsToThePictureAndRefusesEmptyRectangles) {
  const Bitmap src = labelled(10, 8, true);
  const Bitmap c = Crop(src, 2, 3, 4, 2);
  ASSERT_EQ(c.width(), 4);
  ASSERT_EQ(c.height(), 2);
  EXPECT_EQ(c.pixel(0, 0), src.pixel(2, 3));
  EXPECT_EQ(c.pixel(3, 1), src.pixel(5, 4));
  EXPECT_EQ(c.alphaRow(1)[3], src.alphaRow(4)[5]);
  // Intersecting (−3, 6, 100, 100) with the 10 × 8 picture leaves columns 0 to 9 and rows 6 to 7,
  // which gives 10 × 2.
  const Bitmap clipped = Crop(src, -3, 6, 100, 100);
  EXPECT_EQ(clipped.width(), 10);
  EXPECT_EQ(clipped.height(), 2);
  // Starting at x = 10 lies just past the right edge, so nothing is left and the call throws. A
  // zero width throws too.
  EXPECT_THROW(Crop(src, 10, 0, 5, 5), ImagingError);
  EXPECT_THROW(Crop(src, 0, 0, 0, 5), ImagingError);
}

// The wave's rule read literally, for one output pixel.
Bgr waveReference(const Bitmap& s, int x, int y, int a, int l, double phase) {
  const int w = s.width(), h = s.height();
  double sx = 1, sy = 1;
  // The shorter axis is stretched by the aspect ratio so the ripple is circular. For 40 × 25, sy
  // is 1.6 and the centre is (19.5, 12).
  if (w > h) sy = static_cast<double>(w) / h;
  if (w < h) sx = static_cast<double>(h) / w;
  const double dx = (x - (w - 1) / 2.0) * sx, dy = (y - (h - 1) / 2.0) * sy;
  // The phase is given in degrees. The sample point moves by f divided by each axis's stretch.
  const double f = a * std::sin(M_PI * std::hypot(dx, dy) / l + phase * M_PI / 180);
  const double px = x + f / sx, py = y + f / sy;
  const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
  const double fx = px - x0, fy = py - y0;
  // Samples outside the picture repeat the nearest edge pixel, and each channel is mixed
  // bilinearly and rounded to nearest.
  auto at = [&](int xx, int yy) { return s.pixel(std::clamp(xx, 0, w - 1), std::clamp(yy, 0, h - 1)); };
  auto mix = [&](auto channel) {
    const double top = channel(at(x0, y0)) * (1 - fx) + channel(at(x0 + 1, y0)) * fx;
    const double bottom = channel(at(x0, y0 + 1)) * (1 - fx) + channel(at(x0 + 1, y0 + 1)) * fx;
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(top * (1 - fy) + bottom * fy), 0.0, 255.0));
  };
  return Bgr{mix([](Bgr c) { return c.b; }), mix([](Bgr c) { return c.g; }), mix([](Bgr c) { return c.r; })};
}

TEST(Wave, FollowsTheRippleRule) {
  const Bitmap src = labelled(40, 25);
  Bitmap b = src.clone();
  Wave(b, 3, 7, 1, false);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Bgr want = waveReference(src, x, y, 3, 7, 1);
      const Bgr got = b.pixel(x, y);
      // A tolerance of one level per channel allows for rounding differences between this
      // reference and the operation.
      ASSERT_NEAR(got.r, want.r, 1) << x << "," << y;
      ASSERT_NEAR(got.g, want.g, 1) << x << "," << y;
      ASSERT_NEAR(got.b, want.b, 1) << x << "," << y;
    }
  }
}

TEST(Wave, NoAmplitudeOrNoWavelengthChangesNothing) {
  const Bitmap src = labelled(21, 13);
  Bitmap flat = src.clone();
  // With amplitude 0, f is 0 and every sample lands on its own pixel, so the picture is unchanged.
  // A wavelength of 0 must also leave it unchanged, while non-zero values must change it.
  Wave(flat, 0, 10, 0, false);
  EXPECT_TRUE(flat.samePixels(src));
  Bitmap none = src.clone();
  Wave(none, 5, 0, 0, true);
  EXPECT_TRUE(none.samePixels(src));
  Bitmap reflective = src.clone();
  Wave(reflective, 4, 5, 30, true);
  EXPECT_FALSE(reflective.samePixels(src));
}

}  // namespace
}  // namespace virmeya
