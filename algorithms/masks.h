// Integer cell grids of the region mosaic: BinaryMask, into which thick straight lines are drawn
// (the engine marks free cells −1 and line cells 0), and IndexMask, which holds region labels (0: no
// region). Also the small vector routines the engine places its lines with.
#pragma once

#include <cstdint>
#include <span>

#include "algorithms/large_buffer.h"
#include "algorithms/random.h"

namespace virmeya {

// A width × height grid of 32-bit cells, row by row.
class CellGrid {
 public:
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }

  void allocate(int width, int height, std::int32_t value);
  void fill(std::int32_t value);

  std::span<std::int32_t> row(int y) noexcept {
    return {cells_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_), static_cast<std::size_t>(width_)};
  }
  std::span<const std::int32_t> row(int y) const noexcept {
    return {cells_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_), static_cast<std::size_t>(width_)};
  }
  // No bounds check: the callers pass cells inside the grid.
  std::int32_t& at(int x, int y) noexcept {
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }
  std::int32_t at(int x, int y) const noexcept {
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

 private:
  int width_ = 0;
  int height_ = 0;
  LargeBuffer<std::int32_t> cells_;
};

class BinaryMask : public CellGrid {
 public:
  // Ignored outside the grid.
  void setValue(int x, int y, std::int32_t value) noexcept {
    if (x >= 0 && y >= 0 && x < width() && y < height()) at(x, y) = value;
  }
  std::int32_t value(int x, int y) const noexcept { return at(x, y); }

  // A thick segment: with lo = (thickness − 1) / 2 and hi = thickness / 2 (truncated), a square of
  // columns x − lo … x + hi and rows y − lo … y + hi at each end, and a body of runs `thickness`
  // cells long across the main axis, centred on the ideal line by rounding halves to even. A
  // thickness of 0 draws like 1; a negative one draws nothing. Cells outside the grid are skipped.
  void drawLine(int x0, int y0, int x1, int y1, int thickness, std::int32_t value) noexcept;

 private:
  // Every cell of columns x0 … x1 and rows y0 … y1, cut to the grid.
  void fillRect(int x0, int y0, int x1, int y1, std::int32_t value) noexcept;
};

class IndexMask : public CellGrid {};

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Point, Point) = default;
  friend constexpr Point operator+(Point a, Point b) noexcept { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Point operator-(Point a, Point b) noexcept { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Point operator*(int k, Point a) noexcept { return {k * a.x, k * a.y}; }
};

// b − a.
constexpr Point VectorBetween(Point a, Point b) noexcept { return b - a; }

// p turned about `centre` by `degrees` (image y grows downward, so positive turns clockwise on
// screen), each coordinate rounded halves to even.
Point RotateAround(Point p, Point centre, double degrees) noexcept;

// The picture's borders, as RandomEdgePoint numbers them.
enum class Edge : int { Top = 1, Right = 2, Bottom = 3, Left = 4 };

// A random point on one border of a width × height picture, one draw: top (Random(W − 1), 0),
// right (W − 1, Random(H − 1)), bottom (Random(W − 1), H − 1), left (0, Random(H − 1)).
Point RandomEdgePoint(int width, int height, Edge side, Random& random) noexcept;

}  // namespace virmeya
