// The light-overlay effects.
#include "algorithms/light_effects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "algorithms/colour_effects.h"
#include "imaging/errors.h"
#include "imaging/parallel.h"
#include "imaging/simd/kernels.h"

namespace virmeya {

namespace {

// The overlay with its red in all three channels. The stretch treats channels alike, so stretching
// this copy gives the stretched overlay's red three times over: the rules that read only the red
// can then run on whole rows of bytes. The overlay is small (at most 1600 × 1200), the photo large.
Bitmap redInAllChannels(const Bitmap& overlay) {
  Bitmap grey = Bitmap::uninitialized(overlay.width(), overlay.height());
  const int w = overlay.width();
  parallelRows(overlay.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* s = overlay.row(y);
      std::uint8_t* d = grey.row(y);
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[3 * x + 2];
    }
  });
  return grey;
}

void requireOverlay(const Bitmap& overlay) {
  if (overlay.empty()) throw ImagingError(ImagingErrorKind::InvalidArgument, "пустое изображение наложения");
}

// c' = min(255, c + round(ov · b / 100)) with 0 ≤ b ≤ 100, in 16-bit lanes the compiler vectorises:
// q = ⌊(ov · b + 50) / 100⌋ by a multiply-high (exact below 43 690; t is at most 25 550), one less on an
// exact half with q odd.
constexpr std::uint32_t kDiv100Magic = 41944;  // ⌈2^22 / 100⌉

void additiveRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict o, std::uint16_t b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t t = static_cast<std::uint16_t>(o[i] * b + 50);
    std::uint16_t q = static_cast<std::uint16_t>(static_cast<std::uint16_t>((t * kDiv100Magic) >> 16) >> 6);
    const std::uint16_t half = static_cast<std::uint16_t>(t == static_cast<std::uint16_t>(q * 100) ? 1 : 0);
    q = static_cast<std::uint16_t>(q - (half & q));
    const std::uint16_t sum = static_cast<std::uint16_t>(p[i] + q);
    p[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
  }
}

// The merge of value v with the operation's value op at alpha a, v + ⌊a · (op − v) / 256⌋, in
// 16-bit lanes: taken on |op − v| with the floor's rounding for either sign.
[[gnu::always_inline]] inline std::uint8_t mergedValue(std::uint16_t v, std::uint16_t op, std::uint16_t a) {
  const std::uint16_t rise = static_cast<std::uint16_t>(op >= v ? op - v : 0);
  const std::uint16_t fall = static_cast<std::uint16_t>(op < v ? v - op : 0);
  const std::uint16_t gain = static_cast<std::uint16_t>((a * rise) >> 8);
  const std::uint16_t loss = static_cast<std::uint16_t>((a * fall + 255) >> 8);  // the floor of a negative step
  return static_cast<std::uint8_t>(v + gain - loss);
}

// One row of the brightened copy merged through its alpha, all in 16-bit lanes, alpha given per byte
// (the overlay's red repeated for the three channels). The copy's value s = 1 + ⌊(v − 1) · f / 256⌋
// with f = 256 · high + low, so every product fits 16 bits.
template <BlendOp Op>
void blendedLightRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict alpha, std::size_t n,
                     std::uint16_t high, std::uint16_t low) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t v = p[i];
    const std::uint16_t vm = static_cast<std::uint16_t>(v == 0 ? 0 : v - 1);
    std::uint16_t s = static_cast<std::uint16_t>(1 + vm * high + ((vm * low) >> 8));
    s = v == 0 ? 0 : (s > 255 ? 255 : s);
    std::uint16_t op;
    if constexpr (Op == BlendOp::Lighten) {
      op = s > v ? s : v;
    } else {
      // Products below 2^16, kept in 16 bits so they stay in 16-bit lanes.
      const auto dark = static_cast<std::uint16_t>(static_cast<std::uint16_t>(255 - v) * static_cast<std::uint16_t>(255 - s));
      if constexpr (Op == BlendOp::Screen) {
        op = static_cast<std::uint16_t>(255 - (dark >> 8));
      } else {  // hard light
        const auto up = static_cast<std::uint16_t>(255 - (dark >> 7));
        const auto down = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s * v) >> 7);
        op = s >= 128 ? up : down;
      }
    }
    p[i] = mergedValue(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(op), alpha[i]);
  }
}

// The photo's value of the copy's operation for every photo value v: the copy's value is
// brightenedValue(v), so the operation on the two is a function of v alone.
std::array<std::uint8_t, 256> operationOfPhotoValue(BlendOp op, int gain) {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(blendChannel(op, brightenedValue(v, gain), v));
  }
  return table;
}

// A row merged with the row of its operation's values through the alpha of every byte.
void mergeOperationRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict op,
                       const std::uint8_t* __restrict alpha, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = mergedValue(p[i], op[i], alpha[i]);
}

}  // namespace

BlendOp lightModeOperation(LightMode mode) noexcept {
  switch (mode) {
    case LightMode::Soft: return BlendOp::Copy;
    case LightMode::Directed: return BlendOp::Lighten;
    case LightMode::Hard: return BlendOp::HardLight;
    case LightMode::Flooding: return BlendOp::Screen;
    case LightMode::Burning: return BlendOp::ColorDodge;
  }
  return BlendOp::Copy;
}

void NightGlowEffect(Bitmap& target, const Bitmap& overlay, int brightness, int darkening, Progress* progress) {
  requireOverlay(overlay);
  offsetTint(target, redInAllChannels(overlay), darkening, brightnessFactorPercent(brightness), progress);
}

void SpotLightEffect(Bitmap& target, const Bitmap& overlay, int brightness, int darkening, Progress* progress) {
  offsetTint(target, overlay, darkening, brightnessFactorPercent(brightness), progress);
}

void ColorLightEffect(Bitmap& target, const Bitmap& overlay, int brightness, Progress* progress) {
  brightnessTint(target, overlay, colourLightFactorPercent(brightness), progress);
}

void AdditiveLight(Bitmap& target, const Bitmap& overlay, int brightness, Progress* progress) {
  requireOverlay(overlay);
  if (target.empty()) return;
  const Bitmap grey = redInAllChannels(overlay);
  const OverlayRows rows(grey, target.width(), target.height());
  const auto bytes = static_cast<std::size_t>(target.width()) * 3;
  ProgressRun run(progress, target.height());
  if (brightness >= 0 && brightness <= 100) {
    parallelRows(target.height(), [&](int y0, int y1) {
      OverlayRows::Reader reader(rows);
      for (int y = y0; y < y1; ++y) {
        additiveRow(target.row(y), reader.row(y), static_cast<std::uint16_t>(brightness), bytes);
        run.advance();
      }
    });
    return;
  }
  // Brightness beyond the dialog's range: the rule through a table.
  std::array<int, 256> add{};
  for (int v = 0; v < 256; ++v) add[static_cast<std::size_t>(v)] = ops::roundDivEven(v * brightness, 100);
  parallelRows(target.height(), [&](int y0, int y1) {
    OverlayRows::Reader reader(rows);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = target.row(y);
      const std::uint8_t* o = reader.row(y);
      for (std::size_t i = 0; i < bytes; ++i) p[i] = ClampByte(p[i] + add[o[i]]);
      run.advance();
    }
  });
}

void BlendedLight(Bitmap& photo, const Bitmap& overlay, LightMode mode, int brightness, Progress* progress) {
  requireOverlay(overlay);
  if (photo.empty()) return;
  const BlendOp op = lightModeOperation(mode);
  const int gain = lightCopyGain(lightCopyBrightness(brightness));
  const auto bytes = static_cast<std::size_t>(photo.width()) * 3;
  // The overlay's red as the alpha of every byte.
  const Bitmap grey = redInAllChannels(overlay);
  const OverlayRows rows(grey, photo.width(), photo.height());
  ProgressRun run(progress, photo.height());
  const bool arithmetic = (op == BlendOp::Lighten || op == BlendOp::HardLight || op == BlendOp::Screen) &&
                          gain >= 0 && gain < 1024;
  if (arithmetic && !simd::vectorKernels()) {
    const auto high = static_cast<std::uint16_t>(gain >> 8), low = static_cast<std::uint16_t>(gain & 255);
    const auto row = op == BlendOp::Lighten  ? &blendedLightRow<BlendOp::Lighten>
                     : op == BlendOp::Screen ? &blendedLightRow<BlendOp::Screen>
                                             : &blendedLightRow<BlendOp::HardLight>;
    parallelRows(photo.height(), [&](int y0, int y1) {
      OverlayRows::Reader reader(rows);
      for (int y = y0; y < y1; ++y) {
        row(photo.row(y), reader.row(y), bytes, high, low);
        run.advance();
      }
    });
    return;
  }
  // Colour dodge divides by a value of the copy, and the vector kernels look a byte table up faster
  // than the loop above computes: the operation's values from their table, then the merge.
  const std::array<std::uint8_t, 256> table = operationOfPhotoValue(op, gain);
  parallelRows(photo.height(), [&](int y0, int y1) {
    OverlayRows::Reader reader(rows);
    std::vector<std::uint8_t> values(bytes);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = photo.row(y);
      std::memcpy(values.data(), p, bytes);
      simd::lookUpBytes(values.data(), bytes, table.data());
      mergeOperationRow(p, values.data(), reader.row(y), bytes);
      run.advance();
    }
  });
}

void LightEffect(Bitmap& target, const Bitmap& overlay, LightMode mode, int brightness, Progress* progress) {
  if (mode == LightMode::Soft) {
    AdditiveLight(target, overlay, brightness, progress);
  } else {
    BlendedLight(target, overlay, mode, brightness, progress);
  }
}

}  // namespace virmeya
