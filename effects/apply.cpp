// Apply with its processing area and opacity.
#include "effects/apply.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "effects/content_loader.h"
#include "imaging/errors.h"
#include "imaging/ops/op_support.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

ApplyOutcome failure(std::string message) { return ApplyOutcome{false, std::move(message)}; }

// The weight of the untouched photo along each row of an area: 255 where the photo stays. Borders
// are drawn; the other areas stretch a mask picture without filtering, (x, y) taking the red channel
// of (⌊x·w/W⌋, ⌊y·h/H⌋).
class AreaWeights {
 public:
  AreaWeights(ProcessingArea area, int width, int height, const Bitmap* maskPicture)
      : width_(width), height_(height), mask_(maskPicture) {
    if (area == ProcessingArea::Borders || area == ProcessingArea::BordersContour) {
      // White from (e, e) to (W − e, H − e), both corners included; black around it.
      mask_ = nullptr;
      band_ = borderBand(width);
      return;
    }
    sourceX_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
      sourceX_[static_cast<std::size_t>(x)] =
          3 * static_cast<int>(static_cast<long long>(x) * mask_->width() / width) + 2;
    }
  }

  void row(int y, std::uint8_t* out) const {
    if (!mask_) {
      const int x0 = band_, x1 = std::min(width_ - 1, width_ - band_);
      std::memset(out, 0, static_cast<std::size_t>(width_));
      if (y >= band_ && y <= height_ - band_ && x0 <= x1) std::memset(out + x0, 255, static_cast<std::size_t>(x1 - x0 + 1));
      return;
    }
    const int sy = static_cast<int>(static_cast<long long>(y) * mask_->height() / height_);
    const std::uint8_t* m = mask_->row(sy);
    for (int x = 0; x < width_; ++x) out[x] = m[sourceX_[static_cast<std::size_t>(x)]];
  }

 private:
  int width_, height_;
  const Bitmap* mask_;
  int band_ = 0;
  std::vector<int> sourceX_;
};

// The contour of "Границы с контуром": the rectangle (e − v, e − v) … (W − e + v, H − e + v),
// corners included, white in the effect result. W and H are the untouched photo's; the result may
// be of another size (an effect that turned the photo), so the rectangle is clipped to it.
void drawContour(Bitmap& effect, int width, int height) {
  const int e = borderBand(width);
  const int v = contourWidth(e);
  // A contour 0 pixels wide draws nothing: the result is that of "Границы".
  if (v == 0) return;
  const int x0 = std::max(0, e - v), y0 = std::max(0, e - v);
  const int x1 = std::min(effect.width() - 1, width - e + v);
  const int y1 = std::min(effect.height() - 1, height - e + v);
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) std::memset(effect.row(y) + 3 * x0, 255, static_cast<std::size_t>(x1 - x0 + 1) * 3);
}

}  // namespace

const char* areaMaskFile(ProcessingArea area) noexcept {
  switch (area) {
    case ProcessingArea::Upper: return "Down.jpg";
    case ProcessingArea::Lower: return "Up.jpg";
    case ProcessingArea::Centre: return "Edges.jpg";
    case ProcessingArea::Oval: return "VinMax.jpg";
    default: return "";
  }
}

int borderBand(int photoWidth) noexcept { return ops::roundDivEven(7 * photoWidth, 100); }
int contourWidth(int band) noexcept { return ops::roundDivEven(band, 20); }

Bitmap areaMask(ProcessingArea area, int width, int height, const Bitmap* maskPicture) {
  Bitmap mask(width, height, kBlack);
  if (area == ProcessingArea::Whole) {
    fill(mask, kWhite);
    return mask;
  }
  if (!maskPicture && !(area == ProcessingArea::Borders || area == ProcessingArea::BordersContour)) {
    throw ImagingError(ImagingErrorKind::InvalidArgument, "нет маски области");
  }
  const AreaWeights weights(area, width, height, maskPicture);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    weights.row(y, row.data());
    for (int x = 0; x < width; ++x) mask.setPixel(x, y, Bgr{row[static_cast<std::size_t>(x)], row[static_cast<std::size_t>(x)], row[static_cast<std::size_t>(x)]});
  }
  return mask;
}

void limitEffect(LayeredImage& document, const Bitmap& committed, const EffectsPanel& panel,
                 const Bitmap* maskPicture) {
  const ProcessingArea area = panel.area();
  const bool whole = area == ProcessingArea::Whole;
  if (whole && !panel.opacityActive()) return;
  if (!whole && area != ProcessingArea::Borders && area != ProcessingArea::BordersContour && !maskPicture) {
    throw ImagingError(ImagingErrorKind::InvalidArgument, "нет маски области");
  }
  if (area == ProcessingArea::BordersContour) {
    drawContour(document.photo().bitmap, committed.width(), committed.height());
  }
  // The untouched photo is laid over the result as a layer: with the opacity as its weight, or
  // with the area's weights as its alpha.
  const int weight = whole ? std::clamp(panel.opasBar, 0, 255) : 255;
  Layer& base = document.photo();
  const bool sameExtent = document.layerCount() == 1 && base.x == 0 && base.y == 0 && !base.scaled() &&
                          base.bitmap.width() == committed.width() && base.bitmap.height() == committed.height();
  if (sameExtent) {
    // The usual case: the layer's rows are read straight from the photo, its weights made a row
    // at a time, so no full-size copy of the photo or alpha plane is made.
    const int width = committed.width();
    const std::optional<AreaWeights> weights =
        whole ? std::nullopt : std::optional<AreaWeights>(std::in_place, area, width, committed.height(), maskPicture);
    parallelRows(committed.height(), [&](int y0, int y1) {
      std::vector<std::uint8_t> alpha(weights ? static_cast<std::size_t>(width) : 0);
      for (int y = y0; y < y1; ++y) {
        if (weights) weights->row(y, alpha.data());
        mergeRow(BlendOp::Copy, base.bitmap.row(y), committed.row(y), weights ? alpha.data() : nullptr, width, weight);
      }
    });
    return;
  }
  // An effect that changed the picture's size or made layers: the general merge.
  Bitmap photo;
  photo.assignPixels(committed);
  photo.dropAlpha();
  if (!whole) {
    photo.addAlpha(0);
    const AreaWeights weights(area, photo.width(), photo.height(), maskPicture);
    parallelRows(photo.height(), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) weights.row(y, photo.alphaRow(y));
    });
  }
  Layer& added = document.addLayer(std::move(photo));
  added.transparency = weight;
  document.mergeAll();
}

ApplyOutcome renderEffect(const Bitmap& committed, const EffectChoice& choice, const EffectContext& context,
                          Bgr background, Bitmap& result) {
  if (committed.empty()) return failure("Нет фотографии для применения эффекта");
  if (choice.category < 0 || choice.category >= kCategoryCount) return failure("Нет такой категории эффектов");
  const EffectCategory& category = effectCategory(choice.category);
  if (choice.item < 0 || choice.item >= static_cast<int>(category.items.size())) {
    return failure("Нет такого эффекта в категории «" + std::string(category.caption) + "»");
  }
  const EffectItem& item = category.items[static_cast<std::size_t>(choice.item)];
  if (!item.available()) return failure(kNotAvailableYet);
  int variant = choice.variant;
  if (item.showsPanel()) {
    variant = 0;
  } else if (variant < 0 || variant >= item.thumbnailCount) {
    return failure("Нет варианта " + std::to_string(variant) + " у эффекта «" + std::string(item.caption) +
                   "» (варианты 0–" + std::to_string(item.thumbnailCount - 1) + ")");
  }
  if (context.panel.areaBox < 0 || context.panel.areaBox >= kAreaCount) return failure("Нет такой области обработки");

  // The mask is read before anything changes, so a missing file leaves everything as it was.
  ContentPicture maskPicture;
  const char* maskFile = areaMaskFile(context.panel.area());
  if (*maskFile) {
    try {
      maskPicture = loadAreaMask(context.content, maskFile);
    } catch (const std::exception& e) {
      return failure(e.what());
    }
  }

  LayeredImage work;
  work.setBackground(background);
  Bitmap photo = std::move(result);
  photo.assignPixels(committed);
  work.setPhoto(std::move(photo));
  const EffectRun run{variant, false, &context.panel, &context.setup, &context.content, context.progress, context.seed};
  try {
    item.applyRoutine(work, run);
    if (work.layerCount() > 1) work.mergeAll();
    limitEffect(work, committed, context.panel, maskPicture.get());
  } catch (const std::exception& e) {
    if (context.progress) context.progress->finish();
    return failure(e.what());
  }
  result = std::move(work.photo().bitmap);
  return ApplyOutcome{true, {}};
}

ApplyOutcome applyEffect(LayeredImage& document, const Bitmap& committed, const EffectChoice& choice,
                         const EffectContext& context) {
  Bitmap result;
  ApplyOutcome outcome = renderEffect(committed, choice, context, document.background(), result);
  if (!outcome) return outcome;
  document.removeAllButPhoto();
  Layer& base = document.photo();
  std::swap(base.bitmap, result);
  base.x = base.y = 0;
  base.fitDisplayToBitmap();
  return outcome;
}

}  // namespace virmeya
