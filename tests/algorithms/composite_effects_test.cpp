// The composite effects: the mosaic's numbers, the combinations against a slow version that does
// what the layered description says (copy layers, flip them, tint them, copy quadrants, cut the
// canvas), the tiling, and cubism's repeatability.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "algorithms/composite_effects.h"
#include "algorithms/geometric_effects.h"
#include "algorithms/mosaic_engine.h"
#include "algorithms/tiling.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace virmeya {
namespace {

// Each channel varies differently with x and y, so any flip, tint or moved quadrant changes bytes.
// The uint8_t casts wrap modulo 256, so x = 40, y = 0 gives blue 280 → 24.
Bitmap pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 3 + 40), static_cast<std::uint8_t>((x * y) % 251)});
  return b;
}

TEST(Mosaic, CellCountBorderAndHexagonSideOfAThousandPixelWidePhoto) {
  // MosEl 40 on 1000 × 750: k = 40 / 666.7 = 0.06, N = 750000 · 0.0036 = 2700.
  EXPECT_EQ(mosaicCellCount(1000, 750, 40), 2700);
  // MosCont 1: 1 / 0.6 = 1.667 → 2.
  EXPECT_EQ(mosaicLineWidth(1000, 1), 2);
  // With contours 0 the line width is 0, so no lattice lines are drawn.
  EXPECT_EQ(mosaicLineWidth(1000, 0), 0);
  // Area 277.8: √(2 · 277.8 / 5.196) = 10.3 → 10; the square's side √277.8 = 16.7 → 17.
  EXPECT_EQ(hexagonCellSide(750000.0 / 2700), 10);
  EXPECT_EQ(squareCellSide(750000.0 / 2700), 17);
}

TEST(Mosaic, SquaresWithoutContoursLeaveOnlyTheTopLeftArtefacts) {
  // MosCont 0: the regions meet directly; the lattice's lines on row 0 and column 0 have no region
  // before them, so the first row and the first pixel of the second stay black.
  const Bgr grey{60, 70, 80};
  // A uniform grey makes every region average to grey, so any other colour must come from lattice
  // lines that no region covered.
  Bitmap picture(1000, 750, grey);
  MosaicSettings settings;
  settings.contours = 0;
  settings.hexagon = false;
  settings.square = true;
  settings.antiAlias = false;
  settings.backlight = false;
  MosaicEffect(picture, settings);
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 1000; ++x) ASSERT_EQ(picture.pixel(x, y), (y == 0 || (y == 1 && x == 0)) ? kBlack : grey) << x << ", " << y;
}

TEST(Mosaic, TheRhombusIsTheSquareLatticeTurnedByFortyFiveDegrees) {
  const Bitmap photo = pattern(120, 90);
  Bitmap rhombus = photo.copyPixels(), turned = photo.copyPixels();
  MosaicSettings settings;
  settings.hexagon = false;
  settings.rhombus = true;
  MosaicEffect(rhombus, settings);
  const int n = mosaicCellCount(120, 90, settings.elements);
  // The rhombus mode must equal a square cell mosaic at 45° with the same cell count and line
  // width, followed by a saturation adjustment of 50.
  CellMosaic(turned, n, 45, static_cast<int>(CellShape::Square), mosaicLineWidth(120, settings.contours), true);
  AdjustSaturation(turned, 50);
  EXPECT_TRUE(rhombus.samePixels(turned));
}

// ---- combinations, the slow way

// Quadrant copy: e × c pixels at (qx, qy), target (X, Y) from source (⌊X · rx⌋, ⌊Y · ry⌋), cut to
// the target.
void quadrant(const Bitmap& source, Bitmap& target, int qx, int qy, int e, int c) {
  // The ratio goes through integer division at 1/16384 before becoming a double. For e = 200 that
  // gives 16384 · 399 / 200 = 32686 (truncated), so target column 199 reads source column ⌊199 ·
  // 32686 / 16384⌋ = 397.
  const double rx = static_cast<double>(16384LL * (2 * e - 1) / e) / 16384;
  const double ry = static_cast<double>(16384LL * (2 * c - 1) / c) / 16384;
  for (int y = 0; y < c; ++y)
    for (int x = 0; x < e; ++x) {
      // Odd sides can round e or c up. For width 303, e = 152, so the right quadrant reaches
      // column 303, one past the last column, and that pixel is skipped.
      if (qx + x >= target.width() || qy + y >= target.height()) continue;
      target.setPixel(qx + x, qy + y, source.pixel(static_cast<int>(x * rx), static_cast<int>(y * ry)));
    }
}

// A box larger than the bitmap leaves that side at full size, so cut(layer0, 304, c) on a 303-wide
// layer stays 303 wide.
Bitmap cut(const Bitmap& b, int w, int h) {
  Bitmap out(std::min(w, b.width()), std::min(h, b.height()));
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, b.pixel(x, y));
  return out;
}

// Indices 0–1 put the photo and its mirror side by side and keep the top strip. Indices 2–3 do the
// same, then overwrite the lower rows with a vertically flipped copy. Higher indices place four
// tinted copies, one per quadrant.
Bitmap slowCombination(const Bitmap& photo, int index) {
  const int w = photo.width(), h = photo.height();
  // nearbyint rounds ties to even in the default mode: 303 → 152, 301 → 150, and 1 → 0, which max
  // raises to 1.
  const int e = std::max(1, static_cast<int>(std::nearbyint(w / 2.0))), c = std::max(1, static_cast<int>(std::nearbyint(h / 2.0)));
  Bitmap layer0 = photo.copyPixels(), layer2 = photo.copyPixels();
  // Indices 0 and 3 put the photo on the left and its horizontal mirror on the right.
  if (index == 0 || index == 3) {
    quadrant(layer2, layer0, 0, 0, e, c);
    Flip(layer2, FlipDirection::Horizontal);
    quadrant(layer2, layer0, e, 0, e, c);
  } else if (index == 1 || index == 2) {
    // Indices 1 and 2 reverse the order: the mirror goes on the left, then the second flip
    // restores the photo for the right quadrant.
    Flip(layer2, FlipDirection::Horizontal);
    quadrant(layer2, layer0, 0, 0, e, c);
    Flip(layer2, FlipDirection::Horizontal);
    quadrant(layer2, layer0, e, 0, e, c);
  }
  // Only the top strip 2e × c is kept, which is why a 400 × 300 photo ends at 400 × 150.
  if (index <= 1) return cut(layer0, 2 * e, c);
  if (index <= 3) {
    Bitmap layer1 = layer0.copyPixels();
    Flip(layer1, FlipDirection::Vertical);
    // Bounding by h keeps odd heights in range. For h = 3, c rounds to 2, so 2c = 4 rows would
    // overrun.
    for (int y = c; y < std::min(2 * c, h); ++y)
      for (int x = 0; x < std::min(2 * e - 1, w); ++x) layer0.setPixel(x, y, layer1.pixel(x, y));
    return layer0;
  }
  const int hues[8][4] = {{80, 120, 180, 250}, {20, 70, 120, 170}, {10, 80, 160, 240}, {150, 100, 50, 1},
                          {217, 35, 156, 198}, {17, 135, 56, 98}, {217, 15, 256, 132}, {120, 150, 26, 200}};
  const double factors[4] = {1.0, 1.2, 1.0, 1.5};
  // Origins of the top-left, top-right, bottom-left and bottom-right quadrants.
  const int at[4][2] = {{0, 0}, {e, 0}, {0, c}, {e, c}};
  for (int k = 0; k < 4; ++k) {
    // Colorize works on the same layer2 each round, so each quadrant copies the layer after every
    // tint applied so far.
    Colorize(layer2, hues[index - 4][k], 70, factors[k]);
    quadrant(layer2, layer0, at[k][0], at[k][1], e, c);
  }
  return layer0;
}

// The sizes include odd sides, where e or c round up, and one-pixel sides, where e or c is raised
// from 0 to 1.
TEST(Combinations, EveryIndexMatchesTheLayeredDescriptionOnEvenAndOddSizes) {
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{303, 301}, std::pair{301, 5}, std::pair{7, 3}, std::pair{1, 1},
                             std::pair{2, 3}, std::pair{1, 9}}) {
    const Bitmap photo = pattern(w, h);
    for (int index = 0; index < kCombinationCount; ++index) {
      Bitmap fast = photo.copyPixels();
      CombinationsEffect(fast, index);
      const Bitmap slow = slowCombination(photo, index);
      ASSERT_TRUE(fast.samePixels(slow)) << "index " << index << " on " << w << " × " << h << ": " << fast.width() << " × "
                                         << fast.height();
    }
  }
}

TEST(Combinations, SideBySideCopiesHalveTheHeightOthersKeepTheSize) {
  const Bitmap photo = pattern(400, 300);
  for (int index = 0; index < kCombinationCount; ++index) {
    Bitmap picture = photo.copyPixels();
    CombinationsEffect(picture, index);
    EXPECT_EQ(picture.width(), 400);
    EXPECT_EQ(picture.height(), index <= 1 ? 150 : 300) << index;
  }
  // Index 0: the photo at half size on the left and its mirror image on the right.
  Bitmap picture = photo.copyPixels();
  CombinationsEffect(picture, 0);
  EXPECT_EQ(picture.pixel(0, 0), photo.pixel(0, 0));
  // Column 200 is x = 0 of the right quadrant, which reads column 0 of the mirrored photo, that
  // is, photo column 399.
  EXPECT_EQ(picture.pixel(200, 0), photo.pixel(399, 0));
  // Column 399 reads mirrored column 397, so photo column 2. Row 149 uses 16384 · 299 / 150 =
  // 32658, and 149 · 32658 / 16384 = 296.99, which truncates to 296.
  EXPECT_EQ(picture.pixel(399, 149), photo.pixel(399 - static_cast<int>(199 * (32686 / 16384.0)), static_cast<int>(149 * (16384LL * 299 / 150) / 16384.0)));
}

TEST(Combinations, TheSameBytesWithOneThread) {
  const Bitmap photo = pattern(257, 193);
  for (int index = 0; index < kCombinationCount; ++index) {
    Bitmap shared = photo.copyPixels(), alone = photo.copyPixels();
    CombinationsEffect(shared, index);
    // The result under a one-thread limit must match the default run byte for byte, so the work
    // split cannot change any pixel.
    withThreadLimit(1, [&] { CombinationsEffect(alone, index); });
    EXPECT_TRUE(shared.samePixels(alone)) << index;
  }
}

// ---- tiling

TEST(TileImage, ARepeatedGridOfSquareCopiesFromTheTopLeftCorner) {
  // Bgr{0, 0, 255} is red and Bgr{255, 0, 0} is blue, so the photo is red on its left half and
  // blue on its right.
  Bitmap photo(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) photo.setPixel(x, y, x < 200 ? Bgr{0, 0, 255} : Bgr{255, 0, 0});
  TileImage(photo, 20);
  // 20 × 15 tiles of 20 × 20: every pixel repeats the first tile; the tile is the picture reduced,
  // red on the left and blue on the right.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_EQ(photo.pixel(x, y), photo.pixel(x % 20, y % 20)) << x << ", " << y;
  // Tile column 2 maps to about column 40 of the photo, in the red half; column 17 maps to about
  // 340, in the blue half.
  EXPECT_EQ(photo.pixel(2, 10), (Bgr{0, 0, 255}));
  EXPECT_EQ(photo.pixel(17, 10), (Bgr{255, 0, 0}));
}

TEST(TileImage, TheTileIsCappedAtHalfTheShorterSideAndNeverBelowOnePixel) {
  Bitmap photo = pattern(90, 40);
  TileImage(photo, 1000);  // 20 × 20 tiles: min(1000, 45, 20); the last column of tiles is cut at 10
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(photo.pixel(x, y), photo.pixel(x % 20, y % 20));
  // The tile is a reduced picture, not a single colour.
  EXPECT_FALSE(photo.pixel(0, 0) == photo.pixel(19, 19));
  // Zero and negative sizes are raised to a one-pixel tile, so the whole picture repeats its first
  // pixel.
  for (const int size : {0, -5}) {
    Bitmap small = pattern(9, 7);
    TileImage(small, size);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(small.pixel(x, y), small.pixel(0, 0));
  }
  // On a 1 × 1 picture, half the shorter side is 0 and the floor of one pixel applies, so the
  // pixel stays unchanged.
  Bitmap one = pattern(1, 1);
  const Bgr before = one.pixel(0, 0);
  TileImage(one, 3);
  EXPECT_EQ(one.pixel(0, 0), before);
}

// ---- multi-photo

TEST(MultiPhoto, TilesOfASixthToASeventeenthOfTheWidthBentByTheFishEyeExceptAtFiveAndSix) {
  // The tile is the width divided by b + 5: 300 / 6 = 50 and 340 / 17 = 20.
  EXPECT_EQ(multiPhotoTileSize(300, 1), 50);
  EXPECT_EQ(multiPhotoTileSize(340, 12), 20);
  const Bitmap photo = pattern(300, 200);
  for (int b = 1; b <= kMultiPhotoCount; ++b) {
    Bitmap picture = photo.copyPixels();
    MultiPhotoEffect(picture, b);
    Bitmap expected = photo.copyPixels();
    TileImage(expected, static_cast<int>(std::nearbyint(300.0 / (b + 5))));
    // Strengths 5 and 6 skip the fish-eye, so only the tiling remains.
    if (b != 5 && b != 6) FishEyeEffect(expected, static_cast<float>(b));
    EXPECT_TRUE(picture.samePixels(expected)) << b;
  }
}

// ---- cubism

TEST(Cubism, ASeedGivesTheSamePictureEveryRunAndWithAnyThreadCount) {
  const Bitmap photo = pattern(320, 240);
  // Each run builds its own Random from the seed, so every call starts from the same generator
  // state.
  auto run = [&](std::uint32_t seed) {
    Bitmap picture = photo.copyPixels();
    Random random(seed);
    CubismEffect(picture, 200, random);
    return picture;
  };
  const Bitmap first = run(77);
  EXPECT_TRUE(run(77).samePixels(first));
  Bitmap alone;
  withThreadLimit(1, [&] { alone = run(77); });
  EXPECT_TRUE(alone.samePixels(first));
  // A different seed must give a different picture, so the output depends on the random stream.
  EXPECT_FALSE(run(78).samePixels(first));
}

}  // namespace
}  // namespace virmeya
