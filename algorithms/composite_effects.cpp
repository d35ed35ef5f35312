// Mosaic, cubism and the combinations.
#include "algorithms/composite_effects.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "algorithms/geometric_effects.h"
#include "algorithms/large_buffer.h"
#include "algorithms/mosaic_engine.h"
#include "algorithms/tiling.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/parallel.h"
#include "imaging/pixel.h"

namespace virmeya {

namespace {

// The saturation change of the backlight (factor 1.5).
constexpr int kBacklightSaturation = 50;

// The cubism's lines are one pixel wide and vanish into their neighbours.
constexpr int kCubismLineWidth = 0;

// Colorize's saturation and the tints of combinations 4 … 11: the four hues, applied one after
// another with the lightness factors 1.0, 1.2, 1.0, 1.5 to top-left, top-right, bottom-left and
// bottom-right.
constexpr int kTintSaturation = 70;
constexpr std::array<double, 4> kTintFactors = {1.0, 1.2, 1.0, 1.5};
constexpr std::array<std::array<int, 4>, 8> kTintHues = {{
    {80, 120, 180, 250},
    {20, 70, 120, 170},
    {10, 80, 160, 240},
    {150, 100, 50, 1},
    {217, 35, 156, 198},
    {17, 135, 56, 98},
    {217, 15, 256, 132},
    {120, 150, 26, 200},
}};

// Colorize's grey level, 0 … 99.
inline std::uint8_t greyLevel(const std::uint8_t* p) noexcept {
  return static_cast<std::uint8_t>((21 * p[2] + 71 * p[1] + 8 * p[0]) >> 8);
}

// Colorize maps a pixel by its grey level alone, so the tints applied one after another are four
// palettes of the first grey level: run them over one pixel of each level.
std::array<std::array<Bgr, 100>, 4> tintPalettes(const std::array<int, 4>& hues) {
  Bitmap ramp(100, 1);
  for (int g = 0; g < 100; ++g) {
    // The smallest grey value whose level is g: 100 · v div 256 = g.
    const auto v = static_cast<std::uint8_t>((256 * g + 99) / 100);
    ramp.setPixel(g, 0, Bgr{v, v, v});
  }
  std::array<std::array<Bgr, 100>, 4> palettes{};
  for (std::size_t k = 0; k < 4; ++k) {
    Colorize(ramp, hues[k], kTintSaturation, kTintFactors[k]);
    for (int g = 0; g < 100; ++g) palettes[k][static_cast<std::size_t>(g)] = ramp.pixel(g, 0);
  }
  return palettes;
}

// The nearest-neighbour reduction into a quadrant: target X of n takes ⌊X · r⌋ with
// r = ⌊16384 · (2n − 1) / n⌋ / 16384.
std::vector<int> quadrantSources(int n) {
  const long long ratio = 16384LL * (2 * n - 1) / n;
  std::vector<int> source(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) source[static_cast<std::size_t>(i)] = static_cast<int>((i * ratio) >> 14);
  return source;
}

// One quadrant row gathered from a source row, in the photo's orientation or mirrored left-right.
void gatherRow(const std::uint8_t* source, int sourceWidth, const std::vector<int>& columns, bool mirrored, int count,
               std::uint8_t* out) {
  for (int x = 0; x < count; ++x, out += 3) {
    const int sx = columns[static_cast<std::size_t>(x)];
    const std::uint8_t* p = source + 3 * (mirrored ? sourceWidth - 1 - sx : sx);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
}

}  // namespace

int mosaicCellCount(int width, int height, int elements) noexcept {
  if (width <= 0 || height <= 0) return 0;
  const double k = elements / (width / 1.5);
  const double n = static_cast<double>(width) * height * k * k;
  return n >= INT_MAX ? INT_MAX : roundEvenInt(n);
}

int mosaicLineWidth(int width, int contours) noexcept { return roundEvenInt(contours / (600.0 / width)); }

void MosaicEffect(Bitmap& bitmap, const MosaicSettings& settings, Progress* progress) {
  if (bitmap.empty()) return;
  const int n = mosaicCellCount(bitmap.width(), bitmap.height(), settings.elements);
  const int t = mosaicLineWidth(bitmap.width(), settings.contours);
  constexpr int kSquare = static_cast<int>(CellShape::Square), kHexagon = static_cast<int>(CellShape::Hexagon);
  if (settings.hexagon) CellMosaic(bitmap, n, 0, kHexagon, t, settings.antiAlias, progress);
  if (settings.square) CellMosaic(bitmap, n, 0, kSquare, t, settings.antiAlias, progress);
  if (settings.rhombus) CellMosaic(bitmap, n, 45, kSquare, t, settings.antiAlias, progress);
  if (settings.backlight) AdjustSaturation(bitmap, kBacklightSaturation);
}

void CubismEffect(Bitmap& bitmap, int detail, Random& random, Progress* progress) {
  if (bitmap.empty()) return;
  RandomLinesMosaic(bitmap, detail, kCubismLineWidth, true, random, progress);
}

void CombinationsEffect(Bitmap& bitmap, int index, Progress* progress) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0 || index < 0 || index >= kCombinationCount) return;
  ProgressRun bar(progress, h);
  // A one-pixel side still gets a quadrant of one pixel.
  const int e = std::max(1, roundEvenInt(w / 2.0)), c = std::max(1, roundEvenInt(h / 2.0));
  const std::vector<int> columns = quadrantSources(e), rows = quadrantSources(c);
  // Quadrant columns inside the picture: all of the left one, the right one up to the edge.
  const int leftCount = std::min(e, w), rightCount = std::max(0, std::min(e, w - e));

  if (index <= 1) {
    // Half-size copies side by side on a canvas cut to 2e × c (never wider than the photo).
    const bool leftMirrored = index == 1;
    Bitmap out = Bitmap::uninitialized(leftCount + rightCount, c);
    parallelRows(c, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* source = bitmap.row(rows[static_cast<std::size_t>(y)]);
        gatherRow(source, w, columns, leftMirrored, leftCount, out.row(y));
        gatherRow(source, w, columns, !leftMirrored, rightCount, out.row(y) + 3 * static_cast<std::size_t>(e));
        bar.advance(2);
      }
    });
    bitmap = std::move(out);
    return;
  }

  // The quadrants read the untouched photo while they overwrite it, so they are gathered first.
  const std::size_t quadrantRow = 3 * static_cast<std::size_t>(e);
  const int halfRows = std::min(c, h);
  if (index <= 3) {
    // The top half: mirror | photo (2) or photo | mirror (3), gathered in both orientations.
    const bool leftMirrored = index == 2;
    LargeBuffer<std::uint8_t> left(quadrantRow * static_cast<std::size_t>(c));
    LargeBuffer<std::uint8_t> right(quadrantRow * static_cast<std::size_t>(c));
    parallelRows(c, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* source = bitmap.row(rows[static_cast<std::size_t>(y)]);
        gatherRow(source, w, columns, leftMirrored, leftCount, left.data() + y * quadrantRow);
        gatherRow(source, w, columns, !leftMirrored, rightCount, right.data() + y * quadrantRow);
      }
    });
    parallelRows(halfRows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        std::memcpy(bitmap.row(y), left.data() + y * quadrantRow, 3 * static_cast<std::size_t>(leftCount));
        std::memcpy(bitmap.row(y) + quadrantRow, right.data() + y * quadrantRow, 3 * static_cast<std::size_t>(rightCount));
        bar.advance();
      }
    });
    // The bottom half: rows c … 2c − 1 take the picture flipped top to bottom, 2e − 1 pixels wide, so
    // row r shows row H − 1 − r; where that is the row itself (odd heights) nothing changes.
    const int copyWidth = std::min(2 * e - 1, w);
    parallelRows(std::max(0, std::min(2 * c, h) - c), [&](int y0, int y1) {
      for (int y = c + y0; y < c + y1; ++y) {
        const int from = h - 1 - y;
        if (from < c) std::memcpy(bitmap.row(y), bitmap.row(from), 3 * static_cast<std::size_t>(copyWidth));
        bar.advance();
      }
    });
    return;
  }

  // Four tinted copies: the grey levels of the reduced photo, then one palette per quadrant.
  const auto palettes = tintPalettes(kTintHues[static_cast<std::size_t>(index - 4)]);
  LargeBuffer<std::uint8_t> grey(static_cast<std::size_t>(e) * static_cast<std::size_t>(c));
  parallelRows(c, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* source = bitmap.row(rows[static_cast<std::size_t>(y)]);
      std::uint8_t* g = grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(e);
      for (int x = 0; x < e; ++x) g[x] = greyLevel(source + 3 * columns[static_cast<std::size_t>(x)]);
    }
  });
  const int quadrantRows = std::min(2 * c, h);
  parallelRows(quadrantRows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const bool top = y < c;
      const std::uint8_t* g = grey.data() + static_cast<std::size_t>(top ? y : y - c) * static_cast<std::size_t>(e);
      const auto& leftPalette = palettes[top ? 0 : 2];
      const auto& rightPalette = palettes[top ? 1 : 3];
      std::uint8_t* out = bitmap.row(y);
      for (int x = 0; x < leftCount; ++x, out += 3) {
        const Bgr p = leftPalette[g[x]];
        out[0] = p.b;
        out[1] = p.g;
        out[2] = p.r;
      }
      out = bitmap.row(y) + quadrantRow;
      for (int x = 0; x < rightCount; ++x, out += 3) {
        const Bgr p = rightPalette[g[x]];
        out[0] = p.b;
        out[1] = p.g;
        out[2] = p.r;
      }
      bar.advance();
    }
  });
}

int multiPhotoTileSize(int width, int strength) noexcept { return roundEvenInt(width / (strength + 5.0)); }

void MultiPhotoEffect(Bitmap& bitmap, int strength, Progress* progress) {
  if (bitmap.empty()) return;
  ProgressRun bar(progress, bitmap.height());
  TileImage(bitmap, multiPhotoTileSize(bitmap.width(), strength));
  // Strengths 5 and 6 show the tiling as it is.
  if (strength != 5 && strength != 6) FishEyeEffect(bitmap, static_cast<float>(strength), progress);
}

}  // namespace virmeya
