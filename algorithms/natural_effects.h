// The natural effects ("Луна и звёзды", "Дождь, снег и облака", "Огонь и молнии", "Ночной эффект"):
// a moon, stars, rain, snow, clouds, fire or lightning laid over the photo by the offset rule or the
// screen operation, and a night made of fixed channel shifts.
#pragma once

#include "algorithms/light_effects.h"

namespace virmeya {

// Darkening of the photo before rain, snow, clouds, fire and lightning starts above this value.
inline constexpr int kAtmosphereDarkeningThreshold = 3;

// "Ночной эффект" has variants 0 to 11; any other does nothing.
inline constexpr int kNightEffectVariantCount = 12;

// "Луна и звёзды": the offset rule on a colour overlay, as the spotlights.
inline void StarsEffect(Bitmap& target, const Bitmap& overlay, int brightness, int darkening,
                        Progress* progress = nullptr) {
  SpotLightEffect(target, overlay, brightness, darkening, progress);
}

// "Дождь, снег и облака" and "Огонь и молнии": when darkening is above 3 it is first subtracted from
// every channel (clamped at 0); then the overlay is merged over the photo as a screen layer at
// weight 255: c' = c + ⌊255 · (screen(overlay, c) − c) / 256⌋. A black overlay leaves the photo.
void ScreenOverlayEffect(Bitmap& target, const Bitmap& overlay, int darkening, Progress* progress = nullptr);

// The channel shifts and the finish of one night variant.
struct NightVariant {
  int red, green, blue;  // subtracted, clamped at 0
  enum class Finish { None, Contrast, Saturation } finish;
  int amount;  // contrast value or saturation change
};
NightVariant nightVariant(int variant) noexcept;

// "Ночной эффект", variant 0 to 11.
void NightEffect(Bitmap& target, int variant);

}  // namespace virmeya
