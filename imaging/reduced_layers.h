// Reduced copies of a document's layers for a view that shows it smaller than its pixels: each
// picture reduced by a power of two once (kept until its pixels change), then merged by the
// document's own rule (composeRect) one visible rectangle at a time, so what is seen is what is saved.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/layered_image.h"

namespace virmeya {

// Each pixel the rounded mean of a factor × factor block; blocks cut by the right or bottom edge are
// left out (at least one pixel remains). The alpha plane is reduced likewise.
Bitmap reduceBitmap(const Bitmap& source, int factor);

// The reduction (a power of two, at most `factor`) of a layer's picture merged at 1 / factor: the
// largest that keeps the reduced picture no smaller than the layer's reduced display size.
int pictureReduction(const Layer& layer, int factor);

// The layer merged at 1 / factor, drawing `picture` (its own reduced by pictureReduction): at
// (⌊x / factor⌋, ⌊y / factor⌋), display size max(1, size / factor), its weight, operation and flags.
MergeLayer reducedPlacement(const Layer& layer, int factor, const Bitmap& picture);

class LayerPyramids {
 public:
  // Layer `index`'s picture reduced `reduction` times (a power of two; 1 is the layer's own bitmap),
  // made on first use straight from the layer's bitmap and kept while that bitmap stays the same.
  const Bitmap& picture(const LayeredImage& document, int index, int reduction);
  // Every layer of the document as the merge at 1 / factor reads it.
  std::vector<MergeLayer> reducedLayers(const LayeredImage& document, int factor);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    const std::uint8_t* data = nullptr;
    const std::uint8_t* alpha = nullptr;
    int width = 0, height = 0;
    std::vector<Bitmap> levels;  // levels[k]: reduced 2^k times; levels[0] stays empty
  };
  std::vector<Entry> entries_;
};

}  // namespace virmeya
