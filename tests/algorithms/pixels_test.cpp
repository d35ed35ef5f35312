// The supersampled buffer: SetPixel's early stop, the offset-block average and the reduction's edge
// copies, checked against the rule written out pixel by pixel.
#include <gtest/gtest.h>

#include "algorithms/pixels.h"
#include "imaging/parallel.h"

namespace virmeya {
namespace {

Bgr colourAt(int x, int y) {
  return Bgr{static_cast<std::uint8_t>(x * 37 + y * 5), static_cast<std::uint8_t>(x * 3 + y * 41 + 7),
             static_cast<std::uint8_t>((x * y * 13 + 200) & 255)};
}

Bgr mean4(Bgr a, Bgr b, Bgr c, Bgr d) {
  return Bgr{static_cast<std::uint8_t>((a.b + b.b + c.b + d.b) / 4), static_cast<std::uint8_t>((a.g + b.g + c.g + d.g) / 4),
             static_cast<std::uint8_t>((a.r + b.r + c.r + d.r) / 4)};
}

TEST(Pixels, SupersampledPaintingReducesToTheOffsetMeanWithItsEdgeCopies) {
  for (const auto& [w, h] : {std::pair{7, 5}, std::pair{3, 2}, std::pair{40, 33}}) {
    SCOPED_TRACE(std::to_string(w) + " × " + std::to_string(h));
    Pixels pixels;
    pixels.allocate(w, h, 2, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.setPixel(x, y, colourAt(x, y));
    Bitmap out(w, h);
    pixels.saveToBitmap(out);
    // Inner pixels: the truncated mean of the pixel and its right, lower and lower-right neighbours.
    auto inner = [](int x, int y) { return mean4(colourAt(x, y), colourAt(x + 1, y), colourAt(x, y + 1), colourAt(x + 1, y + 1)); };
    for (int y = 0; y < h; ++y) {
      const int ry = std::min(y, h - 2);  // the last row repeats the row above it
      for (int x = 0; x < w; ++x) {
        const int rx = std::min(x, w - 3);  // the last two columns repeat column W − 3
        ASSERT_EQ(out.pixel(x, y), inner(rx, ry)) << x << ", " << y;
      }
    }
    EXPECT_EQ(pixels.scale(), 1);
  }
}

TEST(Pixels, AtScaleOneSaveGivesBackExactlyWhatWasWritten) {
  Pixels pixels;
  pixels.allocate(9, 4, 1, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) pixels.setPixel(x, y, colourAt(x, y));
  // Outside the picture nothing is written (and nothing breaks).
  pixels.setPixel(-1, 0, kWhite);
  pixels.setPixel(9, 3, kWhite);
  pixels.setPixel(0, 4, kWhite);
  Bitmap out(9, 4);
  pixels.saveToBitmap(out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(out.pixel(x, y), colourAt(x, y));
}

TEST(Pixels, SetPixelStopsAtTheLastSupersampleColumnAndRow) {
  const int w = 4, h = 3;
  Pixels pixels;
  pixels.allocate(w, h, 2, 255);
  const Bgr ink{1, 2, 3};
  // The last column: only the first row of its block, up to the buffer's last column.
  pixels.setPixel(w - 1, 1, ink);
  EXPECT_EQ(pixels.rawPixel(2 * w - 2, 2), ink);
  EXPECT_EQ(pixels.rawPixel(2 * w - 1, 2), kWhite);
  EXPECT_EQ(pixels.rawPixel(2 * w - 2, 3), kWhite);
  // The last row: only the first row of its block.
  pixels.setPixel(1, h - 1, ink);
  EXPECT_EQ(pixels.rawPixel(2, 2 * h - 2), ink);
  EXPECT_EQ(pixels.rawPixel(3, 2 * h - 2), ink);
  EXPECT_EQ(pixels.rawPixel(2, 2 * h - 1), kWhite);
  EXPECT_EQ(pixels.rawPixel(3, 2 * h - 1), kWhite);
  // An inner pixel: its whole block.
  pixels.setPixel(0, 0, ink);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(pixels.rawPixel(c, r), ink);
  EXPECT_EQ(pixels.rawPixel(2, 0), kWhite);
}

TEST(Pixels, AveragePixelReadsTheBlockBelowAndRightOnlyInsideThePicture) {
  Pixels pixels;
  pixels.allocate(3, 3, 2, 0);
  pixels.setPixel(1, 1, Bgr{200, 100, 40});
  // The block of (0, 0) begins at supersample (1, 1): one of its four samples is pixel (1, 1)'s.
  EXPECT_EQ(pixels.averagePixel(0, 0), (Bgr{50, 25, 10}));
  EXPECT_EQ(pixels.averagePixel(1, 1), (Bgr{50, 25, 10}));
  EXPECT_FALSE(pixels.averagePixel(-1, 0).has_value());
  EXPECT_FALSE(pixels.averagePixel(0, 3).has_value());
  Pixels flat;
  flat.allocate(2, 2, 1, 9);
  EXPECT_EQ(flat.averagePixel(1, 1), (Bgr{9, 9, 9}));
}

TEST(Pixels, LoadFromBitmapSupersamplesEveryPixelIntoItsBlock) {
  Bitmap photo(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) photo.setPixel(x, y, colourAt(x, y));
  Pixels pixels;
  pixels.loadFromBitmap(photo, 3);
  ASSERT_EQ(pixels.scaledWidth(), 15);
  ASSERT_EQ(pixels.scaledHeight(), 12);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 15; ++c) ASSERT_EQ(pixels.rawPixel(c, r), colourAt(c / 3, r / 3));
  Pixels same;
  same.loadFromBitmap(photo);
  Bitmap out(5, 4);
  same.saveToBitmap(out);
  EXPECT_TRUE(out.samePixels(photo));
}

TEST(Pixels, TinyPicturesGiveBackTheirPaintedColours) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{5, 1}}) {
    Pixels pixels;
    pixels.allocate(w, h, 2, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.setPixel(x, y, colourAt(x, y));
    Bitmap out(w, h);
    pixels.saveToBitmap(out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(out.pixel(x, y), colourAt(x, y)) << w << " × " << h << " at " << x << ", " << y;
  }
}

TEST(Pixels, TheReductionIsTheSameWithOneThread) {
  const int w = 301, h = 257;
  auto run = [&] {
    Pixels pixels;
    pixels.allocate(w, h, 2, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.setPixel(x, y, colourAt(x, y));
    Bitmap out(w, h);
    pixels.saveToBitmap(out);
    return out;
  };
  Bitmap alone;
  withThreadLimit(1, [&] { alone = run(); });
  EXPECT_TRUE(run().samePixels(alone));
}

}  // namespace
}  // namespace virmeya
