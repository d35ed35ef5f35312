// Merging a rectangle of a document, and the reduced layers the view merges: the same bytes as the
// whole merge.
#include <gtest/gtest.h>

#include "imaging/layered_image.h"
#include "imaging/reduced_layers.h"
#include "tests/imaging/patterned_bitmap.h"

namespace virmeya {
namespace {

using test::patterned;

// A photo with layers of every kind: alpha and a weight, enlarged, reaching past the photo to the
// right, cropped and reaching left of the origin, hidden.
LayeredImage document(BlendOp op) {
  LayeredImage doc;
  doc.setBackground(rgb(9, 99, 199));
  doc.setPhoto(patterned(61, 43, 1));
  Layer& withAlpha = doc.addLayer(patterned(30, 20, 2, true), 7, 5);
  withAlpha.transparency = 200;
  withAlpha.op = op;
  Layer& enlarged = doc.addLayer(patterned(10, 8, 3), 40, 30);
  enlarged.displayWidth = 33;
  enlarged.displayHeight = 21;
  enlarged.op = op;
  Layer& cropped = doc.addLayer(patterned(25, 25, 4), -9, 30);
  cropped.cropped = true;
  cropped.op = op;
  doc.addLayer(patterned(5, 5, 5), 2, 2).visible = false;
  return doc;
}

constexpr BlendOp kOps[] = {BlendOp::Copy,   BlendOp::Lighten,    BlendOp::Darken, BlendOp::HardLight,
                            BlendOp::Screen, BlendOp::ColorDodge, BlendOp::Minimum};

TEST(ComposeRect, AnyRectangleIsThatPartOfTheWholeMerge) {
  struct Rect {
    int x, y, w, h;
  };
  // Inside, across the edges of the merged extent (73 × 51), and wholly outside it.
  const Rect rects[] = {{0, 0, 73, 51}, {5, 6, 20, 9}, {-4, -3, 30, 12}, {60, 40, 20, 20}, {80, 0, 5, 5}};
  for (BlendOp op : kOps) {
    LayeredImage doc = document(op);
    const std::vector<MergeLayer> layers = doc.mergeLayers();
    ASSERT_EQ(mergedExtent(layers), std::make_pair(73, 51));
    LayeredImage merged = document(op);
    merged.mergeAll();
    const Bitmap& whole = merged.photo().bitmap;
    for (const Rect& r : rects) {
      Bitmap part = Bitmap::uninitialized(r.w, r.h);
      composeRect(layers, doc.background(), r.x, r.y, part);
      for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
          const int dx = r.x + x, dy = r.y + y;
          const bool inside = dx >= 0 && dy >= 0 && dx < whole.width() && dy < whole.height();
          ASSERT_EQ(part.pixel(x, y), inside ? whole.pixel(dx, dy) : doc.background())
              << static_cast<int>(op) << " at " << dx << "," << dy;
        }
      }
    }
  }
}

TEST(ReduceBitmap, EachPixelIsTheRoundedMeanOfItsBlock) {
  Bitmap b(5, 3, kBlack);
  b.addAlpha(0);
  // Block (0, 0) of 2 × 2: 10, 20, 30, 41 → 25.25 → 25; alpha 255, 0, 0, 0 → 63.75 → 64.
  const int values[] = {10, 20, 30, 41};
  for (int i = 0; i < 4; ++i) {
    const auto v = static_cast<std::uint8_t>(values[i]);
    b.setPixel(i % 2, i / 2, rgb(v, v, v));
  }
  b.alphaRow(0)[0] = 255;
  const Bitmap r = reduceBitmap(b, 2);
  ASSERT_EQ(r.width(), 2);  // the fifth column and the third row are cut blocks: left out
  ASSERT_EQ(r.height(), 1);
  EXPECT_EQ(r.pixel(0, 0), rgb(25, 25, 25));
  EXPECT_EQ(r.alphaRow(0)[0], 64);
  EXPECT_EQ(r.pixel(1, 0), kBlack);
  // A factor larger than the picture leaves one pixel, the mean of all.
  EXPECT_EQ(reduceBitmap(Bitmap(3, 1, rgb(6, 6, 6)), 8).width(), 1);
}

TEST(ReduceBitmap, AgreesWithTheBlockMeanEverywhere) {
  // Busy pixels, odd sizes, with and without alpha, factors from 2 to past the picture's size.
  std::uint32_t state = 12345;
  auto next = [&] { return static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24); };
  for (const bool alpha : {false, true}) {
    Bitmap b(37, 23);
    if (alpha) b.addAlpha();
    for (int y = 0; y < b.height(); ++y) {
      for (int x = 0; x < b.width(); ++x) {
        b.setPixel(x, y, rgb(next(), next(), next()));
        if (alpha) b.alphaRow(y)[x] = next();
      }
    }
    for (const int factor : {2, 3, 4, 8, 16, 64}) {
      const Bitmap r = reduceBitmap(b, factor);
      const int fx = std::min(factor, b.width()), fy = std::min(factor, b.height());
      const int area = fx * fy;
      for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
          int sum[4] = {0, 0, 0, 0};
          for (int j = 0; j < fy; ++j) {
            for (int i = 0; i < fx; ++i) {
              const Bgr p = b.pixel(x * factor + i, y * factor + j);
              sum[0] += p.b, sum[1] += p.g, sum[2] += p.r;
              if (alpha) sum[3] += b.alphaRow(y * factor + j)[x * factor + i];
            }
          }
          const Bgr got = r.pixel(x, y);
          ASSERT_EQ(got.b, (sum[0] + area / 2) / area) << factor << " " << x << "," << y;
          ASSERT_EQ(got.g, (sum[1] + area / 2) / area) << factor << " " << x << "," << y;
          ASSERT_EQ(got.r, (sum[2] + area / 2) / area) << factor << " " << x << "," << y;
          if (alpha) {
            ASSERT_EQ(r.alphaRow(y)[x], (sum[3] + area / 2) / area) << factor;
          }
        }
      }
    }
  }
}

TEST(ReducedLayers, PlacementAndPictureReduction) {
  LayeredImage doc = document(BlendOp::Copy);
  LayerPyramids pyramids;
  const std::vector<MergeLayer> layers = pyramids.reducedLayers(doc, 4);
  // The photo 61 × 43 → 15 × 10, unscaled.
  EXPECT_EQ(layers[0].bitmap->width(), 15);
  EXPECT_FALSE(layers[0].scaled());
  // (7, 5) → (1, 1); (−9, 30) → (−3, 7): floors toward minus infinity.
  EXPECT_EQ(std::make_pair(layers[1].x, layers[1].y), std::make_pair(1, 1));
  EXPECT_EQ(std::make_pair(layers[3].x, layers[3].y), std::make_pair(-3, 7));
  // The enlarged 10 × 8 picture shown 33 × 21 → shown 8 × 5: reduced only so far as stays as large.
  EXPECT_EQ(pictureReduction(doc.layer(2), 4), 1);
  EXPECT_EQ(layers[2].displayWidth, 8);
  EXPECT_EQ(layers[2].displayHeight, 5);
  EXPECT_EQ(layers[1].bitmap->hasAlpha(), true);
  // The pictures are kept: asked again, the same storage.
  EXPECT_EQ(pyramids.reducedLayers(doc, 4)[0].bitmap, layers[0].bitmap);
}

}  // namespace
}  // namespace virmeya
