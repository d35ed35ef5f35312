// The routines of the category "Цветовые": thumbnails and Apply of the five colour effects.
#include "algorithms/colour_effects.h"
#include "effects/content_loader.h"
#include "effects/family_routines.h"
#include "effects/filter_setup.h"

namespace virmeya::routines {

// Each thumbnail and Apply pair calls the same colour routine with run.variant. The thumbnail
// writes into the strip's target, and Apply writes into the document's photo bitmap. Only the
// gradient and solarize Apply routines also pass run.progress.
void tintThumbnail(Bitmap& target, const EffectRun& run) { TintVariant(target, run.variant); }
void tintApply(LayeredImage& document, const EffectRun& run) { TintVariant(document.photo().bitmap, run.variant); }

void colorizeThumbnail(Bitmap& target, const EffectRun& run) { ColorizeVariant(target, run.variant); }
void colorizeApply(LayeredImage& document, const EffectRun& run) {
  ColorizeVariant(document.photo().bitmap, run.variant);
}

void gradientThumbnail(Bitmap& target, const EffectRun& run) {
  // The thumbnail takes overlay run.variant from the Small set at its own size. loadOverlay throws
  // ImagingError for a missing file, so the target is left untouched then.
  GradientEffect(target, *loadOverlay(*run.content, kGradientsKind, true, run.variant));
}
void gradientApply(LayeredImage& document, const EffectRun& run) {
  // The overlay is read before the photo changes, so a missing file leaves it as it was.
  const ContentPicture overlay = loadOverlay(*run.content, kGradientsKind, false, run.variant);
  Bitmap& photo = document.photo().bitmap;
  // run.setup may be null, and then the plain gradient runs. With gradientNat set, the overlay is
  // applied as an offset tint at the fixed kOffsetTintStrength.
  if (run.setup && run.setup->gradientNat) {
    OffsetTintEffect(photo, *overlay, kOffsetTintStrength, run.progress);
  } else {
    GradientEffect(photo, *overlay, run.progress);
  }
}

void saturationThumbnail(Bitmap& target, const EffectRun& run) { SaturationVariant(target, run.variant); }
void saturationApply(LayeredImage& document, const EffectRun& run) {
  SaturationVariant(document.photo().bitmap, run.variant);
}

void solarizeThumbnail(Bitmap& target, const EffectRun& run) {
  // Both solarize routines derive the step from the variant through solarizeStepForVariant. The
  // thumbnail passes false as the third argument and no progress; Apply passes true and
  // run.progress.
  SolarizeEffect(target, solarizeStepForVariant(run.variant), false);
}
void solarizeApply(LayeredImage& document, const EffectRun& run) {
  SolarizeEffect(document.photo().bitmap, solarizeStepForVariant(run.variant), true, run.progress);
}

}  // namespace virmeya::routines
