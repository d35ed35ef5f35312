// The routines of the category "Составные": the mosaic and cubism from their panels, the
// combinations and the multi-photo from their strips.
#include "algorithms/composite_effects.h"
#include "effects/effects_panel.h"
#include "effects/family_routines.h"

namespace virmeya::routines {

namespace {

MosaicSettings mosaicSettings(const EffectsPanel& panel) {
  return MosaicSettings{.elements = panel.mosEl,
                        .contours = panel.mosCont,
                        .square = panel.mosQ,
                        .rhombus = panel.mosR,
                        .hexagon = panel.mosSe,
                        .antiAlias = panel.mosAA,
                        .backlight = panel.podSvet};
}

}  // namespace

void mosaicApply(LayeredImage& document, const EffectRun& run) {
  MosaicEffect(document.photo().bitmap, run.panel ? mosaicSettings(*run.panel) : MosaicSettings{}, run.progress);
}

void cubismApply(LayeredImage& document, const EffectRun& run) {
  // A new pattern at every Apply, unless a seed was given.
  Random random = Random::seededOrFromClock(run.seed);
  CubismEffect(document.photo().bitmap, run.panel ? run.panel->cubPos : EffectsPanel().cubPos, random, run.progress);
}

void combinationsThumbnail(Bitmap& target, const EffectRun& run) { CombinationsEffect(target, run.variant); }
void combinationsApply(LayeredImage& document, const EffectRun& run) {
  CombinationsEffect(document.photo().bitmap, run.variant, run.progress);
}

void multiPhotoThumbnail(Bitmap& target, const EffectRun& run) { MultiPhotoEffect(target, run.variant + 1); }
void multiPhotoApply(LayeredImage& document, const EffectRun& run) {
  MultiPhotoEffect(document.photo().bitmap, run.variant + 1, run.progress);
}

}  // namespace virmeya::routines
