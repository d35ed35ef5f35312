// What the overlay families' routines share: the run's settings and its overlay picture.
#pragma once

#include <string_view>

#include "effects/catalogue.h"
#include "effects/content_loader.h"
#include "effects/filter_setup.h"

namespace virmeya::routines {

// The settings dialog's values of a run, or their start values when it has none.
const FilterSetupValues& setupOf(const EffectRun& run);
// The run's overlay of `kind`: the small set for a thumbnail, the full one for the photo.
ContentPicture overlayFor(const EffectRun& run, std::string_view kind);

}  // namespace virmeya::routines
