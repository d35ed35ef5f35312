// The routines of the category "Световые": thumbnails with the fixed values of the strips, Apply
// with the values of the settings dialog. Each overlay is read before the photo changes, so a
// missing file leaves the photo as it was.
#include "algorithms/colour_effects.h"
#include "algorithms/light_effects.h"
#include "effects/family_routines.h"
#include "effects/family_support.h"

namespace virmeya::routines {

namespace {

// Thumbnails: the glows and spotlights at overall brightness 1 with darkening 80 and 110; the
// lights always additive at brightness 50; the colour lights at brightness 0.
constexpr int kThumbnailOverallBrightness = 1;
constexpr int kNightGlowThumbnailDarkening = 80;
constexpr int kSpotThumbnailDarkening = 110;
constexpr int kLightThumbnailBrightness = 50;

void lightApply(LayeredImage& document, const EffectRun& run, std::string_view kind) {
  const ContentPicture overlay = overlayFor(run, kind);
  const FilterSetupValues& s = setupOf(run);
  LightEffect(document.photo().bitmap, *overlay, static_cast<LightMode>(s.svetMode), s.svetBrid, run.progress);
}

}  // namespace

void nightGlowThumbnail(Bitmap& target, const EffectRun& run) {
  NightGlowEffect(target, *overlayFor(run, kNightKind), kThumbnailOverallBrightness, kNightGlowThumbnailDarkening);
}
void nightGlowApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kNightKind);
  const FilterSetupValues& s = setupOf(run);
  NightGlowEffect(document.photo().bitmap, *overlay, s.darkAllBrid, s.darkBrid, run.progress);
}

void lightsThumbnail(Bitmap& target, const EffectRun& run) {
  LightEffect(target, *overlayFor(run, kLightsKind), LightMode::Soft, kLightThumbnailBrightness);
}
void lightsApply(LayeredImage& document, const EffectRun& run) { lightApply(document, run, kLightsKind); }

void specLightsThumbnail(Bitmap& target, const EffectRun& run) {
  LightEffect(target, *overlayFor(run, kSpecLightsKind), LightMode::Soft, kLightThumbnailBrightness);
}
void specLightsApply(LayeredImage& document, const EffectRun& run) { lightApply(document, run, kSpecLightsKind); }

void colorLightsThumbnail(Bitmap& target, const EffectRun& run) {
  ColorLightEffect(target, *overlayFor(run, kColorLightsKind), 0);
}
void colorLightsApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kColorLightsKind);
  const FilterSetupValues& s = setupOf(run);
  if (s.colorNat) {
    OffsetTintEffect(document.photo().bitmap, *overlay, kOffsetTintStrength, run.progress);
  } else {
    ColorLightEffect(document.photo().bitmap, *overlay, s.colorBrid, run.progress);
  }
}

void spotThumbnail(Bitmap& target, const EffectRun& run) {
  SpotLightEffect(target, *overlayFor(run, kSpotKind), kThumbnailOverallBrightness, kSpotThumbnailDarkening);
}
void spotApply(LayeredImage& document, const EffectRun& run) {
  const ContentPicture overlay = overlayFor(run, kSpotKind);
  const FilterSetupValues& s = setupOf(run);
  SpotLightEffect(document.photo().bitmap, *overlay, s.spotBrid, s.spotDark, run.progress);
}

}  // namespace virmeya::routines
