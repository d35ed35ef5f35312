// The geometric effects ("Рыбий глаз", "Закручивание", "Эффект волны"): two inverse-mapping warps that
// sample the unchanged source through one bilinear sampler, and the wave's parameters for the strip
// and for Apply. The warps compute in single precision, as their pictures have always been made.
#pragma once

#include "algorithms/progress.h"
#include "imaging/bitmap.h"

namespace virmeya {

// Sixteen variants, numbered 0 to 15, for each of the three effects.
inline constexpr int kGeometricVariantCount = 16;

// The bilinear sample of `source` at (sx, sy). Positions outside the picture fold back into it: the
// base pixel wraps around (from the right edge for negative positions), and the neighbour beyond
// the last row or column is row or column 0. Negative positions take the weights as measured from
// the truncated base toward zero, not from the floor. Each channel is the rounded float sum.
Bgr SampleBilinear(const Bitmap& source, float sx, float sy) noexcept;

// Fish-eye of strength b (1 … 16; variant + 1): centre (W / 2, H / 2), radius R = (0.05·b + 0.6)·
// max(W, H); a pixel at distance r samples distance (R / 2)·r / (R − r) along its ray. The centre
// is magnified twofold, the circle r = R / 2 stays in place; beyond R the ray passes through the
// centre and the sampler folds it back. A pixel exactly at r = R (no source) samples the centre.
// On the photo (`progress` given) the bar counts rows.
void FishEyeEffect(Bitmap& bitmap, float strength, Progress* progress = nullptr);

// Twirl of variant a (0 … 15): every ring of radius r about ((W − 1) / 2, (H − 1) / 2) turns by
// π / 2 − r / K, K = (16 − a)·round(W / 20). K is 0 for pictures up to 10 pixels wide: they stay
// as they are.
void TwirlEffect(Bitmap& bitmap, int variant, Progress* progress = nullptr);

// The wave's amplitude and wavelength: on a thumbnail of width w round(w / (j + 10)) and
// round(w / (2j + 1.2)) with phase 1°, on the photo round(W / (a + 20)) and round(W / (2a + 1.4))
// with phase 0°; non-reflective in both.
struct WaveParameters {
  int amplitude;
  int wavelength;
  double phase;
};
WaveParameters waveForThumbnail(int width, int variant) noexcept;
WaveParameters waveForPhoto(int width, int variant) noexcept;
// On the photo (`progress` given) the bar counts rows.
void WaveEffect(Bitmap& bitmap, const WaveParameters& wave, Progress* progress = nullptr);

}  // namespace virmeya
