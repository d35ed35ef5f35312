// The thumbnail and apply routines of each effect family, as the catalogue refers to them. A family
// built later adds its routines here and puts them into its rows of the catalogue.
#pragma once

#include "effects/catalogue.h"

namespace virmeya::routines {

// "Цветовые"
void tintThumbnail(Bitmap& target, const EffectRun& run);
void tintApply(LayeredImage& document, const EffectRun& run);
void colorizeThumbnail(Bitmap& target, const EffectRun& run);
void colorizeApply(LayeredImage& document, const EffectRun& run);
void gradientThumbnail(Bitmap& target, const EffectRun& run);
void gradientApply(LayeredImage& document, const EffectRun& run);  // GradientNat: the offset tint
void saturationThumbnail(Bitmap& target, const EffectRun& run);
void saturationApply(LayeredImage& document, const EffectRun& run);
void solarizeThumbnail(Bitmap& target, const EffectRun& run);
void solarizeApply(LayeredImage& document, const EffectRun& run);

// "Световые": "Освещение разных цветов" with ColorNat checked is the offset tint; unchecked it is
// ColorLightEffect of the light family.
void colorLightsApply(LayeredImage& document, const EffectRun& run);
void colorLightsThumbnail(Bitmap& target, const EffectRun& run);
void nightGlowThumbnail(Bitmap& target, const EffectRun& run);
void nightGlowApply(LayeredImage& document, const EffectRun& run);
void lightsThumbnail(Bitmap& target, const EffectRun& run);
void lightsApply(LayeredImage& document, const EffectRun& run);
void specLightsThumbnail(Bitmap& target, const EffectRun& run);
void specLightsApply(LayeredImage& document, const EffectRun& run);
void spotThumbnail(Bitmap& target, const EffectRun& run);
void spotApply(LayeredImage& document, const EffectRun& run);

// "Природные"
void starsThumbnail(Bitmap& target, const EffectRun& run);
void starsApply(LayeredImage& document, const EffectRun& run);
void atmosphereThumbnail(Bitmap& target, const EffectRun& run);
void atmosphereApply(LayeredImage& document, const EffectRun& run);
void fireLightThumbnail(Bitmap& target, const EffectRun& run);
void fireLightApply(LayeredImage& document, const EffectRun& run);
void nightEffectThumbnail(Bitmap& target, const EffectRun& run);
void nightEffectApply(LayeredImage& document, const EffectRun& run);

// "Геометрические"
void fishEyeThumbnail(Bitmap& target, const EffectRun& run);
void fishEyeApply(LayeredImage& document, const EffectRun& run);
void twirlThumbnail(Bitmap& target, const EffectRun& run);
void twirlApply(LayeredImage& document, const EffectRun& run);
void waveThumbnail(Bitmap& target, const EffectRun& run);
void waveApply(LayeredImage& document, const EffectRun& run);

// "Базовые": blur and noise show their panels and have no thumbnails.
void brightnessThumbnail(Bitmap& target, const EffectRun& run);
void brightnessApply(LayeredImage& document, const EffectRun& run);
void whiteBalanceThumbnail(Bitmap& target, const EffectRun& run);
void whiteBalanceApply(LayeredImage& document, const EffectRun& run);
void mirrorThumbnail(Bitmap& target, const EffectRun& run);
void mirrorApply(LayeredImage& document, const EffectRun& run);
void blurApply(LayeredImage& document, const EffectRun& run);
void noiseApply(LayeredImage& document, const EffectRun& run);

// "Составные"
void mosaicApply(LayeredImage& document, const EffectRun& run);
void cubismApply(LayeredImage& document, const EffectRun& run);
void combinationsThumbnail(Bitmap& target, const EffectRun& run);
void combinationsApply(LayeredImage& document, const EffectRun& run);
void multiPhotoThumbnail(Bitmap& target, const EffectRun& run);
void multiPhotoApply(LayeredImage& document, const EffectRun& run);

}  // namespace virmeya::routines
