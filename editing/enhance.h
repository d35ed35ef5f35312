// The auto-enhance dialog without widgets: its six variants with their captions and corrections, and
// the 200-pixel copy the thumbnails are made from.
#pragma once

#include <array>
#include <string_view>

#include "imaging/bitmap.h"

namespace virmeya {

inline constexpr int kEnhanceVariantCount = 6;
inline constexpr int kEnhanceThumbnailSide = 200;
// The thumbnail every dialog opening selects last.
inline constexpr int kEnhanceFinalSelection = kEnhanceVariantCount - 1;
extern const std::array<std::string_view, kEnhanceVariantCount> kEnhanceCaptions;
inline constexpr const char* kEnhanceTitle = "Автоматическое улучшение";
inline constexpr const char* kEnhanceWorkingTitle = "Идёт обработка...";
inline constexpr const char* kEnhanceWorkingPanel = "Идёт обработка изображения...";

// The copy of `picture` reduced linearly so that its longer side is 200 pixels (a portrait one to
// height 200, otherwise to width 200), the other side in proportion and at least 1.
Bitmap enhanceThumbnailBase(const Bitmap& picture);

// Runs variant `index`'s correction on the picture: 0 none, 1 levelling of the lightness, 2 white
// balance, 3 histogram equalisation, 4 the combined enhancement (60, 20, 2, 25), 5 the Wallis filter
// (2, 2, 0, 50, 10, 50, 50, 50). Out-of-range indexes change nothing.
void applyEnhanceVariant(Bitmap& picture, int index);

}  // namespace virmeya
