// The natural effects.
#include "algorithms/natural_effects.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "algorithms/colour_effects.h"
#include "imaging/errors.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

void darkenRow(std::uint8_t* __restrict p, std::uint8_t amount, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] > amount ? p[i] - amount : 0);
}

using Finish = NightVariant::Finish;

// Blue, green and red nights (the channel darkened least gives the cast), plain, with contrast 10,
// and with two strengths of saturation.
constexpr std::array<NightVariant, kNightEffectVariantCount> kNight = {{
    {150, 150, 110, Finish::None, 0},
    {150, 120, 150, Finish::None, 0},
    {120, 150, 150, Finish::None, 0},
    {150, 150, 110, Finish::Contrast, 10},
    {150, 110, 150, Finish::Contrast, 10},
    {110, 150, 150, Finish::Contrast, 10},
    {150, 150, 110, Finish::Saturation, 45},
    {150, 110, 150, Finish::Saturation, 45},
    {110, 150, 150, Finish::Saturation, 45},
    {150, 150, 110, Finish::Saturation, 120},
    {150, 110, 150, Finish::Saturation, 120},
    {110, 150, 150, Finish::Saturation, 120},
}};

}  // namespace

void ScreenOverlayEffect(Bitmap& target, const Bitmap& overlay, int darkening, Progress* progress) {
  if (overlay.empty()) throw ImagingError(ImagingErrorKind::InvalidArgument, "пустое изображение наложения");
  if (target.empty()) return;
  const bool darken = darkening > kAtmosphereDarkeningThreshold;
  const auto amount = static_cast<std::uint8_t>(std::min(darkening, 255));
  const OverlayRows rows(overlay, target.width(), target.height());
  const int width = target.width();
  ProgressRun run(progress, target.height());
  parallelRows(target.height(), [&](int y0, int y1) {
    OverlayRows::Reader reader(rows);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = target.row(y);
      if (darken) darkenRow(p, amount, static_cast<std::size_t>(width) * 3);
      mergeRow(BlendOp::Screen, p, reader.row(y), nullptr, width, 255);
      run.advance();
    }
  });
}

NightVariant nightVariant(int variant) noexcept {
  if (variant < 0 || variant >= kNightEffectVariantCount) return {0, 0, 0, Finish::None, 0};
  return kNight[static_cast<std::size_t>(variant)];
}

void NightEffect(Bitmap& target, int variant) {
  if (variant < 0 || variant >= kNightEffectVariantCount || target.empty()) return;
  const NightVariant v = nightVariant(variant);
  IntensityRGBall(target, -v.red, -v.green, -v.blue);
  if (v.finish == Finish::Contrast) Contrast(target, v.amount);
  if (v.finish == Finish::Saturation) AdjustSaturation(target, v.amount);
}

}  // namespace virmeya
