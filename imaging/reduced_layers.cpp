// Reduced layers for the view's merge.
#include "imaging/reduced_layers.h"

#include <algorithm>
#include <bit>

#include "imaging/parallel.h"

namespace virmeya {

namespace {

// Integer division truncates, and a side never drops below one pixel: side 5 at factor 4 gives 1,
// and side 3 at factor 4 gives 0, raised to 1.
int reducedSide(int side, int factor) noexcept { return std::max(1, side / factor); }

// Rounds toward minus infinity for b > 0, where C++ division rounds toward zero: −5 / 4 gives −2
// here, not −1. Layers placed left of or above the origin then land on the right cells of the
// reduced grid.
int floorDiv(int a, int b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

namespace {

// The block sums of one output row: first the block's source rows added column by column (a plain
// add over bytes, which the compiler vectorises), then each block's columns. Sum is wide enough for
// fy · 255.
template <class Sum>
void reduceRow(const Bitmap& source, int y, int factor, int w, int fx, int fy, std::vector<Sum>& columns,
               std::vector<Sum>& alphaColumns, Bitmap& out) {
  // Only the first w · fx source columns are summed, so any right-edge remainder narrower than a
  // block is never read.
  const std::size_t n = static_cast<std::size_t>(w) * fx * 3, na = static_cast<std::size_t>(w) * fx;
  const bool alpha = source.hasAlpha();
  // The buffers are reused for every row of a band, so their sums must be zeroed before each
  // output row.
  std::fill(columns.begin(), columns.end(), Sum{0});
  if (alpha) std::fill(alphaColumns.begin(), alphaColumns.end(), Sum{0});
  for (int r = 0; r < fy; ++r) {
    const std::uint8_t* row = source.row(y * factor + r);
    Sum* c = columns.data();
    for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<Sum>(c[i] + row[i]);
    if (alpha) {
      const std::uint8_t* a = source.alphaRow(y * factor + r);
      Sum* ca = alphaColumns.data();
      for (std::size_t i = 0; i < na; ++i) ca[i] = static_cast<Sum>(ca[i] + a[i]);
    }
  }
  // Adding half before dividing rounds to nearest, with halves going up. For a 2 × 2 block summing
  // to 6, (6 + 2) / 4 gives 2.
  const unsigned area = static_cast<unsigned>(fx * fy), half = area / 2;
  std::uint8_t* o = out.row(y);
  for (int x = 0; x < w; ++x) {
    const Sum* c = columns.data() + static_cast<std::size_t>(x) * fx * 3;
    unsigned sum[3] = {0, 0, 0};
    for (int i = 0; i < fx; ++i) {
      sum[0] += c[3 * i], sum[1] += c[3 * i + 1], sum[2] += c[3 * i + 2];
    }
    for (int k = 0; k < 3; ++k) o[3 * x + k] = static_cast<std::uint8_t>((sum[k] + half) / area);
    if (alpha) {
      const Sum* ca = alphaColumns.data() + static_cast<std::size_t>(x) * fx;
      unsigned sa = 0;
      for (int i = 0; i < fx; ++i) sa += ca[i];
      out.alphaRow(y)[x] = static_cast<std::uint8_t>((sa + half) / area);
    }
  }
}

template <class Sum>
void reduceRows(const Bitmap& source, int factor, int w, int fx, int fy, Bitmap& out) {
  // Each band allocates its own column buffers, so threads never share them. Every output row
  // depends only on its own block, so the placement of the bands cannot change the result.
  parallelRows(out.height(), [&](int y0, int y1) {
    std::vector<Sum> columns(static_cast<std::size_t>(w) * fx * 3);
    std::vector<Sum> alphaColumns(source.hasAlpha() ? static_cast<std::size_t>(w) * fx : 0);
    for (int y = y0; y < y1; ++y) reduceRow(source, y, factor, w, fx, fy, columns, alphaColumns, out);
  });
}

}  // namespace

Bitmap reduceBitmap(const Bitmap& source, int factor) {
  // A factor of 1 or less, or an empty source, yields a copy instead of a reduction.
  if (source.empty() || factor <= 1) return source.clone();
  const int w = reducedSide(source.width(), factor), h = reducedSide(source.height(), factor);
  // Clamping lets a source narrower or lower than one block still produce one pixel. A
  // 3-pixel-wide source at factor 4 gives one column, the mean of 3 pixels.
  const int fx = std::min(factor, source.width()), fy = std::min(factor, source.height());
  Bitmap out = Bitmap::uninitialized(w, h);
  if (source.hasAlpha()) out.addAlpha();
  // 16-bit column sums while a block is at most 257 rows high: half the memory traffic of 32 bits.
  if (fy <= 257) {
    // 257 · 255 = 65535, the largest value a 16-bit column sum can hold.
    reduceRows<std::uint16_t>(source, factor, w, fx, fy, out);
  } else {
    reduceRows<std::uint32_t>(source, factor, w, fx, fy, out);
  }
  return out;
}

int pictureReduction(const Layer& layer, int factor) {
  const int dw = reducedSide(layer.displayWidth, factor), dh = reducedSide(layer.displayHeight, factor);
  int reduction = 1;
  // For example, take a 500-pixel-wide picture displayed 1000 wide at factor 8, so dw = 125.
  // Reduction 2 gives 250 and 4 gives 125, both accepted. Reduction 8 would give 62, so the loop
  // stops at 4.
  while (reduction * 2 <= factor && reducedSide(layer.bitmap.width(), reduction * 2) >= dw &&
         reducedSide(layer.bitmap.height(), reduction * 2) >= dh) {
    reduction *= 2;
  }
  return reduction;
}

MergeLayer reducedPlacement(const Layer& layer, int factor, const Bitmap& picture) {
  MergeLayer m = MergeLayer::of(layer);
  m.bitmap = &picture;
  m.x = floorDiv(layer.x, factor);
  m.y = floorDiv(layer.y, factor);
  m.displayWidth = reducedSide(layer.displayWidth, factor);
  m.displayHeight = reducedSide(layer.displayHeight, factor);
  return m;
}

const Bitmap& LayerPyramids::picture(const LayeredImage& document, int index, int reduction) {
  const Bitmap& bitmap = document.layer(index).bitmap;
  if (reduction <= 1 || bitmap.empty()) return bitmap;
  // The cache grows to the layer count and is never shrunk here.
  if (entries_.size() < static_cast<std::size_t>(document.layerCount())) {
    entries_.resize(static_cast<std::size_t>(document.layerCount()));
  }
  Entry& e = entries_[static_cast<std::size_t>(index)];
  // An entry is keyed by the bitmap's pixel and alpha pointers and its size. Any difference
  // discards every cached level of that layer.
  if (e.data != bitmap.data() || e.alpha != bitmap.alphaData() || e.width != bitmap.width() ||
      e.height != bitmap.height()) {
    e = Entry{bitmap.data(), bitmap.alphaData(), bitmap.width(), bitmap.height(), {}};
  }
  // For a power of two, the trailing zero count is its base-2 logarithm: reduction 8 is level 3.
  const auto level = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(reduction)));
  if (e.levels.size() <= level) e.levels.resize(level + 1);
  // Each level straight from the layer's own pixels, so it never depends on which levels came first.
  if (e.levels[level].empty()) e.levels[level] = reduceBitmap(bitmap, reduction);
  return e.levels[level];
}

std::vector<MergeLayer> LayerPyramids::reducedLayers(const LayeredImage& document, int factor) {
  std::vector<MergeLayer> layers;
  layers.reserve(static_cast<std::size_t>(document.layerCount()));
  for (int i = 0; i < document.layerCount(); ++i) {
    const Layer& layer = document.layer(i);
    layers.push_back(reducedPlacement(layer, factor, picture(document, i, pictureReduction(layer, factor))));
  }
  return layers;
}

}  // namespace virmeya
