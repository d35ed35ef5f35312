// The routines of the category "Геометрические": thumbnails and Apply of fish-eye, twirl and wave.
#include "algorithms/geometric_effects.h"
#include "effects/family_routines.h"

namespace virmeya::routines {

void fishEyeThumbnail(Bitmap& target, const EffectRun& run) {
  FishEyeEffect(target, static_cast<float>(run.variant + 1));
}
void fishEyeApply(LayeredImage& document, const EffectRun& run) {
  FishEyeEffect(document.photo().bitmap, static_cast<float>(run.variant + 1), run.progress);
}

void twirlThumbnail(Bitmap& target, const EffectRun& run) { TwirlEffect(target, run.variant); }
void twirlApply(LayeredImage& document, const EffectRun& run) {
  TwirlEffect(document.photo().bitmap, run.variant, run.progress);
}

// The strip and Apply use different amplitudes, wavelengths and phases.
void waveThumbnail(Bitmap& target, const EffectRun& run) {
  WaveEffect(target, waveForThumbnail(target.width(), run.variant));
}
void waveApply(LayeredImage& document, const EffectRun& run) {
  Bitmap& photo = document.photo().bitmap;
  WaveEffect(photo, waveForPhoto(photo.width(), run.variant), run.progress);
}

}  // namespace virmeya::routines
