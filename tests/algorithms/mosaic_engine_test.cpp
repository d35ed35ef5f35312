// The region mosaic: the labelling's growth rule, the absorption of border cells, region means, the
// grids of square and hexagonal cells and the random lines.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "algorithms/mosaic_engine.h"
#include "imaging/parallel.h"

namespace virmeya {
namespace {

constexpr Bgr kGrey{90, 120, 150};

// A mask from rows of text: '#' a line cell (0), '.' a free cell (−1).
BinaryMask maskOf(const std::vector<std::string>& rows) {
  BinaryMask mask;
  mask.allocate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), -1);
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) mask.setValue(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 0 : -1);
  return mask;
}

std::vector<std::vector<int>> labelRows(const IndexMask& labels) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < labels.height(); ++y) rows.emplace_back(labels.row(y).begin(), labels.row(y).end());
  return rows;
}

TEST(LabelRegions, AMaskWithoutLinesIsOneRegion) {
  BinaryMask mask;
  mask.allocate(17, 9, -1);
  IndexMask labels;
  EXPECT_EQ(LabelRegions(mask, labels), 2);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(labels.at(x, y), 1);
}

TEST(LabelRegions, GrowthNeverGoesUpAndCellZeroIsNeverAStart) {
  {
    // (0, 0) is free but only reachable upward, and the scan never starts there.
    BinaryMask mask = maskOf({".#.", "..."});
    IndexMask labels;
    EXPECT_EQ(LabelRegions(mask, labels), 2);
    EXPECT_EQ(labelRows(labels), (std::vector<std::vector<int>>{{0, 0, 1}, {1, 1, 1}}));
  }
  {
    // (0, 1) needs a step up from (0, 2): the scan finds it later as a region of its own.
    BinaryMask mask = maskOf({"###.", ".##.", "...."});
    IndexMask labels;
    EXPECT_EQ(LabelRegions(mask, labels), 3);
    EXPECT_EQ(labelRows(labels), (std::vector<std::vector<int>>{{0, 0, 0, 1}, {2, 0, 0, 1}, {1, 1, 1, 1}}));
  }
  {
    // Left only from the first cell of each frontier: a region opening to the left below its first
    // row is still covered while it stays convex.
    BinaryMask mask = maskOf({"#####.", "####..", "##....", "......"});
    IndexMask labels;
    EXPECT_EQ(LabelRegions(mask, labels), 2);
  }
}

TEST(LabelRegions, OneLineMakesTwoRegionsWhicheverWayItLeans) {
  for (const auto& [x0, x1] : {std::pair{10, 30}, std::pair{30, 10}, std::pair{0, 39}, std::pair{39, 1}}) {
    BinaryMask mask;
    mask.allocate(40, 30, -1);
    mask.drawLine(x0, 0, x1, 29, 1, 0);
    IndexMask labels;
    EXPECT_EQ(LabelRegions(mask, labels), 3) << x0 << " → " << x1;
  }
  // Corner to corner through (0, 0): cell (0, 0) is a line cell and the two sides are regions 1, 2.
  BinaryMask mask;
  mask.allocate(30, 20, -1);
  mask.drawLine(0, 0, 29, 19, 1, 0);
  IndexMask labels;
  EXPECT_EQ(LabelRegions(mask, labels), 3);
}

TEST(AbsorbBorderPixels, UnlabelledCellsTakeTheLabelBeforeThemInReadingOrder) {
  IndexMask labels;
  labels.allocate(4, 3, 0);
  const int values[3][4] = {{0, 0, 3, 0}, {0, 2, 0, 0}, {0, 0, 0, 5}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) labels.at(x, y) = values[y][x];
  AbsorbBorderPixels(labels);
  EXPECT_EQ(labelRows(labels), (std::vector<std::vector<int>>{{0, 0, 3, 3}, {3, 2, 2, 2}, {2, 2, 2, 5}}));
}

TEST(PaintRegionMeans, EachRegionTakesItsTruncatedMeanAndLabelZeroIsBlack) {
  Bitmap source(3, 2);
  source.setPixel(0, 0, Bgr{10, 20, 30});
  source.setPixel(1, 0, Bgr{11, 21, 32});
  source.setPixel(2, 0, Bgr{200, 200, 200});
  source.setPixel(0, 1, Bgr{0, 0, 1});
  source.setPixel(1, 1, Bgr{255, 255, 255});
  source.setPixel(2, 1, Bgr{7, 7, 7});
  IndexMask labels;
  labels.allocate(3, 2, 0);
  labels.at(0, 0) = 1;
  labels.at(1, 0) = 1;
  labels.at(0, 1) = 1;
  labels.at(2, 1) = 2;
  Pixels target;
  target.allocate(3, 2, 1, 255);
  PaintRegionMeans(3, labels, source, target);
  Bitmap out(3, 2);
  target.saveToBitmap(out);
  // Region 1: (10 + 11 + 0) / 3 = 7, (20 + 21 + 0) / 3 = 13, (30 + 32 + 1) / 3 = 21.
  const Bgr one{7, 13, 21};
  EXPECT_EQ(out.pixel(0, 0), one);
  EXPECT_EQ(out.pixel(1, 0), one);
  EXPECT_EQ(out.pixel(0, 1), one);
  EXPECT_EQ(out.pixel(2, 1), (Bgr{7, 7, 7}));
  EXPECT_EQ(out.pixel(2, 0), kBlack);
  EXPECT_EQ(out.pixel(1, 1), kBlack);
}

TEST(CellMosaic, SquareCellsOnGreyShowBlackGridLinesAtMultiplesOfTheSide) {
  // 100 × 70 in 70 cells: area 100, side 10.
  Bitmap picture(100, 70, kGrey);
  CellMosaic(picture, 70, 0, 0, 1, false);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(picture.pixel(x, y), (x % 10 == 0 || y % 10 == 0) ? kBlack : kGrey) << x << ", " << y;
}

TEST(CellMosaic, WithoutBordersOnlyTheTopLeftCellsBeforeAnyRegionStayBlack) {
  Bitmap picture(100, 70, kGrey);
  CellMosaic(picture, 70, 0, 0, 0, false);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(picture.pixel(x, y), (y == 0 || (y == 1 && x == 0)) ? kBlack : kGrey) << x << ", " << y;
}

// A picture in which almost every pixel differs, so that regions show as distinct means.
Bitmap noise(int w, int h) {
  Bitmap b(w, h);
  std::uint32_t s = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      b.setPixel(x, y, Bgr{static_cast<std::uint8_t>(s >> 24), static_cast<std::uint8_t>(s >> 16), static_cast<std::uint8_t>(s >> 8)});
    }
  return b;
}

TEST(CellMosaic, AntiAliasingIsTheOffsetMeanOfThePlainResult) {
  for (const int shape : {0, 1}) {
    const Bitmap photo = noise(61, 47);
    Bitmap plain = photo.copyPixels(), smooth = photo.copyPixels();
    CellMosaic(plain, 30, shape == 0 ? 30 : 0, shape, 2, false);
    CellMosaic(smooth, 30, shape == 0 ? 30 : 0, shape, 2, true);
    for (int y = 0; y < 47; ++y) {
      const int ry = std::min(y, 45);
      for (int x = 0; x < 61; ++x) {
        const int rx = std::min(x, 58);
        const Bgr a = plain.pixel(rx, ry), b = plain.pixel(rx + 1, ry), c = plain.pixel(rx, ry + 1), d = plain.pixel(rx + 1, ry + 1);
        const Bgr expected{static_cast<std::uint8_t>((a.b + b.b + c.b + d.b) / 4), static_cast<std::uint8_t>((a.g + b.g + c.g + d.g) / 4),
                           static_cast<std::uint8_t>((a.r + b.r + c.r + d.r) / 4)};
        ASSERT_EQ(smooth.pixel(x, y), expected) << "shape " << shape << " at " << x << ", " << y;
      }
    }
  }
}

TEST(CellMosaic, HexagonsCoverThePictureWithAboutTheAskedNumberOfCells) {
  // 1000 × 750 in 2700 cells, borders 2 wide: every pixel is a region mean or black, and the regions
  // number the 2700 cells plus the cut ones along the edges.
  // Blue across and green down: every cell's mean tells where the cell lies.
  Bitmap picture(1000, 750);
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 1000; ++x) picture.setPixel(x, y, Bgr{static_cast<std::uint8_t>(x * 255 / 999), static_cast<std::uint8_t>(y * 255 / 749), 128});
  CellMosaic(picture, 2700, 0, 1, 2, false);
  std::set<std::uint32_t> means;
  int black = 0;
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 1000; ++x) {
      const Bgr p = picture.pixel(x, y);
      if (p == kBlack) {
        ++black;
      } else {
        means.insert(static_cast<std::uint32_t>(p.b) << 16 | static_cast<std::uint32_t>(p.g) << 8 | p.r);
      }
    }
  EXPECT_GE(means.size(), 2700u);
  EXPECT_LE(means.size(), 3000u);
  // Borders 2 wide around cells of side 10: roughly a fifth of the picture.
  EXPECT_GT(black, 750 * 1000 / 10);
  EXPECT_LT(black, 750 * 1000 / 3);
}

TEST(CellMosaic, NoCellsOrAnUnknownShapeMakeOneRegionOfTheMeanColour) {
  Bitmap photo(10, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) photo.setPixel(x, y, x < 5 ? Bgr{255, 0, 10} : Bgr{0, 255, 11});
  // Means 127, 127, 10 (10.5 truncated).
  const Bgr mean{127, 127, 10};
  for (const auto& [count, shape] : {std::pair{0, 0}, std::pair{-3, 1}, std::pair{5, 2}, std::pair{1000000, 0}}) {
    for (const bool antiAlias : {false, true}) {
      Bitmap picture = photo.copyPixels();
      CellMosaic(picture, count, 0, shape, 1, antiAlias);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(picture.pixel(x, y), mean) << count << ", shape " << shape;
    }
  }
}

TEST(RandomLinesMosaic, OneLineIsBlackExactlyWhereTheDrawnLineIs) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const int w = 80, h = 60;
    Bitmap picture(w, h, kGrey);
    Random random(seed);
    RandomLinesMosaic(picture, 1, 1, false, random);
    // The same draws: first side, its point, the other side, its point.
    Random again(seed);
    const int side1 = 1 + static_cast<int>(again(4));
    const Point p = RandomEdgePoint(w, h, static_cast<Edge>(side1), again);
    const int r = 1 + static_cast<int>(again(3));
    const Point q = RandomEdgePoint(w, h, static_cast<Edge>(r < side1 ? r : r + 1), again);
    EXPECT_EQ(random.state(), again.state());
    BinaryMask line;
    line.allocate(w, h, -1);
    line.drawLine(p.x, p.y, q.x, q.y, 1, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x == 0 && y == 0) continue;  // never a start: it stays black when only reachable upward
        ASSERT_EQ(picture.pixel(x, y), line.value(x, y) == 0 ? kBlack : kGrey) << "seed " << seed << " at " << x << ", " << y;
      }
  }
}

TEST(RandomLinesMosaic, LinesOfWidthZeroVanishExceptBeforeTheFirstRegion) {
  for (const std::uint32_t seed : {11u, 12u, 13u}) {
    Bitmap picture(80, 60, kGrey);
    Random random(seed);
    RandomLinesMosaic(picture, 25, 0, true, random);
    // Only a run at the very start, before any region in reading order, can stay black; the
    // anti-aliasing mixes it one pixel further.
    int firstGrey = -1;
    for (int i = 0; i < 80 * 60; ++i) {
      const Bgr p = picture.pixel(i % 80, i / 80);
      if (p == kGrey && firstGrey < 0) firstGrey = i;
      if (firstGrey >= 0 && i > firstGrey + 81) {
        ASSERT_EQ(p, kGrey) << "seed " << seed << " at " << i;
      }
    }
    EXPECT_GE(firstGrey, 0);
  }
}

// The engine's tail done step by step with the toolkit: label, absorb when the lines are thinner than
// 1, paint the means into a target (scale 2 when anti-aliased), save.
Bitmap tailByTheToolkit(const Bitmap& photo, BinaryMask mask, int lineWidth, bool antiAlias) {
  IndexMask labels;
  const std::int32_t regions = LabelRegions(mask, labels);
  if (lineWidth < 1) AbsorbBorderPixels(labels);
  Pixels target;
  target.allocate(photo.width(), photo.height(), antiAlias ? 2 : 1, 255);
  PaintRegionMeans(regions, labels, photo, target);
  Bitmap out(photo.width(), photo.height());
  target.saveToBitmap(out);
  return out;
}

TEST(RandomLinesMosaic, EqualsTheToolkitsStepsForEveryWidthAndSmoothing) {
  for (const auto& [w, h] : {std::pair{97, 61}, std::pair{3, 2}, std::pair{2, 5}, std::pair{1, 1}, std::pair{40, 1}}) {
    const Bitmap photo = noise(w, h);
    for (const int lineWidth : {0, 1, 3}) {
      for (const bool antiAlias : {false, true}) {
        Bitmap picture = photo.copyPixels();
        Random random(31 + static_cast<std::uint32_t>(lineWidth));
        RandomLinesMosaic(picture, 12, lineWidth, antiAlias, random);
        Random again(31 + static_cast<std::uint32_t>(lineWidth));
        BinaryMask mask;
        mask.allocate(w, h, -1);
        for (int i = 0; i < 12; ++i) {
          const int side1 = 1 + static_cast<int>(again(4));
          const Point p = RandomEdgePoint(w, h, static_cast<Edge>(side1), again);
          const int r = 1 + static_cast<int>(again(3));
          const Point q = RandomEdgePoint(w, h, static_cast<Edge>(r < side1 ? r : r + 1), again);
          mask.drawLine(p.x, p.y, q.x, q.y, std::max(lineWidth, 1), 0);
        }
        EXPECT_TRUE(picture.samePixels(tailByTheToolkit(photo, std::move(mask), lineWidth, antiAlias)))
            << w << " × " << h << ", width " << lineWidth << (antiAlias ? ", smoothed" : "");
      }
    }
  }
}

TEST(RegionMosaic, ACancelledRunStopsEarlyAndLeavesTheBarHidden) {
  const std::atomic<bool> cancelled{true};
  Progress progress;
  {
    const CancelScope scope(&cancelled);
    Bitmap picture(300, 200, kGrey);
    EXPECT_THROW(CellMosaic(picture, 100, 0, 1, 1, true, &progress), Cancelled);
    Random random(1);
    EXPECT_THROW(RandomLinesMosaic(picture, 50, 0, true, random, &progress), Cancelled);
  }
  EXPECT_FALSE(progress.visible());
}

TEST(RandomLinesMosaic, ASeedGivesTheSamePictureWithAnyThreadCount) {
  const Bitmap photo = noise(203, 157);
  auto run = [&] {
    Bitmap picture = photo.copyPixels();
    Random random(2026);
    RandomLinesMosaic(picture, 200, 0, true, random);
    return picture;
  };
  Bitmap alone;
  withThreadLimit(1, [&] { alone = run(); });
  EXPECT_TRUE(run().samePixels(alone));
  EXPECT_FALSE(alone.samePixels(photo));
}

}  // namespace
}  // namespace virmeya
