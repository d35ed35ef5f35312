// The HSL variation's row kernel, byte for byte the portable loop in imaging/ops/colour_adjust.cpp:
// the same single-precision operations in the same order (each rounded on its own, no
// multiply-adds), both sides of every branch computed and the loop's side selected, and the
// saturation and lightness pulls in double precision as the loop does them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/simd/hsl_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/simd/kernels.h"
#include "imaging/simd/pixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace virmeya::simd::HWY_NAMESPACE {
namespace {
#if VIRMEYA_SIMD_VECTORS

using VF = hn::Vec<DF>;

HWY_INLINE VF floats(float v) { return hn::Set(DF(), v); }

// v · (1 + a) for a < 0, v + (1 − v) · a otherwise, in double precision, rounded back to single.
HWY_INLINE VF pulled(VF v, double a) {
  const hn::Half<DF> dh;
  const hn::Repartition<double, DF> dd;
  auto half = [&](hn::Vec<decltype(dh)> part) {
    const auto x = hn::PromoteTo(dd, part);
    const auto y = a < 0 ? hn::Mul(x, hn::Set(dd, 1.0 + a)) : hn::Add(x, hn::Mul(hn::Sub(hn::Set(dd, 1.0), x), hn::Set(dd, a)));
    return hn::DemoteTo(dh, y);
  };
  return hn::Combine(DF(), half(hn::UpperHalf(dh, v)), half(hn::LowerHalf(dh, v)));
}

// One channel of the HSL-to-RGB conversion at hue position t, between the levels p and q.
HWY_INLINE VF hueChannel(VF t, VF p, VF q) {
  const VF one = floats(1.0f);
  t = hn::IfThenElse(hn::Lt(t, hn::Zero(DF())), hn::Add(t, one), t);
  t = hn::IfThenElse(hn::Gt(t, one), hn::Sub(t, one), t);
  const VF span = hn::Sub(q, p);
  const VF rising = hn::Add(p, hn::Mul(hn::Mul(span, floats(6.0f)), t));
  const VF falling = hn::Add(p, hn::Mul(hn::Mul(span, hn::Sub(floats(2.0f / 3.0f), t)), floats(6.0f)));
  VF v = hn::IfThenElse(hn::Lt(t, floats(2.0f / 3.0f)), falling, p);
  v = hn::IfThenElse(hn::Lt(t, floats(0.5f)), q, v);
  return hn::IfThenElse(hn::Lt(t, floats(1.0f / 6.0f)), rising, v);
}

struct HslSetting {
  float hueShift;
  double saturation, lightness;
};

// The variation of a vector's worth of pixels given as channel values 0 … 255, returned as the
// same channels scaled by 255 (before rounding).
HWY_INLINE void vary(VF& b, VF& g, VF& r, const HslSetting& k) {
  const DF df;
  const VF zero = hn::Zero(df), one = floats(1.0f);
  r = hn::Div(r, floats(255.0f));
  g = hn::Div(g, floats(255.0f));
  b = hn::Div(b, floats(255.0f));
  const VF mx = hn::Max(hn::Max(r, g), b), mn = hn::Min(hn::Min(r, g), b);
  VF l = hn::Mul(hn::Add(mx, mn), floats(0.5f));
  const VF d = hn::Sub(mx, mn);
  const auto chromatic = hn::Gt(d, zero);
  const VF below = hn::Sub(hn::Sub(floats(2.0f), mx), mn);
  VF s = hn::Div(d, hn::IfThenElse(hn::Gt(l, floats(0.5f)), below, hn::Add(mx, mn)));
  s = hn::IfThenElseZero(chromatic, s);
  // The sector: red is the largest first, then green, else blue.
  const auto redMax = hn::Eq(mx, r);
  const auto greenMax = hn::AndNot(redMax, hn::Eq(mx, g));
  const VF numerator = hn::IfThenElse(redMax, hn::Sub(g, b), hn::IfThenElse(greenMax, hn::Sub(b, r), hn::Sub(r, g)));
  const VF offset = hn::IfThenElse(redMax, hn::IfThenElseZero(hn::Lt(g, b), floats(6.0f)),
                                   hn::IfThenElse(greenMax, floats(2.0f), floats(4.0f)));
  VF h = hn::Div(hn::Add(hn::Div(numerator, d), offset), floats(6.0f));
  h = hn::IfThenElseZero(chromatic, h);
  h = hn::Add(h, floats(k.hueShift));
  h = hn::IfThenElse(hn::Lt(h, zero), hn::Add(h, one), h);
  h = hn::IfThenElse(hn::Ge(h, one), hn::Sub(h, one), h);
  if (k.saturation != 0.0) s = pulled(s, k.saturation);
  if (k.lightness != 0.0) l = pulled(l, k.lightness);
  const VF q = hn::IfThenElse(hn::Lt(l, floats(0.5f)), hn::Mul(l, hn::Add(one, s)), hn::Sub(hn::Add(l, s), hn::Mul(l, s)));
  const VF p = hn::Sub(hn::Mul(floats(2.0f), l), q);
  const auto coloured = hn::Gt(s, zero);
  const VF third = floats(1.0f / 3.0f), scale = floats(255.0f);
  r = hn::Mul(hn::IfThenElse(coloured, hueChannel(hn::Add(h, third), p, q), l), scale);
  g = hn::Mul(hn::IfThenElse(coloured, hueChannel(h, p, q), l), scale);
  b = hn::Mul(hn::IfThenElse(coloured, hueChannel(hn::Sub(h, third), p, q), l), scale);
}

void HslRow(std::uint8_t* row, int width, float hueShift, double saturation, double lightness) {
  const DF df;
  const D32 di;
  const hn::Rebind<std::uint8_t, DF> d8;
  const HslSetting k{hueShift, saturation, lightness};
  const std::size_t n = hn::Lanes(df), count = static_cast<std::size_t>(width);
  auto run = [&](std::uint8_t* p) {
    hn::Vec<decltype(d8)> b8, g8, r8;
    hn::LoadInterleaved3(d8, p, b8, g8, r8);
    auto toFloat = [&](hn::Vec<decltype(d8)> v) { return hn::ConvertTo(df, hn::PromoteTo(di, v)); };
    VF b = toFloat(b8), g = toFloat(g8), r = toFloat(r8);
    vary(b, g, r, k);
    // Halves to even, then limited to 0 … 255 by the narrowing.
    auto toByte = [&](VF v) { return hn::DemoteTo(d8, hn::ConvertTo(di, hn::Round(v))); };
    hn::StoreInterleaved3(toByte(b), toByte(g), toByte(r), d8, p);
  };
  std::size_t x = 0;
  for (; x + n <= count; x += n) run(row + 3 * x);
  if (x < count) {
    HWY_ALIGN std::uint8_t buffer[3 * HWY_MAX_BYTES] = {};
    const std::size_t bytes = 3 * (count - x);
    std::memcpy(buffer, row + 3 * x, bytes);
    run(buffer);
    std::memcpy(row + 3 * x, buffer, bytes);
  }
}

#else
void HslRow(std::uint8_t*, int, float, double, double) { HWY_ABORT("no vector target"); }
#endif
}  // namespace
}  // namespace virmeya::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace virmeya::simd {

HWY_EXPORT(HslRow);

void hslRow(std::uint8_t* row, int width, float hueShift, double saturation, double lightness) noexcept {
  HWY_DYNAMIC_DISPATCH(HslRow)(row, width, hueShift, saturation, lightness);
}

}  // namespace virmeya::simd
#endif
