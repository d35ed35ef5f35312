// Cell grids, the thick line and the vector routines of the region mosaic.
#include "algorithms/masks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "imaging/pixel.h"

namespace virmeya {

void CellGrid::allocate(int width, int height, std::int32_t value) {
  if (width < 0 || height < 0) throw std::invalid_argument("CellGrid: размер недопустим");
  width_ = width;
  height_ = height;
  cells_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
}

void CellGrid::fill(std::int32_t value) { std::fill(cells_.begin(), cells_.end(), value); }

void BinaryMask::fillRect(int x0, int y0, int x1, int y1, std::int32_t value) noexcept {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width() - 1);
  y1 = std::min(y1, height() - 1);
  if (x0 > x1) return;
  for (int y = y0; y <= y1; ++y) {
    const std::span<std::int32_t> r = row(y);
    std::fill(r.begin() + x0, r.begin() + x1 + 1, value);
  }
}

void BinaryMask::drawLine(int x0, int y0, int x1, int y1, int thickness, std::int32_t value) noexcept {
  const int lo = (thickness - 1) / 2, hi = thickness / 2;  // both truncate toward zero
  // Nothing of the segment, its squares included, can reach the grid: every cell it would write is
  // skipped anyway.
  if (std::max(x0, x1) + hi < 0 || std::min(x0, x1) - lo > width() - 1 || std::max(y0, y1) + hi < 0 ||
      std::min(y0, y1) - lo > height() - 1) {
    return;
  }
  // The end squares.
  fillRect(x0 - lo, y0 - lo, x0 + hi, y0 + hi, value);
  fillRect(x1 - lo, y1 - lo, x1 + hi, y1 + hi, value);
  if (x0 == x1) {
    fillRect(x0 - lo, std::min(y0, y1) - lo, x0 + hi, std::max(y0, y1) + hi, value);
    return;
  }
  const int dx = x1 - x0, dy = y1 - y0;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double m = static_cast<double>(dy) / dx;
  const double b = y0 - m * x0;
  if (std::abs(dx) > std::abs(dy)) {
    // Shallow: one run of rows per column.
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int c0 = std::max(left + lo, 0), c1 = std::min(right - lo, width() - 1);
    for (int c = c0; c <= c1; ++c) {
      const int centre = roundEvenInt(m * c + b);
      const int r0 = std::max(centre - lo, 0), r1 = std::min(centre + hi, height() - 1);
      for (int r = r0; r <= r1; ++r) at(c, r) = value;
    }
  } else {
    // Steep: one run of columns per row.
    const double k = static_cast<double>(dx) / dy;
    const double c0 = x0 - k * y0;
    const int r0 = std::max(y0 + lo, 0), r1 = std::min(y1 - lo, height() - 1);
    for (int r = r0; r <= r1; ++r) {
      const int centre = roundEvenInt(k * r + c0);
      const int from = std::max(centre - lo, 0), to = std::min(centre + hi, width() - 1);
      if (from <= to) std::fill(row(r).begin() + from, row(r).begin() + to + 1, value);
    }
  }
}

Point RotateAround(Point p, Point centre, double degrees) noexcept {
  const double theta = degrees * std::numbers::pi / 180;
  const double c = std::cos(theta), s = std::sin(theta);
  const Point d = p - centre;
  return centre + Point{roundEvenInt(c * d.x - s * d.y), roundEvenInt(s * d.x + c * d.y)};
}

Point RandomEdgePoint(int width, int height, Edge side, Random& random) noexcept {
  // Random(n) of a zero or negative n gives 0: a one-pixel-wide picture has one point per border.
  auto draw = [&random](int n) { return static_cast<int>(random(static_cast<std::uint32_t>(std::max(n, 0)))); };
  switch (side) {
    case Edge::Top: return {draw(width - 1), 0};
    case Edge::Right: return {width - 1, draw(height - 1)};
    case Edge::Bottom: return {draw(width - 1), height - 1};
    case Edge::Left: return {0, draw(height - 1)};
  }
  return {};
}

}  // namespace virmeya
