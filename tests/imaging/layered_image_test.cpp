// The merge rule, merge extents, alpha from a mask and alpha flattening, with their own numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/errors.h"
#include "imaging/layered_image.h"

using namespace virmeya;

namespace {

// Builds a 4 × 3 photo under one 4 × 3 layer. Transparency is the layer's weight from 0 to 255,
// and the op defaults to Copy.
LayeredImage twoLayers(Bgr below, Bgr above, int transparency, BlendOp op = BlendOp::Copy) {
  LayeredImage doc;
  doc.setPhoto(Bitmap(4, 3, below));
  Layer& l = doc.addLayer(Bitmap(4, 3, above));
  l.transparency = transparency;
  l.op = op;
  return doc;
}

}  // namespace

TEST(MergeRule, WeightedCopyFloorsTowardMinusInfinity) {
  // result = below + floor(w · (above − below) / 256)
  struct Case { int below, above, w, expected; };
  const Case cases[] = {
      {100, 200, 255, 100 + (255 * 100) / 256},  // 199: full weight loses one level
      {200, 100, 255, 200 - 100},                // floor(−99.6) = −100 → exact
      {50, 50, 128, 50},
      {0, 255, 128, 127},                        // floor(127.5)
      {255, 0, 128, 127},                        // 255 + floor(−127.5) = 255 − 128
      {10, 20, 0, 10},                           // weight 0 is the identity
  };
  // Every case is a flat grey, so reading the green channel at one pixel checks the rule. mergeAll
  // must leave the photo as the only layer.
  for (const Case& c : cases) {
    LayeredImage doc = twoLayers(Bgr{std::uint8_t(c.below), std::uint8_t(c.below), std::uint8_t(c.below)},
                                 Bgr{std::uint8_t(c.above), std::uint8_t(c.above), std::uint8_t(c.above)}, c.w);
    doc.mergeAll();
    EXPECT_EQ(doc.layerCount(), 1);
    EXPECT_EQ(doc.photo().bitmap.pixel(2, 1).g, c.expected) << c.below << " " << c.above << " " << c.w;
  }
}

// Weight 255 multiplies the difference by 255/256. A positive difference k therefore loses at most
// one level: 0 under 255 gives floor(255 · 255 / 256) = 254. A negative k ≥ −255 is exact, since k
// − k/256 floors back to k: 10 under 5 gives floor(−4.98) = −5.
TEST(MergeRule, OpacityFullLeavesAtMostOneLevel) {
  for (int below = 0; below < 256; below += 5) {
    for (int above = 0; above < 256; above += 7) {
      LayeredImage doc = twoLayers(Bgr{std::uint8_t(below), 0, 0}, Bgr{std::uint8_t(above), 0, 0}, 255);
      doc.mergeAll();
      const int got = doc.photo().bitmap.pixel(0, 0).b;
      EXPECT_LE(std::abs(got - above), 1);
      if (above <= below) {
        EXPECT_EQ(got, above);  // only a brighter layer above loses the level
      }
    }
  }
}

TEST(MergeRule, ScreenWithBlackOverlayLeavesPixelUnchanged) {
  // screen(0, d) = 255 − (255 − d) = d, so the weighted difference is 0.
  LayeredImage doc = twoLayers(rgb(10, 128, 250), kBlack, 255, BlendOp::Screen);
  doc.mergeAll();
  EXPECT_EQ(doc.photo().bitmap.pixel(1, 1), rgb(10, 128, 250));
}

TEST(MergeRule, BlendOperationsTable) {
  struct Case { BlendOp op; int s, d, expected; };
  // Worked values: HardLight(200, 100) = 255 − 8525/128 = 189, HardLight(100, 100) = 78, and
  // Screen(100, 100) = 255 − 24025/256 = 162. ColorDodge gives 25600/127 = 201 for 128, and
  // 25600/200 = 128 for 55.
  const Case cases[] = {
      {BlendOp::Lighten, 30, 90, 90},   {BlendOp::Darken, 30, 90, 30},
      {BlendOp::Minimum, 200, 90, 90},  {BlendOp::HardLight, 200, 100, 255 - (155 * 55) / 128},
      {BlendOp::HardLight, 100, 100, 100 * 100 / 128},
      {BlendOp::Screen, 100, 100, 255 - (155 * 155) / 256},
      {BlendOp::ColorDodge, 255, 3, 255}, {BlendOp::ColorDodge, 128, 100, std::min(255, 100 * 256 / 127)},
      {BlendOp::ColorDodge, 55, 100, 100 * 256 / 200},
  };
  for (const Case& c : cases) EXPECT_EQ(blendChannel(c.op, c.s, c.d), c.expected);
}

TEST(MergeRule, TheFourLightOperationsFollowTheirTableForEveryPair) {
  // The table as written: s the upper layer's value, d the value below, div truncating.
  for (int s = 0; s < 256; ++s) {
    for (int d = 0; d < 256; ++d) {
      // All operands are non-negative, so truncating division equals floor. ColorDodge treats s =
      // 255 separately, since 255 − s would be a zero divisor.
      const int hard = s >= 128 ? 255 - ((255 - d) * (255 - s) / 128) : s * d / 128;
      const int screen = 255 - ((255 - d) * (255 - s) / 256);
      const int dodge = s == 255 ? 255 : std::min(255, d * 256 / (255 - s));
      // ASSERT stops at the first wrong pair, rather than reporting up to 65536 failures.
      ASSERT_EQ(blendChannel(BlendOp::Lighten, s, d), std::max(d, s)) << s << "," << d;
      ASSERT_EQ(blendChannel(BlendOp::HardLight, s, d), hard) << s << "," << d;
      ASSERT_EQ(blendChannel(BlendOp::Screen, s, d), screen) << s << "," << d;
      ASSERT_EQ(blendChannel(BlendOp::ColorDodge, s, d), dodge) << s << "," << d;
    }
  }
}

TEST(MergeRule, OneRowMergesAsTheLayersDo) {
  // mergeRow with an alpha row against mergeAll of a layer carrying that alpha.
  for (BlendOp op : {BlendOp::Lighten, BlendOp::HardLight, BlendOp::Screen, BlendOp::ColorDodge}) {
    // Each row's 256 columns mix the channels differently. The alpha wraps through the 8-bit cast
    // (x · 11), so it covers many weights. below is cloned so the row kernel and the document each
    // start from the same pixels.
    Bitmap below(256, 1), above(256, 1);
    std::vector<std::uint8_t> alpha(256);
    for (int x = 0; x < 256; ++x) {
      below.setPixel(x, 0, Bgr{std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x * 7)});
      above.setPixel(x, 0, Bgr{std::uint8_t(x * 3), std::uint8_t(x), std::uint8_t(200)});
      alpha[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x * 11);
    }
    Bitmap row = below.clone();
    // mergeRow gets 255 as its last argument. The test expects the same bytes as a document layer
    // whose alpha row holds the same values.
    mergeRow(op, row.row(0), above.row(0), alpha.data(), 256, 255);
    LayeredImage doc;
    doc.setPhoto(below.clone());
    Layer& l = doc.addLayer(above.clone());
    l.op = op;
    l.bitmap.addAlpha();
    std::copy(alpha.begin(), alpha.end(), l.bitmap.alphaRow(0));
    doc.mergeAll();
    EXPECT_TRUE(row.samePixels(doc.photo().bitmap)) << static_cast<int>(op);
  }
}

TEST(MergeRule, PerPixelAlphaTakesTheSmallerOfAlphaAndTransparency) {
  // Black under white makes each result equal to the effective weight: floor(255 · w / 256).
  LayeredImage doc = twoLayers(Bgr{0, 0, 0}, Bgr{255, 255, 255}, 100);
  doc.layer(1).bitmap.addAlpha(200);
  doc.layer(1).bitmap.alphaRow(0)[0] = 50;
  doc.mergeAll();
  // Pixel 0 has alpha 50, which is below transparency 100, so 12750 >> 8 = 49. Pixel 1 keeps alpha
  // 200 and is limited by transparency, giving 99.
  EXPECT_EQ(doc.photo().bitmap.pixel(0, 0).r, (50 * 255) >> 8);   // alpha 50 < 100
  EXPECT_EQ(doc.photo().bitmap.pixel(1, 0).r, (100 * 255) >> 8);  // transparency 100 < 200
  EXPECT_FALSE(doc.photo().bitmap.hasAlpha());
}

TEST(MergeRule, LayersWithAlphaFollowTheRuleAcrossLongRows) {
  // Per-pixel weights min(alpha, transparency) on rows longer than the blend's working chunks,
  // against the rule applied to blendChannel channel by channel.
  const int w = 1300, h = 3;
  for (BlendOp op : {BlendOp::Copy, BlendOp::Lighten, BlendOp::Darken, BlendOp::HardLight, BlendOp::Screen,
                     BlendOp::ColorDodge, BlendOp::Minimum}) {
    Bitmap below(w, h), above(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        below.setPixel(x, y, Bgr{std::uint8_t(x * 7 + y), std::uint8_t(x / 5), std::uint8_t(255 - x % 256)});
        above.setPixel(x, y, Bgr{std::uint8_t(x * 3), std::uint8_t(x * 11 + y * 5), std::uint8_t(x % 256)});
      }
    }
    LayeredImage doc;
    doc.setPhoto(below.clone());
    Layer& l = doc.addLayer(above.clone());
    l.op = op;
    l.transparency = 230;
    l.bitmap.addAlpha();
    for (int y = 0; y < h; ++y) {
      // The alpha is cast to 8 bits. That is why the expected weight below masks the same value
      // with & 255 before taking the minimum with 230.
      for (int x = 0; x < w; ++x) l.bitmap.alphaRow(y)[x] = static_cast<std::uint8_t>(x * 13 + x / 37 + y);
    }
    doc.mergeAll();
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int weight = std::min(230, (x * 13 + x / 37 + y) & 255);
        const std::uint8_t* d = below.row(y) + 3 * x;
        const std::uint8_t* s = above.row(y) + 3 * x;
        const std::uint8_t* got = doc.photo().bitmap.row(y) + 3 * x;
        for (int c = 0; c < 3; ++c) {
          // In this reference, >> 8 stands for the floor of division by 256, negative differences
          // included, as the rule at the top requires.
          mismatches += got[c] != d[c] + ((weight * (blendChannel(op, s[c], d[c]) - d[c])) >> 8);
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << static_cast<int>(op);
  }
}

TEST(MergeRule, InvisibleLayersDoNotMerge) {
  LayeredImage doc = twoLayers(rgb(1, 2, 3), kWhite, 255);
  // A hidden layer is skipped entirely. Even at weight 255 over a dark photo it changes nothing.
  doc.layer(1).visible = false;
  doc.mergeAll();
  EXPECT_EQ(doc.photo().bitmap.pixel(0, 0), rgb(1, 2, 3));
}

// The size is the union of uncropped layers. The 10 × 10 photo and a 5 × 5 layer at (8, 3) reach x
// 13 and y 8, giving 13 × 10. The cropped 30 × 30 layer at (−5, −5) neither grows the size nor
// draws beyond the photo.
TEST(MergeExtents, UnionOfUncroppedLayersWithBackgroundFill) {
  LayeredImage doc;
  doc.setBackground(rgb(9, 8, 7));
  doc.setPhoto(Bitmap(10, 10, kBlack));
  doc.addLayer(Bitmap(5, 5, kWhite), 8, 3);        // reaches to (13, 8)
  Layer& cropped = doc.addLayer(Bitmap(30, 30, rgb(200, 0, 0)), -5, -5);
  cropped.cropped = true;                          // ignored for the size, clipped to layer 0
  doc.mergeAll();
  const Bitmap& out = doc.photo().bitmap;
  ASSERT_EQ(out.width(), 13);
  ASSERT_EQ(out.height(), 10);
  EXPECT_EQ(out.pixel(12, 0), rgb(9, 8, 7));       // outside every layer: background
  // 9 + floor(255 · 246 / 256) = 9 + 245 = 254.
  EXPECT_EQ(out.pixel(12, 5).r, 254);               // white layer at weight 255 over background 9
  EXPECT_EQ(out.pixel(0, 0).r, 199);                // cropped red layer over black: floor(255·200/256)
  EXPECT_EQ(out.pixel(11, 9), rgb(9, 8, 7));        // cropped layer does not reach beyond layer 0
}

// A 2 × 2 layer shown at 8 × 8 covers 4 × 4 pixels per source pixel. The white one at (1, 1) fills
// (4..7, 4..7) and leaves (3, 3) black. 254 is white at weight 255 over black.
TEST(MergeExtents, ScaledLayerIsDrawnAtItsDisplaySize) {
  LayeredImage doc;
  doc.setPhoto(Bitmap(8, 8, kBlack));
  Bitmap small(2, 2, kBlack);
  small.setPixel(1, 1, kWhite);
  Layer& l = doc.addLayer(std::move(small));
  l.displayWidth = 8;
  l.displayHeight = 8;
  doc.mergeAll();
  EXPECT_EQ(doc.photo().bitmap.pixel(3, 3), kBlack);
  EXPECT_EQ(doc.photo().bitmap.pixel(4, 4).r, 254);
  EXPECT_EQ(doc.photo().bitmap.pixel(7, 7).r, 254);
}

TEST(Mask, CopyMaskToAlphaTakesRedAndRefusesSmallMask) {
  Bitmap target(3, 2, kBlack);
  Bitmap mask(4, 2, rgb(77, 1, 2));
  // The mask's red channel becomes the target's alpha. A mask wider than the target is accepted;
  // the 2 × 2 mask, narrower than the 3-wide target, must throw ImagingError.
  CopyMaskToAlpha(target, mask);
  ASSERT_TRUE(target.hasAlpha());
  EXPECT_EQ(target.alphaRow(1)[2], 77);
  Bitmap tiny(2, 2);
  EXPECT_THROW(CopyMaskToAlpha(target, tiny), ImagingError);
}

TEST(Mask, FlattenOntoWhite) {
  // c' = 255 − ceil((255 − c) · α / 256)
  Bitmap b(3, 1, rgb(0, 100, 255));
  // Every alpha starts at 0, then pixels 1 and 2 get 255 and 128. Pixel 2's colour is changed so
  // its three channels exercise three different rounding cases.
  b.addAlpha(0);
  b.alphaRow(0)[1] = 255;
  b.alphaRow(0)[2] = 128;
  b.setPixel(2, 0, rgb(0, 100, 200));
  flattenAlphaOntoWhite(b);
  EXPECT_FALSE(b.hasAlpha());
  EXPECT_EQ(b.pixel(0, 0), kWhite);                       // α = 0 → white
  EXPECT_EQ(b.pixel(1, 0), rgb(0, 100, 255));             // α = 255 → ceil keeps c
  EXPECT_EQ(b.pixel(2, 0), rgb(255 - 128, 255 - 78, 255 - 28));  // ceil(255·128/256)=128, ceil(155/2)=78, ceil(27.5)=28
}

TEST(Canvas, ResizeKeepsTopLeftAndFillsTheRest) {
  Bitmap b(2, 2, rgb(1, 2, 3));
  // Shrinks to one row while widening to three columns: row 1 is dropped, and the new column 2
  // takes the fill colour.
  resizeCanvas(b, 3, 1, kWhite);
  EXPECT_EQ(b.width(), 3);
  EXPECT_EQ(b.height(), 1);
  EXPECT_EQ(b.pixel(1, 0), rgb(1, 2, 3));
  EXPECT_EQ(b.pixel(2, 0), kWhite);
}

TEST(BitmapCopies, PixelsOnlyDropsAlphaCloneKeepsIt) {
  Bitmap b(2, 2, rgb(5, 6, 7));
  b.addAlpha(9);
  // copyPixels returns the colour channels without the alpha plane, while the source keeps its
  // own.
  EXPECT_FALSE(b.copyPixels().hasAlpha());
  Bitmap c = b.clone();
  ASSERT_TRUE(c.hasAlpha());
  EXPECT_TRUE(c.samePixels(b));
}

TEST(MergeRule, FastRowsAgreeWithTheOperationTableForEveryPair) {
  // Every (above, below) pair through the row kernels equals the rule applied to blendChannel.
  for (BlendOp op : {BlendOp::Lighten, BlendOp::Darken, BlendOp::HardLight, BlendOp::Screen,
                     BlendOp::ColorDodge, BlendOp::Minimum}) {
    LayeredImage doc;
    // Columns carry above = x and rows carry below = y, so every (s, d) pair appears exactly once
    // across the 256 × 256 grid.
    Bitmap below(256, 256), above(256, 256);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        below.setPixel(x, y, Bgr{std::uint8_t(y), std::uint8_t(y), std::uint8_t(y)});
        above.setPixel(x, y, Bgr{std::uint8_t(x), std::uint8_t(x), std::uint8_t(x)});
      }
    }
    doc.setPhoto(std::move(below));
    Layer& l = doc.addLayer(std::move(above));
    l.op = op;
    l.transparency = 200;
    doc.mergeAll();
    int mismatches = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        // Example at weight 200: Lighten with s = 100 over d = 50 gives 50 + (200 · 50 >> 8) = 50
        // + 39 = 89.
        const int expected = y + ((200 * (blendChannel(op, x, y) - y)) >> 8);
        mismatches += doc.photo().bitmap.pixel(x, y).r != expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << static_cast<int>(op);
  }
}
