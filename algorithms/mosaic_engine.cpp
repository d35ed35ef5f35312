// The region mosaic: lattice and random lines, the labelling with its one-directional growth, the
// absorption of unlabelled border cells and the painting of region means.
#include "algorithms/mosaic_engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <mutex>
#include <numbers>
#include <span>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/pixel.h"

namespace virmeya {

namespace {

constexpr std::int32_t kFree = -1, kLine = 0;

// ⌊n / d⌋ and ⌈n / d⌉ for d > 0.
long long floorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
long long ceilDiv(long long n, long long d) { return -floorDiv(-n, d); }

// Narrows [lo, hi] to the steps b for which the interval [minimum + b·step, maximum + b·step],
// widened by `margin`, meets [0, size − 1].
void narrowSteps(long long minimum, long long maximum, long long step, long long size, long long margin, long long& lo,
                 long long& hi) {
  if (step == 0) {
    if (maximum + margin < 0 || minimum - margin > size - 1) hi = lo - 1;
    return;
  }
  if (step < 0) {
    // b·step = (−b)·(−step): solve for −b.
    long long nlo = -hi, nhi = -lo;
    narrowSteps(minimum, maximum, -step, size, margin, nlo, nhi);
    lo = -nhi;
    hi = -nlo;
    return;
  }
  lo = std::max(lo, ceilDiv(-margin - maximum, step));
  hi = std::min(hi, floorDiv(size - 1 + margin - minimum, step));
}

// Draws the edges of every lattice position D = base + b·u + a·v (a, b in [first, last]) that can
// reach the mask: the segments between consecutive corners of `outline`, moved by D. Positions
// whose outline lies wholly outside the mask write nothing and are skipped.
void drawLattice(BinaryMask& mask, std::span<const Point> outline, Point base, Point u, Point v, int first, int last,
                 int lineWidth) {
  long long minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
  for (const Point p : outline) {
    minX = std::min<long long>(minX, p.x);
    maxX = std::max<long long>(maxX, p.x);
    minY = std::min<long long>(minY, p.y);
    maxY = std::max<long long>(maxY, p.y);
  }
  const long long margin = std::abs(lineWidth) + 2;
  for (int a = first; a <= last; ++a) {
    const Point row = base + a * v;
    long long lo = first, hi = last;
    narrowSteps(minX + row.x, maxX + row.x, u.x, mask.width(), margin, lo, hi);
    narrowSteps(minY + row.y, maxY + row.y, u.y, mask.height(), margin, lo, hi);
    for (long long b = lo; b <= hi; ++b) {
      const Point d = row + static_cast<int>(b) * u;
      for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
        const Point p = outline[i] + d, q = outline[i + 1] + d;
        mask.drawLine(p.x, p.y, q.x, q.y, lineWidth, kLine);
      }
    }
  }
}

// The square lattice: every cell draws its top and right edge.
void drawSquareCells(BinaryMask& mask, double cellArea, int angle, int lineWidth) {
  const int s = squareCellSide(cellArea);
  if (s == 0) return;
  const Point pivot{s / 2, s / 2};
  std::array<Point, 4> corner = {Point{0, 0}, Point{s, 0}, Point{s, s}, Point{0, s}};
  for (Point& p : corner) p = RotateAround(p, pivot, angle);
  const Point u = corner[1] - corner[0], v = corner[3] - corner[0];
  const int m = roundEvenInt(2.0 * std::max(mask.width(), mask.height()) / s);
  const Point outline[] = {corner[0], corner[1], corner[2]};
  drawLattice(mask, outline, Point{0, 0}, u, v, -m, m, lineWidth);
}

// The hexagonal lattice (horizontal top and bottom edges): every cell draws its top, upper-right
// and lower-right edges.
void drawHexagonCells(BinaryMask& mask, double cellArea, int angle, int lineWidth) {
  const double root3 = std::sqrt(3.0);
  const int s = hexagonCellSide(cellArea);
  if (s == 0) return;
  const int h = s / 2, q = roundEvenInt(root3 * s / 2);
  std::array<Point, 6> vertex = {Point{h, 0},         Point{h + s, 0}, Point{2 * s, q},
                                 Point{h + s, 2 * q}, Point{h, 2 * q}, Point{0, q}};
  const Point pivot{s + h / 2, q};
  for (Point& p : vertex) p = RotateAround(p, pivot, angle);
  const Point u = vertex[1] - vertex[5], v = vertex[4] - vertex[0];
  const int m = roundEvenInt(std::numbers::sqrt2 * std::max(mask.width(), mask.height()) / s);
  const Point outline[] = {vertex[0], vertex[1], vertex[2], vertex[3]};
  drawLattice(mask, outline, Point{-h, -q}, u, v, -m - 1, m - 1, lineWidth);
}

// Labels the regions of a grid in place: free cells (kFree) take the label of their region, line
// cells stay 0. The growth and the scan are LabelRegions' own; returns the number of regions plus
// one. Cell (0, 0) is never a start: when no region reaches it, it may be left free.
std::int32_t labelInPlace(CellGrid& grid, Progress* progress) {
  const int w = grid.width(), h = grid.height();
  std::int32_t label = 0;
  // Frontier lists grow as a region needs.
  std::vector<Point> current, next;
  auto claim = [&](int x, int y, std::vector<Point>& list) {
    if (x < 0 || x > w - 1 || y > h - 1) return;
    std::int32_t& cell = grid.at(x, y);
    if (cell != kFree) return;
    cell = label;
    list.push_back(Point{x, y});
  };
  const std::size_t cellCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::int32_t* cells = grid.row(0).data();
  std::size_t start = 0;  // cell (0, 0) is never tested as a start
  int reportedRow = 0;
  for (;;) {
    ++label;
    // Cells before the last start need no new test: claiming only ever ends a cell's freedom.
    std::size_t i = start + 1;
    while (i < cellCount && cells[i] != kFree) ++i;
    if (i >= cellCount) return label;
    start = i;
    const int sx = static_cast<int>(i % static_cast<std::size_t>(w)), sy = static_cast<int>(i / static_cast<std::size_t>(w));
    if (sy != reportedRow) {
      throwIfCancelled();
      if (progress) progress->advance(sy - reportedRow);
      reportedRow = sy;
    }
    current.clear();
    claim(sx, sy, current);
    for (;;) {
      next.clear();
      // Right and down from every frontier cell, left only from the first one.
      for (std::size_t k = 0; k < current.size(); ++k) {
        const Point p = current[k];
        if (k == 0) claim(p.x - 1, p.y, next);
        claim(p.x, p.y + 1, next);
        claim(p.x + 1, p.y, next);
      }
      if (next.empty()) break;
      std::swap(current, next);
    }
  }
}

void absorbInPlace(CellGrid& labels) {
  std::int32_t running = 0;
  for (int y = 0; y < labels.height(); ++y) {
    for (std::int32_t& cell : labels.row(y)) {
      if (cell > 0) {
        running = cell;
      } else {
        cell = running;
      }
    }
  }
}

// Each region's mean colour (sums divided by the count, truncated); index 0 and regions without
// pixels are black. Sums in 64 bits: one region may hold the whole picture.
std::vector<Bgr> regionMeans(std::int32_t regionCount, const CellGrid& labels, const Bitmap& source) {
  struct Sums {
    std::int64_t red = 0, green = 0, blue = 0, count = 0;
  };
  const int w = labels.width();
  const std::size_t n = static_cast<std::size_t>(std::max(regionCount, 0)) + 1;
  std::vector<Sums> total(n);
  std::mutex merge;
  parallelRows(labels.height(), [&](int y0, int y1) {
    std::vector<Sums> band(n);
    for (int y = y0; y < y1; ++y) {
      const std::int32_t* l = labels.row(y).data();
      const std::uint8_t* p = source.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const std::int32_t label = l[x];
        if (label <= 0) continue;
        Sums& s = band[static_cast<std::size_t>(label)];
        s.blue += p[0];
        s.green += p[1];
        s.red += p[2];
        ++s.count;
      }
    }
    const std::lock_guard lock(merge);
    for (std::size_t i = 0; i < n; ++i) {
      total[i].red += band[i].red;
      total[i].green += band[i].green;
      total[i].blue += band[i].blue;
      total[i].count += band[i].count;
    }
  });
  std::vector<Bgr> mean(n, kBlack);
  for (std::size_t i = 1; i < n; ++i) {
    const Sums& s = total[i];
    if (s.count > 0) {
      mean[i] = Bgr{static_cast<std::uint8_t>(s.blue / s.count), static_cast<std::uint8_t>(s.green / s.count),
                    static_cast<std::uint8_t>(s.red / s.count)};
    }
  }
  return mean;
}

inline const Bgr& meanOf(const std::vector<Bgr>& mean, std::int32_t label) noexcept {
  return mean[static_cast<std::size_t>(std::max(label, 0))];
}

// The painting of the means into a scale-1 or scale-2 target and its reduction, in one pass straight
// into the bitmap. SetPixel paints whole blocks, so the offset-block average of pixel (x, y) is the
// mean of the colours of (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1) — the last row's blocks
// are painted in their first row, which is the row the average reads. The reduction's copies: the
// last two columns repeat column W − 3, the last row repeats row H − 2. The tests compare this with
// painting a Pixels target and saving it.
void paintMeans(Bitmap& bitmap, const CellGrid& labels, const std::vector<Bgr>& mean, bool antiAlias,
                Progress* progress) {
  const int w = bitmap.width(), h = bitmap.height();
  if (!antiAlias) {
    parallelRows(h, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const std::int32_t* l = labels.row(y).data();
        std::uint8_t* o = bitmap.row(y);
        for (int x = 0; x < w; ++x, o += 3) {
          const Bgr c = meanOf(mean, l[x]);
          o[0] = c.b;
          o[1] = c.g;
          o[2] = c.r;
        }
        if (progress) progress->advance();
      }
    });
    return;
  }
  if (w < 3 || h < 2) {
    // Too small for the reduction's copies: the supersampled buffer itself decides.
    Pixels target;
    target.allocate(w, h, 2, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) target.setPixel(x, y, meanOf(mean, labels.at(x, y)));
    target.saveToBitmap(bitmap);
    return;
  }
  parallelRows(h - 1, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::int32_t* upper = labels.row(y).data();
      const std::int32_t* lower = labels.row(y + 1).data();
      std::uint8_t* o = bitmap.row(y);
      Bgr a = meanOf(mean, upper[0]), c = meanOf(mean, lower[0]);
      for (int x = 0; x <= w - 3; ++x, o += 3) {
        const Bgr b = meanOf(mean, upper[x + 1]), d = meanOf(mean, lower[x + 1]);
        o[0] = static_cast<std::uint8_t>((a.b + b.b + c.b + d.b) >> 2);
        o[1] = static_cast<std::uint8_t>((a.g + b.g + c.g + d.g) >> 2);
        o[2] = static_cast<std::uint8_t>((a.r + b.r + c.r + d.r) >> 2);
        a = b;
        c = d;
      }
      std::memcpy(o, o - 3, 3);
      std::memcpy(o + 3, o - 3, 3);
      if (progress) progress->advance();
    }
  });
  std::memcpy(bitmap.row(h - 1), bitmap.row(h - 2), 3 * static_cast<std::size_t>(w));
}

// What both entry points do once their lines are drawn: the mask becomes the label grid in place
// (its line cells are the label 0), then the means are painted. One 32-bit grid besides the photo.
void paintRegions(Bitmap& bitmap, BinaryMask& mask, int lineWidth, bool antiAlias, Progress* progress) {
  const ProgressRun bar(progress, 2 * bitmap.height());  // hidden again on every way out
  const std::int32_t regionCount = labelInPlace(mask, progress);
  // A cell (0, 0) no region reached belongs to none.
  if (mask.at(0, 0) == kFree) mask.at(0, 0) = 0;
  if (lineWidth < 1) absorbInPlace(mask);
  const std::vector<Bgr> mean = regionMeans(regionCount, mask, bitmap);
  paintMeans(bitmap, mask, mean, antiAlias, progress);
}

}  // namespace

int squareCellSide(double cellArea) noexcept { return roundEvenInt(std::sqrt(cellArea)); }
int hexagonCellSide(double cellArea) noexcept { return roundEvenInt(std::sqrt(2 * cellArea / (3 * std::sqrt(3.0)))); }

void CellMosaic(Bitmap& bitmap, int cellCount, int angleDegrees, int shape, int lineWidth, bool antiAlias,
                Progress* progress) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  BinaryMask mask;
  mask.allocate(w, h, kFree);
  if (cellCount >= 1) {
    const double cellArea = static_cast<double>(w) * h / cellCount;
    if (shape == static_cast<int>(CellShape::Square)) drawSquareCells(mask, cellArea, angleDegrees, lineWidth);
    if (shape == static_cast<int>(CellShape::Hexagon)) drawHexagonCells(mask, cellArea, angleDegrees, lineWidth);
  }
  paintRegions(bitmap, mask, lineWidth, antiAlias, progress);
}

void RandomLinesMosaic(Bitmap& bitmap, int lineCount, int lineWidth, bool antiAlias, Random& random,
                       Progress* progress) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  BinaryMask mask;
  mask.allocate(w, h, kFree);
  for (int i = 0; i < lineCount; ++i) {
    const int side1 = 1 + static_cast<int>(random(4));
    const Point p = RandomEdgePoint(w, h, static_cast<Edge>(side1), random);
    // One of the other three sides, each as likely.
    const int r = 1 + static_cast<int>(random(3));
    const int side2 = r < side1 ? r : r + 1;
    const Point q = RandomEdgePoint(w, h, static_cast<Edge>(side2), random);
    mask.drawLine(p.x, p.y, q.x, q.y, std::max(lineWidth, 1), kLine);
  }
  paintRegions(bitmap, mask, lineWidth, antiAlias, progress);
}

std::int32_t LabelRegions(BinaryMask& mask, IndexMask& labels, Progress* progress) {
  const int w = mask.width(), h = mask.height();
  labels.allocate(w, h, 0);
  for (int y = 0; y < h; ++y) {
    const std::span<const std::int32_t> m = mask.row(y);
    const std::span<std::int32_t> l = labels.row(y);
    for (int x = 0; x < w; ++x) l[static_cast<std::size_t>(x)] = m[static_cast<std::size_t>(x)] != 0 ? kFree : kLine;
  }
  const std::int32_t regionCount = labelInPlace(labels, progress);
  // Claimed cells are no longer free; only an unreached (0, 0) can still be.
  const bool cornerFree = w > 0 && h > 0 && labels.at(0, 0) == kFree;
  if (cornerFree) labels.at(0, 0) = 0;
  for (int y = 0; y < h; ++y) {
    for (std::int32_t& cell : mask.row(y)) cell = kLine;
  }
  if (cornerFree) mask.at(0, 0) = kFree;
  return regionCount;
}

void AbsorbBorderPixels(IndexMask& labels) { absorbInPlace(labels); }

void PaintRegionMeans(std::int32_t regionCount, const IndexMask& labels, const Bitmap& source, Pixels& target,
                      Progress* progress) {
  const std::vector<Bgr> mean = regionMeans(regionCount, labels, source);
  const int w = labels.width();
  parallelRows(labels.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::int32_t* l = labels.row(y).data();
      for (int x = 0; x < w; ++x) target.setPixel(x, y, meanOf(mean, l[x]));
      if (progress) progress->advance();
    }
  });
}

}  // namespace virmeya
