// Resampling: the nearest-pixel rule, refusal of empty sizes, and no aliasing on reduction.
#include <gtest/gtest.h>

#include <atomic>

#include "imaging/errors.h"
#include "imaging/ops/geometry.h"

namespace virmeya {
namespace {

// Each test below loops over this list, so an assertion runs once per filter, the unfiltered case
// included; the checker test skips None by hand.
constexpr ResampleFilter kAllFilters[] = {ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                          ResampleFilter::Mitchell, ResampleFilter::Hermite,
                                          ResampleFilter::Bell,     ResampleFilter::BSpline,
                                          ResampleFilter::None};

// Red holds the column and green the row, blue fixed at 7, so an output pixel names the source
// pixel it was taken from; every size used here stays under 256, so the uint8 casts never wrap.
Bitmap numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
  }
  return b;
}

TEST(ResampleNoFilter, TakesFloorOfScaledCoordinates) {
  const Bitmap src = numbered(10, 7);
  const Bitmap out = ResampleNoFilter(src, 4, 3);
  ASSERT_EQ(out.width(), 4);
  ASSERT_EQ(out.height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The source pixel is the floor of the scaled coordinate, done by integer division: x = 3
      // gives 3 * 10 / 4 = 7, y = 2 gives 2 * 7 / 3 = 4.
      EXPECT_EQ(out.pixel(x, y), rgb(static_cast<std::uint8_t>(x * 10 / 4), static_cast<std::uint8_t>(y * 7 / 3), 7));
    }
  }
  // Enlarging repeats pixels: 3 → 7 columns take 0,0,0,1,1,2,2.
  const Bitmap big = ResampleNoFilter(numbered(3, 1), 7, 1);
  const int expected[] = {0, 0, 0, 1, 1, 2, 2};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(big.pixel(x, 0).r, expected[x]);
}

TEST(Resample, ZeroSizeIsRefused) {
  const Bitmap src(8, 8, kWhite);
  // Zero width, zero height and a negative width are each refused by every filter.
  for (ResampleFilter f : kAllFilters) {
    EXPECT_THROW(Resample(src, 0, 5, f), ImagingError);
    EXPECT_THROW(Resample(src, 5, 0, f), ImagingError);
    EXPECT_THROW(Resample(src, -3, 5, f), ImagingError);
  }
  // This repeat checks the error's kind as well as its type.
  try {
    Resample(src, 0, 5, ResampleFilter::Bicubic);
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.kind(), ImagingErrorKind::InvalidArgument);
  }
}

TEST(Resample, FlatStaysFlatForEverySizeAndFilter) {
  // Exact equality is required, so rounding in any filter must not shift a flat colour by even one
  // level, whether the output is 1×1, unchanged, enlarged on one axis and reduced on the other, or
  // the reverse.
  const Bitmap src(37, 23, rgb(200, 50, 9));
  for (ResampleFilter f : kAllFilters) {
    for (auto [w, h] : {std::pair{1, 1}, {18, 11}, {37, 23}, {90, 7}, {5, 60}}) {
      const Bitmap out = Resample(src, w, h, f);
      ASSERT_EQ(out.width(), w);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(out.pixel(x, y), rgb(200, 50, 9)) << static_cast<int>(f);
      }
    }
  }
}

TEST(Resample, ReductionAveragesAFineChecker) {
  // A one-pixel checkerboard reduced four times must turn mid grey, not keep a pattern.
  Bitmap checker(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) checker.setPixel(x, y, (x + y) % 2 ? kWhite : kBlack);
  }
  for (ResampleFilter f : kAllFilters) {
    if (f == ResampleFilter::None) continue;  // no filter: pixels are dropped by definition
    const Bitmap out = Resample(checker, 16, 16, f);
    // Only the inner 12×12 is checked, leaving out a two-pixel border whose values depend on edge
    // handling; the green value must lie within 3 of 127.5.
    for (int y = 2; y < 14; ++y) {
      for (int x = 2; x < 14; ++x) {
        EXPECT_NEAR(out.pixel(x, y).g, 127.5, 3.0) << static_cast<int>(f) << " at " << x << "," << y;
      }
    }
  }
}

TEST(Resample, BilinearEnlargementInterpolates) {
  Bitmap two(2, 1);
  two.setPixel(0, 0, kBlack);
  two.setPixel(1, 0, kWhite);
  const Bitmap out = Resample(two, 8, 1, ResampleFilter::Bilinear);
  // Black to white over eight columns must never decrease, keep both ends exact and pass near the
  // middle between columns 3 and 4.
  for (int x = 1; x < 8; ++x) EXPECT_GE(out.pixel(x, 0).r, out.pixel(x - 1, 0).r);
  EXPECT_EQ(out.pixel(0, 0).r, 0);
  EXPECT_EQ(out.pixel(7, 0).r, 255);
  EXPECT_GT(out.pixel(4, 0).r, 100);
  EXPECT_LT(out.pixel(3, 0).r, 155);
}

TEST(Resample, AlphaFollowsThePixels) {
  // Alpha is 0 in columns 0 to 4 and 255 in columns 5 to 9.
  Bitmap src(10, 10, kWhite);
  src.addAlpha(0);
  for (int x = 5; x < 10; ++x) {
    for (int y = 0; y < 10; ++y) src.alphaRow(y)[x] = 255;
  }
  const Bitmap out = Resample(src, 20, 20, ResampleFilter::Mitchell);
  ASSERT_TRUE(out.hasAlpha());
  // After doubling, column 0 and column 19 lie far from the step at source column 5, so they keep
  // the exact end values.
  EXPECT_EQ(out.alphaRow(10)[0], 0);
  EXPECT_EQ(out.alphaRow(10)[19], 255);
  const Bitmap nearest = ResampleNoFilter(src, 5, 5);
  ASSERT_TRUE(nearest.hasAlpha());
  // Nearest pixel: column 1 reads source column 1 * 10 / 5 = 2 (transparent), column 3 reads 6
  // (opaque).
  EXPECT_EQ(nearest.alphaRow(2)[1], 0);
  EXPECT_EQ(nearest.alphaRow(2)[3], 255);
}

// Every output row is reported once, from whichever thread made it, alpha rows after the picture's:
// what a progress bar needs to reach its end.
TEST(Resample, ReportsEveryOutputRowOnce) {
  struct Size {
    int width, height;
  };
  for (ResampleFilter f : kAllFilters) {
    for (bool alpha : {false, true}) {
      // Sizes that enlarge the height, reduce it, and keep it.
      for (Size s : {Size{37, 211}, Size{120, 9}, Size{60, 40}}) {  // the last keeps the size
        Bitmap src = numbered(60, 40);
        if (alpha) src.addAlpha(128);
        std::atomic<int> rows{0};
        std::atomic<int> calls{0};
        // Rows may be reported from several threads, hence the atomic counters; each call must
        // report at least one row.
        const Bitmap out = Resample(src, s.width, s.height, f, [&](int n) {
          EXPECT_GT(n, 0);
          rows += n;
          ++calls;
        });
        // With alpha, the alpha rows are reported too, so the total is twice the height.
        EXPECT_EQ(rows.load(), alpha ? 2 * s.height : s.height) << static_cast<int>(f) << " " << s.width << "×" << s.height;
        // The per-row call count is not required when the size is kept.
        if (s.height != 40) {
          EXPECT_GE(calls.load(), s.height) << static_cast<int>(f);  // one by one, not all at the end
        }
      }
    }
  }
}

}  // namespace
}  // namespace virmeya
