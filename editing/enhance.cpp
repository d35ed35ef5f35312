// The auto-enhance variants.
#include "editing/enhance.h"

#include <algorithm>

#include "imaging/ops/auto_correct.h"
#include "imaging/ops/geometry.h"
#include "imaging/pixel.h"

namespace virmeya {

const std::array<std::string_view, kEnhanceVariantCount> kEnhanceCaptions = {
    "Исходное изображение",    "Выравнивание по светлоте", "Подстройка баланса белого",
    "Выравнивание гистограммы", "Комплексное улучшение",    "Повышение детализации"};

// A 400×300 picture gives 200×150 and a square one 200×200; a 1000×2 one gives a height of
// round(0.4) = 0, raised to 1. The alpha channel is dropped.
Bitmap enhanceThumbnailBase(const Bitmap& picture) {
  const int w = picture.width(), h = picture.height();
  int tw = kEnhanceThumbnailSide, th = kEnhanceThumbnailSide;
  if (w < h) {
    tw = std::max(1, roundEvenInt(static_cast<double>(w) * kEnhanceThumbnailSide / h));
  } else {
    th = std::max(1, roundEvenInt(static_cast<double>(h) * kEnhanceThumbnailSide / w));
  }
  Bitmap t = Resample(picture, tw, th, ResampleFilter::Bilinear);
  t.dropAlpha();
  return t;
}

// Each variant works on its own copy of the picture; index 0 and any index outside 1…5 return it
// unchanged.
void applyEnhanceVariant(Bitmap& picture, int index) {
  switch (index) {
    case 1: AutoLevels(picture); break;
    case 2: AutoWhiteBalance(picture); break;
    case 3: Equalize(picture); break;
    case 4: AutoEnhance(picture, EnhanceParameters{60, 20, 2, 25}); break;
    case 5: Wallis(picture, WallisParameters{2, 2, 0, 50, 10, 50, 50, 50}); break;
    default: break;
  }
}

}  // namespace virmeya
