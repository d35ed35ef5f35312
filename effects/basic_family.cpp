// The routines of the category "Базовые": the three strips of presets and the two panel effects.
#include "algorithms/basic_effects.h"
#include "effects/effects_panel.h"
#include "effects/family_routines.h"

namespace virmeya::routines {

void brightnessThumbnail(Bitmap& target, const EffectRun& run) { BrightnessContrastEffect(target, run.variant); }
void brightnessApply(LayeredImage& document, const EffectRun& run) {
  BrightnessContrastEffect(document.photo().bitmap, run.variant);
}

void whiteBalanceThumbnail(Bitmap& target, const EffectRun& run) { WhiteBalanceEffect(target, run.variant); }
void whiteBalanceApply(LayeredImage& document, const EffectRun& run) {
  WhiteBalanceEffect(document.photo().bitmap, run.variant);
}

void mirrorThumbnail(Bitmap& target, const EffectRun& run) { MirrorRotateEffect(target, run.variant); }
void mirrorApply(LayeredImage& document, const EffectRun& run) {
  Layer& photo = document.photo();
  MirrorRotateEffect(photo.bitmap, run.variant);
  photo.fitDisplayToBitmap();  // a quarter turn makes it H × W
}

void blurApply(LayeredImage& document, const EffectRun& run) {
  const EffectsPanel defaults;
  const EffectsPanel& panel = run.panel ? *run.panel : defaults;
  BlurEffect(document.photo().bitmap, panel.blurVal, panel.deFoc ? BlurMode::Defocus : BlurMode::Gaussian,
             run.progress);
}

void noiseApply(LayeredImage& document, const EffectRun& run) {
  const EffectsPanel defaults;
  const EffectsPanel& panel = run.panel ? *run.panel : defaults;
  const NoiseKind kind = panel.noiseC ? NoiseKind::Colour : (panel.noiseB ? NoiseKind::Black : NoiseKind::White);
  // The generator starts once per run: from the seed the user gave, else from the clock.
  Random random = Random::seededOrFromClock(run.seed);
  NoiseEffect(document.photo().bitmap, static_cast<std::uint32_t>(panel.noiseLev), kind, random, run.progress);
}

}  // namespace virmeya::routines
