// The routines of the category "Природные": thumbnails with the fixed values of the strips (the
// fire's follow AtmDark, the rain's and clouds' never darken), Apply with the values of the
// settings dialog. Each overlay is read before the photo changes.
#include "algorithms/natural_effects.h"
#include "effects/family_routines.h"
#include "effects/family_support.h"

namespace virmeya::routines {

namespace {

constexpr int kStarsThumbnailBrightness = 1;
constexpr int kStarsThumbnailDarkening = 80;

}  // namespace

void starsThumbnail(Bitmap& target, const EffectRun& run) {
  StarsEffect(target, *overlayFor(run, kStarsKind), kStarsThumbnailBrightness, kStarsThumbnailDarkening);
}
void starsApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kStarsKind);
  const FilterSetupValues& s = setupOf(run);
  StarsEffect(document.photo().bitmap, *overlay, s.starsBrid, s.starsDark, run.progress);
}

void atmosphereThumbnail(Bitmap& target, const EffectRun& run) {
  ScreenOverlayEffect(target, *overlayFor(run, kAtmosKind), 0);
}
void atmosphereApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kAtmosKind);
  ScreenOverlayEffect(document.photo().bitmap, *overlay, setupOf(run).atmDark, run.progress);
}

void fireLightThumbnail(Bitmap& target, const EffectRun& run) {
  ScreenOverlayEffect(target, *overlayFor(run, kFireLightKind), setupOf(run).atmDark);
}
void fireLightApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kFireLightKind);
  ScreenOverlayEffect(document.photo().bitmap, *overlay, setupOf(run).atmDark, run.progress);
}

void nightEffectThumbnail(Bitmap& target, const EffectRun& run) { NightEffect(target, run.variant); }
void nightEffectApply(LayeredImage& document, const EffectRun& run) {
  NightEffect(document.photo().bitmap, run.variant);
}

}  // namespace virmeya::routines
