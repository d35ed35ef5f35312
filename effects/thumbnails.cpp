// Thumbnail computation for the effect strips.
#include "effects/thumbnails.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "imaging/ops/geometry.h"
#include "imaging/parallel.h"

namespace virmeya {

// The longer side becomes kThumbnailBaseSide. The other side is scaled by integer division and
// kept at least 1. For example, a photo three times as wide as it is tall gives {side, side / 3}.
// Non-positive sizes give {0, 0}.
std::pair<int, int> thumbnailBaseSize(int width, int height) noexcept {
  if (width <= 0 || height <= 0) return {0, 0};
  if (width >= height) return {kThumbnailBaseSide, std::max(1, kThumbnailBaseSide * height / width)};
  return {std::max(1, kThumbnailBaseSide * width / height), kThumbnailBaseSide};
}

Bitmap thumbnailBase(const Bitmap& photo) {
  const auto [w, h] = thumbnailBaseSize(photo.width(), photo.height());
  // An empty photo gives an empty base instead of a resample to zero size.
  if (w == 0) return Bitmap();
  return Resample(photo, w, h, ResampleFilter::Bilinear);
}

// Fits the photo into the strip cell, keeping its aspect. The smaller of the two ratios wins, each
// side is truncated and then kept at least 1.
std::pair<int, int> stripCellSize(int width, int height) noexcept {
  if (width <= 0 || height <= 0) return {0, 0};
  const double scale = std::min(static_cast<double>(kStripCellWidth) / width,
                                static_cast<double>(kStripCellHeight) / height);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

// The run holds pointers into context, so context must outlive the routine call. An effect without
// a thumbnail routine gets the unchanged copy of the base.
Bitmap makeThumbnail(const Bitmap& base, int category, int item, int variant, const EffectContext& context) {
  const EffectItem& effect = effectItem(category, item);
  Bitmap thumbnail = base.copyPixels();
  if (!effect.thumbnailRoutine) return thumbnail;
  const EffectRun run{variant, true, &context.panel, &context.setup, &context.content, nullptr, context.seed};
  effect.thumbnailRoutine(thumbnail, run);
  return thumbnail;
}

StripContent fillStrip(const Bitmap& photo, int category, int item, const EffectContext& context) {
  StripContent strip;
  const EffectItem& effect = effectItem(category, item);
  // Effects that show a panel, and empty photos, get an empty strip with no error.
  if (effect.showsPanel() || photo.empty()) return strip;
  const Bitmap base = thumbnailBase(photo);
  const auto count = static_cast<std::size_t>(effect.thumbnailCount);
  strip.thumbnails.resize(count);
  // Each variant writes only its own slot here and in thumbnails, so the workers need no lock.
  std::vector<std::string> errors(count);
  // The variants are independent: they share the executor with the bands inside each routine.
  parallelRows(effect.thumbnailCount, [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      const auto slot = static_cast<std::size_t>(j);
      try {
        strip.thumbnails[slot] = makeThumbnail(base, category, item, j, context);
      } catch (const Cancelled&) {
        throw;
      } catch (const std::exception& e) {
        // The slot keeps the plain copy; one message tells what is missing.
        errors[slot] = e.what();
        strip.thumbnails[slot] = base.copyPixels();
      }
    }
  }, 1);
  // The first failure in variant order is reported, whichever worker failed first, so the message
  // does not depend on timing.
  for (const std::string& e : errors) {
    if (!e.empty()) {
      strip.error = e;
      break;
    }
  }
  return strip;
}

}  // namespace virmeya
