// The natural effects.
#include "algorithms/natural_effects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "algorithms/colour_effects.h"
#include "imaging/errors.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/parallel.h"

namespace virmeya {

namespace {

void darkenRow(std::uint8_t* __restrict p, std::uint8_t amount, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] > amount ? p[i] - amount : 0);
}

void subtractRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict shift, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] > shift[i] ? p[i] - shift[i] : 0);
}

// The sums of each channel of a row of pixels. The bytes are added in blocks of 48 (16 pixels) into
// 48 16-bit lanes, which the compiler vectorises: lane j holds channel j mod 3 in every block, and
// the lanes are emptied into the totals every 256 blocks, before 255 · 257 could overflow them.
std::array<long long, 3> channelSums(const std::uint8_t* __restrict p, int width) {
  constexpr std::size_t kBlock = 48, kBlocksPerSum = 256;
  const std::size_t bytes = static_cast<std::size_t>(width) * 3;
  const std::size_t whole = bytes - bytes % kBlock;
  std::array<long long, 3> total{};
  std::size_t i = 0;
  while (i < whole) {
    std::uint16_t lanes[kBlock] = {};
    const std::size_t end = std::min(whole, i + kBlock * kBlocksPerSum);
    for (; i < end; i += kBlock) {
      for (std::size_t j = 0; j < kBlock; ++j) lanes[j] = static_cast<std::uint16_t>(lanes[j] + p[i + j]);
    }
    for (std::size_t j = 0; j < kBlock; ++j) total[j % 3] += lanes[j];
  }
  for (; i < bytes; ++i) total[i % 3] += p[i];
  return total;
}

void stretchRow(std::uint8_t* __restrict p, const std::int16_t* __restrict mean, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::int16_t v = static_cast<std::int16_t>(2 * p[i] - mean[i]);
    p[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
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
  const int width = target.width(), height = target.height();
  const auto bytes = static_cast<std::size_t>(width) * 3;
  // The channel shifts (IntensityRGBall with negative values) as one saturating subtraction of a
  // pattern repeating every pixel; the contrast finish needs each row's integer averages of the
  // shifted picture, taken in the same pass.
  std::vector<std::uint8_t> shift(bytes);
  for (std::size_t i = 0; i < bytes; i += 3) {
    shift[i] = static_cast<std::uint8_t>(v.blue);
    shift[i + 1] = static_cast<std::uint8_t>(v.green);
    shift[i + 2] = static_cast<std::uint8_t>(v.red);
  }
  const bool contrast = v.finish == Finish::Contrast;
  std::vector<std::array<long long, 3>> rowAverages(contrast ? static_cast<std::size_t>(height) : 0);
  parallelRows(height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = target.row(y);
      subtractRow(p, shift.data(), bytes);
      if (contrast) {
        const auto [b, g, r] = channelSums(p, width);
        rowAverages[static_cast<std::size_t>(y)] = {b / width, g / width, r / width};
      }
    }
  });
  if (contrast) {
    // The platform's Contrast: each channel stretched about its mean m by n / 10 + 1.
    long long total[3] = {0, 0, 0};
    for (const auto& a : rowAverages) {
      for (int c = 0; c < 3; ++c) total[c] += a[static_cast<std::size_t>(c)];
    }
    const long long g = (v.amount + 10) * 65536LL / 10;
    std::array<std::array<std::uint8_t, 256>, 3> lut{};
    for (int c = 0; c < 3; ++c) {
      const long long m = total[c] / height;
      for (int x = 0; x < 256; ++x) {
        const long long t = (x - m) * g / 65536 + m;  // the division truncates toward zero
        lut[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)] = ClampByte(static_cast<int>(std::clamp<long long>(t, -1, 256)));
      }
    }
    if (g == 2 * 65536) {
      // Contrast 10 doubles the distance from the mean: clamp(2c − m), the means repeating per pixel.
      std::vector<std::int16_t> means(bytes);
      for (std::size_t i = 0; i < bytes; ++i) means[i] = static_cast<std::int16_t>(total[i % 3] / height);
      parallelRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) stretchRow(target.row(y), means.data(), bytes);
      });
    } else {
      parallelRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          std::uint8_t* p = target.row(y);
          for (int x = 0; x < width; ++x, p += 3) {
            p[0] = lut[0][p[0]];
            p[1] = lut[1][p[1]];
            p[2] = lut[2][p[2]];
          }
        }
      });
    }
  }
  if (v.finish == Finish::Saturation) AdjustSaturation(target, v.amount);
}

}  // namespace virmeya
