// Reduced layers for the view's merge.
#include "imaging/reduced_layers.h"

#include <algorithm>
#include <bit>

#include "imaging/parallel.h"

namespace virmeya {

namespace {

int reducedSide(int side, int factor) noexcept { return std::max(1, side / factor); }

int floorDiv(int a, int b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

Bitmap reduceBitmap(const Bitmap& source, int factor) {
  if (source.empty() || factor <= 1) return source.clone();
  const int w = reducedSide(source.width(), factor), h = reducedSide(source.height(), factor);
  const int fx = std::min(factor, source.width()), fy = std::min(factor, source.height());
  const bool alpha = source.hasAlpha();
  Bitmap out = Bitmap::uninitialized(w, h);
  if (alpha) out.addAlpha();
  const unsigned area = static_cast<unsigned>(fx * fy), half = area / 2;
  parallelRows(h, [&](int y0, int y1) {
    std::vector<unsigned> sums(static_cast<std::size_t>(w) * 4);
    for (int y = y0; y < y1; ++y) {
      std::fill(sums.begin(), sums.end(), 0u);
      for (int r = 0; r < fy; ++r) {
        const std::uint8_t* row = source.row(y * factor + r);
        const std::uint8_t* a = alpha ? source.alphaRow(y * factor + r) : nullptr;
        for (int x = 0; x < w; ++x) {
          unsigned* sum = sums.data() + 4 * x;
          const std::uint8_t* p = row + 3 * x * factor;
          for (int i = 0; i < fx; ++i, p += 3) sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
          if (a) {
            for (int i = 0; i < fx; ++i) sum[3] += a[x * factor + i];
          }
        }
      }
      std::uint8_t* o = out.row(y);
      for (int x = 0; x < w; ++x) {
        const unsigned* sum = sums.data() + 4 * x;
        for (int c = 0; c < 3; ++c) o[3 * x + c] = static_cast<std::uint8_t>((sum[c] + half) / area);
        if (alpha) out.alphaRow(y)[x] = static_cast<std::uint8_t>((sum[3] + half) / area);
      }
    }
  });
  return out;
}

int pictureReduction(const Layer& layer, int factor) {
  const int dw = reducedSide(layer.displayWidth, factor), dh = reducedSide(layer.displayHeight, factor);
  int reduction = 1;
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
  if (entries_.size() < static_cast<std::size_t>(document.layerCount())) {
    entries_.resize(static_cast<std::size_t>(document.layerCount()));
  }
  Entry& e = entries_[static_cast<std::size_t>(index)];
  if (e.data != bitmap.data() || e.alpha != bitmap.alphaData() || e.width != bitmap.width() ||
      e.height != bitmap.height()) {
    e = Entry{bitmap.data(), bitmap.alphaData(), bitmap.width(), bitmap.height(), {}};
  }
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
