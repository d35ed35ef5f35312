// Thick lines in a cell grid (end squares, the body's runs, rounding halves to even, clipping) and the
// vector routines.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "algorithms/masks.h"

namespace virmeya {
namespace {

using Cells = std::set<std::pair<int, int>>;  // (x, y)

Cells drawn(const BinaryMask& mask) {
  Cells cells;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (mask.value(x, y) == 0) cells.insert({x, y});
  return cells;
}

Cells line(int w, int h, int x0, int y0, int x1, int y1, int thickness) {
  BinaryMask mask;
  mask.allocate(w, h, -1);
  mask.drawLine(x0, y0, x1, y1, thickness, 0);
  return drawn(mask);
}

TEST(BinaryMask, OneCellWideLinesRoundHalvesToEvenAndKeepBothEnds) {
  // Slope 1/2 from (0, 0): rows 0, 0.5 → 0, 1, 1.5 → 2, 2.
  const Cells expected = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}};
  EXPECT_EQ(line(10, 10, 0, 0, 4, 2, 1), expected);
  // Drawn the other way round, the same cells.
  EXPECT_EQ(line(10, 10, 4, 2, 0, 0, 1), expected);
  // Thickness 0 draws like 1.
  EXPECT_EQ(line(10, 10, 0, 0, 4, 2, 0), expected);
  // Steep: columns by row, 2/5 per row from (1, 0): 1, 1.4, 1.8, 2.2, 2.6, 3.
  EXPECT_EQ(line(10, 10, 1, 0, 3, 5, 1), (Cells{{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}, {3, 5}}));
  // A diagonal counts as steep (|dx| ≤ |dy|); going up and left it is the same line.
  EXPECT_EQ(line(10, 10, 3, 3, 0, 0, 1), (Cells{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(BinaryMask, ThicknessFourSpansOneCellBeforeAndTwoAfterTheLine) {
  // lo = 1, hi = 2: each end square covers x − 1 … x + 2 and y − 1 … y + 2.
  const Cells dot = line(20, 20, 5, 6, 5, 6, 4);
  Cells square;
  for (int y = 5; y <= 8; ++y)
    for (int x = 4; x <= 7; ++x) square.insert({x, y});
  EXPECT_EQ(dot, square);
  // Horizontal: rows y0 − 1 … y0 + 2 from the first square to the last.
  Cells band;
  for (int y = 9; y <= 12; ++y)
    for (int x = 2; x <= 14; ++x) band.insert({x, y});
  EXPECT_EQ(line(20, 20, 3, 10, 12, 10, 4), band);
  // Vertical: columns x0 − 1 … x0 + 2.
  Cells column;
  for (int y = 1; y <= 11; ++y)
    for (int x = 6; x <= 9; ++x) column.insert({x, y});
  EXPECT_EQ(line(20, 20, 7, 9, 7, 2, 4), column);
}

TEST(BinaryMask, ThickShallowBodyRunsAcrossTheMainAxis) {
  // Thickness 3 (lo = hi = 1), slope 1/4 from (2, 2) to (10, 4): the body's columns 3 … 9 each hold
  // rows centre − 1 … centre + 1; the squares cover the ends.
  const Cells cells = line(20, 20, 2, 2, 10, 4, 3);
  Cells expected;
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) expected.insert({x, y});
  for (int y = 3; y <= 5; ++y)
    for (int x = 9; x <= 11; ++x) expected.insert({x, y});
  for (int c = 3; c <= 9; ++c) {
    const int centre = static_cast<int>(std::nearbyint(0.25 * c + 1.5));
    for (int r = centre - 1; r <= centre + 1; ++r) expected.insert({c, r});
  }
  EXPECT_EQ(cells, expected);
}

TEST(BinaryMask, CellsOutsideTheGridAreSkippedAndNegativeThicknessDrawsNothing) {
  EXPECT_EQ(line(5, 5, -3, 2, 7, 2, 1), (Cells{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  EXPECT_TRUE(line(5, 5, -10, -10, -3, -1, 3).empty());
  EXPECT_TRUE(line(5, 5, 0, 0, 4, 4, -1).empty());
  EXPECT_TRUE(line(5, 5, 0, 0, 4, 1, -2).empty());
  BinaryMask mask;
  mask.allocate(3, 2, 7);
  mask.setValue(3, 0, 0);
  mask.setValue(-1, 1, 0);
  EXPECT_TRUE(drawn(mask).empty());
}

TEST(VectorRoutines, RotateAroundTurnsClockwiseOnScreenAndRoundsHalvesToEven) {
  EXPECT_EQ(RotateAround(Point{10, 0}, Point{5, 5}, 0), (Point{10, 0}));
  // y grows downward: +90° takes the point right of the centre to below it.
  EXPECT_EQ(RotateAround(Point{10, 5}, Point{5, 5}, 90), (Point{5, 10}));
  // 45°: (5, 0) about (0, 0) → (3.54, 3.54) → (4, 4); (1, 0) → (0.71, 0.71) → (1, 1).
  EXPECT_EQ(RotateAround(Point{5, 0}, Point{0, 0}, 45), (Point{4, 4}));
  EXPECT_EQ(RotateAround(Point{1, 0}, Point{0, 0}, 45), (Point{1, 1}));
  EXPECT_EQ(RotateAround(Point{3, 1}, Point{0, 0}, 180), (Point{-3, -1}));
  EXPECT_EQ(VectorBetween(Point{2, 3}, Point{7, 1}), (Point{5, -2}));
}

TEST(VectorRoutines, RandomEdgePointDrawsOnceAlongItsBorder) {
  const int w = 300, h = 200;
  struct Case {
    Edge side;
    bool alongX;  // the drawn coordinate is x (top, bottom) or y (left, right)
    int fixed;
  };
  for (const Case c : {Case{Edge::Top, true, 0}, Case{Edge::Right, false, w - 1}, Case{Edge::Bottom, true, h - 1},
                       Case{Edge::Left, false, 0}}) {
    Random random(99), reference(99);
    const Point p = RandomEdgePoint(w, h, c.side, random);
    const int drawnValue = static_cast<int>(reference(c.alongX ? w - 1 : h - 1));
    const Point expected = c.alongX ? Point{drawnValue, c.fixed} : Point{c.fixed, drawnValue};
    EXPECT_EQ(p, expected);
    EXPECT_EQ(random.state(), reference.state());  // exactly one draw
  }
}

}  // namespace
}  // namespace virmeya
