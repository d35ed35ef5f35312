/*
 * Resolves a run's dialog settings, using start values when it has none, and loads the run's
 * overlay of a given kind.
 */
#include "effects/family_support.h"

namespace virmeya::routines {

const FilterSetupValues& setupOf(const EffectRun& run) {
  static const FilterSetupValues initial;
  return run.setup ? *run.setup : initial;
}

ContentPicture overlayFor(const EffectRun& run, std::string_view kind) {
  return loadOverlay(*run.content, kind, run.thumbnail, run.variant);
}

}  // namespace virmeya::routines
